#pragma once
// The desktop frame of a text item: the item's HTML, its placeholders filled
// in as on the web, in a rich-text label below the description. The label
// loads nothing from the network.
#include "FrmDashboard.h"

namespace vornal {
class TdsPrinterEx;
}

namespace vornal::desktop {

// A label that shows HTML as the text frame does: wrapped, top left, links
// neither followed nor loaded.
QLabel* CreateHtmlLabel(QWidget* Parent);

class TTextFrame : public TDashboardFrame {
    Q_OBJECT
public:
    explicit TTextFrame(QWidget* parent = nullptr);

    void ItemChanged(TDashboardItem* Item) override;
    // The same HTML laid out at the rectangle's width and clipped to it.
    void PrintTo(QPainter& Canvas, const QRect& Rect) override;
    // The item alone on a page, shown in the preview.
    void Print() override;
    // What Print records: the description lines, then the view.
    void RecordPrint(TdsPrinterEx& Printer);

    QLabel* HTMLabel1 = nullptr;
};

} // namespace vornal::desktop
