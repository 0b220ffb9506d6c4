#pragma once
// Names of the text form (classes, properties, members, colours) compare
// ignoring case; names that compare equal have equal lengths, so the length
// decides most comparisons without a call.
#include <QLatin1StringView>
#include <QStringView>

namespace vornal {

inline bool SameName(QStringView a, QStringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

inline bool SameName(QStringView a, QLatin1StringView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace vornal
