#pragma once
// A one-character property (a QChar): written as a string of that character,
// the character with code 0 included ("#0"), so it is always stored; reading
// takes a string of exactly one character.
#include "ClassDescription.h"

namespace vornal {

template <class T>
typename TPropertyBuilder<T>::TPropRef CharProperty(TPropertyBuilder<T>& p, const QString& name, QChar T::*field)
{
    return p.String(
        name, [field](const T& o) { return QString(o.*field); },
        [field](T& o, const QString& text) {
            if (text.size() != 1)
                throw EReadError(QStringLiteral("Invalid property value"));
            o.*field = text.at(0);
        });
}

} // namespace vornal
