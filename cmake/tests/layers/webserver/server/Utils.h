/*
 * Declares Utils; Frame.h includes it, and Utils.cpp defines it through Page.
 */
#pragma once
int Utils();
