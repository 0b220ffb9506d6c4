#include "Low.h"
#include LOW_HEADER
