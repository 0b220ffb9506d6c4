/*
 * Extends QCalendarWidget. It finds Qt's grid view and navigation buttons by their object names,
 * takes over the grid's keys and mouse through an event filter, and draws each day in paintCell.
 * The calendar's own state is date_; syncShownDate pushes it into Qt's selected date and page with
 * syncing_ set, so pageChanged ignores the echo. Each date change from keys, mouse, navigation
 * bar, today line or month steps goes through ChangeDate. ChangeDate clamps the date, checks
 * bounds_ and the month lock, keeps the block selection in blockStart_ and blockEnd_, and calls
 * OnDateChange.
 */
#include "dsCalendar.h"

#include "EventGuard.h"
#include "Format.h"
#include "dsControlColors.h"
#include "dsDateUtils.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTableView>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace vornal {

namespace {

// The line below the grid: a small mark and "Today: " with today's date;
// a press shows today.
class TCalendarTodayLine : public QWidget {
public:
    // A child of the calendar, added below the grid by the constructor.
    explicit TCalendarTodayLine(TdsCalendar* calendar) : QWidget(calendar), calendar_(calendar) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TdsCalendarColors& colors = calendar_->Colors();
        p.fillRect(rect(), ToQColor(colors.Background, palette()));
        p.setPen(ToQColor(colors.Title, palette()));
        p.drawLine(5, 0, width() - 5, 0);
        QPen mark(ToQColor(colors.Circle, palette()), 3);
        p.setPen(mark);
        p.setBrush(Qt::NoBrush);
        const int cw = calendar_->CellWidth();
        // The mark fills a cell-wide square left of the text, in the calendar's selected shape.
        DrawSelectedShape(p, calendar_->SelectedShape(), QRect(QPoint(-1, 1), QPoint(cw + 1, height() + 1)));
        QFont bold = calendar_->TextFont();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(cw + 5, 0, width() - cw - 5, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   calendar_->TodayString() + DateToStr(vornal::Date()));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Focus moves to the calendar on any button; only the left one shows today.
        calendar_->setFocus(Qt::MouseFocusReason);
        if (event->button() == Qt::LeftButton)
            RunGuarded([this] { calendar_->ShowToday(); });
    }

private:
    TdsCalendar* calendar_;
};

} // namespace

// The grid view and its viewport both get this calendar as event filter, so their keys and mouse
// come to eventFilter. firstDay_ counts one below Qt::DayOfWeek, hence the + 1.
TdsCalendar::TdsCalendar(QWidget* parent) : QCalendarWidget(parent)
{
    view_ = findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    date_ = QDate::currentDate();
    firstDay_ = TDayOfWeek(GetFirstDayOfWeek());
    setFirstDayOfWeek(Qt::DayOfWeek(firstDay_ + 1));
    todayLine_ = new TCalendarTodayLine(this);
    layout()->addWidget(todayLine_);
    connect(this, &QCalendarWidget::currentPageChanged, this,
            [this](int year, int month) { RunGuarded([&] { pageChanged(year, month); }); });
    applyOptions();
    applyColors();
    syncShownDate();
}

void TdsCalendar::SetDate(TDateTime Value)
{
    // The same day does nothing, and SetDate never calls OnDateChange.
    const QDate day = ClampCalendarDate(ToQDateTime(Value).date());
    if (day == date_)
        return;
    date_ = day;
    syncShownDate();
}

void TdsCalendar::SetFirstDayOfWeek(TDayOfWeek Value)
{
    firstDay_ = Value;
    setFirstDayOfWeek(Qt::DayOfWeek(Value + 1));
}

void TdsCalendar::SetShowOptions(TShowOptions Value)
{
    options_ = Value;
    applyOptions();
}

void TdsCalendar::SetColors(const TdsCalendarColors& Value)
{
    colors_ = Value;
    applyColors();
}

void TdsCalendar::SetTodayString(const QString& Value)
{
    todayString_ = Value;
    todayLine_->update();
}

