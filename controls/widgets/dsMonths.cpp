/*
 * Implements a month picker that paints a title band with the year and twelve month rows, and
 * reports date changes and picks through callbacks. The shown date moves by keyboard, mouse and
 * two year buttons. Every move passes through ChangeDate, which clamps the date, checks it against
 * bounds_, stores it, repaints and fires OnDateChange; a rejected date leaves the old one. The
 * height follows CellHeight and whether the title shows, and applySize and resizeEvent keep the
 * buttons placed at the right of the title band.
 */
#include "dsMonths.h"

#include "EventGuard.h"
#include "FormatSettings.h"
#include "dsControlColors.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace vornal {

namespace {

constexpr int kMonthsButtonSize = 20;

// The buttons never take focus, so clicking them leaves keyboard focus where it was. Their arrows
// are white to stand out on the title band.
QToolButton* makeYearButton(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->resize(kMonthsButtonSize, kMonthsButtonSize);
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::white);
    button->setPalette(pal);
    return button;
}

} // namespace

// next_ shows an up arrow and moves a year forward; prior_ shows a down arrow and moves a year
// back.
TdsMonths::TdsMonths(QWidget* parent)
    : QWidget(parent), date_(QDate::currentDate()), next_(makeYearButton(this, Qt::UpArrow)),
      prior_(makeYearButton(this, Qt::DownArrow))
{
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rectangle, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(next_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        RunGuarded([this] { NextMonth(); });
    });
    connect(prior_, &QToolButton::clicked, this, [this] {
        setFocus(Qt::MouseFocusReason);
        RunGuarded([this] { PriorMonth(); });
    });
    // The initial width is 153; applySize then fixes the height.
    resize(153, 0);
    applySize();
}

void TdsMonths::SetDate(TDateTime Value)
{
    // Clamping first means the comparison uses the date ChangeDate would store; ChangeDate runs
    // only for a different day.
    const QDate day = ClampCalendarDate(ToQDateTime(Value).date());
    if (day != date_)
        ChangeDate(date_, day);
}

void TdsMonths::SetColors(const TdsMonthsColors& Value)
{
    colors_ = Value;
    update();
}

void TdsMonths::SetCanChangeYear(bool Value)
{
    canChangeYear_ = Value;
    placeButtons();
}

void TdsMonths::SetShowTitle(bool Value)
{
    showTitle_ = Value;
    applySize();
}

void TdsMonths::SetShowThisMonth(bool Value)
{
    showThisMonth_ = Value;
    update();
}

void TdsMonths::SetCellHeight(int Value)
{
    cellHeight_ = Value;
    applySize();
}

void TdsMonths::SetSelectedShape(TSelectedShape Value)
{
    shape_ = Value;
    update();
}

void TdsMonths::SetTransparentCursor(bool Value)
{
    transparentCursor_ = Value;
    update();
}

// The height is always the rows': the title's two and twelve months.
void TdsMonths::applySize()
{
    // With a cell height of 22, the widget is 14 × 22 = 308 pixels tall with the title and 264
    // without it.
    const int rows = showTitle_ ? 14 : 12;
    setFixedHeight(rows * cellHeight_);
    placeButtons();
    update();
}

void TdsMonths::placeButtons()
{
    // The year buttons show only when the year can change and the title is visible.
    const bool shown = canChangeYear_ && showTitle_;
    next_->setVisible(shown);
    prior_->setVisible(shown);
    // The buttons are centred vertically in the two-row title band. With cell 22 and button size
    // 20, the top is 12 and the buttons span 12 to 32.
    const int top = cellHeight_ - kMonthsButtonSize / 2;
    // At width 153, next_ sits at x 128 and prior_ at x 103.
    next_->move(width() - kMonthsButtonSize - 5, top);
    prior_->move(width() - 2 * kMonthsButtonSize - 10, top);
}

void TdsMonths::resizeEvent(QResizeEvent*)
{
    placeButtons();
}

QRect TdsMonths::MonthRect(int Month) const
{
    // With the title and cell 22, March's row starts at 44 + 2 × 22 = 88. Every row is inset 5
    // pixels on both sides.
    const int top = (showTitle_ ? 2 * cellHeight_ : 0) + (Month - 1) * cellHeight_;
    return QRect(5, top, width() - 10, cellHeight_);
}

