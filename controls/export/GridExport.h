#pragma once
// Exports a grid's table to a file: delimited or fixed-length text in UTF-8
// with a byte order mark, an Excel workbook, an RTF table, an HTML page or XML.
#include "GridExportTable.h"

#include <QChar>
#include <QString>

class QIODevice;

namespace vornal {

enum class TExportFormat { Delimited, FixedLength, Excel, Word, Html, Xml };

// The default separator of delimited files.
inline constexpr QChar kDefaultExportSeparator = u';';

// Writes the title row and every row to FileName through a temporary file
// that replaces it only when complete; raises an Exception that names the
// file when it cannot be written (an existing file then stays whole).
void ExportTableToFile(TExportTable& Table, TExportFormat Format, const QString& FileName,
                       QChar Separator = kDefaultExportSeparator);

// The writers, each to an open device.
void WriteDelimited(TExportTable& Table, QIODevice& Out, QChar Separator);
void WriteFixedLength(TExportTable& Table, QIODevice& Out);
void WriteExcel(TExportTable& Table, QIODevice& Out);
void WriteRtf(TExportTable& Table, QIODevice& Out);
void WriteHtml(TExportTable& Table, QIODevice& Out);
void WriteXml(TExportTable& Table, QIODevice& Out);

} // namespace vornal
