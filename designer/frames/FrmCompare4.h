#pragma once
// The desktop frame of a four-value comparison item, and the control that
// draws the comparison: two columns of two segments, values 1 and 2 on the
// left and 3 and 4 on the right, the larger column filling the height; each
// segment shows its caption and, when it and its partner are above 0, its
// value and share.
#include "Compare4Painter.h"
#include "FrmDashboard.h"
#include "PaintedView.h"

namespace vornal {
class TdsPrinterEx;
}

namespace vornal::desktop {

class TCompare4Values : public TPaintedView<Compare4Description> {
public:
    // Values 0, Color1 gray, Color2 silver, no captions.
    explicit TCompare4Values(QWidget* parent = nullptr);

    // Every setter repaints.
    double Value1() const { return Picture().values[0]; }
    void SetValue1(double v) { SetValue(0, v); }
    double Value2() const { return Picture().values[1]; }
    void SetValue2(double v) { SetValue(1, v); }
    double Value3() const { return Picture().values[2]; }
    void SetValue3(double v) { SetValue(2, v); }
    double Value4() const { return Picture().values[3]; }
    void SetValue4(double v) { SetValue(3, v); }
    QColor Color1() const { return Picture().color1; }
    void SetColor1(const QColor& v);
    QColor Color2() const { return Picture().color2; }
    void SetColor2(const QColor& v);
    QString Caption1() const { return Picture().captions[0]; }
    void SetCaption1(const QString& v) { SetCaption(0, v); }
    QString Caption2() const { return Picture().captions[1]; }
    void SetCaption2(const QString& v) { SetCaption(1, v); }
    QString Caption3() const { return Picture().captions[2]; }
    void SetCaption3(const QString& v) { SetCaption(2, v); }
    QString Caption4() const { return Picture().captions[3]; }
    void SetCaption4(const QString& v) { SetCaption(3, v); }

private:
    void SetValue(int index, double v);
    void SetCaption(int index, const QString& v);
};

class TCompare4Frame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TCompare4Frame(QWidget* parent = nullptr);

    // Colours, captions (the field names) and the current row's values; when
    // a value cannot be read the values are 0 and the error is raised.
    void ItemChanged(TDashboardItem* Item) override;
    // An image of the control's size, stretched into Rect.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    // The item alone on a page, shown in the preview.
    void Print() override;
    // What Print records: the description lines, then the view.
    void RecordPrint(TdsPrinterEx& Printer);

    TCompare4Values* Compare4Values1 = nullptr;
};

} // namespace vornal::desktop
