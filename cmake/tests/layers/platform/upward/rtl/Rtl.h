/*
 * Declares Rtl; DataSet.h includes it, and Rtl.cpp defines it through DataSet.
 */
#pragma once
int Rtl();
