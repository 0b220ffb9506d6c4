/*
 * Defines Rtl by calling DataSet, reaching DataSet.h through a ../dataset relative path.
 */
#include "Rtl.h"
#include "../dataset/DataSet.h"
int Rtl() { return DataSet(); }
