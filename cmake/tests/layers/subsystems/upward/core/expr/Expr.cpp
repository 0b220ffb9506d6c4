/*
 * Defines Expr by calling Dialog, declared in the included Dialog.h.
 */
#include "Expr.h"
#include "Dialog.h"
int Expr() { return Dialog(); }
