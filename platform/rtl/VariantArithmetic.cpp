// Arithmetic and logic on dynamic values (declared in Variant.h).
#include "DateTime.h"
#include "Exception.h"
#include "Variant.h"

#include <cmath>
#include <limits>

namespace vornal {

namespace {

// The kind decides the result type: integer arithmetic, a plain double, or a date.
enum class NumKind { Integer, Double, Date };

struct Number {
    NumKind kind;
    qint64 i = 0;
    double d = 0;

    // Integers widen to double only once the exact qint64 path is left.
    double asDouble() const { return kind == NumKind::Integer ? double(i) : d; }
};

// Never called with null: every operation answers null first.
Number toNumber(const Variant& v, const FormatSettings& fs)
{
    switch (v.type()) {
    case VarType::Empty: return {NumKind::Integer, 0, 0};
    case VarType::Boolean:
    case VarType::Integer: return {NumKind::Integer, v.toInt64(), 0};
    case VarType::Date: return {NumKind::Date, 0, v.toDouble(fs)};
    default: return {NumKind::Double, 0, v.toDouble(fs)};
    }
}

Variant finite(double value, NumKind kind)
{
    // NaN maps to the invalid-operation message and ±infinity to overflow.
    if (!std::isfinite(value))
        throw EVariantError(std::isnan(value) ? QStringLiteral("Invalid floating point operation")
                                              : QStringLiteral("Floating point overflow"));
    if (kind != NumKind::Date)
        return Variant(value);
    // Dates must also fall within CheckDateRange before being tagged as dates.
    CheckDateRange(value);
    return Variant::fromDateTime(value);
}

bool bothIntegers(const Number& x, const Number& y)
{
    return x.kind == NumKind::Integer && y.kind == NumKind::Integer;
}

bool isBooleanWord(const Variant& v)
{
    if (!v.isString())
        return false;
    const QString s = v.toString();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// Logical when both sides are Booleans, or one is and the other a string.
bool logicalOperands(const Variant& a, const Variant& b)
{
    const bool ab = a.type() == VarType::Boolean, bb = b.type() == VarType::Boolean;
    // Two strings are not logical operands, so they go to the bitwise path.
    return (ab && bb) || (ab && b.isString()) || (bb && a.isString());
}

} // namespace

Variant VarAdd(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    if (a.isString() && b.isString()) {
        const QString joined = a.toString() + b.toString();
        // A wide string on either side makes the joined result wide.
        return a.type() == VarType::WideString || b.type() == VarType::WideString ? Variant::wide(joined)
                                                                                  : Variant(joined);
    }
    const Number x = toNumber(a, fs), y = toNumber(b, fs);
    qint64 sum;
    // On overflow the sum is redone in doubles, e.g. the qint64 maximum plus 1 gives the double
    // 9223372036854775808.
    if (bothIntegers(x, y) && !__builtin_add_overflow(x.i, y.i, &sum))
        return Variant(sum);
    // A date plus any number stays a date.
    const bool date = x.kind == NumKind::Date || y.kind == NumKind::Date;
    return finite(x.asDouble() + y.asDouble(), date ? NumKind::Date : NumKind::Double);
}

Variant VarSub(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const Number x = toNumber(a, fs), y = toNumber(b, fs);
    qint64 difference;
    if (bothIntegers(x, y) && !__builtin_sub_overflow(x.i, y.i, &difference))
        return Variant(difference);
    // The result is a date only when exactly one side is a date: date minus number is a date, date
    // minus date a double.
    const bool date = (x.kind == NumKind::Date) != (y.kind == NumKind::Date);
    return finite(x.asDouble() - y.asDouble(), date ? NumKind::Date : NumKind::Double);
}

Variant VarMul(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const Number x = toNumber(a, fs), y = toNumber(b, fs);
    qint64 product;
    if (bothIntegers(x, y) && !__builtin_mul_overflow(x.i, y.i, &product))
        return Variant(product);
    // Any non-integer product is a plain double, even when a factor is a date.
    return finite(x.asDouble() * y.asDouble(), NumKind::Double);
}

Variant VarDiv(const Variant& a, const Variant& b, const FormatSettings& fs)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    const double x = toNumber(a, fs).asDouble(), y = toNumber(b, fs).asDouble();
    // 0/0 or NaN/0 reports an invalid operation, and any other x/0 reports division by zero.
    if (y == 0)
        throw EVariantError(x == 0 || std::isnan(x) ? QStringLiteral("Invalid floating point operation")
                                                    : QStringLiteral("Floating point division by zero"));
    return finite(x / y, NumKind::Double);
}

Variant VarNeg(const Variant& a, const FormatSettings& fs)
{
    if (a.isNull())
        return Variant::null();
    const Number x = toNumber(a, fs);
    switch (x.kind) {
    case NumKind::Integer:
        // Negating the qint64 minimum would overflow, so its result becomes the double
        // 9223372036854775808.
        if (x.i == std::numeric_limits<qint64>::min())
            return Variant(-double(x.i));
        return Variant(-x.i);
    case NumKind::Date: return finite(-x.d, NumKind::Date);
    case NumKind::Double: break;
    }
    return Variant(-x.d);
}

Variant VarAnd(const Variant& a, const Variant& b, const FormatSettings&)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    // Logical operands give a Boolean; otherwise both sides become integers (Booleans -1 or 0,
    // strings parsed), e.g. 6 and 3 give 2.
    if (logicalOperands(a, b))
        return Variant(a.toBool() && b.toBool());
    return Variant(a.toInt64() & b.toInt64());
}

Variant VarOr(const Variant& a, const Variant& b, const FormatSettings&)
{
    if (a.isNull() || b.isNull())
        return Variant::null();
    if (logicalOperands(a, b))
        return Variant(a.toBool() || b.toBool());
    return Variant(a.toInt64() | b.toInt64());
}

Variant VarNot(const Variant& a, const FormatSettings&)
{
    if (a.isNull())
        return Variant::null();
    // Booleans and the words "true"/"false" negate logically; others complement bitwise, so 0
    // gives -1 and -1 gives 0, matching the Boolean values.
    if (a.type() == VarType::Boolean || isBooleanWord(a))
        return Variant(!a.toBool());
    return Variant(~a.toInt64());
}

} // namespace vornal