void TdsCalendar::SetSelectType(TSelectType Value)
{
    selectType_ = Value;
    view_->viewport()->update();
}

void TdsCalendar::SetCanChangeMonthYear(bool Value)
{
    canChangeMonthYear_ = Value;
    applyOptions();
}

void TdsCalendar::SetCellWidth(int Value)
{
    cellWidth_ = Value;
    applyCellSize();
}

void TdsCalendar::SetCellHeight(int Value)
{
    cellHeight_ = Value;
    applyCellSize();
}

void TdsCalendar::SetSelectedShape(TSelectedShape Value)
{
    shape_ = Value;
    view_->viewport()->update();
}

void TdsCalendar::SetTransparentCursor(bool Value)
{
    transparentCursor_ = Value;
    view_->viewport()->update();
}

QToolButton* TdsCalendar::NextButton() const
{
    return findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
}

QToolButton* TdsCalendar::PriorButton() const
{
    return findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"));
}

// With month changes locked, the next and prior buttons hide, and the month and year buttons stay
// but are disabled. Week numbers switch the grid's vertical header, which adds a column that
// CellRect and DateAt step over.
void TdsCalendar::applyOptions()
{
    const bool title = options_ & soTitle;
    setVerticalHeaderFormat(options_ & soWeekNumbers ? QCalendarWidget::ISOWeekNumbers
                                                     : QCalendarWidget::NoVerticalHeader);
    setNavigationBarVisible(title);
    NextButton()->setVisible(title && canChangeMonthYear_);
    PriorButton()->setVisible(title && canChangeMonthYear_);
    auto* month = findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    month->setEnabled(canChangeMonthYear_);
    year->setEnabled(canChangeMonthYear_);
    year->setVisible(options_ & soYear);
    todayLine_->setVisible(options_ & soToday);
    applyCellSize();
    view_->viewport()->update();
}

// The day-name header and both weekend day names share one format, the background and title
// colours. The navigation bar highlights in the title colour.
void TdsCalendar::applyColors()
{
    const QColor background = ToQColor(colors_.Background, palette());
    const QColor title = ToQColor(colors_.Title, palette());
    QTextCharFormat header;
    header.setBackground(background);
    header.setForeground(title);
    setHeaderTextFormat(header);
    setWeekdayTextFormat(Qt::Saturday, header);
    setWeekdayTextFormat(Qt::Sunday, header);
    if (auto* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette pal = bar->palette();
        pal.setColor(QPalette::Highlight, title);
        pal.setColor(QPalette::HighlightedText, Qt::white);
        bar->setPalette(pal);
    }
    view_->viewport()->update();
    todayLine_->update();
}

// The cells never get smaller than CellWidth x CellHeight.
void TdsCalendar::applyCellSize()
{
    // Week numbers add an eighth column. The seven rows are the day names and six weeks, so 30 by
    // 20 cells need at least 210 by 140 pixels.
    const int columns = options_ & soWeekNumbers ? 8 : 7;
    view_->setMinimumSize(columns * cellWidth_, 7 * cellHeight_);
    todayLine_->setFixedHeight(cellHeight_ + 6);
    updateGeometry();
}

// Room for the least cell size and the today line.
QSize TdsCalendar::sizeHint() const
{
    return QCalendarWidget::sizeHint().expandedTo(layout()->minimumSize());
}

QSize TdsCalendar::minimumSizeHint() const
{
    return QCalendarWidget::minimumSizeHint().expandedTo(layout()->minimumSize());
}

// Six weeks starting on the first weekday on or before the 1st. With weeks from Monday and a 1st
// on Wednesday, the offset is (3 - 1 + 7) % 7 = 2. A 1st on Monday gives 0, which becomes 7, so a
// whole week of the month before comes first.
QDate TdsCalendar::FirstShownDate() const
{
    const QDate first(date_.year(), date_.month(), 1);
    int offset = (first.dayOfWeek() - (firstDay_ + 1) + 7) % 7;
    if (offset == 0)
        offset = 7;
    return first.addDays(-offset);
}

