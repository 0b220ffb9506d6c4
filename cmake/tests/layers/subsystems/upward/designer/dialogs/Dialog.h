/*
 * Declares Dialog and includes Expr.h, whose Expr.cpp in turn calls Dialog.
 */
#pragma once
#include "Expr.h"
int Dialog();
