/*
 * Defines Web by calling DataSet; includes Rtl.h without calling Rtl.
 */
#include "Rtl.h"
#include "DataSet.h"
int Web() { return DataSet(); }
