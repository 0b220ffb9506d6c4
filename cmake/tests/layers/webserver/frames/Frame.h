/*
 * Declares Frame and includes Utils.h, so including Frame.h also declares Utils.
 */
#pragma once
#include "Utils.h"
int Frame();
