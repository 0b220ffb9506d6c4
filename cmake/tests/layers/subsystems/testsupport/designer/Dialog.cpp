/*
 * Defines Dialog by calling FakeDriver; it also includes Expr.h without calling Expr.
 */
#include "Expr.h"
#include "FakeDriver.h"
int Dialog() { return FakeDriver(); }
