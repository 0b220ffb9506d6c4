/*
 * Declares Page and includes Frame.h, which in turn includes Utils.h.
 */
#pragma once
#include "Frame.h"
int Page();