QRect TdsCalendar::CellRect(QDate Day) const
{
    // Days 0 to 41 of the grid; any other date has no cell and gets an empty rectangle.
    const qint64 index = FirstShownDate().daysTo(Day);
    if (index < 0 || index >= 42)
        return {};
    const int column = int(index % 7) + (options_ & soWeekNumbers ? 1 : 0);
    // Model row 0 holds the day names, hence + 1. Day 10 is row 2 and column 3, or column 4 with
    // week numbers. The result is moved into the calendar's own coordinates.
    const QRect r = view_->visualRect(view_->model()->index(int(index / 7) + 1, column));
    return r.translated(view_->viewport()->mapTo(this, QPoint(0, 0)));
}

QDate TdsCalendar::DateAt(QPoint Pos) const
{
    // Only a point inside the grid's viewport and on a day cell gives a date; the day-name row and
    // the week-number column give none.
    const QPoint inView = view_->viewport()->mapFrom(this, Pos);
    if (!view_->viewport()->rect().contains(inView))
        return {};
    const QModelIndex index = view_->indexAt(inView);
    const int row = index.row() - 1;
    const int column = index.column() - (options_ & soWeekNumbers ? 1 : 0);
    if (!index.isValid() || row < 0 || column < 0)
        return {};
    return FirstShownDate().addDays(row * 7 + column);
}

bool TdsCalendar::inBlock(QDate day) const
{
    // Only in block select with both ends set; the ends may be in either order.
    if (selectType_ != stBlockSelect || !blockStart_.isValid() || !blockEnd_.isValid())
        return false;
    return day >= qMin(blockStart_, blockEnd_) && day <= qMax(blockStart_, blockEnd_);
}

QColor TdsCalendar::SetDayColors(QDate Day) const
{
    const QPalette& pal = palette();
    // Checked in order: days of other months, then holidays (global or the calendar's own), then
    // weekends. Saturday and Sunday both use the Sundays colour.
    if (Day.month() != date_.month() || Day.year() != date_.year())
        return ToQColor(colors_.TrailingDays, pal);
    if ((options_ & soHolidays) && (IsHoliday(GlobalHolidays(), Day) || IsHoliday(holidays_, Day)))
        return ToQColor(colors_.Holidays, pal);
    if ((Day.dayOfWeek() == Qt::Sunday && (options_ & soSundays))
        || (Day.dayOfWeek() == Qt::Saturday && (options_ & soSaturdays)))
        return ToQColor(colors_.Sundays, pal);
    return pal.color(QPalette::Text);
}

void TdsCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    const QPalette& pal = palette();
    painter->save();
    painter->fillRect(rect, ToQColor(colors_.Background, pal));
    QColor text = SetDayColors(date);
    // The current day and the block's days get the title-coloured shape, filled unless
    // transparentCursor_. Their text is white on the fill and black without it. Block days of
    // other months keep the trailing colour.
    if (date == date_ || inBlock(date)) {
        const QColor title = ToQColor(colors_.Title, pal);
        painter->setPen(title);
        painter->setBrush(transparentCursor_ ? QBrush(Qt::NoBrush) : QBrush(title));
        DrawSelectedShape(*painter, shape_, rect);
        if (date.month() != date_.month() || date.year() != date_.year())
            text = ToQColor(colors_.TrailingDays, pal);
        else
            text = transparentCursor_ ? QColor(Qt::black) : QColor(Qt::white);
    }
    const QDate today = QDate::currentDate();
    // The today circle only shows while today is in the shown month; it is drawn over any
    // selection shape.
    if ((options_ & soTodayCircle) && date == today && today.month() == date_.month()
        && today.year() == date_.year()) {
        painter->setPen(QPen(ToQColor(colors_.Circle, pal), 3));
        painter->setBrush(Qt::NoBrush);
        DrawSelectedShape(*painter, shape_, rect);
    }
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

