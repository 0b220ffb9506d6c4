/*
 * Declares Program and includes Form.h, while Form.cpp includes this header back.
 */
#pragma once
#include "Form.h"
int Program();
