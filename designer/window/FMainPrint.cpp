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
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <optional>

namespace vornal::desktop {

namespace {

int RoundEven(double Value)
{
    return int(RoundHalfEven(Value));
}

// Font, or a smaller size of it down to 4 points, whose lines are no higher
// than Pixels on Device.
QFont FittedFont(QFont Font, const QPaintDevice* Device, int Pixels)
{
    for (double points = Font.pointSizeF(); points > 4 && QFontMetrics(Font, Device).height() > Pixels;) {
        points = std::max(points - 0.5, 4.0);
        Font.setPointSizeF(points);
    }
    return Font;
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
    Printer.Title = dashboard_->FileName().isEmpty() ? QStringLiteral("Untitled")
                                                     : QFileInfo(dashboard_->FileName()).fileName();
    Printer.BeginDoc();

    // The canvas holds every panel, also those scrolled out of view; one scale
    // for both directions keeps its proportions, centred on the page.
    const QWidget* canvas = dashboard_->Canvas();
    const double scale = std::min(double(page.GetPrintableWidth()) / std::max(1, canvas->width()),
                                  double(page.GetPrintableHeight()) / std::max(1, canvas->height()));
    const int originX = margins.Left() + RoundEven((page.GetPrintableWidth() - canvas->width() * scale) / 2);
    const int originY = margins.Top() + RoundEven((page.GetPrintableHeight() - canvas->height() * scale) / 2);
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
        const int left = Printer.UnitsToPixelsX(RoundEven(bounds.x() * scale) + originX);
        const int top = Printer.UnitsToPixelsY(RoundEven(bounds.y() * scale) + originY);
        const int right = left + Printer.UnitsToPixelsX(RoundEven(bounds.width() * scale));
        const int bottom = top + Printer.UnitsToPixelsY(RoundEven(bounds.height() * scale));
        c.setPen(Qt::black);
        c.setBrush(Qt::NoBrush);
        c.drawRect(QRect(QPoint(left, top), QPoint(right, bottom)));

        const int titleBottom = top + Printer.UnitsToPixelsY(RoundEven(titleHeight * scale));
        const QRect title(QPoint(left, top), QPoint(right, titleBottom));
        c.fillRect(title, ToQColor(clInactiveCaption, palette));
        // The caption in the middle of its band, its font made smaller where
        // the band is lower than the text.
        Printer.SetFont(FittedFont(bold, c.device(), title.height() - 2 * Printer.UnitsToPixelsY(5)));
        c.save();
        c.setClipRect(title);
        c.TextOut(left + Printer.UnitsToPixelsX(10),
                  top + (title.height() - QFontMetrics(c.font(), c.device()).height()) / 2,
                  panel->Item() ? panel->Item()->Caption() : QString());
        c.restore();

        TDashboardFrame* frame = panel->Frame();
        const int descriptionHeight =
            frame && !frame->lblDescription->isHidden() ? frame->lblDescription->height() : 0;
        const int descriptionBottom = titleBottom + Printer.UnitsToPixelsY(RoundEven(descriptionHeight * scale));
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
