#pragma once
// One field of a delimited line. Inline: the text data set splits every line
// of its file with it.
#include <QStringView>

#include <algorithm>

namespace vornal {

// Where the field that starts at start ends: at its separator, or at the end
// of the text. With quotes, a field that opens with a double quote runs to
// its closing quote; two double quotes inside it stand for one.
inline qsizetype CsvFieldEnd(QStringView text, qsizetype start, char16_t separator, bool quotes)
{
    qsizetype i = start;
    if (quotes && i < text.size() && text[i] == u'"') {
        // To the closing quote; after it, on to the separator.
        for (++i;; i += 2) {
            i = text.indexOf(u'"', i);
            if (i < 0)
                return text.size();
            if (i + 1 == text.size() || text[i + 1] != u'"')
                break;
        }
        ++i;
    }
    // Most fields are short: a plain scan first, the vectorised search for
    // the rest of a long one.
    const qsizetype shortEnd = std::min(text.size(), i + 32);
    for (; i < shortEnd; ++i)
        if (text[i] == separator)
            return i;
    const qsizetype end = i < text.size() ? text.indexOf(QChar(separator), i) : -1;
    return end < 0 ? text.size() : end;
}

// A quoted field without its quotes (doubled quotes still doubled). An
// unterminated field keeps its last character.
inline QStringView CsvFieldInsideQuotes(QStringView field)
{
    return field.sliced(1, field.size() > 1 && field.endsWith(u'"') ? field.size() - 2 : field.size() - 1);
}

} // namespace vornal
