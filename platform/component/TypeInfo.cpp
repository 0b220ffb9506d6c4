#include "TypeInfo.h"

#include "NameCompare.h"

namespace vornal {

QString TEnumInfo::Name(qint64 ordinal) const
{
    if (ordinal >= 0 && ordinal < Count())
        return QString::fromLatin1(names[size_t(ordinal)]);
    return QString::number(ordinal);
}

int TEnumInfo::Value(QStringView name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameName(name, names[size_t(i)]))
            return i;
    return -1;
}

QString SetToString(const TEnumInfo& info, quint64 mask)
{
    QString text = QStringLiteral("[");
    bool first = true;
    for (int i = 0; i < 64; ++i) {
        if (!(mask & (quint64(1) << i)))
            continue;
        if (!first)
            text += QStringLiteral(", ");
        text += info.Name(i);
        first = false;
    }
    return text + u']';
}

} // namespace vornal
