/*
 * Defines Form by calling Program, declared in the included Program.h.
 */
#include "Form.h"
#include "Program.h"
int Form() { return Program(); }
