/*
 * Defines Controller as the sum of Page and Utils from their headers.
 */
#include "Page.h"
#include "Utils.h"
int Controller() { return Page() + Utils(); }
