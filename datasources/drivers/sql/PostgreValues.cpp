/*
 * Translates between PostgreSQL's text forms and the driver's typed fields. PgColumnType maps a
 * result column's type number and modifier to a field type and a reading kind. StorePgValue then
 * parses each non-null text value by that kind into the row buffer. PgParamValue goes the other
 * way, turning a parameter's variant into the type number, bytes and format sent for it. Date and
 * time texts are parsed by hand from the ISO style, and values outside what a date holds are kept
 * as text.
 */
#include "PostgreValues.h"

#include "DateTime.h"
#include "PostgreDialect.h"
#include "SqlRowSource.h"

#include <QLocale>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vornal {

namespace {

// Type numbers of the built-in types (pg_type.oid).
constexpr TPgOid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kFloat4 = 700,
                 kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083, kTimestamp = 1114,
                 kTimestampTz = 1184, kNumeric = 1700, kUuid = 2950;

// The length of a char/varchar column, 0 when unlimited.
int CharacterLength(int modifier)
{
    // The modifier of char(n) and varchar(n) is n plus 4, so varchar(10) has 14 and gives 10; an
    // undeclared length has -1 and gives 0.
    return modifier > 4 ? modifier - 4 : 0;
}

// The scale of a numeric column, 0 when not declared.
int NumericScale(int modifier)
{
    // The modifier of numeric(p,s) is (p << 16 | s) + 4, so numeric(10,2) gives 2 from its low 16
    // bits; -1 (no precision) gives 0.
    return modifier >= 4 ? (modifier - 4) & 0xffff : 0;
}

// Reads digits into value; false when there are none.
bool ReadDigits(const char*& p, const char* end, int& value)
{
    const char* start = p;
    value = 0;
    // At most 9 digits are read, so the value stays within an int; a tenth digit is left at p for
    // the caller's next test.
    while (p < end && *p >= '0' && *p <= '9' && p - start < 9)
        value = value * 10 + (*p++ - '0');
    return p > start;
}

bool Expect(const char*& p, const char* end, char c)
{
    if (p >= end || *p != c)
        return false;
    ++p;
    return true;
}

// "YYYY-MM-DD" of the ISO date style.
bool ReadDate(const char*& p, const char* end, TDateTime& date)
{
    int year = 0, month = 0, day = 0;
    return ReadDigits(p, end, year) && Expect(p, end, '-') && ReadDigits(p, end, month) && Expect(p, end, '-')
        && ReadDigits(p, end, day) && TryEncodeDate(year, month, day, date);
}

// "HH:MM:SS[.ffffff]" as a fraction of a day ("24:00:00" is 1).
bool ReadTime(const char*& p, const char* end, double& time)
{
    int hour = 0, minute = 0, second = 0;
    if (!(ReadDigits(p, end, hour) && Expect(p, end, ':') && ReadDigits(p, end, minute) && Expect(p, end, ':')
          && ReadDigits(p, end, second)))
        return false;
    // Milliseconds; the digits past them are dropped.
    int ms = 0;
    if (p < end && *p == '.') {
        // Each digit after the point weighs a tenth of the one before: "05.1234" gives 100 + 20 +
        // 3 = 123 ms, and once scale reaches 0 further digits add nothing.
        int scale = 100;
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p, scale /= 10)
            ms += (*p - '0') * scale;
    }
    // The ranges are checked after parsing; 60 lets a leap second through, and 24 lets the day's
    // end through.
    if (hour > 24 || minute > 59 || second > 60)
        return false;
    time = MillisecondsTime(TimeMilliseconds(hour, minute, second, ms));
    return true;
}

// A time zone offset "+HH[:MM[:SS]]" or nothing; " BC" or anything else fails.
bool OnlyZoneLeft(const char* p, const char* end)
{
    if (p == end)
        return true;
    if (*p != '+' && *p != '-')
        return false;
    // A zone is a sign followed only by digits and colons, as in "+05:30".
    for (++p; p < end; ++p)
        if (!((*p >= '0' && *p <= '9') || *p == ':'))
            return false;
    return true;
}

// A value no date holds ("infinity", "-infinity", a date BC or past 9999)
// stays the server's text, shown as it prints it.
Variant TemporalValue(TPgKind kind, const char* p, const char* end)
{
    const char* const start = p;
    TDateTime date = 0;
    double time = 0;
    switch (kind) {
    case TPgKind::Date:
        if (ReadDate(p, end, date) && p == end)
            return Variant::fromDateTime(date);
        break;
    case TPgKind::Time:
        if (ReadTime(p, end, time) && OnlyZoneLeft(p, end))
            return Variant::fromDateTime(time);
        break;
    default:
        // Timestamps are a date, one space, a time and an optional zone; the zone is not applied,
        // so the wall-clock value is kept.
        if (ReadDate(p, end, date) && Expect(p, end, ' ') && ReadTime(p, end, time) && OnlyZoneLeft(p, end))
            return Variant::fromDateTime(ComposeDateTime(date, time));
        break;
    }
    // Any text that did not parse in full lands here, from start to end.
    return Variant(QString::fromUtf8(start, end - start));
}

// Gives a null parameter a type from its declared field type; 0 leaves the type for the server to
// infer, as libpq takes it.
TPgOid DeclaredType(TFieldType type)
{
    if (type == ftLargeint)
        return kInt8;
    if (IsIntegerFieldType(type))
        return kInt4;
    if (IsFloatFieldType(type))
        return kNumeric;
    if (type == ftBoolean)
        return kBool;
    if (IsBinaryFieldType(type))
        return kBytea;
    return 0;
}

