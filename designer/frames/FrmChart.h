#pragma once
// Base of the chart frames (pie, bar, horizontal bar, line): Chart1 fills the
// frame below the description and paints the chart that the kind's
// ItemChanged built from the item's settings and rows.
#include "ChartDescription.h"
#include "ChartItemSettings.h"
#include "FrmDashboard.h"
#include "PaintedView.h"

namespace vornal {
class TDataSet;
class TdsPrinterEx;
}

namespace vornal::desktop {

using TChartView = TPaintedView<ChartDescription>;

// A view named "Chart1" that paints its chart with the chart painter.
TChartView* CreateChartView(QWidget* Parent);

class TChartFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TChartFrame(QWidget* parent = nullptr);

    // An image of Rect's size filled by the chart, drawn at Rect's top left.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    // The item alone on a page, shown in the preview.
    void Print() override;
    // What Print records: the description lines, then the view.
    void RecordPrint(TdsPrinterEx& Printer);

    TChartView* Chart1 = nullptr;

protected:
    // Builds the chart anew; nothing of the previous drawing stays. When the
    // rows cannot be read (a field the data set lacks) the chart is left
    // without series and the error is raised.
    void ShowChart(ChartItemSettings Settings, TDataSet* Data);
};

} // namespace vornal::desktop
