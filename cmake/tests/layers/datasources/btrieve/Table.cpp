/*
 * Defines Table by calling Filter, whose declaration comes from Filter.h.
 */
#include "Filter.h"
int Table() { return Filter(); }
