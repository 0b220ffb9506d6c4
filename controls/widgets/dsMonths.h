#pragma once
// A year view of twelve month rows under a title with the year and two
// buttons; picks a month.
#include "dsCalendarTypes.h"

#include <QWidget>

class QToolButton;

namespace vornal {

class TdsMonths : public QWidget {
    Q_OBJECT
public:
    explicit TdsMonths(QWidget* parent = nullptr);

    // The first day of the shown month; setting it runs ChangeDate.
    TDateTime Date() const { return FromQDate(ShownMonth()); }
    void SetDate(TDateTime Value);
    QDate ShownMonth() const { return QDate(date_.year(), date_.month(), 1); }

    const TdsMonthsColors& Colors() const { return colors_; }
    void SetColors(const TdsMonthsColors& Value);
    bool CanChangeYear() const { return canChangeYear_; }
    void SetCanChangeYear(bool Value);
    bool ShowTitle() const { return showTitle_; }
    void SetShowTitle(bool Value);
    bool ShowThisMonth() const { return showThisMonth_; }
    void SetShowThisMonth(bool Value);
    int CellHeight() const { return cellHeight_; }
    void SetCellHeight(int Value);
    TSelectedShape SelectedShape() const { return shape_; }
    void SetSelectedShape(TSelectedShape Value);
    bool TransparentCursor() const { return transparentCursor_; }
    void SetTransparentCursor(bool Value);
    TDateBounds& Bounds() { return bounds_; }

    std::function<void(TdsMonths* Sender)> OnSelectMonth;
    std::function<void(TdsMonths* Sender, TDateTime FromDate, TDateTime ToDate)> OnDateChange;

    virtual bool ChangeDate(QDate OldDate, QDate NewDate);
    void NextMonth();  // twelve months on: the next year
    void PriorMonth(); // twelve months back
    void ShowThisMonthNow();

    // Where a month's row is drawn, and the month (1..12) under a point (0: none).
    QRect MonthRect(int Month) const;
    int MonthAt(QPoint Pos) const;
    QToolButton* NextButton() const { return next_; }
    QToolButton* PriorButton() const { return prior_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool handleKey(QKeyEvent* event);
    void moveTo(QDate target);
    void doSelectMonth();
    void applySize();
    void placeButtons();

    QDate date_;
    TdsMonthsColors colors_;
    bool canChangeYear_ = true;
    bool showTitle_ = true;
    bool showThisMonth_ = true;
    int cellHeight_ = 22;
    TSelectedShape shape_ = ssEllipse;
    bool transparentCursor_ = false;
    TDateBounds bounds_;
    QToolButton* next_;
    QToolButton* prior_;
};

} // namespace vornal
