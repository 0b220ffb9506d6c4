#pragma once
// Calendar routines and reading dates and times by a mask.
#include "DateTime.h"
#include "FormatSettings.h"

#include <QString>

namespace vornal {

int GetDaysInMonth(int Year, int Month); // Month must lie in 1..12
int DayOfWeekMondayBased(TDateTime Date); // 0 = Monday ... 6 = Sunday
int GetFirstDayOfWeek(const FormatSettings& fs = FormatSettings::defaults()); // 0 = Monday ... 6 = Sunday
int GetYear(TDateTime Date);

// Masks like "dd.mm.yy" (fixed positions) or "d.m.yyyy" (separated parts).
// EConvertError for a mask of neither form, parts that are no numbers and
// impossible dates or times.
TDateTime StrToDateByMask(QStringView S, const QString& Mask);
TDateTime StrToTimeByMask(QStringView S, const QString& Mask);
inline TDateTime StrToDateByMask(const QString& S, const QString& Mask)
{
    return StrToDateByMask(QStringView(S), Mask);
}
inline TDateTime StrToTimeByMask(const QString& S, const QString& Mask)
{
    return StrToTimeByMask(QStringView(S), Mask);
}

} // namespace vornal
