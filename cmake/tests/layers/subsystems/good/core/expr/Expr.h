/*
 * Declares Expr, which Expr.cpp defines to return 1 without other includes.
 */
#pragma once
int Expr();
