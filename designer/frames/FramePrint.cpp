/*
 * Holds the print helpers the designer frames share. They include a replaceable printer-device
 * factory and a process-wide smallest text size that TSmallestPrintPoints sets for a scope. There
 * is also wrapped text drawing that shrinks its font until it fits, and the single-item print.
 * That print sets title and margins, prints the description lines, then lets the caller draw the
 * view into a rectangle below them. PrintRecorded records onto a new TdsPrinterEx under a wait
 * cursor and then shows the preview.
 */
#include "FramePrint.h"

#include "ActionGuard.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "DashboardVariables.h"
#include "Format.h"
#include "Strings.h"
#include "TextPlaceholders.h"
#include "dsPrintPreview.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinterUtils.h"

#include <QApplication>
#include <QMainWindow>
#include <QPainter>
#include <QTextLayout>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <utility>

namespace vornal::desktop {

namespace {

// A function-local static, created on its first call.
double& SmallestPoints()
{
    static double points = 0;
    return points;
}

std::function<std::unique_ptr<IPrinterDevice>()>& PrinterDeviceFactory()
{
    static std::function<std::unique_ptr<IPrinterDevice>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<IPrinterDevice> NewPrinterDevice()
{
    const auto& factory = PrinterDeviceFactory();
    // With no factory installed, the printer gets a null device.
    return factory ? factory() : nullptr;
}

void SetPrinterDeviceFactory(std::function<std::unique_ptr<IPrinterDevice>()> Factory)
{
    PrinterDeviceFactory() = std::move(Factory);
}

QString ItemPrintTitle(const TDashboardItem* Item)
{
    if (!Item)
        return {};
    return Item->Caption().isEmpty() ? Item->Name() : Item->Caption();
}

namespace {

// Text laid out in lines of Width pixels, at blanks and a word longer than
// the width wherever the width ends; returns the height taken.
int LayOutLines(QTextLayout& Layout, int Width, Qt::Alignment Alignment)
{
    // Only the horizontal bits reach the text option; PrintWrappedText does the vertical placement
    // itself.
    QTextOption option(Alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(option);
    qreal y = 0;
    Layout.beginLayout();
    for (QTextLine line = Layout.createLine(); line.isValid(); line = Layout.createLine()) {
        // At least one pixel, so a zero or negative width still lays out lines to measure.
        line.setLineWidth(std::max(Width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    Layout.endLayout();
    // Rounded up, so 40.2 pixels of lines count as 41.
    return int(std::ceil(y));
}

} // namespace

double SmallestPrintPoints()
{
    return SmallestPoints();
}

// std::exchange keeps the old value and installs the new one, and the destructor puts the old
// value back. Nested scopes therefore unwind in order.
TSmallestPrintPoints::TSmallestPrintPoints(double Points) : before_(std::exchange(SmallestPoints(), Points)) {}

TSmallestPrintPoints::~TSmallestPrintPoints()
{
    SmallestPoints() = before_;
}

void PrintWrappedText(QPainter& Canvas, const QRect& Rect, QFont Font, Qt::Alignment Alignment, const QString& Text)
{
    QTextLayout layout(Text, Font, Canvas.device());
    int height = LayOutLines(layout, Rect.width(), Alignment);
    // Shrinks in half-point steps, never below 1 point: 10 pt text too tall for the rectangle
    // tries 9.5, then 9, and so on. Each step lays out again with the font mapped to the device.
    while (height > Rect.height() && Font.pointSizeF() > 1) {
        Font.setPointSizeF(std::max(Font.pointSizeF() - 0.5, 1.0));
        layout.setFont(QFont(Font, Canvas.device()));
        height = LayOutLines(layout, Rect.width(), Alignment);
    }
    // When the text is still too tall at 1 point, top is negative and is clamped to 0 below, and
    // the clip cuts off the bottom.
    const int top = Alignment & Qt::AlignVCenter   ? (Rect.height() - height) / 2
                    : Alignment & Qt::AlignBottom ? Rect.height() - height
                                                  : 0;
    Canvas.save();
    Canvas.setClipRect(Rect);
    layout.draw(&Canvas, QPointF(Rect.left(), Rect.top() + std::max(top, 0)));
    Canvas.restore();
}

QString ItemDescriptionText(const TDashboardItem* Item)
{
    if (!Item)
        return {};
    // Strips blanks only at the start and end of the joined text; blank lines inside it remain.
    static const QRegularExpression blanks(QStringLiteral("^[\\s]+|[\\s]+$"));
    QString text = Item->Description()->ToStringList().join(u'\n').remove(blanks);
    // Without a project there are no variables, so placeholders stay as typed.
    if (text.isEmpty() || !Item->Project())
        return text;
    return DescriptionText(text, *Item->Project()->Variables());
}

int BeginItemPrint(TdsPrinterEx& Printer, const TDashboardItem* Item)
{
    Printer.Title = ItemPrintTitle(Item);
    TdsMargins& margins = Printer.PageSettings().Margins();
    margins.SetLeft(100);
    margins.SetTop(100);
    margins.SetRight(100);
    margins.SetBottom(200);
    Printer.BeginDoc();
    const QString description = ItemDescriptionText(Item);
    const QStringList lines = description.isEmpty() ? QStringList() : description.split(u'\n');
    // The lines start 20 units below the top margin. The result is the pixel row below them.
    return Printer.PrintLines(lines, margins.Left(), margins.Top() + 20, Printer.PageSettings().GetPrintableWidth());
}

void RecordAcross(TdsPrinterEx& Printer, const TDashboardItem* Item, double Aspect, const TDrawInto& Draw)
{
    const int y = BeginItemPrint(Printer, Item);
    const TdsPageSettings& page = Printer.PageSettings();
    const int top = y + Printer.UnitsToPixelsY(200);
    // A view taller than what the page has left is scaled onto it, centred.
    const int room = std::max(page.GetPageHeight() - page.Margins().Bottom() - Printer.PixelsToUnitsY(top), 0);
    int width = page.GetPrintableWidth();
    // An aspect of 0 or below gives a rectangle of height 0.
    int height = Aspect > 0 ? int(RoundHalfEven(width / Aspect)) : 0;
    if (height > room) {
        height = room;
        width = int(RoundHalfEven(room * Aspect));
    }
    const int left = page.Margins().Left() + (page.GetPrintableWidth() - width) / 2;
    Draw(Printer.GetCanvas(), QRect(Printer.UnitsToPixelsX(left), top, Printer.UnitsToPixelsX(width),
                                    Printer.UnitsToPixelsY(height)));
    Printer.EndDoc();
}

void RecordSquare(TdsPrinterEx& Printer, const TDashboardItem* Item, const TDrawInto& Draw)
{
    const int y = BeginItemPrint(Printer, Item);
    const TdsPageSettings& page = Printer.PageSettings();
    // The square's left edge is half of its 1000 units left of the printable area's centre.
    const int left = Printer.UnitsToPixelsX(page.GetPrintableWidth() / 2 + page.Margins().Left() - 500);
    const int top = y + Printer.UnitsToPixelsY(200);
    Draw(Printer.GetCanvas(), QRect(left, top, Printer.UnitsToPixelsX(1000), Printer.UnitsToPixelsY(1000)));
    Printer.EndDoc();
}

void ShowPrintPreview(TdsPrinter& Printer, bool Maximised)
{
    TdsPrintPreview preview;
    preview.SetPrinter(&Printer);
    preview.ShowMaximized = Maximised;
    preview.ShowPreview(true);
}

void PrintRecorded(const std::function<void(TdsPrinterEx& Printer)>& Record, bool Maximised)
{
    // Held in an optional so the cursor can be reset before the preview is shown. The destructor
    // still resets it if Record throws.
    std::optional<TWaitCursor> wait(std::in_place);
    TdsPrinterEx printer(NewPrinterDevice());
    Record(printer);
    // The normal cursor comes back before the modal preview opens.
    wait.reset();
    ShowPrintPreview(printer, Maximised);
}

} // namespace vornal::desktop
