/*
 * Shows a gauge item in a disabled painted view whose picture is rebuilt from the item on each
 * change. Printing draws that view scaled with its proportions kept, alone on a page through the
 * recorded-print path.
 */
#include "FrmGauge.h"

#include "DashboardGauge.h"
#include "FramePrint.h"
#include "GaugeBuilder.h"

namespace vornal::desktop {

TGaugeFrame::TGaugeFrame(QWidget* parent) : TDashboardFrame(parent)
{
    Gauge1 = new TGaugeView([](QPainter& canvas, const QRect& rect, const GaugeDescription& gauge) {
        paintGauge(canvas, rect, gauge);
    }, this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setEnabled(false);
    SetView(Gauge1);
}

void TGaugeFrame::ItemChanged(TDashboardItem* Item)
{
    auto* item = dynamic_cast<TDashboardGauge*>(Item);
    if (!item)
        return;
    // The scale alone is set first, so that if BuildGaugeDescription raises, the view is left
    // showing the scale without needles.
    GaugeDescription scale;
    scale.min = item->Min();
    scale.max = item->Max();
    Gauge1->SetPicture(scale);
    Gauge1->SetPicture(BuildGaugeDescription(*item));
}

void TGaugeFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    Gauge1->DrawScaled(Canvas, Rect, Qt::KeepAspectRatio);
}

void TGaugeFrame::Print()
{
    PrintRecorded([this](TdsPrinterEx& Printer) { RecordPrint(Printer); }, false);
}

void TGaugeFrame::RecordPrint(TdsPrinterEx& Printer)
{
    RecordSquare(Printer, Item(), [this](QPainter& Canvas, const QRect& Rect) { PrintTo(Canvas, Rect); });
}

} // namespace vornal::desktop
