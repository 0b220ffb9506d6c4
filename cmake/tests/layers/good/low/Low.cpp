/*
 * Defines Low to return 1, including only its own header.
 */
#include "Low.h"
int Low() { return 1; }
