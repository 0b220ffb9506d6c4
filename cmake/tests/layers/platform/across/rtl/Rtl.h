/*
 * Declares Rtl; the header includes nothing, and Web.cpp includes it.
 */
#pragma once
int Rtl();
