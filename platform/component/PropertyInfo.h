#pragma once
// One published property: its name, kind, declared default, stored predicate
// and typed accessors. Only the accessors of the property's kind are set.
#include "TypeInfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vornal {

class TPersistent;

enum class TTypeKind {
    Integer,     // whole number
    Boolean,     // False / True
    Enumeration, // member of enumInfo
    Set,         // members of enumInfo as a bit mask
    Color,       // TColor: a colour name or a number
    Float,       // floating-point number of floatKind
    String,      // text
    StringList,  // list of texts, "( ... )"
    Object,      // nested non-component object: dotted properties, a collection "< ... >"
                 // or a string list ("Name.Strings"); component references are not streamed
    Binary       // bytes, "{ ... }"
};

enum class TFloatKind { Double, Single, Currency, Date };

struct TPropInfo {
    QString name;
    TTypeKind kind = TTypeKind::Integer;
    const TEnumInfo* enumInfo = nullptr;
    TFloatKind floatKind = TFloatKind::Double;
    // Ordinal kinds: written only when the value differs from it; without one
    // the value is always written.
    std::optional<qint64> defaultValue;
    // Empty: always stored.
    std::function<bool(const TPersistent&)> stored;

    std::function<qint64(const TPersistent&)> getOrd;
    std::function<void(TPersistent&, qint64)> setOrd;
    std::function<double(const TPersistent&)> getFloat;
    std::function<void(TPersistent&, double)> setFloat;
    std::function<QString(const TPersistent&)> getString;
    std::function<void(TPersistent&, const QString&)> setString;
    std::function<QStringList(const TPersistent&)> getStringList;
    std::function<void(TPersistent&, const QStringList&)> setStringList;
    std::function<TPersistent*(const TPersistent&)> getObject;
    std::function<void(TPersistent&, TPersistent*)> setObject; // optional: objects are filled in place
    std::function<QByteArray(const TPersistent&)> getBinary;
    std::function<void(TPersistent&, const QByteArray&)> setBinary;

    bool IsStored(const TPersistent& object) const { return !stored || stored(object); }
    bool IsOrdinal() const
    {
        return kind == TTypeKind::Integer || kind == TTypeKind::Boolean || kind == TTypeKind::Enumeration ||
               kind == TTypeKind::Set || kind == TTypeKind::Color;
    }
};

} // namespace vornal
