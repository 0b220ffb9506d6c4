// The whole dashboard on one landscape page: per panel its frame, a title
// band with the caption, the description band and the frame's own content.
#include "FMain.h"

#include "ActionGuard.h"
#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardPanel.h"
#include "Format.h"
#include "FramePrint.h"
#include "FrmDashboard.h"
#include "dsControlColors.h"
#include "dsPrintPreview.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinterUtils.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include <optional>

namespace vornal::desktop {

namespace {

int RoundEven(double Value)
{
    return int(RoundHalfEven(Value));
}

} // namespace

void TMainForm::PrintAll()
{
    std::optional<TWaitCursor> wait(std::in_place);
    TdsPrinterEx printer(NewPrinterDevice());
    TdsPrintPreview preview(this);
    PrintDashboard(printer);
    wait.reset();
    preview.SetPrinter(&printer);
    preview.ShowMaximized = false;
    preview.MainWindowGeometry = [this] { return geometry(); };
    preview.FileDialogs = fileDialogs_;
    preview.ShowPreview(true);
}

void TMainForm::PrintDashboard(TdsPrinterEx& Printer)
{
    TdsPageSettings& page = Printer.PageSettings();
    page.SetOrientation(poLandscape);
    TdsMargins& margins = page.Margins();
    for (int index : {TdsMargins::miLeft, TdsMargins::miTop, TdsMargins::miRight, TdsMargins::miBottom})
        margins.SetMargin(index, 100);
    Printer.BeginDoc();

    // The canvas holds every panel, also those scrolled out of view.
    const QWidget* canvas = dashboard_->Canvas();
    const double scaleX = double(page.GetPrintableWidth()) / std::max(1, canvas->width());
    const double scaleY = double(page.GetPrintableHeight()) / std::max(1, canvas->height());
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QPalette palette = QApplication::palette();
    const QFont regular = Printer.Font();
    QFont bold = regular;
    bold.setBold(true);

    TdsMetafileCanvas& c = Printer.GetCanvas();
    for (QObject* child : canvas->children()) {
        auto* panel = qobject_cast<TDashboardPanel*>(child);
        if (!panel)
            continue;
        const QRect bounds = panel->geometry();
        const int left = Printer.UnitsToPixelsX(RoundEven(bounds.x() * scaleX) + margins.Left());
        const int top = Printer.UnitsToPixelsY(RoundEven(bounds.y() * scaleY) + margins.Top());
        const int right = left + Printer.UnitsToPixelsX(RoundEven(bounds.width() * scaleX));
        const int bottom = top + Printer.UnitsToPixelsY(RoundEven(bounds.height() * scaleY));
        c.setPen(Qt::black);
        c.setBrush(Qt::NoBrush);
        c.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));

        const int titleBottom = top + Printer.UnitsToPixelsY(RoundEven(titleHeight * scaleY));
        const QRect title(QPoint(left, top), QPoint(right, titleBottom));
        c.fillRect(title, ToQColor(clInactiveCaption, palette));
        Printer.SetFont(bold);
        c.save();
        c.setClipRect(title);
        c.TextOut(left + Printer.UnitsToPixelsX(10), top + Printer.UnitsToPixelsY(10),
                  panel->Item() ? panel->Item()->Caption() : QString());
        c.restore();

        TDashboardFrame* frame = panel->Frame();
        const int descriptionHeight =
            frame && !frame->lblDescription->isHidden() ? frame->lblDescription->height() : 0;
        const int descriptionBottom = titleBottom + Printer.UnitsToPixelsY(RoundEven(descriptionHeight * scaleY));
        c.fillRect(QRect(QPoint(left, titleBottom), QPoint(right, descriptionBottom)), ToQColor(clBtnFace, palette));
        Printer.SetFont(regular);

        if (!frame)
            continue;
        const QRect content(QPoint(left + 10, descriptionBottom + 10), QPoint(right - 10, bottom - 10));
        c.setBrush(Qt::NoBrush);
        frame->PrintTo(c, content);
    }
    Printer.EndDoc();
}

} // namespace vornal::desktop
