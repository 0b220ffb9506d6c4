#pragma once
// Locale settings for formatting and parsing numbers and dates. Always passed
// explicitly: the web server formats for many sessions at once.
#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace vornal {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("mm/dd/yyyy");
    QString longDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QString currencyString = QStringLiteral("$");
    int currencyDecimals = 2;
    int firstDayOfWeek = 1; // 1 = Monday ... 7 = Sunday
    int twoDigitYearCenturyWindow = 50;
    QStringList shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    QStringList shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

    bool operator==(const FormatSettings&) const = default;

    // The process default: the process locale's (ofLocale), with
    // VORNAL_DATE_FORMAT (short date format, its separator taken from it) and
    // VORNAL_DECIMAL_SEPARATOR over it when set; read once on first use. Never
    // mutated.
    static const FormatSettings& defaults();
    // A locale's separators, short and long date formats (years in four
    // digits) and month and day names; the C locale keeps the English forms
    // above.
    static FormatSettings ofLocale(const QLocale& locale);
    // Fixed settings for canonical text forms (files, SQL literals): "." and "yyyy-mm-dd".
    static const FormatSettings& invariant();
};

} // namespace vornal
