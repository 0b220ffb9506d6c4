#pragma once
// Names of the text form (classes, properties, members, colours) compare
// ignoring case; names that compare equal have equal lengths, so the length
// decides most comparisons without a call. ASCII pairs are folded inline;
// the first pair with a non-ASCII character hands the rest to Qt's folding.
#include <QLatin1StringView>
#include <QStringView>

namespace vornal {

namespace detail {

// Whether two differing characters, both ASCII, are the same letter.
inline bool SameAsciiLetter(char16_t a, char16_t b)
{
    const char16_t lower = a | 0x20;
    return lower == (b | 0x20) && lower >= u'a' && lower <= u'z';
}

template <class Other>
bool SameNameFolded(QStringView a, Other b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive) == 0;
        if (!SameAsciiLetter(x, y))
            return false;
    }
    return true;
}

} // namespace detail

inline bool SameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && detail::SameNameFolded(a, b);
}

inline bool SameName(QStringView a, QLatin1StringView b)
{
    return a.size() == b.size() && detail::SameNameFolded(a, b);
}

// A name of a constant table, ended by a null: walked without measuring it first.
inline bool SameName(QStringView a, const char* b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const auto y = char16_t(uchar(b[i]));
        if (y == 0)
            return false;
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return SameName(a, QLatin1StringView(b));
        if (!detail::SameAsciiLetter(x, y))
            return false;
    }
    return b[a.size()] == 0;
}

} // namespace vornal
