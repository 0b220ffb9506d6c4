// Tests may reach any layer.
#include "Dialog.h"
int ExprTest() { return Dialog(); }
