/*
 * Declares Low, which Low.cpp defines; it includes no other header.
 */
#pragma once
int Low();
