/*
 * Declares Expr; Dialog.h includes it, and Expr.cpp includes Dialog.h back.
 */
#pragma once
int Expr();
