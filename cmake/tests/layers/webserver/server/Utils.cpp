/*
 * Defines Utils by calling Page, whose header chain leads back to Utils.h.
 */
#include "Utils.h"
#include "Page.h"
int Utils() { return Page(); }
