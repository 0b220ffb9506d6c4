// The month calendar and the month picker: what the grid shows, the keys,
// the mouse, the bounds and the colours of the days.
#include "WidgetTestSupport.h"
#include "dsCalendar.h"
#include "dsControlColors.h"
#include "dsMonths.h"

#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Each test starts from a shown calendar with Monday first. Every date change is recorded as a
// from/to pair, and select and block-select events are counted.
struct CalendarFixture : ::testing::Test {
    CalendarFixture()
    {
        calendar.SetFirstDayOfWeek(dwMonday);
        calendar.show();
        calendar.OnDateChange = [this](TdsCalendar*, TDateTime from, TDateTime to) {
            changes.append({ToQDateTime(from).date(), ToQDateTime(to).date()});
        };
        calendar.OnDateSelect = [this](TdsCalendar*) { ++selects; };
        calendar.OnBlockSelect = [this](TdsCalendar*) { ++blockSelects; };
    }
    // Clears the recorded changes, so a test sees only the events raised by its own later steps.
    void setDate(QDate day)
    {
        calendar.SetDate(FromQDate(day));
        changes.clear();
    }
    // The text Qt's grid shows in a model cell.
    QString shown(int row, int column) const
    {
        // In these tests row 1 holds the first week, so shown(1, 0) is the day number of the first
        // cell when week numbers are off.
        auto* view = calendar.findChild<QTableView*>();
        return view->model()->index(row, column).data().toString();
    }
    QPoint centreOf(QDate day) const { return calendar.CellRect(day).center(); }
    QWidget* viewport() const { return calendar.findChild<QTableView*>()->viewport(); }
    // The grid's viewport receives the mouse events, so the cell centre is mapped from calendar
    // coordinates into the viewport.
    void pressDay(QDate day)
    {
        press(viewport(), viewport()->mapFrom(&calendar, centreOf(day)));
        release(viewport(), viewport()->mapFrom(&calendar, centreOf(day)));
    }

    TdsCalendar calendar;
    QList<QPair<QDate, QDate>> changes;
    int selects = 0;
    int blockSelects = 0;
};

TEST_F(CalendarFixture, GridStartsWithOneToSevenDaysOfTheMonthBefore)
{
    // The first cell is the first weekday on or before the 1st. When the 1st is itself that
    // weekday, a whole week of the previous month comes first: with Monday first, 1 June 2026
    // gives 25 May, seven days earlier.
    struct Case {
        QDate shown;
        TDayOfWeek first;
        QDate firstCell;
    } cases[] = {
        {QDate(2026, 7, 15), dwMonday, QDate(2026, 6, 29)}, // 1 July is a Wednesday
        {QDate(2026, 6, 10), dwMonday, QDate(2026, 5, 25)}, // 1 June is a Monday: a full row of May
        {QDate(2026, 7, 15), dwSunday, QDate(2026, 6, 28)},
        {QDate(2026, 2, 1), dwSunday, QDate(2026, 1, 25)}, // 1 February is a Sunday
    };
    for (const Case& c : cases) {
        calendar.SetFirstDayOfWeek(c.first);
        setDate(c.shown);
        EXPECT_EQ(calendar.FirstShownDate(), c.firstCell) << c.shown.toString().toStdString();
        EXPECT_EQ(shown(1, 0), QString::number(c.firstCell.day()));
        EXPECT_EQ(calendar.DateAt(centreOf(c.firstCell)), c.firstCell);
        EXPECT_EQ(calendar.DateAt(centreOf(c.shown)), c.shown);
    }
    // With Monday first in July 2026, the cells after 29 June are 30 June and then 1 July.
    calendar.SetFirstDayOfWeek(dwMonday);
    setDate(QDate(2026, 7, 15));
    EXPECT_EQ(shown(1, 1), QStringLiteral("30"));
    EXPECT_EQ(shown(1, 2), QStringLiteral("1"));
}

TEST_F(CalendarFixture, IsoWeekNumbersInTheirOwnColumn)
{
    // With week numbers on, column 0 shows the ISO week and dates start in column 1. 29 December
    // 2025 falls in week 1 of 2026, and 28 December 2026 in week 53.
    calendar.SetShowOptions(DefaultShowOptions | soWeekNumbers);
    setDate(QDate(2026, 1, 10));
    EXPECT_EQ(calendar.FirstShownDate(), QDate(2025, 12, 29));
    EXPECT_EQ(shown(1, 0), QStringLiteral("1"));
    EXPECT_EQ(shown(1, 1), QStringLiteral("29"));
    setDate(QDate(2027, 1, 10));
    EXPECT_EQ(calendar.FirstShownDate(), QDate(2026, 12, 28));
    EXPECT_EQ(shown(1, 0), QStringLiteral("53"));
    EXPECT_EQ(calendar.DateAt(centreOf(QDate(2026, 12, 28))), QDate(2026, 12, 28));
}

