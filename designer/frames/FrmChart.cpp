#include "FrmChart.h"

#include "ChartBuilder.h"
#include "ChartPainter.h"
#include "FramePrint.h"

namespace vornal::desktop {

TChartView* CreateChartView(QWidget* Parent)
{
    auto* view = new TChartView([](QPainter& canvas, const QRect& rect, const ChartDescription& chart) {
        paintChart(canvas, rect, chart);
    }, Parent);
    view->setObjectName(QStringLiteral("Chart1"));
    return view;
}

TChartFrame::TChartFrame(QWidget* parent) : TDashboardFrame(parent)
{
    Chart1 = CreateChartView(this);
    SetView(Chart1);
}

void TChartFrame::ShowChart(ChartItemSettings Settings, TDataSet* Data)
{
    // The desktop turns the bottom labels by the item's angle and places a
    // line's points by their X values also when they have labels.
    Settings.lineXAlways = true;
    try {
        Chart1->SetPicture(BuildChartDescription(Settings, Data));
    } catch (...) {
        Settings.series.clear();
        Chart1->SetPicture(BuildChartDescription(Settings, nullptr));
        throw;
    }
}

void TChartFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    // Drawn on the page itself: lines and texts at the device's resolution,
    // the texts at the sizes they show on the screen.
    paintChart(Canvas, Rect, Chart1->Picture());
}

void TChartFrame::Print()
{
    PrintRecorded([this](TdsPrinterEx& Printer) { RecordPrint(Printer); }, true);
}

void TChartFrame::RecordPrint(TdsPrinterEx& Printer)
{
    const double aspect = double(Chart1->width()) / std::max(1, Chart1->height());
    RecordAcross(Printer, Item(), aspect, [this](QPainter& Canvas, const QRect& Rect) { PrintTo(Canvas, Rect); });
}

} // namespace vornal::desktop
