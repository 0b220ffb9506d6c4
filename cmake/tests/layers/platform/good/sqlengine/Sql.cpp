/*
 * Defines Sql as DataSet plus Rtl, with Rtl.h included through angle brackets.
 */
#include "DataSet.h"
#include <Rtl.h>
int Sql() { return DataSet() + Rtl(); }
