#pragma once
// The line level of text data files: splitting a file's text into rows,
// splitting a row into cells, and joining cells into a row.
#include <QString>
#include <QStringList>
#include <vector>

namespace vornal {

// Removes the characters with codes 0 to 32 from both ends, or from the end.
QString TrimTxt(const QString& text);
QString TrimTxtRight(const QString& text);

// Rows of a file's text. A row ends at CR, LF or CR LF; a break after the last
// row adds none. With csvQuotes a line break inside a quoted field (one that
// starts with a double quote) belongs to the row; when a quote is still open
// at the end, its row and the rest are read one row per line, and
// unclosedQuoteLine gets the 1-based line where it opened (else 0).
QStringList SplitTxtRows(const QString& text, QChar delimiter, bool csvQuotes, int* unclosedQuoteLine = nullptr);

// The first count fields of a delimited row; missing ones are empty. With
// csvQuotes a field starting with a double quote is unquoted ("" -> ").
void SplitDelimitedRow(const QString& row, QChar delimiter, bool csvQuotes, std::vector<QString>& cells);

// A value for a CSV row: enclosed in double quotes, inner ones doubled, when it
// holds a double quote, a comma, the delimiter or a line break.
QString QuoteCsvValue(const QString& value, QChar delimiter);

bool HasLineBreak(const QString& text);

} // namespace vornal