bool TdsCalendar::CanChangeDate(QDate Date) const
{
    // bounds_ has the first say. With month changes locked, only dates in date_'s month pass.
    if (!bounds_.allows(const_cast<TdsCalendar*>(this), Date))
        return false;
    return canChangeMonthYear_ || (Date.month() == date_.month() && Date.year() == date_.year());
}

bool TdsCalendar::ChangeDate(bool FollowMouse, bool ClearBlock, QDate OldDate, QDate NewDate)
{
    NewDate = ClampCalendarDate(NewDate);
    // A refused date puts date_ back to OldDate and shows it again, which turns back a page that
    // Qt has already turned.
    if (!CanChangeDate(NewDate)) {
        date_ = OldDate;
        syncShownDate();
        return false;
    }
    if (ClearBlock)
        blockStart_ = blockEnd_ = QDate();
    const bool otherMonth = NewDate.month() != OldDate.month() || NewDate.year() != OldDate.year();
    date_ = NewDate;
    syncShownDate();
    // Only after syncShownDate, so that CellRect finds the day on the new page. The cursor follows
    // the day into the redrawn month.
    if (FollowMouse && otherMonth && isVisible())
        QCursor::setPos(mapToGlobal(CellRect(NewDate).center()));
    if (OnDateChange)
        OnDateChange(this, FromQDate(OldDate), FromQDate(NewDate));
    // The block is empty while OnDateChange runs, then starts again at the new day.
    if (ClearBlock && selectType_ == stBlockSelect)
        blockStart_ = blockEnd_ = NewDate;
    return true;
}

void TdsCalendar::syncShownDate()
{
    // syncing_ stops pageChanged from handling the page change that setCurrentPage emits here.
    syncing_ = true;
    setSelectedDate(date_);
    setCurrentPage(date_.year(), date_.month());
    syncing_ = false;
    view_->viewport()->update();
    todayLine_->update();
}

// The navigation bar turned the page: the date follows, or the page goes back.
void TdsCalendar::pageChanged(int year, int month)
{
    if (syncing_ || (year == date_.year() && month == date_.month()))
        return;
    const QDate first(year, month, 1);
    // The day of the month stays, cut to the new month's length: from the 31st, a 30-day month
    // gives the 30th.
    moveToMonth(first.addDays(qMin(date_.day(), first.daysInMonth()) - 1));
    // When ChangeDate refused, the page goes back to date_'s month, again with syncing_ set.
    if (date_.year() != year || date_.month() != month) {
        syncing_ = true;
        setCurrentPage(date_.year(), date_.month());
        syncing_ = false;
    }
}

void TdsCalendar::moveToMonth(QDate target)
{
    // Every month or year step clears the block.
    ChangeDate(false, true, date_, target);
}

void TdsCalendar::NextMonth()
{
    // QDate::addMonths and addYears keep the day within the target month, so the 31st steps to the
    // last day of a shorter month.
    moveToMonth(date_.addMonths(1));
}

void TdsCalendar::PriorMonth()
{
    moveToMonth(date_.addMonths(-1));
}

void TdsCalendar::NextYear()
{
    moveToMonth(date_.addYears(1));
}

void TdsCalendar::PriorYear()
{
    moveToMonth(date_.addYears(-1));
}

void TdsCalendar::ShowToday()
{
    const QDate today = QDate::currentDate();
    // Today's date leaves the block alone in ChangeDate, so the block is set to today here and
    // reported.
    if (ChangeDate(false, false, date_, today) && selectType_ == stBlockSelect) {
        blockStart_ = blockEnd_ = today;
        doBlockSelect();
    }
}

void TdsCalendar::moveByDays(int days, bool extend)
{
    // A move with extend starts a block at the current date when none is set; a move without
    // extend clears it. handleKey then moves blockEnd_ to the new date.
    const QDate target = ClampCalendarDate(date_.addDays(days));
    if (extend && !blockStart_.isValid())
        blockStart_ = blockEnd_ = date_;
    ChangeDate(false, !extend, date_, target);
}

void TdsCalendar::doDateSelect()
{
    if (OnDateSelect)
        OnDateSelect(this);
}

