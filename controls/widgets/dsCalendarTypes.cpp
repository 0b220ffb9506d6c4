/*
 * Holds the helpers the calendar controls share: one holiday list for the whole program, a test
 * that matches holidays by day and month, the bound and veto check for a date, the clamp to the
 * showable years and the drawing of the cursor shape.
 */
#include "dsCalendarTypes.h"

#include <QPainter>
#include <QRect>

namespace vornal {

THolidays& GlobalHolidays()
{
    static THolidays holidays;
    return holidays;
}

bool IsHoliday(const THolidays& Holidays, QDate Date)
{
    for (const THoliday& h : Holidays) {
        if (h.Day == Date.day() && h.Month == Date.month())
            return true;
    }
    return false;
}

bool TDateBounds::allows(QObject* sender, QDate date) const
{
    const TDateTime value = FromQDate(date);
    // A zero bound is open. The veto runs only when the bounds already allow the date, so it can
    // refuse a date but never admit one the bounds reject.
    bool can = (MinDate == 0 || MinDate <= value) && (MaxDate == 0 || value <= MaxDate);
    if (can && OnCanChangeDate)
        OnCanChangeDate(sender, value, can);
    return can;
}

QDate ClampCalendarDate(QDate date)
{
    static const QDate first(1, 1, 1);
    static const QDate last(9999, 12, 31);
    return date < first ? first : (date > last ? last : date);
}

void DrawSelectedShape(QPainter& Painter, TSelectedShape Shape, const QRect& Cell)
{
    const QRect r = Cell.adjusted(2, 2, -2, -2);
    if (Shape == ssEllipse)
        Painter.drawEllipse(r);
    else
        Painter.drawRect(r);
}

} // namespace vornal
