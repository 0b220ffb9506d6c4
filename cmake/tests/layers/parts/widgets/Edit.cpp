/*
 * Defines Edit by calling Printer, whose header in turn includes Edit.h.
 */
#include "Edit.h"
#include "Printer.h"
int Edit() { return Printer(); }
