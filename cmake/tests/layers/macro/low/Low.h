/*
 * Defines LOW_HEADER so that Low.cpp's #include LOW_HEADER names Low.h again.
 */
#pragma once
#define LOW_HEADER "Low.h"
