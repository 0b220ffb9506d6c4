/*
 * Declares Registry and includes Xml.h, so Registry.h depends on it.
 */
#pragma once
#include "Xml.h"
int Registry();