TEST_F(CalendarFixture, KeysMoveTheDate)
{
    // Ctrl+PageUp and Ctrl+PageDown move a year, and PageUp and PageDown move a month forward and
    // back, cutting the day to the target month's length: 29 Feb 2028 plus a year is 28 Feb 2029.
    // Arrows move a day or a week across month ends. The last case stops at 31 Dec 9999 rather
    // than leaving the date range.
    struct Case {
        QDate from;
        int key;
        Qt::KeyboardModifiers mods;
        QDate to;
    } cases[] = {
        {QDate(2028, 2, 29), Qt::Key_PageUp, Qt::ControlModifier, QDate(2029, 2, 28)},
        {QDate(2028, 2, 29), Qt::Key_PageDown, Qt::ControlModifier, QDate(2027, 2, 28)},
        {QDate(2026, 1, 31), Qt::Key_PageUp, Qt::NoModifier, QDate(2026, 2, 28)},
        {QDate(2026, 3, 31), Qt::Key_PageDown, Qt::NoModifier, QDate(2026, 2, 28)},
        {QDate(2026, 3, 1), Qt::Key_Left, Qt::NoModifier, QDate(2026, 2, 28)},
        {QDate(2026, 3, 1), Qt::Key_Up, Qt::NoModifier, QDate(2026, 2, 22)},
        {QDate(2026, 3, 31), Qt::Key_Down, Qt::NoModifier, QDate(2026, 4, 7)},
        {QDate(9999, 12, 20), Qt::Key_PageUp, Qt::ControlModifier, QDate(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        setDate(c.from);
        key(&calendar, c.key, c.mods);
        EXPECT_EQ(calendar.ShownDate(), c.to) << c.from.toString().toStdString() << " key " << c.key;
        // Each accepted key must raise exactly one change, carrying the old and the new date.
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes[0], qMakePair(c.from, c.to));
    }
    // Space jumps to today, and Return raises a select event without moving.
    setDate(QDate(2020, 5, 5));
    key(&calendar, Qt::Key_Space);
    EXPECT_EQ(calendar.ShownDate(), QDate::currentDate());
    key(&calendar, Qt::Key_Return);
    EXPECT_EQ(selects, 1);
}

// With month and year fixed, the buttons hide and keys that would leave April are ignored without
// any change event. Left still moves within the month.
TEST_F(CalendarFixture, FixedMonthHidesTheButtonsAndStopsAtItsEdges)
{
    EXPECT_TRUE(calendar.NextButton()->isVisible());
    calendar.SetCanChangeMonthYear(false);
    EXPECT_FALSE(calendar.NextButton()->isVisible());
    EXPECT_FALSE(calendar.PriorButton()->isVisible());
    setDate(QDate(2026, 4, 30));
    for (int k : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down})
        key(&calendar, k);
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 4, 30));
    key(&calendar, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 4, 30));
    EXPECT_TRUE(changes.isEmpty());
    key(&calendar, Qt::Key_Left);
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 4, 29));
}

// With bounds of 10 to 20 September, Left to the 9th and a press on the 25th are refused, and no
// change event is raised for either.
TEST_F(CalendarFixture, BoundsAndTheVetoRefuseWithoutEvents)
{
    setDate(QDate(2026, 9, 10));
    calendar.Bounds().MinDate = FromQDate(QDate(2026, 9, 10));
    calendar.Bounds().MaxDate = FromQDate(QDate(2026, 9, 20));
    key(&calendar, Qt::Key_Left);
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 9, 10));
    EXPECT_TRUE(changes.isEmpty());
    pressDay(QDate(2026, 9, 25));
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 9, 10));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(selects, 1); // same month: the press still selects the shown date

    QList<QDate> asked;
    // The veto is asked for each target date and refuses the 12th. The second Right is asked about
    // but refused, so the date stays on the 11th with a single change.
    calendar.Bounds().OnCanChangeDate = [&](QObject*, TDateTime to, bool& can) {
        asked << ToQDateTime(to).date();
        can = ToQDateTime(to).date().day() != 12;
    };
    key(&calendar, Qt::Key_Right);
    key(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 9, 11));
    EXPECT_EQ(asked, QList<QDate>({QDate(2026, 9, 11), QDate(2026, 9, 12)}));
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].second, QDate(2026, 9, 11));
}

