#pragma once
// Reads the sheets of an .xls workbook (BIFF) with freexl, which gives dates
// as ISO texts and all texts in UTF-8.
#include "XlsxReader.h"

namespace vornal {

// The sheets in workbook order; a missing, damaged or non-Excel file raises a
// message naming it.
TExcelSheets ReadXlsFile(const QString& fileName);

} // namespace vornal
