/*
 * Defines Web by calling Rtl from the included Rtl.h, nothing more.
 */
#include "Rtl.h"
int Web() { return Rtl(); }
