/*
 * Declares Filter and includes the registry header by its drivers/registry path.
 */
#pragma once
#include "drivers/registry/Registry.h"
int Filter();
