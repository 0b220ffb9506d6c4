#pragma once
// Reads the sheets of an .xls workbook (BIFF) with freexl, which gives dates
// as ISO texts and all texts in UTF-8.
#include "FileReaderStream.h"

namespace vornal {

// Writes a Sheet record per sheet in workbook order, each followed by its
// cells that hold a value; a missing, damaged or non-Excel file raises a
// message naming it.
void ReadXlsFile(const QString& fileName, TReaderStreamWriter& out);

} // namespace vornal
