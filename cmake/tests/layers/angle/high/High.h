/*
 * Declares High and includes Low.h first, so every includer also sees Low.
 */
#pragma once
#include "Low.h"
int High();