// Holidays match by day and month, so 25 December is lime in any year. Sundays are red. Saturdays
// use the plain text colour until soSaturdays is set. Shown days of the previous month are silver.
TEST_F(CalendarFixture, HolidayAndWeekendColours)
{
    TdsCalendarColors colors;
    colors.Holidays = clLime;
    colors.Sundays = clRed;
    calendar.SetColors(colors);
    calendar.Holidays().append({25, 12, QStringLiteral("Christmas")});
    const QColor lime = ToQColor(clLime, calendar.palette());
    const QColor red = ToQColor(clRed, calendar.palette());
    const QColor text = calendar.palette().color(QPalette::Text);
    for (int year : {2026, 2031}) {
        setDate(QDate(year, 12, 1));
        EXPECT_EQ(calendar.SetDayColors(QDate(year, 12, 25)), lime) << year;
        EXPECT_EQ(calendar.SetDayColors(QDate(year, 12, 24)).rgb() == lime.rgb(), false);
    }
    setDate(QDate(2026, 7, 1));
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 5)), red);  // Sunday
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 4)), text); // Saturday
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 6, 29)), ToQColor(clSilver, calendar.palette()));
    calendar.SetShowOptions(DefaultShowOptions | soSaturdays);
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 4)), red);
    // A holiday on a weekend keeps the holiday colour; off without soHolidays.
    calendar.Holidays().append({5, 7, QString()});
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 5)), lime);
    calendar.SetShowOptions(soSundays);
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 5)), red);

    // The global holiday list is also consulted. It is cleared at the end so that it cannot leak
    // into other tests.
    GlobalHolidays().append({14, 7, QString()});
    calendar.SetShowOptions(DefaultShowOptions);
    EXPECT_EQ(calendar.SetDayColors(QDate(2026, 7, 14)), lime);
    GlobalHolidays().clear();
}

// A press on a day of the shown month selects it. A press on a trailing June day moves to June
// without a select event, and the grid then starts on 25 May.
TEST_F(CalendarFixture, MousePressSelectsAndTrailingDaysTurnTheMonth)
{
    setDate(QDate(2026, 7, 15));
    pressDay(QDate(2026, 7, 20));
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 7, 20));
    EXPECT_EQ(selects, 1);
    pressDay(QDate(2026, 6, 30));
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 6, 30));
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(calendar.FirstShownDate(), QDate(2026, 5, 25));

    // The month buttons keep the day: from 30 June, Next gives 30 July and two Priors give 30 May.
    calendar.NextButton()->click();
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 7, 30));
    calendar.PriorButton()->click();
    calendar.PriorButton()->click();
    EXPECT_EQ(calendar.ShownDate(), QDate(2026, 5, 30));
}

TEST_F(CalendarFixture, BlockDraggedThenExtendedAndPaintedAsCursorCells)
{
    // Dragging from 7 to 10 July makes that the block and raises one block-select, but no date
    // select. Shift+Down then moves the block end down a week, to 17 July.
    calendar.SetSelectType(stBlockSelect);
    setDate(QDate(2026, 7, 15));
    const QPoint from = viewport()->mapFrom(&calendar, centreOf(QDate(2026, 7, 7)));
    press(viewport(), from);
    move(viewport(), viewport()->mapFrom(&calendar, centreOf(QDate(2026, 7, 8))), true);
    const QPoint to = viewport()->mapFrom(&calendar, centreOf(QDate(2026, 7, 10)));
    move(viewport(), to, true);
    release(viewport(), to);
    EXPECT_EQ(calendar.BlockStart(), QDate(2026, 7, 7));
    EXPECT_EQ(calendar.BlockEnd(), QDate(2026, 7, 10));
    EXPECT_EQ(blockSelects, 1);
    EXPECT_EQ(selects, 0);

    key(&calendar, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(calendar.BlockStart(), QDate(2026, 7, 7));
    EXPECT_EQ(calendar.BlockEnd(), QDate(2026, 7, 17));

    // Block cells are checked by painting. A pixel four rows below the top of each cell takes the
    // navy title colour inside the block (13 and 17 July) and a different colour outside it (6 and
    // 18 July).
    const QImage image = calendar.grab().toImage();
    auto insideShape = [&](QDate day) {
        const QRect cell = calendar.CellRect(day);
        return image.pixel(cell.center().x(), cell.top() + 4);
    };
    const QRgb title = ToQColor(clNavy, calendar.palette()).rgb();
    EXPECT_EQ(insideShape(QDate(2026, 7, 13)), title);
    EXPECT_EQ(insideShape(QDate(2026, 7, 17)), title);
    EXPECT_NE(insideShape(QDate(2026, 7, 6)), title);
    EXPECT_NE(insideShape(QDate(2026, 7, 18)), title);

    // Right without Shift moves one day past the block end and collapses the block to that single
    // day. Return then raises a second block-select.
    key(&calendar, Qt::Key_Right);
    EXPECT_EQ(calendar.BlockStart(), QDate(2026, 7, 18));
    EXPECT_EQ(calendar.BlockEnd(), QDate(2026, 7, 18));
    key(&calendar, Qt::Key_Return);
    EXPECT_EQ(blockSelects, 2);
}

TEST_F(CalendarFixture, TodayLineShowsTodayAndAPressGoesThere)
{
    setDate(QDate(2001, 1, 1));
    ASSERT_TRUE(calendar.TodayLine()->isVisible());
    // The today line is 22 pixels plus 6 high. A click on it goes to today, and it hides when the
    // options hold only soTitle.
    EXPECT_EQ(calendar.TodayLine()->height(), 22 + 6);
    click(calendar.TodayLine(), QPoint(60, 10));
    EXPECT_EQ(calendar.ShownDate(), QDate::currentDate());
    calendar.SetShowOptions(soTitle);
    EXPECT_FALSE(calendar.TodayLine()->isVisible());
}

struct MonthsFixture : ::testing::Test {
    MonthsFixture()
    {
        // Only the month is kept: setting 17 May 2026 reads back as 1 May.
        months.SetDate(FromQDate(QDate(2026, 5, 17)));
        months.OnSelectMonth = [this](TdsMonths*) { ++selected; };
        months.show();
    }
    TdsMonths months;
    int selected = 0;
};

TEST_F(MonthsFixture, RowsAreMonthsBelowTheTitle)
{
    // With the title, the picker is 14 rows of 22 pixels, two more than the twelve month rows. A
    // click at y 2*22+3 lands on the first month row, January. A click on the title changes
    // nothing and raises no event.
    EXPECT_EQ(months.height(), 14 * 22);
    EXPECT_EQ(months.Date(), FromQDate(QDate(2026, 5, 1)));
    click(&months, QPoint(40, 2 * 22 + 3));
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 1, 1));
    EXPECT_EQ(selected, 1);
    click(&months, QPoint(40, 10)); // the title
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 1, 1));
    EXPECT_EQ(selected, 1);

    months.SetShowTitle(false);
    EXPECT_EQ(months.height(), 12 * 22);
    EXPECT_FALSE(months.NextButton()->isVisible());
    // Without the title, row 0 is January and y 3+11*22 falls in row 11, December. The three month
    // clicks give three select events.
    click(&months, QPoint(40, 3 + 11 * 22));
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 12, 1));
    click(&months, QPoint(40, 3));
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 1, 1));
    EXPECT_EQ(selected, 3);
}

