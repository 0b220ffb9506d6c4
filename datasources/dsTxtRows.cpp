/*
 * Splits a text file's content into rows and a row into cells, and quotes values for CSV output.
 * Row splitting walks the text once and tracks whether it is inside a quoted field, so that line
 * breaks there stay in the row. If a quote is never closed, it falls back to a plain line split
 * from the start of that row. Blanks are all characters with codes 0 to 32.
 */
#include "dsTxtRows.h"

#include "dsStringUtils.h"

namespace vornal {

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() <= 32;
}

} // namespace

QString TrimTxt(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin)))
        ++begin;
    while (end > begin && IsBlank(text.at(end - 1)))
        --end;
    // When nothing is trimmed, the text itself is returned rather than a new substring.
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

QString TrimTxtRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text.at(end - 1)))
        --end;
    return end == text.size() ? text : text.left(end);
}

QStringList SplitTxtRows(const QString& text, QChar delimiter, bool csvQuotes, int* unclosedQuoteLine)
{
    QStringList rows;
    rows.reserve(text.count(u'\n') + 1);
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    // fieldStart is true at a row start and after a delimiter, and only there does a quote open a
    // quoted field; in a,b"c the quote is plain text.
    bool fieldStart = true;
    bool inQuotes = false;
    int line = 1;      // of the character at i
    int quoteLine = 0; // where the open quote started
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = data[i];
        const bool lineBreak = c == u'\r' || c == u'\n';
        const bool pairedBreak = c == u'\r' && i + 1 < size && data[i + 1] == u'\n';
        if (csvQuotes) {
            if (inQuotes) {
                if (c == u'"') {
                    // A doubled quote inside quotes is one literal quote and keeps the field open.
                    if (i + 1 < size && data[i + 1] == u'"')
                        ++i;
                    else
                        inQuotes = false;
                } else if (lineBreak) {
                    // The LF of a CR LF pair is skipped so that the pair counts as one line.
                    if (pairedBreak)
                        ++i;
                    ++line;
                }
                continue;
            }
            if (fieldStart && c == u'"') {
                inQuotes = true;
                quoteLine = line;
                fieldStart = false;
                continue;
            }
            // Outside quotes, any character but the delimiter ends the field start.
            fieldStart = c == delimiter;
        }
        if (lineBreak) {
            rows.append(text.mid(start, i - start));
            if (pairedBreak)
                ++i;
            start = i + 1;
            fieldStart = true;
            ++line;
        }
    }
    if (inQuotes) {
        // A quote open at the end: the row it is in and the rest are read
        // one row per line.
        if (unclosedQuoteLine)
            *unclosedQuoteLine = quoteLine;
        // Without quotes the recursion cannot open one again, so it is a plain split. For
        // 'a\n"b\nc' the rows are a, "b and c, with unclosedQuoteLine 2.
        rows += SplitTxtRows(text.mid(start), delimiter, false);
        return rows;
    }
    if (unclosedQuoteLine)
        *unclosedQuoteLine = 0;
    // A last row without a line break is still a row; a break at the very end adds none.
    if (start < size)
        rows.append(text.mid(start));
    return rows;
}

void SplitDelimitedRow(const QString& row, QChar delimiter, bool csvQuotes, std::vector<QString>& cells)
{
    // pos starts at 1 and is shared by the calls, one per cell; any cell for which GetCsvToken
    // returns false is emptied.
    int pos = 1;
    for (QString& cell : cells)
        if (!GetCsvToken(row, delimiter, pos, cell, csvQuotes))
            cell.clear();
}

QString QuoteCsvValue(const QString& value, QChar delimiter)
{
    // A comma forces quoting even when the delimiter is another character.
    if (!value.contains(u'"') && !value.contains(u',') && !value.contains(delimiter) && !HasLineBreak(value))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace vornal
