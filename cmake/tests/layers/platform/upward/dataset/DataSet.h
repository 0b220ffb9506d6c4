/*
 * Declares DataSet and includes Rtl.h, while Rtl.cpp includes DataSet.h back.
 */
#pragma once
#include "Rtl.h"
int DataSet();
