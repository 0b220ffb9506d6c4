#pragma once
// The dynamic value that expressions, variables, data fields and SQL parameters
// exchange: empty, null, Boolean, number (integer or double), date-time (days
// from 30 December 1899), 8-bit string and wide string.
#include "DateTime.h"
#include "FormatSettings.h"
#include <QString>
#include <QtGlobal>

namespace vornal {

enum class VarType { Empty, Null, Boolean, Integer, Double, Date, String, WideString };

enum class VarCompare { Less, Equal, Greater, NotEqual };

class Variant {
public:
    Variant() = default; // empty
    Variant(bool value) : type_(VarType::Boolean), int_(value ? 1 : 0) {}
    Variant(int value) : type_(VarType::Integer), int_(value) {}
    Variant(qint64 value) : type_(VarType::Integer), int_(value) {}
    Variant(double value) : type_(VarType::Double), double_(value) {}
    Variant(const QString& value) : type_(VarType::String), str_(value) {}
    Variant(QString&& value) : type_(VarType::String), str_(std::move(value)) {}
    Variant(const char* value) : type_(VarType::String), str_(QString::fromUtf8(value)) {}

    static Variant null();
    static Variant fromDateTime(TDateTime value);
    static Variant wide(const QString& value);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isNullOrEmpty() const { return type_ == VarType::Empty || type_ == VarType::Null; }
    bool isNumeric() const { return type_ == VarType::Integer || type_ == VarType::Double; }
    bool isString() const { return type_ == VarType::String || type_ == VarType::WideString; }

    // Conversions; EVariantError when the kind cannot convert, EConvertError
    // when a string does not parse.
    bool toBool() const;
    qint64 toInt64() const; // doubles round half to even
    int toInt() const { return static_cast<int>(toInt64()); }
    double toDouble(const FormatSettings& fs = FormatSettings::defaults()) const;
    TDateTime toDateTime(const FormatSettings& fs = FormatSettings::defaults()) const;
    // Text form: empty and null give "", Booleans "True"/"False", numbers and
    // dates in the settings' form.
    QString toString(const FormatSettings& fs = FormatSettings::defaults()) const;

    // Name of the kind in conversion messages: "Empty", "Null", "Boolean", ...
    static QString typeName(VarType type);

    // Same kind and same value (null equals null); for containers and tests.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    [[noreturn]] void cannotConvert(VarType to) const;

    VarType type_ = VarType::Empty;
    qint64 int_ = 0;
    double double_ = 0;
    QString str_;
};

// Compares like the classic run-time's variant rules: null is below every
// value and equals only null; a string against a number or date is converted to
// a number; two strings compare case-sensitively; empty acts as 0 or "".
VarCompare CompareValues(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());

// Arithmetic by the classic run-time's variant rules: null in an operand gives
// null; empty acts as 0; a string converts to a number (EVariantError when it
// does not); a Boolean takes part as 0 or -1. Integers stay integers while the
// result fits, else the result is a double; a date plus or minus a number stays
// a date, a date minus a date is a double. VarAdd joins two strings. A result
// that is not finite raises EVariantError ("Floating point overflow",
// "Floating point division by zero", "Invalid floating point operation").
Variant VarAdd(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());
Variant VarSub(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());
Variant VarMul(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());
Variant VarDiv(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults()); // always a double
Variant VarNeg(const Variant& a, const FormatSettings& fs = FormatSettings::defaults());
// Logical on two Booleans (or a Boolean and a string "True"/"False"), bitwise on
// integers otherwise; null gives null.
Variant VarAnd(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());
Variant VarOr(const Variant& a, const Variant& b, const FormatSettings& fs = FormatSettings::defaults());
Variant VarNot(const Variant& a, const FormatSettings& fs = FormatSettings::defaults());

} // namespace vornal