TEST_F(MonthsFixture, KeysAndButtons)
{
    // Up and Down move a month. PageUp and PageDown move a year back and forward.
    struct Case {
        int key;
        QDate to;
    } cases[] = {
        {Qt::Key_Up, QDate(2026, 4, 1)},
        {Qt::Key_Down, QDate(2026, 6, 1)},
        {Qt::Key_PageUp, QDate(2025, 5, 1)},
        {Qt::Key_PageDown, QDate(2027, 5, 1)},
    };
    for (const Case& c : cases) {
        months.SetDate(FromQDate(QDate(2026, 5, 1)));
        key(&months, c.key);
        EXPECT_EQ(months.ShownMonth(), c.to) << c.key;
    }
    // Space jumps to the current month, and Return raises a select event.
    key(&months, Qt::Key_Space);
    EXPECT_EQ(months.ShownMonth(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    key(&months, Qt::Key_Return);
    EXPECT_EQ(selected, 1);

    months.SetDate(FromQDate(QDate(2026, 5, 1)));
    months.NextButton()->click();
    EXPECT_EQ(months.ShownMonth(), QDate(2027, 5, 1));
    months.SetCanChangeYear(false);
    EXPECT_FALSE(months.NextButton()->isVisible());
    key(&months, Qt::Key_PageUp);
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 5, 1));

    // PageUp from May 2026 would land in 2025, below the March 2026 minimum, so the month stays.
    months.Bounds().MinDate = FromQDate(QDate(2026, 3, 1));
    key(&months, Qt::Key_PageUp);
    EXPECT_EQ(months.ShownMonth(), QDate(2026, 5, 1));
}

TEST(Calendars, Screenshot)
{
    QWidget window;
    // The calendar and the month picker are placed side by side in one window and saved as a
    // single image.
    auto* calendar = new TdsCalendar(&window);
    calendar->SetDate(FromQDate(QDate(2026, 12, 14)));
    calendar->SetShowOptions(DefaultShowOptions | soWeekNumbers | soSaturdays);
    calendar->Holidays().append({25, 12, QStringLiteral("Christmas")});
    calendar->adjustSize();
    auto* months = new TdsMonths(&window);
    months->SetDate(FromQDate(QDate(2026, 12, 1)));
    months->move(calendar->width() + 10, 0);
    window.resize(calendar->width() + months->width() + 20, qMax(calendar->height(), months->height()));
    window.show();
    EXPECT_TRUE(window.grab().toImage().save(screenshotPath(QStringLiteral("calendar-months.png"))));
}

} // namespace
} // namespace vornal
