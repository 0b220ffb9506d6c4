/*
 * Defines Expr to return 1, with only its own header included.
 */
#include "Expr.h"
int Expr() { return 1; }