QByteArray IsoText(TDateTime value, TFieldType declared)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    char text[48];
    int length = 0;
    // A declared date sends only the date, a declared time only the time, and anything else both,
    // with milliseconds wherever a time is present.
    if (declared == ftDate)
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    else if (declared == ftTime)
        length = std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hour, minute, second, msec);
    else
        length = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, hour,
                               minute, second, msec);
    return QByteArray(text, length);
}

} // namespace

TPgColumnType PgColumnType(TPgOid type, int modifier)
{
    switch (type) {
    case kInt2: return {TPgKind::Integer, ftSmallint};
    case kInt4: return {TPgKind::Integer, ftInteger};
    case kInt8: return {TPgKind::Integer, ftLargeint};
    case kFloat4:
    case kFloat8: return {TPgKind::Float, ftFloat};
    case kNumeric: return {TPgKind::Decimal, ftFMTBcd, NumericScale(modifier)};
    case kBool: return {TPgKind::Boolean, ftBoolean};
    case kDate: return {TPgKind::Date, ftDate};
    case kTime: return {TPgKind::Time, ftTime};
    case kTimestamp:
    case kTimestampTz: return {TPgKind::DateTime, ftDateTime};
    case kBpchar: return {TPgKind::Text, ftFixedWideChar, CharacterLength(modifier)};
    case kVarchar: return {TPgKind::Text, ftWideString, CharacterLength(modifier)};
    case kText: return {TPgKind::Text, ftWideMemo};
    case kBytea: return {TPgKind::Bytes, ftBlob};
    case kUuid: return {TPgKind::Text, ftGuid, 38};
    // Any other type is read as its text form, which is the form the results are requested in.
    default: return {TPgKind::Text, ftWideString};
    }
}

void StorePgValue(TRowBuffer& rows, int column, const TPgColumnType& type, const char* text, int length)
{
    const char* end = text + length;
    switch (type.kind) {
    case TPgKind::Integer: {
        qint64 value = 0;
        // A text that from_chars rejects leaves the field unset.
        if (std::from_chars(text, end, value).ec == std::errc())
            rows.SetInteger(column, value);
        break;
    }
    case TPgKind::Decimal:
        // Every digit kept: the field holds the canonical decimal text; "NaN"
        // and "Infinity" as the server writes them.
        if (!rows.SetDecimal(column, text, length))
            rows.SetUtf8(column, text, length);
        break;
    case TPgKind::Float: {
        double value = 0;
        // from_chars takes no "+" but reads "NaN" and "Infinity".
        if (std::from_chars(text, end, value).ec == std::errc())
            rows.SetFloat(column, value);
        break;
    }
    // Text-form booleans are "t" or "f".
    case TPgKind::Boolean: rows.SetValue(column, Variant(length > 0 && text[0] == 't')); break;
    case TPgKind::Date:
    case TPgKind::Time:
    case TPgKind::DateTime: {
        const Variant value = TemporalValue(type.kind, text, end);
        if (!value.isNull())
            rows.SetValue(column, value);
        break;
    }
    case TPgKind::Text: rows.SetUtf8(column, text, length, type.type != ftGuid); break;
    case TPgKind::Bytes: {
        size_t size = 0;
        // libpq decodes the text-form bytea into a buffer that must be freed with PQfreemem; each
        // byte becomes one Latin-1 character of the stored string.
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        if (!bytes)
            throw Exception(QStringLiteral("Out of memory"));
        rows.SetValue(column, Variant(QString::fromLatin1(reinterpret_cast<const char*>(bytes), qsizetype(size))));
        PQfreemem(bytes);
        break;
    }
    }
}

TPgParamValue PgParamValue(const TParam* param)
{
    TPgParamValue result;
    // A missing parameter is sent as a null with no declared type.
    const Variant value = param ? param->Value() : Variant::null();
    const TFieldType declared = param ? param->DataType() : ftUnknown;
    result.null = false;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
        result.null = true;
        result.type = DeclaredType(declared);
        break;
    case VarType::Boolean:
        result.type = kBool;
        result.bytes = value.toBool() ? "true" : "false";
        break;
    case VarType::Integer: {
        // Typed as the server types the same number written as a literal.
        const qint64 number = value.toInt64();
        // For example, 3000000000 does not survive the cast to qint32, so it is sent as int8.
        result.type = number == qint32(number) ? kInt4 : kInt8;
        result.bytes = QByteArray::number(number);
        break;
    }
    case VarType::Double:
        result.type = kNumeric;
        // This is the shortest text that reads back as the same double, so 0.1 is sent as "0.1"
        // rather than as a long expansion.
        result.bytes = QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case VarType::Date: result.bytes = IsoText(value.toDateTime(), declared); break;
    case VarType::String:
    case VarType::WideString:
        // A string for a binary-declared parameter goes as raw bytea in binary format; any other
        // string goes as UTF-8 text after the NUL check.
        if (IsBinaryFieldType(declared)) {
            result.type = kBytea;
            result.binary = true;
            result.bytes = BinaryParamBytes(value.toString(), param->Name());
        } else {
            const QString text = value.toString();
            CheckPostgreText(text);
            result.bytes = text.toUtf8();
        }
        break;
    }
    return result;
}

} // namespace vornal
