#include "FramePrint.h"

#include "ActionGuard.h"
#include "DashboardItem.h"
#include "Format.h"
#include "Strings.h"
#include "dsPrintPreview.h"
#include "dsPrintPreviewForm.h"
#include "dsPrinterUtils.h"

#include <QApplication>
#include <QMainWindow>

#include <optional>

namespace vornal::desktop {

namespace {

std::function<std::unique_ptr<IPrinterDevice>()>& PrinterDeviceFactory()
{
    static std::function<std::unique_ptr<IPrinterDevice>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<IPrinterDevice> NewPrinterDevice()
{
    const auto& factory = PrinterDeviceFactory();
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

int BeginItemPrint(TdsPrinterEx& Printer, const TDashboardItem* Item)
{
    Printer.Title = ItemPrintTitle(Item);
    TdsMargins& margins = Printer.PageSettings().Margins();
    margins.SetLeft(100);
    margins.SetTop(100);
    margins.SetRight(100);
    margins.SetBottom(200);
    Printer.BeginDoc();
    const QStringList lines = Item ? Item->Description()->ToStringList() : QStringList();
    return Printer.PrintLines(lines, margins.Left(), margins.Top() + 20, Printer.PageSettings().GetPrintableWidth());
}

void RecordAcross(TdsPrinterEx& Printer, const TDashboardItem* Item, double Aspect, const TDrawInto& Draw)
{
    const int y = BeginItemPrint(Printer, Item);
    const TdsPageSettings& page = Printer.PageSettings();
    const int printable = page.GetPrintableWidth();
    const int left = Printer.UnitsToPixelsX(page.Margins().Left());
    const int top = y + Printer.UnitsToPixelsY(200);
    const int height = Aspect > 0 ? int(RoundHalfEven(printable / Aspect)) : 0;
    Draw(Printer.GetCanvas(), QRect(left, top, Printer.UnitsToPixelsX(printable), Printer.UnitsToPixelsY(height)));
    Printer.EndDoc();
}

void RecordSquare(TdsPrinterEx& Printer, const TDashboardItem* Item, const TDrawInto& Draw)
{
    const int y = BeginItemPrint(Printer, Item);
    const TdsPageSettings& page = Printer.PageSettings();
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
    std::optional<TWaitCursor> wait(std::in_place);
    TdsPrinterEx printer(NewPrinterDevice());
    Record(printer);
    wait.reset();
    ShowPrintPreview(printer, Maximised);
}

} // namespace vornal::desktop
