#pragma once
// A month calendar on Qt's calendar widget: weekends and holidays coloured,
// ISO week numbers, a "Today" line, date bounds with a veto, single date or
// block selection, and its own keys (Page Up next month, Space today).
#include "dsCalendarTypes.h"

#include <QCalendarWidget>
#include <QFont>

class QTableView;
class QToolButton;

namespace vornal {

class TdsCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TdsCalendar(QWidget* parent = nullptr);

    // The shown date; setting it neither checks nor fires anything.
    TDateTime Date() const { return FromQDate(date_); }
    void SetDate(TDateTime Value);
    QDate ShownDate() const { return date_; }

    TDayOfWeek FirstDayOfWeek() const { return firstDay_; }
    void SetFirstDayOfWeek(TDayOfWeek Value);
    TShowOptions ShowOptions() const { return options_; }
    void SetShowOptions(TShowOptions Value);
    const TdsCalendarColors& Colors() const { return colors_; }
    void SetColors(const TdsCalendarColors& Value);
    QString TodayString() const { return todayString_; }
    void SetTodayString(const QString& Value);
    THolidays& Holidays() { return holidays_; }
    TSelectType SelectType() const { return selectType_; }
    void SetSelectType(TSelectType Value);
    bool CanChangeMonthYear() const { return canChangeMonthYear_; }
    void SetCanChangeMonthYear(bool Value);
    int CellWidth() const { return cellWidth_; }
    void SetCellWidth(int Value);
    int CellHeight() const { return cellHeight_; }
    void SetCellHeight(int Value);
    TSelectedShape SelectedShape() const { return shape_; }
    void SetSelectedShape(TSelectedShape Value);
    bool TransparentCursor() const { return transparentCursor_; }
    void SetTransparentCursor(bool Value);
    TDateBounds& Bounds() { return bounds_; }
    QFont TextFont() const { return font(); }
    void SetTextFont(const QFont& Value) { setFont(Value); }

    // The block's first and last date (null: none).
    QDate BlockStart() const { return blockStart_; }
    QDate BlockEnd() const { return blockEnd_; }

    std::function<void(TdsCalendar* Sender)> OnDateSelect;
    std::function<void(TdsCalendar* Sender)> OnBlockSelect;
    std::function<void(TdsCalendar* Sender, TDateTime FromDate, TDateTime ToDate)> OnDateChange;

    // Moves the shown date; false (and nothing changed) when refused.
    virtual bool ChangeDate(bool FollowMouse, bool ClearBlock, QDate OldDate, QDate NewDate);
    virtual bool CanChangeDate(QDate Date) const;
    // The colour a day's number is drawn in.
    virtual QColor SetDayColors(QDate Day) const;

    void NextMonth();
    void PriorMonth();
    void NextYear();
    void PriorYear();
    void ShowToday();

    // Where a date's cell is (calendar coordinates; empty when not shown),
    // and the date under a point (null outside the day grid).
    QRect CellRect(QDate Day) const;
    QDate DateAt(QPoint Pos) const;
    QToolButton* NextButton() const;
    QToolButton* PriorButton() const;
    QWidget* TodayLine() const { return todayLine_; }
    // The first date of the grid: 1 to 7 days of the month before.
    QDate FirstShownDate() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void moveByDays(int days, bool extend);
    void moveToMonth(QDate target);
    void viewMousePress(QMouseEvent* event);
    void viewMouseMove(QMouseEvent* event);
    void pageChanged(int year, int month);
    void syncShownDate();
    void applyOptions();
    void applyColors();
    void applyCellSize();
    bool inBlock(QDate day) const;
    void doDateSelect();
    void doBlockSelect();

    QDate date_;
    QDate blockStart_;
    QDate blockEnd_;
    bool dragging_ = false;
    bool syncing_ = false;
    TDayOfWeek firstDay_ = dwMonday;
    TShowOptions options_ = DefaultShowOptions;
    TdsCalendarColors colors_;
    QString todayString_ = QStringLiteral("Today: ");
    THolidays holidays_;
    TSelectType selectType_ = stDateSelect;
    bool canChangeMonthYear_ = true;
    int cellWidth_ = 28;
    int cellHeight_ = 22;
    TSelectedShape shape_ = ssEllipse;
    bool transparentCursor_ = false;
    TDateBounds bounds_;
    QTableView* view_ = nullptr;
    QWidget* todayLine_ = nullptr;
};

} // namespace vornal
