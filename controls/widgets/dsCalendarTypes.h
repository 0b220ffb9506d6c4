#pragma once
// What the calendar and the month picker share: colours, holidays, the
// selected shape and the date bounds with their veto.
#include "Colors.h"
#include "DateTime.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class QPainter;
class QRect;

namespace vornal {

enum TSelectedShape { ssEllipse, ssRectangle };
enum TSelectType { stDateSelect, stBlockSelect };
enum TDayOfWeek { dwMonday, dwTuesday, dwWednesday, dwThursday, dwFriday, dwSaturday, dwSunday };

enum TShowOption {
    soHolidays = 1,
    soSundays = 2,
    soSaturdays = 4,
    soTitle = 8,
    soYear = 16,
    soWeekNumbers = 32,
    soToday = 64,
    soTodayCircle = 128,
};
using TShowOptions = int; // a set of TShowOption
constexpr TShowOptions DefaultShowOptions =
    soHolidays | soSundays | soTitle | soYear | soToday | soTodayCircle;

struct TdsMonthsColors {
    TColor Background = clInfoBk;
    TColor Title = clNavy;
    TColor Circle = clRed;
};

struct TdsCalendarColors : TdsMonthsColors {
    TColor Holidays = clRed;
    TColor Sundays = clRed;
    TColor Selected = clGreen;
    TColor TrailingDays = clSilver;
};

// A fixed day and month, every year.
struct THoliday {
    int Day = 1;
    int Month = 1;
    QString Name;
};
using THolidays = QList<THoliday>;

// One list for the whole program, empty at start.
THolidays& GlobalHolidays();
bool IsHoliday(const THolidays& Holidays, QDate Date);

// Bounds of the dates a control may show; 0 = no bound.
struct TDateBounds {
    TDateTime MinDate = 0;
    TDateTime MaxDate = 0;
    // May turn CanChange to false.
    std::function<void(QObject* Sender, TDateTime ToDate, bool& CanChange)> OnCanChangeDate;

    bool allows(QObject* sender, QDate date) const;
};

// The first and last day the controls can show.
QDate ClampCalendarDate(QDate date);

// The cursor's or the today mark's shape inside Cell, inset by 2 pixels.
void DrawSelectedShape(QPainter& Painter, TSelectedShape Shape, const QRect& Cell);

} // namespace vornal
