/*
 * Converts between day-count date-times and calendar fields or Qt dates. Encoding computes the day
 * count arithmetically from a year that starts in March. Every decoding path first passes the
 * value through toTimeStamp, which checks the range and splits the value into whole days and
 * unsigned milliseconds. QDate then turns the day, shifted to a Julian day number, into year,
 * month and day. This split and ComposeDateTime treat values before the epoch the same way.
 */
#include "DateTime.h"

#include "Exception.h"

#include <cmath>
#include <cstdlib>

namespace vornal {

namespace {

constexpr qint64 MSecsPerDay = 86400000;
// Julian day number of 30 December 1899, day 0.
constexpr qint64 EpochJulianDay = 2415019;

// A value split into whole days and milliseconds of the day. The value is
// rounded to the millisecond first, so 23:59:59.9999 is the next midnight.
struct TimeStamp {
    qint64 days;
    qint64 msecs;
};

// Day counts of 1 January 1 and 31 December 9999.
constexpr qint64 FirstDay = -693593;
constexpr qint64 LastDay = 2958465;

// Raises "Invalid date" for a value outside the years 1 to 9999 (or no number).
TimeStamp toTimeStamp(TDateTime value)
{
    // Written negated so that NaN, for which both comparisons are false, also throws.
    if (!(value > double(FirstDay - 1) && value < double(LastDay + 1)))
        throw EConvertError(QStringLiteral("Invalid date"));
    // Division truncates toward zero and the remainder is taken of the magnitude, so a negative
    // value keeps its whole part as the day and its fraction, counted away from zero, as the time:
    // -1.25 gives total -108000000, day -1 and 21600000 ms, i.e. 06:00.
    const qint64 total = std::llround(value * double(MSecsPerDay));
    const TimeStamp ts{total / MSecsPerDay, std::llabs(total) % MSecsPerDay};
    // Checked again because rounding to the millisecond can carry a value just under LastDay + 1
    // into the day past the range.
    if (ts.days < FirstDay || ts.days > LastDay)
        throw EConvertError(QStringLiteral("Invalid date"));
    return ts;
}

bool validDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Days from day 0 to a valid date of the proleptic Gregorian calendar, in
// whole 400-year cycles from 1 March of year 0.
qint64 DayNumber(int year, int month, int day)
{
    constexpr qint64 kMarch1OfYear0 = -693899; // day 0 is 30 December 1899
    // January and February count as months 10 and 11 of the previous year, so the leap day ends
    // the year, and (153 * m + 2) / 5 gives the days before month m. For 30 December 1899: m = 9
    // gives 275 + 29 = 304, the year terms give 693595, and 693899 minus 693899 is 0. Here year is
    // at least 0, so the divisions floor.
    if (month <= 2)
        --year;
    const int dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 days = qint64(year) * 365 + year / 4 - year / 100 + year / 400 + dayOfYear;
    return days + kMarch1OfYear0;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0, which makes validDate fail for any day.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    if (!validDate(year, month, day))
        return false;
    result = double(DayNumber(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // At most 86399999 ms, which fits an int; 12:00 gives 43200000 / 86400000 = 0.5.
    result = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(MSecsPerDay);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

void CheckDateRange(TDateTime value)
{
    toTimeStamp(value);
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    const QDate date = QDate::fromJulianDay(toTimeStamp(value).days + EpochJulianDay);
    year = date.year();
    month = date.month();
    day = date.day();
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec)
{
    qint64 ms = toTimeStamp(value).msecs;
    msec = int(ms % 1000);
    ms /= 1000;
    sec = int(ms % 60);
    ms /= 60;
    min = int(ms % 60);
    hour = int(ms / 60);
}

int DayOfWeek(TDateTime value)
{
    // QDate: 1 = Monday ... 7 = Sunday.
    const QDate date = QDate::fromJulianDay(toTimeStamp(value).days + EpochJulianDay);
    // Sunday's 7 % 7 is 0, so Sunday becomes 1 and Saturday's 6 becomes 7.
    return date.dayOfWeek() % 7 + 1;
}

TDateTime DateOf(TDateTime value)
{
    return double(toTimeStamp(value).days);
}

TDateTime TimeOf(TDateTime value)
{
    // Never negative, also before the epoch, since msecs is taken of the magnitude.
    return double(toTimeStamp(value).msecs) / double(MSecsPerDay);
}

TDateTime MillisecondsTime(qint64 milliseconds)
{
    return double(milliseconds) / double(MSecsPerDay);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    // The time's magnitude is added away from zero, the inverse of toTimeStamp's split, so the
    // date stays the whole part; the sign of time itself is ignored.
    return date < 0 ? date - std::fabs(time) : date + std::fabs(time);
}

TDateTime Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return FromQDate(QDate::currentDate());
}

QDateTime ToQDateTime(TDateTime value)
{
    const TimeStamp ts = toTimeStamp(value);
    // msecs is below 86400000, so the int cast cannot overflow.
    return QDateTime(QDate::fromJulianDay(ts.days + EpochJulianDay), QTime::fromMSecsSinceStartOfDay(int(ts.msecs)));
}

TDateTime FromQDateTime(const QDateTime& value)
{
    const TDateTime date = FromQDate(value.date());
    return ComposeDateTime(date, double(value.time().msecsSinceStartOfDay()) / double(MSecsPerDay));
}

TDateTime FromQDate(const QDate& value)
{
    return double(value.toJulianDay() - EpochJulianDay);
}

} // namespace vornal
