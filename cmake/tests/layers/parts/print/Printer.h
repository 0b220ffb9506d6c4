/*
 * Declares Printer and includes Edit.h, while Edit.cpp includes this header.
 */
#pragma once
#include "Edit.h"
int Printer();
