#pragma once
// The desktop frame of a gauge item: a dial filling the frame below the
// description, taking no input, with the item's value on its main needle and
// Field2 and Field3 on extra needles when they are set.
#include "FrmDashboard.h"
#include "GaugePainter.h"
#include "PaintedView.h"

namespace vornal {
class TdsPrinterEx;
}

namespace vornal::desktop {

using TGaugeView = TPaintedView<GaugeDescription>;

class TGaugeFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TGaugeFrame(QWidget* parent = nullptr);

    // The dial anew; when a value cannot be read the dial keeps its scale
    // without needles and the error is raised.
    void ItemChanged(TDashboardItem* Item) override;
    // The dial as shown, scaled into Rect with its proportions (round stays round).
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    // The item alone on a page, shown in the preview.
    void Print() override;
    // What Print records: the description lines, then the view.
    void RecordPrint(TdsPrinterEx& Printer);

    TGaugeView* Gauge1 = nullptr;
};

} // namespace vornal::desktop
