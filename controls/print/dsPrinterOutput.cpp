// The print engine's side that talks to the printer: selection, paper
// matching, unprintable margins and sending a recorded document.
#include "dsPrinter.h"

#include "Exception.h"
#include "dsMsgBox.h"
#include "dsWidgetUtils.h"

#include <QPageSize>
#include <QPainter>

#include <algorithm>

namespace vornal {

namespace {

const QString kPrepareOutOfBounds = QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds).");

// Clears a flag however the scope ends.
class SendingScope {
public:
    // The flag is set here and cleared in the destructor, so a send that throws still lets a later
    // SendToPrinter run.
    explicit SendingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~SendingScope() { flag_ = false; }
    SendingScope(const SendingScope&) = delete;
    SendingScope& operator=(const SendingScope&) = delete;

private:
    bool& flag_;
};

// An empty reason ends the sentence with a full stop; otherwise the reason follows a colon.
QString notPrinted(const QString& printer, const QString& reason)
{
    return QStringLiteral("The printer %1 did not print the job%2")
        .arg(printer, reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
}

} // namespace

QStringList TdsPrinter::Printers() const
{
    return device_->PrinterNames();
}

QString TdsPrinter::PrinterName() const
{
    if (!printersInstalled_)
        return QStringLiteral("No printers installed");
    // value() gives an empty name for an index outside the list, such as the starting -1.
    return device_->PrinterNames().value(printerIndex_);
}

void TdsPrinter::SetPrinterIndex(int Index)
{
    if (!printersInstalled_)
        return;
    // -1 picks the device's default printer, or the first one when DefaultIndex is negative. Any
    // other index outside the list throws before anything is selected.
    const int index = Index == -1 ? std::max(device_->DefaultIndex(), 0) : Index;
    if (index < 0 || index >= device_->PrinterNames().size())
        throw Exception(QStringLiteral("Printer selected is not valid"));
    device_->Select(index);
    printerIndex_ = index;
    UpdateResolution();
    // The page starts on the printer's own paper.
    const int paper = device_->DefaultPaperCode();
    const std::vector<TDriverPaper> papers = device_->Papers();
    // The page size changes only when the default code is among the driver's papers, so
    // MatchPaperSize, which throws on unknown codes, is not reached otherwise.
    if (std::any_of(papers.begin(), papers.end(), [paper](const TDriverPaper& p) { return p.Code == paper; }))
        MatchPaperSize(paper);
}

TDriverPaper TdsPrinter::FindDriverPaper() const
{
    const TdsPageSettings& s = *pageSettings_;
    // The first listed paper whose width and height both match the page's wins. Without printers
    // or without a match, a custom paper of the page's own size comes back.
    if (printersInstalled_) {
        for (const TDriverPaper& paper : device_->Papers())
            if (PaperLengthsMatch(paper.Width, s.PageWidth()) && PaperLengthsMatch(paper.Height, s.PageHeight()))
                return paper;
    }
    return TDriverPaper{kCustomPaperCode, QStringLiteral("Custom size"), s.PageWidth(), s.PageHeight()};
}

QSize TdsPrinter::GetPaperMetrics(int PaperCode) const
{
    if (!printersInstalled_)
        return QSize(pageSettings_->PageWidth(), pageSettings_->PageHeight());
    for (const TDriverPaper& paper : device_->Papers())
        if (paper.Code == PaperCode)
            return QSize(paper.Width, paper.Height);
    throw Exception(QStringLiteral("GetPaperMetrics: Unsupported paper size (%1)").arg(unsigned(PaperCode)));
}

void TdsPrinter::MatchPaperSize(int PaperCode)
{
    const QSize paper = GetPaperMetrics(PaperCode);
    // A standard row matching both lengths sets its size id; otherwise the lengths are set
    // directly as psCustom.
    for (const TPaperSizeRow& row : kPaperSizes) {
        if (PaperLengthsMatch(row.Width, paper.width()) && PaperLengthsMatch(row.Height, paper.height())) {
            pageSettings_->SetPageSize(row.Size);
            return;
        }
    }
    pageSettings_->SetPageSize(psCustom);
    pageSettings_->SetPageWidth(paper.width());
    pageSettings_->SetPageHeight(paper.height());
}

void TdsPrinter::ApplyDeviceMode()
{
    if (!printersInstalled_)
        return;
    const TDriverPaper paper = FindDriverPaper();
    TPrinterSetup setup;
    if (!device_->Papers().empty())
        setup.PaperCode = paper.Code;
    if (paper.Code == kCustomPaperCode)
        setup.CustomSize = QSize(paper.Width, paper.Height);
    setup.Duplex = Duplex;
    device_->Setup(setup);
}

QMargins TdsPrinter::GetPrinterMargins() const
{
    if (!printersInstalled_)
        return QMargins();
    // Right and bottom are what the physical size leaves after the printable size and the offset,
    // in printer pixels turned into units. Example: paper 4960, printable 4800 and offset 80 give
    // 80 on the right.
    const QPoint offset = device_->PhysicalOffset();
    const QSize paper = device_->PhysicalSize();
    const QSize printable = device_->PrintableSize();
    return QMargins(PixelsToUnitsX(offset.x()), PixelsToUnitsY(offset.y()),
                    PixelsToUnitsX(paper.width() - printable.width() - offset.x()),
                    PixelsToUnitsY(paper.height() - printable.height() - offset.y()));
}

QString TdsPrinter::PaperText() const
{
    TDriverPaper paper = FindDriverPaper();
    if (paper.Code == kCustomPaperCode) {
        // A standard size the driver does not list, either way round.
        const QSize size = paper.Width <= paper.Height ? QSize(paper.Width, paper.Height)
                                                       : QSize(paper.Height, paper.Width);
        const QPageSize standard(QSizeF(size) / 10, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
        if (standard.id() != QPageSize::Custom)
            paper.Name = standard.name();
    }
    return paper.Name + QStringLiteral(" (") + QString::number(paper.Width / 10) + u'x' +
           QString::number(paper.Height / 10) + u')';
}

void TdsPrinter::ShowDocumentProperties()
{
    if (!printersInstalled_)
        return;
    // The dialog opens on the current paper and duplex; its choice is written back only when it
    // returns one.
    ApplyDeviceMode();
    const std::optional<TPrinterChoice> choice = device_->PropertiesDialog(DialogOwner());
    if (!choice)
        return;
    if (choice->PaperCode == kCustomPaperCode && !choice->Size.isEmpty()) {
        pageSettings_->SetPageSize(psCustom);
        pageSettings_->SetPageWidth(choice->Size.width());
        pageSettings_->SetPageHeight(choice->Size.height());
    } else {
        MatchPaperSize(choice->PaperCode);
    }
    Duplex = choice->Duplex;
}

// The ranges of PagesToPrint, every page checked against the document.
std::vector<TPagesToPrint::TRange> TdsPrinter::rangesToPrint() const
{
    std::vector<TPagesToPrint::TRange> ranges;
    const QString text = PagesToPrint.trimmed();
    if (text.isEmpty())
        ranges.push_back({1, PageCount()});
    else if (text.compare(QLatin1String("C"), Qt::CaseInsensitive) == 0)
        ranges.push_back({CurrentPage(), CurrentPage()});
    else
        ranges = TPagesToPrint(text).Ranges();
    // Reversed ranges are not checked; the others must lie within 1..PageCount.
    for (const auto& range : ranges)
        if (range.First <= range.Last && (range.First < 1 || range.Last > PageCount()))
            throw Exception(kPrepareOutOfBounds);
    return ranges;
}

void TdsPrinter::SendToPrinter()
{
    // This refuses a nested send, for example one started from a page-sent handler.
    if (sending_)
        throw Exception(QStringLiteral("The document is already being sent to the printer."));
    if (!printersInstalled_) {
        const QString reason = device_->Unavailable();
        throw Exception(QStringLiteral("No printers installed") + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    }
    SendingScope sending(sending_);
    // PrintBackground stays cleared after the send.
    PrintBackground = false;
    TPrintJobOptions options;
    options.Copies = int(copies_);
    options.Collate = Collate;
    options.Duplex = Duplex;
    const std::vector<TPrintStep> plan = PlanPrintJob(rangesToPrint(), options);
    // An empty plan returns before the driver is set up or a job begins.
    if (plan.empty())
        return;
    ApplyDeviceMode();
    printPlan(plan);
}

void TdsPrinter::printPlan(const std::vector<TPrintStep>& plan)
{
    const QSize dpi = device_->Resolution();
    // The driver's error is used when it gives one; otherwise a generic message.
    if (!device_->BeginJob(Title, pageSettings_->Orientation())) {
        const QString reason = device_->JobError();
        throw Exception(reason.isEmpty() ? QStringLiteral("The printer could not start the job.")
                                         : notPrinted(PrinterName(), reason));
    }
    const QPoint offset = device_->PhysicalOffset();
    QPainter& canvas = device_->Painter();
    // A failed drawing or page break aborts the job before rethrowing, so no job is left open.
    try {
        for (const TPrintStep& step : plan) {
            switch (step.Action) {
            case TPrintAction::Emit:
                // Drawing at minus the physical offset puts the paper corner, not the printable
                // corner, at the page's origin.
                DrawPageOnPaper(canvas, true, QSizeF(dpi), QPointF(-offset), step.Page);
                break;
            case TPrintAction::Break:
                if (!device_->NewPage())
                    throw Exception(QStringLiteral("The printer could not start a new page."));
                break;
            case TPrintAction::Sent: DoPageSentToPrinter(step.Page); break;
            }
        }
    } catch (...) {
        device_->AbortJob();
        throw;
    }
    // After the job ends, FollowJob reports later driver notices through ShowError. The printer
    // name is captured by value.
    if (!device_->EndJob())
        throw Exception(notPrinted(PrinterName(), device_->JobError()));
    device_->FollowJob([printer = PrinterName()](const QString& notice, bool ended) {
        ShowError(ended ? notPrinted(printer, notice)
                        : QStringLiteral("The printer %1 has not printed the job yet: %2").arg(printer, notice));
    });
}

} // namespace vornal
