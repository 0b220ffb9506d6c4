#pragma once
// The line level of text data files: finding the rows in a file's text,
// splitting a row into cells, and joining cells into a row. Rows and cells
// are views into the text; only a quoted cell with doubled quotes is copied.
#include "LargeBuffer.h"

#include <QString>
#include <QStringView>
#include <vector>

namespace vornal {

// Removes the characters with codes 0 to 32 from both ends, or from the end.
QStringView TrimTxt(QStringView text);
QStringView TrimTxtRight(QStringView text);
QString TrimTxt(const QString& text);

// A row's place in a text.
struct TxtSpan {
    qsizetype start = 0;
    qsizetype size = 0;
};

// The rows of a file's text. A row ends at CR, LF or CR LF; a break after the
// last row adds none. With csvQuotes a line break inside a quoted field (one
// that starts with a double quote) belongs to the row; when a quote is still
// open at the end, its row and the rest are read one row per line, and
// unclosedQuoteLine gets the 1-based line where it opened (else 0).
LargeVector<TxtSpan> FindTxtRows(QStringView text, QChar delimiter, bool csvQuotes, int* unclosedQuoteLine = nullptr);

// The cells of a delimited row, as many as cells holds; missing ones are
// empty. With csvQuotes a field starting with a double quote is unquoted
// ("" -> "): a cell that needs that refers to its slot in unquoted.
void SplitDelimitedRow(QStringView row, QChar delimiter, bool csvQuotes, std::vector<QStringView>& cells,
                       std::vector<QString>& unquoted);

// A value for a CSV row: enclosed in double quotes, inner ones doubled, when it
// holds a double quote, a comma, the delimiter or a line break.
QString QuoteCsvValue(const QString& value, QChar delimiter);

bool HasLineBreak(const QString& text);

} // namespace vornal