void TdsCalendar::doBlockSelect()
{
    if (OnBlockSelect)
        OnBlockSelect(this);
}

// Return or Enter reports the date or the block, Space shows today, Page Up and Page Down step a
// month forward and back (a year with Ctrl), and the arrows move by a day or a week, extending the
// block with Shift. Other keys return false and go on to Qt.
bool TdsCalendar::handleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool extend = selectType_ == stBlockSelect && (event->modifiers() & Qt::ShiftModifier);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        selectType_ == stBlockSelect ? doBlockSelect() : doDateSelect();
        break;
    case Qt::Key_Space: ShowToday(); break;
    case Qt::Key_PageUp:
        if (canChangeMonthYear_)
            ctrl ? NextYear() : NextMonth();
        break;
    case Qt::Key_PageDown:
        if (canChangeMonthYear_)
            ctrl ? PriorYear() : PriorMonth();
        break;
    case Qt::Key_Left: moveByDays(-1, extend); break;
    case Qt::Key_Right: moveByDays(1, extend); break;
    case Qt::Key_Up: moveByDays(-7, extend); break;
    case Qt::Key_Down: moveByDays(7, extend); break;
    default: return false;
    }
    // After any handled key in block select, the block's end follows date_.
    if (selectType_ == stBlockSelect && blockStart_.isValid() && blockEnd_.isValid() && date_ != blockEnd_)
        blockEnd_ = date_;
    view_->viewport()->update();
    return true;
}

void TdsCalendar::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    // Keys on the calendar itself; the ones handleKey leaves go to QCalendarWidget.
    RunGuarded([&] { handled = handleKey(event); });
    if (!handled)
        QCalendarWidget::keyPressEvent(event);
}

void TdsCalendar::viewMousePress(QMouseEvent* event)
{
    // The viewport position is mapped into the calendar's coordinates, the ones DateAt takes.
    const QDate day = DateAt(view_->viewport()->mapTo(this, event->position().toPoint()));
    if (!day.isValid())
        return;
    const QDate before = date_;
    const bool block = selectType_ == stBlockSelect;
    const bool changed = ChangeDate(block, true, date_, day);
    // In single-date select the press reports a selection when date_ stays in its month, even when
    // the change was refused. A press that changes the month only turns the page.
    if (!block && date_.month() == before.month() && date_.year() == before.year())
        doDateSelect();
    // In block select the pressed day starts both the block and a drag.
    if (changed && block)
        dragging_ = true;
}

void TdsCalendar::viewMouseMove(QMouseEvent* event)
{
    const QDate day = DateAt(view_->viewport()->mapTo(this, event->position().toPoint()));
    if (!day.isValid() || day == date_)
        return;
    // During a drag each new day under the mouse moves date_ and blockEnd_, while blockStart_
    // stays at the pressed day.
    if (ChangeDate(true, false, date_, day)) {
        blockEnd_ = date_;
        view_->viewport()->update();
    }
}

// The grid's mouse and keys are the calendar's own; Qt's view only paints.
bool TdsCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        bool handled = false;
        RunGuarded([&] { handled = handleKey(static_cast<QKeyEvent*>(event)); });
        // A key handleKey leaves goes on to the view.
        return handled;
    }
    if (watched != view_->viewport())
        return QCalendarWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        setFocus(Qt::MouseFocusReason);
        if (mouse->button() == Qt::LeftButton)
            RunGuarded([&] { viewMousePress(mouse); });
        // Presses on the grid are always consumed, so Qt's view never selects or turns pages by
        // itself.
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_)
            RunGuarded([&] { viewMouseMove(static_cast<QMouseEvent*>(event)); });
        return true;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            // Releasing the button ends the drag and reports the block.
            RunGuarded([this] { doBlockSelect(); });
        }
        return true;
    // Double clicks are swallowed as well.
    case QEvent::MouseButtonDblClick: return true;
    default: return QCalendarWidget::eventFilter(watched, event);
    }
}

} // namespace vornal
