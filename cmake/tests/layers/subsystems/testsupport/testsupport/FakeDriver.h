/*
 * Declares FakeDriver and includes Expr.h, which Dialog.cpp includes as well.
 */
#pragma once
#include "Expr.h"
int FakeDriver();
