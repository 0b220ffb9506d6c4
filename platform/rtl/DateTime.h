#pragma once
// Date-times as day counts from 30 December 1899; the fraction is the time of day.
#include <QDateTime>
#include <QtGlobal>

namespace vornal {

using TDateTime = double;

bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);            // EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);    // EConvertError when invalid
// Raises EConvertError "Invalid date" for a value outside the years 1 to 9999,
// as do DecodeDate, DecodeTime, DayOfWeek, DateOf, TimeOf and ToQDateTime.
void CheckDateRange(TDateTime value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime value); // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// A time of day, or a duration (negative, or a day and more), of whole
// milliseconds: a driver drops the digits past them, so that 23:59:59.9999
// never turns into the next day.
TDateTime MillisecondsTime(qint64 milliseconds);
// The milliseconds of hours, minutes, seconds and milliseconds.
constexpr qint64 TimeMilliseconds(qint64 hours, qint64 minutes, qint64 seconds, qint64 milliseconds)
{
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
}
// Date plus time of day; before the epoch the time counts away from zero.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

TDateTime Now();
TDateTime Date();
QDateTime ToQDateTime(TDateTime value);
TDateTime FromQDateTime(const QDateTime& value);
TDateTime FromQDate(const QDate& value);

} // namespace vornal
