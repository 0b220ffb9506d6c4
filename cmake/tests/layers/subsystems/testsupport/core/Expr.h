/*
 * Declares Expr; both Dialog.cpp and FakeDriver.h include this header.
 */
#pragma once
int Expr();
