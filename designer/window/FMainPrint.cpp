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
#include "dsEMFParser.h"
#include "dsPrinterUtils.h"
#include "EmfPaintDevice.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>

#include <optional>

namespace vornal::desktop {

namespace {

// The smallest text a printed panel shrinks to, in points.
constexpr double kSmallestPanelPoints = 5;
// The highest resolution a panel is recorded at: texts and lines stay sharp
// at any, pictures such as a chart's shading need no more.
constexpr int kPanelDpi = 300;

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

// A widget's rectangle on its panel, in the panel's print pixels.
QRect OnPanel(const QWidget* Widget, const QWidget* Panel, double Pixels)
{
    const QRect screen(Widget->mapTo(Panel, QPoint()), Widget->size());
    return QRect(RoundEven(screen.x() * Pixels), RoundEven(screen.y() * Pixels), RoundEven(screen.width() * Pixels),
                 RoundEven(screen.height() * Pixels));
}

// The text of a label in its rectangle, word-wrapped as on the screen.
void PrintLabelText(QPainter& Canvas, const QLabel& Label, const QRect& Rect, const QColor& Color)
{
    Canvas.save();
    Canvas.setPen(Color);
    PrintWrappedText(Canvas, Rect, PrintFont(Label.font(), Label.logicalDpiY()), Label.alignment(), Label.text());
    Canvas.restore();
}

// One panel at the origin, Size printer pixels large, at Pixels printer
// pixels to the screen's: the caption in its band (cut with an ellipsis),
// the description, a failure's message and the frame's own content.
void PrintPanel(TdsMetafileCanvas& c, TDashboardPanel& Panel, QSize Size, int TitleHeight, double Pixels,
                const QPalette& Palette)
{
    const QRect title(0, 0, Size.width(), TitleHeight);
    c.fillRect(title, ToQColor(clInactiveCaption, Palette));
    QFont bold = c.font();
    bold.setBold(true);
    const int pad = std::max(1, RoundEven(3 * Pixels));
    const QFont caption = FittedFont(bold, c.device(), title.height() - pad);
    const QFontMetrics metrics(caption, c.device());
    c.save();
    c.setClipRect(title);
    c.setFont(caption);
    c.TextOut(title.left() + pad, (title.height() - metrics.height()) / 2,
              metrics.elidedText(Panel.Item() ? Panel.Item()->Caption() : QString(), Qt::ElideRight,
                                 title.width() - 2 * pad));
    c.restore();

    // The bands and the view where the screen shows them.
    TDashboardFrame* frame = Panel.Frame();
    int contentTop = title.bottom() + 1;
    if (frame && !frame->lblDescription->isHidden()) {
        const QRect description = OnPanel(frame->lblDescription, &Panel, Pixels);
        c.fillRect(description, ToQColor(clBtnFace, Palette));
        PrintLabelText(c, *frame->lblDescription, description, Palette.color(QPalette::ToolTipText));
        contentTop = description.bottom() + 1;
    }
    const int inset = std::max(1, RoundEven(2 * Pixels));
    const QRect content = frame && frame->View() && !frame->View()->isHidden()
                              ? OnPanel(frame->View(), &Panel, Pixels)
                              : QRect(QPoint(inset, contentTop + inset), QPoint(Size.width() - inset, Size.height() - inset));
    c.setPen(Qt::black);
    c.setBrush(Qt::NoBrush);
    if (QLabel* error = Panel.ErrorLabel(); error && !error->isHidden()) {
        PrintLabelText(c, *error, content, error->palette().color(QPalette::WindowText));
        return;
    }
    if (frame)
        frame->PrintTo(c, content);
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
    const QFont regular = Printer.Font();

    // A panel is painted at the size it shows on the screen, in printer
    // pixels, and shrunk onto the page as a whole: its texts and charts keep
    // their proportions. Texts go no smaller than a floor, the panel then
    // painted somewhat smaller than the screen's.
    const double screenPixels = double(Printer.Resolution().width()) / std::max(canvas->logicalDpiX(), 1);
    const double shrink = Printer.UnitsToPixelsX(1000) * scale / 1000 / screenPixels;
    const double textPoints = std::max(PrintFont(canvas->font(), canvas->logicalDpiY()).pointSizeF(), 1.0);
    const double zoom = std::max(shrink, std::min(1.0, kSmallestPanelPoints / textPoints));
    const int titleHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QPalette palette = QApplication::palette();
    const double record = std::min(1.0, double(kPanelDpi) / std::max(Printer.Resolution().width(), 1));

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

        // Recorded apart, at most at kPanelDpi (its pictures then stay
        // small), then played shrunk into its place on the page.
        const double pixels = screenPixels * shrink / zoom * record;
        emf::EmfPaintDevice picture(
            QSize(RoundEven((right - left) / zoom * record), RoundEven((bottom - top) / zoom * record)),
            RoundEven(Printer.Resolution().width() * record), RoundEven(Printer.Resolution().height() * record));
        {
            // Played zoom times smaller: texts recorded no smaller than this.
            const TSmallestPrintPoints floor(kSmallestPanelPoints / zoom);
            TdsMetafileCanvas pc(&picture);
            pc.setFont(regular);
            PrintPanel(pc, *panel, picture.size(), RoundEven(titleHeight * pixels), pixels, palette);
        }
        c.save();
        TEMFParser player(c);
        player.ScaleX = player.ScaleY = zoom / record;
        player.OffsetX = left;
        player.OffsetY = top;
        player.LoadFromMetafile(picture);
        player.Play();
        c.restore();
    }
    Printer.EndDoc();
}

} // namespace vornal::desktop
