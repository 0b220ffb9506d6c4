#include "dsTxtRows.h"
#include "dsCsvField.h"

#include <algorithm>
#include <cstring>

namespace vornal {

namespace {

bool IsTxtBlank(char16_t c)
{
    return c <= 32;
}

// The first double quote or line break at or after from; size when there is
// none. Most of a file is neither, so four characters at a time are passed
// over as one 64-bit word until a word holds one.
qsizetype NextRowMark(const char16_t* data, qsizetype from, qsizetype size)
{
    constexpr quint64 kLow = 0x0001000100010001ULL;
    constexpr quint64 kHigh = 0x8000800080008000ULL;
    // Non-zero when a 16-bit lane of x is zero.
    const auto zeroLane = [](quint64 x) { return (x - kLow) & ~x & kHigh; };
    constexpr quint64 kQuotes = kLow * u'"', kReturns = kLow * u'\r', kFeeds = kLow * u'\n';
    qsizetype i = from;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, data + i, sizeof word);
        if (zeroLane(word ^ kQuotes) | zeroLane(word ^ kReturns) | zeroLane(word ^ kFeeds))
            break;
    }
    for (; i < size; ++i)
        if (data[i] == u'"' || data[i] == u'\r' || data[i] == u'\n')
            return i;
    return size;
}

} // namespace

QStringView TrimTxt(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTxtBlank(text[begin].unicode()))
        ++begin;
    while (end > begin && IsTxtBlank(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QStringView TrimTxtRight(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && IsTxtBlank(text[end - 1].unicode()))
        --end;
    return text.first(end);
}

QString TrimTxt(const QString& text)
{
    const QStringView trimmed = TrimTxt(QStringView(text));
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

LargeVector<TxtSpan> FindTxtRows(QStringView text, QChar delimiter, bool csvQuotes, int* unclosedQuoteLine)
{
    LargeVector<TxtSpan> rows;
    rows.reserve(std::size_t(text.count(u'\n')) + 1);
    const char16_t* data = text.utf16();
    const char16_t separator = delimiter.unicode();
    const qsizetype size = text.size();
    qsizetype start = 0;
    bool inQuotes = false;
    int line = 1;      // of the character at i
    int quoteLine = 0; // where the open quote started
    for (qsizetype i = 0; (i = NextRowMark(data, i, size)) < size; ++i) {
        const char16_t c = data[i];
        const bool lineBreak = c != u'"';
        const bool pairedBreak = c == u'\r' && i + 1 < size && data[i + 1] == u'\n';
        if (csvQuotes) {
            if (inQuotes) {
                if (c == u'"') {
                    if (i + 1 < size && data[i + 1] == u'"')
                        ++i;
                    else
                        inQuotes = false;
                } else {
                    if (pairedBreak)
                        ++i;
                    ++line;
                }
                continue;
            }
            // A quote opens a quoted field only where a field starts.
            if (c == u'"' && (i == start || data[i - 1] == separator)) {
                inQuotes = true;
                quoteLine = line;
                continue;
            }
        }
        if (lineBreak) {
            rows.push_back({start, i - start});
            if (pairedBreak)
                ++i;
            start = i + 1;
            ++line;
        }
    }
    if (inQuotes) {
        // A quote open at the end: the row it is in and the rest are read
        // one row per line.
        if (unclosedQuoteLine)
            *unclosedQuoteLine = quoteLine;
        for (TxtSpan rest : FindTxtRows(text.sliced(start), delimiter, false)) {
            rest.start += start;
            rows.push_back(rest);
        }
        return rows;
    }
    if (unclosedQuoteLine)
        *unclosedQuoteLine = 0;
    if (start < size)
        rows.push_back({start, size - start});
    return rows;
}

void SplitDelimitedRow(QStringView row, QChar delimiter, bool csvQuotes, std::vector<QStringView>& cells,
                       std::vector<QString>& unquoted)
{
    unquoted.resize(cells.size());
    const char16_t separator = delimiter.unicode();
    const qsizetype size = row.size();
    qsizetype pos = 0; // start of the next cell; past size when there is none
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (pos >= size) {
            cells[k] = QStringView();
            continue;
        }
        const qsizetype end = CsvFieldEnd(row, pos, separator, csvQuotes);
        QStringView cell = row.sliced(pos, end - pos);
        pos = end < size ? end + 1 : size + 1;
        if (csvQuotes && cell.startsWith(u'"')) {
            cell = CsvFieldInsideQuotes(cell);
            if (cell.contains(QStringLiteral("\"\""))) {
                unquoted[k] = cell.toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
                cell = unquoted[k];
            }
        }
        cells[k] = cell;
    }
}

QString QuoteCsvValue(const QString& value, QChar delimiter)
{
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
