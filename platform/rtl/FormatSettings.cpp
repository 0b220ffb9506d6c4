/*
 * Builds FormatSettings values. ofLocale reads separators, date patterns and month and day names
 * from a QLocale. defaults starts from the system locale and lets two environment variables
 * override the short date format and the decimal separator. invariant fixes year-month-day dates
 * with hyphens and 24-hour times. Both defaults and invariant are built once, on first call, as
 * function-local statics and returned by reference, so environment changes after that first call
 * are not seen.
 */
#include "FormatSettings.h"

namespace vornal {

namespace {

// A date pattern of Qt's (M month, m minute) in ours (m month, n minute);
// two-digit years widened to four, literal text kept between quotes.
QString DatePattern(const QString& qt)
{
    QString result;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        if (c == u'\'') {
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            // A quoted Qt literal becomes double-quoted text, which appendFormat copies as is; an
            // unclosed quote runs to the end.
            result += u'"' + qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1) + u'"';
            i = end < 0 ? qt.size() : end;
        } else if (c == u'M') {
            result += u'm';
        } else if (c == u'y') {
            // Any run of y becomes yyyy, so Qt's "d/M/yy" turns into "d/m/yyyy".
            qsizetype n = i;
            while (n < qt.size() && qt.at(n) == u'y')
                ++n;
            result += QStringLiteral("yyyy");
            i = n - 1;
        } else {
            result += c;
        }
    }
    return result;
}

FormatSettings fromEnvironment()
{
    FormatSettings fs = FormatSettings::ofLocale(QLocale::system());
    const QString dateFormat = qEnvironmentVariable("VORNAL_DATE_FORMAT");
    if (!dateFormat.isEmpty()) {
        fs.shortDateFormat = dateFormat;
        // The first non-letter of the override becomes the date separator; the long date format
        // keeps the locale's.
        for (QChar c : dateFormat) {
            if (!c.isLetter()) {
                fs.dateSeparator = c;
                break;
            }
        }
    }
    const QString decimal = qEnvironmentVariable("VORNAL_DECIMAL_SEPARATOR");
    // Only a one-character value is used. A thousand separator equal to it moves to '.' when the
    // new decimal is ',', and to ',' otherwise.
    if (decimal.size() == 1) {
        fs.decimalSeparator = decimal.at(0);
        if (fs.thousandSeparator == fs.decimalSeparator)
            fs.thousandSeparator = fs.decimalSeparator == u',' ? u'.' : u',';
    }
    return fs;
}

FormatSettings makeInvariant()
{
    FormatSettings fs;
    fs.dateSeparator = u'-';
    fs.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.longDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.longTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

} // namespace

FormatSettings FormatSettings::ofLocale(const QLocale& locale)
{
    FormatSettings fs;
    // The C locale keeps the struct's own defaults untouched.
    if (locale.language() == QLocale::C)
        return fs;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (decimal.size() == 1)
        fs.decimalSeparator = decimal.at(0);
    // A group separator longer than one character, or equal to the decimal, falls back to '.'
    // after a ',' decimal and to ',' otherwise.
    if (group.size() == 1 && group.at(0) != fs.decimalSeparator)
        fs.thousandSeparator = group.at(0);
    else
        fs.thousandSeparator = fs.decimalSeparator == u',' ? u'.' : u',';
    fs.shortDateFormat = DatePattern(locale.dateFormat(QLocale::ShortFormat));
    fs.longDateFormat = DatePattern(locale.dateFormat(QLocale::LongFormat));
    for (const QChar c : fs.shortDateFormat)
        if (!c.isLetter()) {
            fs.dateSeparator = c;
            break;
        }
    for (int i = 0; i < 12; ++i) {
        fs.shortMonthNames[i] = locale.monthName(i + 1, QLocale::ShortFormat);
        fs.longMonthNames[i] = locale.monthName(i + 1, QLocale::LongFormat);
    }
    // Ours start at Sunday, Qt's at Monday.
    for (int i = 0; i < 7; ++i) {
        fs.shortDayNames[i] = locale.dayName(i == 0 ? 7 : i, QLocale::ShortFormat);
        fs.longDayNames[i] = locale.dayName(i == 0 ? 7 : i, QLocale::LongFormat);
    }
    return fs;
}

const FormatSettings& FormatSettings::defaults()
{
    static const FormatSettings settings = fromEnvironment();
    return settings;
}

const FormatSettings& FormatSettings::invariant()
{
    static const FormatSettings settings = makeInvariant();
    return settings;
}

} // namespace vornal
