/*
 * Holds one tagged value whose VarType picks which of int_, double_ or str_ is meaningful.
 * Booleans live in int_ as 1 or 0 but convert to -1 or 0. Dates share double_ with doubles. The
 * two string kinds share str_ and differ only in tag. Conversions switch on the tag and parse
 * strings through the Format helpers, raising EVariantError through cannotConvert when a kind or
 * string cannot convert. CompareValues orders two values by picking a comparison from their pair
 * of kinds.
 */
#include "Variant.h"
#include "Exception.h"
#include "Format.h"
#include <cmath>

namespace vornal {

Variant Variant::null()
{
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

Variant Variant::fromDateTime(TDateTime value)
{
    Variant v;
    v.type_ = VarType::Date;
    v.double_ = value;
    return v;
}

Variant Variant::wide(const QString& value)
{
    // Built as a String first, then only the tag is changed.
    Variant v(value);
    v.type_ = VarType::WideString;
    return v;
}

QString Variant::typeName(VarType type)
{
    switch (type) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Boolean: return QStringLiteral("Boolean");
    // The integer kind is reported as "Int64" and the wide string kind as "OleStr".
    case VarType::Integer: return QStringLiteral("Int64");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::WideString: return QStringLiteral("OleStr");
    }
    return QString();
}

void Variant::cannotConvert(VarType to) const
{
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(typeName(type_), typeName(to)));
}

bool Variant::toBool() const
{
    switch (type_) {
    case VarType::Empty: return false;
    case VarType::Boolean:
    // Booleans hold 1 or 0 in int_, so this test also serves them.
    case VarType::Integer: return int_ != 0;
    case VarType::Double:
    case VarType::Date: return double_ != 0;
    case VarType::String:
    case VarType::WideString: {
        if (str_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (str_.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        // Any other numeric string counts by its value, e.g. "0.0" gives false and "2" true.
        if (TryStrToFloat(str_, d))
            return d != 0;
        cannotConvert(VarType::Boolean);
    }
    case VarType::Null: break;
    }
    cannotConvert(VarType::Boolean);
}

qint64 Variant::toInt64() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    // True converts to -1, not to the 1 stored in int_.
    case VarType::Boolean: return int_ ? -1 : 0;
    case VarType::Integer: return int_;
    case VarType::Double:
    case VarType::Date: {
        const double r = RoundHalfEven(double_);
        // The bound lies just inside the qint64 range of about ±9.22e18, so the cast below stays
        // defined; NaN and infinities fail here too.
        if (!std::isfinite(r) || r > 9.2e18 || r < -9.2e18)
            throw EVariantError(QStringLiteral("Invalid variant operation"));
        return static_cast<qint64>(r);
    }
    case VarType::String:
    case VarType::WideString: {
        qint64 i;
        // Whole-number strings convert exactly first; "2.5" fails this step and goes through the
        // double path, getting the same rounding and range check as a Double.
        if (TryStrToInt(str_, i))
            return i;
        double d;
        if (TryStrToFloat(str_, d))
            return Variant(d).toInt64();
        cannotConvert(VarType::Integer);
    }
    case VarType::Null: break;
    }
    cannotConvert(VarType::Integer);
}

double Variant::toDouble(const FormatSettings& fs) const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Boolean: return int_ ? -1 : 0;
    case VarType::Integer: return static_cast<double>(int_);
    case VarType::Double:
    case VarType::Date: return double_;
    case VarType::String:
    case VarType::WideString: {
        double d;
        if (TryStrToFloat(str_, d, fs))
            return d;
        cannotConvert(VarType::Double);
    }
    case VarType::Null: break;
    }
    cannotConvert(VarType::Double);
}

TDateTime Variant::toDateTime(const FormatSettings& fs) const
{
    switch (type_) {
    case VarType::String:
    case VarType::WideString: {
        TDateTime d;
        if (TryStrToDateTime(str_, d, fs))
            return d;
        cannotConvert(VarType::Date);
    }
    case VarType::Null:
    // Null and Boolean cannot become dates. Empty falls to the default and gives 0.
    case VarType::Boolean: cannotConvert(VarType::Date);
    // Integers and doubles become day counts as they are.
    default: return toDouble(fs);
    }
}

QString Variant::toString(const FormatSettings& fs) const
{
    switch (type_) {
    case VarType::Empty:
    case VarType::Null: return QString();
    case VarType::Boolean: return int_ ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer: return QString::number(int_);
    case VarType::Double: return FloatToStr(double_, fs);
    case VarType::Date: return DateTimeToStr(double_, fs);
    case VarType::String:
    case VarType::WideString: return str_;
    }
    return QString();
}

bool Variant::operator==(const Variant& other) const
{
    // Kinds must match first, so Variant(true) != Variant(1) and a String never equals a
    // WideString with the same text.
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case VarType::Empty:
    case VarType::Null: return true;
    case VarType::Boolean:
    case VarType::Integer: return int_ == other.int_;
    case VarType::Double:
    // Plain double equality, so a NaN never equals itself.
    case VarType::Date: return double_ == other.double_;
    case VarType::String:
    case VarType::WideString: return str_ == other.str_;
    }
    return false;
}

namespace {

template <typename T>
VarCompare Order(const T& a, const T& b)
{
    if (a < b)
        return VarCompare::Less;
    if (b < a)
        return VarCompare::Greater;
    return VarCompare::Equal;
}

} // namespace

VarCompare CompareValues(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    // Null sorts below every other value and equals only null.
    if (a.isNull() || b.isNull()) {
        if (a.isNull() && b.isNull())
            return VarCompare::Equal;
        return a.isNull() ? VarCompare::Less : VarCompare::Greater;
    }
    if (a.isEmpty() && b.isEmpty())
        return VarCompare::Equal;
    if (a.isString() && b.isString())
        return Order(a.toString().compare(b.toString(), Qt::CaseSensitive), 0);
    if ((a.isString() && b.isEmpty()) || (a.isEmpty() && b.isString()))
        return Order(a.toString(fs), b.toString(fs));
    if (a.type() == VarType::Boolean || b.type() == VarType::Boolean) {
        // True converts to -1, so it sorts below False.
        if (a.type() == VarType::Boolean && b.type() == VarType::Boolean)
            return Order(a.toBool(), b.toBool()) == VarCompare::Equal ? VarCompare::Equal
                   : a.toBool()                                       ? VarCompare::Less // True (-1) < False (0)
                                                                      : VarCompare::Greater;
        // A Boolean against a string yields only Equal or NotEqual, with no order; against a
        // number the Boolean falls through as -1 or 0.
        if (a.isString() || b.isString())
            return a.toBool() == b.toBool() ? VarCompare::Equal : VarCompare::NotEqual;
    }
    // A string against a date is parsed as a date-time with the settings, not as a plain number.
    if (a.type() == VarType::Date && b.isString())
        return Order(a.toDateTime(fs), b.toDateTime(fs));
    if (a.isString() && b.type() == VarType::Date)
        return Order(a.toDateTime(fs), b.toDateTime(fs));
    // Two integers compare exactly, avoiding the precision a double loses above 2^53.
    if (a.type() == VarType::Integer && b.type() == VarType::Integer)
        return Order(a.toInt64(), b.toInt64());
    return Order(a.toDouble(fs), b.toDouble(fs));
}

} // namespace vornal
