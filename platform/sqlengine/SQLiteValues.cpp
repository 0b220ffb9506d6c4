/*
 * Converts between SQLite's loose storage and the engine's field types. SQLiteDeclaredType maps a
 * column's declared type text to a field type and size, and SQLiteDeclaration goes back from a
 * field type to a declaration. Date and time texts are parsed by ParseSQLiteDateTime, numbers
 * become TDateTime through SQLiteNumberToDateTime, and SQLiteDateTimeChars writes a TDateTime back
 * in the ISO-like form SQLite's date functions read.
 */
#include "SQLiteValues.h"

#include <algorithm>
#include <cmath>

namespace vornal {

namespace {

constexpr double kJulianDayOfEpoch = 2415018.5; // 30 December 1899, midnight
constexpr double kUnixEpoch = 25569;            // 1 January 1970
constexpr double kFirstJulianDay = 1721425.5;   // 1 January 1, midnight
constexpr double kLastJulianDay = 5373484.5;    // 1 January 10000, midnight

// The numbers between the parentheses of "DECIMAL(10,2)"; none without.
QList<int> TypeArguments(const QString& declared)
{
    // For example "DECIMAL(10,2)" gives 10 and 2, while a part that is not a number, as in
    // "VARCHAR(abc)", gives 0.
    QList<int> numbers;
    const qsizetype open = declared.indexOf(u'(');
    const qsizetype close = declared.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return numbers;
    for (const QString& part : declared.mid(open + 1, close - open - 1).split(u','))
        numbers << part.trimmed().toInt();
    return numbers;
}

// Reads count decimal digits from at. A position past the end reads as '\0' and fails. ok is only
// ever set to false, so several calls can share one flag that is checked once at the end.
int Digits(std::string_view text, size_t at, int count, bool& ok)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = at + size_t(i) < text.size() ? text[at + size_t(i)] : '\0';
        if (c < '0' || c > '9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// "HH:MM[:SS[.SSS]]" (a trailing "Z" allowed).
bool ParseTime(std::string_view text, TDateTime& value)
{
    if (!text.empty() && text.back() == 'Z')
        text.remove_suffix(1);
    bool ok = true;
    // At least "HH:MM" is needed; the digits themselves are checked by Digits and the ranges by
    // TryEncodeTime.
    if (text.size() < 5 || text[2] != ':')
        return false;
    const int hour = Digits(text, 0, 2, ok);
    const int minute = Digits(text, 3, 2, ok);
    int second = 0;
    int msec = 0;
    size_t at = 5;
    if (at < text.size()) {
        if (text[at] != ':')
            return false;
        second = Digits(text, at + 1, 2, ok);
        at += 3;
        if (at < text.size()) {
            // A dot must be followed by at least one digit.
            if (text[at] != '.' || at + 1 == text.size())
                return false;
            // Each digit is worth a tenth of the one before, e.g. ".25" gives 200 + 50 = 250 ms.
            // From the fourth digit on scale is 0, so further digits add nothing.
            int scale = 1000;
            for (const char c : text.substr(at + 1)) {
                if (c < '0' || c > '9')
                    return false;
                scale /= 10;
                msec += (c - '0') * scale;
            }
        }
    }
    return ok && TryEncodeTime(hour, minute, second, msec, value);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

TSQLiteColumnType SQLiteDeclaredType(const QString& declared)
{
    // Upper-cased first, so every match below ignores case.
    const QString type = declared.trimmed().toUpper();
    // The first word: up to an ASCII blank or "(".
    const auto wordEnd = std::find_if(type.begin(), type.end(), [](QChar c) {
        // The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage
        // return.
        return c == u'(' || c == u' ' || (c >= u'\t' && c <= u'\r');
    });
    const QStringView word = QStringView(type).left(wordEnd - type.begin());
    const QList<int> arguments = TypeArguments(type);
    if (type.isEmpty())
        return {};
    // Checked first, so any declaration containing BOOL is boolean.
    if (type.contains(u"BOOL"))
        return {ftBoolean};
    // The date and time types must be the whole first word, so "DATETIME" is not taken as "DATE"
    // or "TIME".
    if (word == u"DATETIME" || word == u"TIMESTAMP")
        return {ftDateTime};
    if (word == u"DATE")
        return {ftDate};
    if (word == u"TIME")
        return {ftTime};
    // The substring checks run in a fixed order, so the first match wins, e.g. "POINT" contains
    // INT and gives ftLargeint.
    if (type.contains(u"INT")) {
        if (word == u"SMALLINT" || word == u"TINYINT" || word == u"INT2")
            return {ftSmallint};
        if (word == u"INT" || word == u"MEDIUMINT" || word == u"INT4")
            return {ftInteger};
        return {ftLargeint};
    }
    if (type.contains(u"CHAR") || type.contains(u"CLOB") || type.contains(u"TEXT"))
        return {ftString, arguments.isEmpty() ? 0 : arguments.first()};
    if (type.contains(u"BLOB"))
        return {ftBlob};
    if (type.contains(u"REAL") || type.contains(u"FLOA") || type.contains(u"DOUB"))
        return {ftFloat};
    if (type.contains(u"DEC") || type.contains(u"NUMERIC"))
        return {ftFMTBcd, arguments.size() > 1 ? arguments[1] : 0};
    if (type.contains(u"MONEY") || type.contains(u"CURRENCY"))
        return {ftCurrency};
    return {};
}

QString SQLiteDeclaration(TFieldType type, int size, int precision)
{
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    // Only a positive size gives a length, so size 0 gives "TEXT". SQLiteDeclaredType reads either
    // form back as ftString.
    case ftGuid: return size > 0 ? QStringLiteral("VARCHAR(%1)").arg(size) : QStringLiteral("TEXT");
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo: return QStringLiteral("TEXT");
    case ftSmallint:
    case ftShortint:
    case ftByte: return QStringLiteral("SMALLINT");
    case ftInteger:
    case ftWord:
    case ftAutoInc: return QStringLiteral("INT");
    case ftLargeint:
    case ftLongWord: return QStringLiteral("BIGINT");
    case ftFloat:
    case ftSingle:
    case ftExtended: return QStringLiteral("DOUBLE");
    case ftCurrency: return QStringLiteral("CURRENCY");
    case ftBCD:
    // A precision of 0 or less becomes 18, e.g. size 2 and precision 0 give "DECIMAL(18,2)", which
    // SQLiteDeclaredType reads back as ftFMTBcd of size 2.
    case ftFMTBcd: return QStringLiteral("DECIMAL(%1,%2)").arg(precision > 0 ? precision : 18).arg(size);
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp: return QStringLiteral("DATETIME");
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob: return QStringLiteral("BLOB");
    default: return QString();
    }
}

bool ParseSQLiteDateTime(std::string_view text, TDateTime& value)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // A ':' as the third character marks a time with no date.
    if (text.size() >= 3 && text[2] == ':')
        return ParseTime(text, value);
    bool ok = true;
    if (text.size() < 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int year = Digits(text, 0, 4, ok);
    const int month = Digits(text, 5, 2, ok);
    const int day = Digits(text, 8, 2, ok);
    TDateTime date;
    if (!ok || !TryEncodeDate(year, month, day, date))
        return false;
    // Exactly ten characters is a date alone.
    if (text.size() == 10) {
        value = date;
        return true;
    }
    // The date and the time may be separated by a blank or by 'T', as in "2024-12-31T23:05".
    if (text[10] != ' ' && text[10] != 'T')
        return false;
    TDateTime time;
    if (!ParseTime(text.substr(11), time))
        return false;
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime SQLiteNumberToDateTime(double number)
{
    // Numbers in the Julian-day range are read as Julian days, e.g. 2460675.5 - 2415018.5 = 45657,
    // which is 31 December 2024. Any other number counts seconds since 1970, e.g. 86400 gives
    // 25570.
    if (number >= kFirstJulianDay && number < kLastJulianDay)
        return number - kJulianDayOfEpoch;
    return kUnixEpoch + number / 86400.0;
}

int SQLiteDateTimeChars(TDateTime value, TFieldType type, char* out)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, msec);
    char* p = out;
    // At least width digits, zeros in front (a minus before them).
    const auto number = [&p](int n, int width) {
        // The minus sign counts toward the width, e.g. -5 at width 4 gives "-005".
        if (n < 0) {
            *p++ = '-';
            n = -n;
            --width;
        }
        char digits[12];
        int count = 0;
        do {
            digits[count++] = char('0' + n % 10);
            n /= 10;
        } while (n > 0);
        for (; width > count; --width)
            *p++ = '0';
        while (count > 0)
            *p++ = digits[--count];
    };
    const bool hasTime = hour || minute || second || msec;
    // The date is left out for ftTime, and for a value of another type that is not ftDate or
    // ftTimeStamp when it has no whole days but does have a time of day. For example 0.5 as
    // ftDateTime gives "12:00:00".
    const bool date = !(type == ftTime || (type != ftDate && type != ftTimeStamp && std::trunc(value) == 0 && hasTime));
    // ftDate never writes a time. ftTime and ftTimeStamp always write one, and other types only
    // when the time is not midnight, e.g. 45657 as ftDateTime gives "2024-12-31".
    const bool time = type != ftDate && (type == ftTime || type == ftTimeStamp || hasTime);
    if (date) {
        number(year, 4);
        *p++ = '-';
        number(month, 2);
        *p++ = '-';
        number(day, 2);
        if (time)
            *p++ = ' ';
    }
    if (time) {
        number(hour, 2);
        *p++ = ':';
        number(minute, 2);
        *p++ = ':';
        number(second, 2);
        // Milliseconds are written, as three digits, only when they are not zero.
        if (msec) {
            *p++ = '.';
            number(msec, 3);
        }
    }
    return int(p - out);
}

QString SQLiteDateTimeText(TDateTime value, TFieldType type)
{
    char text[kSQLiteDateTimeChars];
    // SQLiteDateTimeChars returns how many characters it wrote, and the text is built from exactly
    // that many.
    return QString::fromLatin1(text, SQLiteDateTimeChars(value, type, text));
}

} // namespace vornal
