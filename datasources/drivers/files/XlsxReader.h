#pragma once
// Reads the sheets of an .xlsx workbook: the zip through QuaZip, its parts
// with QXmlStreamReader. Follows the package's relations to the workbook and
// its sheets, shared strings and styles; numbers in a date format become
// date-times (both date systems); formulas give their cached values; error
// cells are left empty. Parts larger than kXlsxMaxPartSize and cell
// references outside Excel's bounds are refused as damage.
#include "ExcelSheet.h"

class QIODevice;

namespace vornal {

inline constexpr qint64 kXlsxMaxPartSize = 256 * 1024 * 1024;

using TExcelSheets = std::vector<std::shared_ptr<TExcelSheet>>;

// The sheets in workbook order; a file that is missing, no zip, no workbook
// or damaged raises a message naming it.
TExcelSheets ReadXlsxFile(const QString& fileName);
// The same on an open device; displayName stands for it in messages, and
// a part may hold maxPartSize bytes at the most.
TExcelSheets ReadXlsx(QIODevice& device, const QString& displayName, qint64 maxPartSize = kXlsxMaxPartSize);

} // namespace vornal