int TdsMonths::MonthAt(QPoint Pos) const
{
    for (int month = 1; month <= 12; ++month) {
        if (MonthRect(month).contains(Pos))
            return month;
    }
    // Points in the title band or the side margins hit no month.
    return 0;
}

void TdsMonths::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor background = ToQColor(colors_.Background, pal);
    const QColor title = ToQColor(colors_.Title, pal);
    p.fillRect(rect(), background);
    if (showTitle_) {
        const QRect band(0, 0, width(), 2 * cellHeight_);
        p.fillRect(band, title);
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(Qt::white);
        p.drawText(band.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QString::number(date_.year()));
        p.setFont(font());
    }
    const FormatSettings& fs = FormatSettings::defaults();
    const QDate today = QDate::currentDate();
    for (int month = 1; month <= 12; ++month) {
        const QRect row = MonthRect(month);
        QColor text = pal.color(QPalette::Text);
        // The current month gets the selected shape in the title colour, filled unless the cursor
        // is transparent. Its text is black on the outline or white on the fill.
        if (month == date_.month()) {
            p.setPen(title);
            p.setBrush(transparentCursor_ ? QBrush(Qt::NoBrush) : QBrush(title));
            DrawSelectedShape(p, shape_, row);
            text = transparentCursor_ ? QColor(Qt::black) : QColor(Qt::white);
        }
        // Today's month gets a 3-pixel ring, 3 pixels outside the row, but only while the shown
        // year is the current year.
        if (showThisMonth_ && today.year() == date_.year() && today.month() == month) {
            p.setPen(QPen(ToQColor(colors_.Circle, pal), 3));
            p.setBrush(Qt::NoBrush);
            DrawSelectedShape(p, shape_, row.adjusted(-3, -3, 3, 3));
        }
        p.setPen(text);
        // value() returns an empty string if the names list is shorter than twelve.
        p.drawText(row, Qt::AlignCenter, fs.longMonthNames.value(month - 1));
    }
}

bool TdsMonths::ChangeDate(QDate OldDate, QDate NewDate)
{
    // Clamped again because callers pass raw results such as addMonths.
    NewDate = ClampCalendarDate(NewDate);
    // A rejected date restores OldDate, repaints, fires no callback and returns false.
    if (!bounds_.allows(this, NewDate)) {
        date_ = OldDate;
        update();
        return false;
    }
    date_ = NewDate;
    update();
    if (OnDateChange)
        OnDateChange(this, FromQDate(OldDate), FromQDate(NewDate));
    return true;
}

void TdsMonths::moveTo(QDate target)
{
    ChangeDate(date_, target);
}

void TdsMonths::NextMonth()
{
    // QDate::addMonths keeps the month and moves the year, pulling a day such as 29 February back
    // to the month's last valid day.
    moveTo(date_.addMonths(12));
}

void TdsMonths::PriorMonth()
{
    moveTo(date_.addMonths(-12));
}

void TdsMonths::ShowThisMonthNow()
{
    moveTo(QDate::currentDate());
}

void TdsMonths::doSelectMonth()
{
    if (OnSelectMonth)
        OnSelectMonth(this);
}

bool TdsMonths::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    // Enter picks the month, Space jumps to today, PageUp and PageDown change the year, and Up and
    // Down step a month. Any other key returns false.
    case Qt::Key_Enter: doSelectMonth(); return true;
    case Qt::Key_Space: ShowThisMonthNow(); return true;
    case Qt::Key_PageUp: PriorMonth(); return true;
    case Qt::Key_PageDown: NextMonth(); return true;
    case Qt::Key_Up: moveTo(date_.addMonths(-1)); return true;
    case Qt::Key_Down: moveTo(date_.addMonths(1)); return true;
    default: return false;
    }
}

void TdsMonths::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    // handled stays false unless handleKey returns true, so unhandled keys reach QWidget.
    RunGuarded([&] { handled = handleKey(event); });
    if (!handled)
        QWidget::keyPressEvent(event);
}

void TdsMonths::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int month = MonthAt(event->position().toPoint());
    // A click outside the month rows only takes focus.
    if (month == 0)
        return;
    RunGuarded([&] {
        // Moves to the first day of the clicked month in the shown year, then fires OnSelectMonth
        // even if ChangeDate rejected the move.
        moveTo(QDate(date_.year(), month, 1));
        doSelectMonth();
    });
}

} // namespace vornal
