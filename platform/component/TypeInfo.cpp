/*
 * Maps enumeration ordinals to member names and back, by position in names.
 */
#include "TypeInfo.h"

#include "NameCompare.h"

namespace vornal {

QString TEnumInfo::Name(qint64 ordinal) const
{
    if (ordinal >= 0 && ordinal < Count())
        return QString::fromLatin1(names[size_t(ordinal)]);
    // Out-of-range ordinals are written as their number.
    return QString::number(ordinal);
}

int TEnumInfo::Value(QStringView name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameName(name, names[size_t(i)]))
            return i;
    // Case-insensitive match; -1 when no member matches.
    return -1;
}

} // namespace vornal
