/*
 * Defines Low by calling High, reaching High.h through an angle-bracket include.
 */
#include "Low.h"
#include <High.h>
int Low() { return High(); }
