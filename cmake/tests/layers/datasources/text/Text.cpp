/*
 * Defines Text by calling Filter, declared in the included Filter.h.
 */
#include "Filter.h"
int Text() { return Filter(); }
