#include "QtPrinterDevice.h"

#include "CupsJobWatch.h"
#include "CupsServer.h"
#include "Exception.h"

#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QScreen>
#include <cups/cups.h>
#include <cmath>

namespace vornal {

namespace {

QSize qtPaperUnits(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    return QSize(int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10)));
}

// Papers Qt knows no Windows number for are numbered past the Windows ones:
// this plus Qt's id of the size.
constexpr int kUnnumberedPaperBase = 0x1000;

// The paper code of a size; 0 for a size Qt does not name.
int PaperCodeOf(const QPageSize& size)
{
    if (size.windowsId() > 0)
        return size.windowsId();
    return size.id() == QPageSize::Custom ? 0 : kUnnumberedPaperBase + int(size.id());
}

QPageSize PageSizeOfCode(int code)
{
    if (code >= kUnnumberedPaperBase)
        return QPageSize(QPageSize::PageSizeId(code - kUnnumberedPaperBase));
    return QPageSize(QPageSize::id(code));
}

// The layout with the printer's least margins: what it can reach of the paper.
QPageLayout qtReachableLayout(const QPrinter& printer)
{
    QPageLayout layout = printer.pageLayout();
    layout.setMode(QPageLayout::StandardMode);
    layout.setMargins(layout.minimumMargins());
    return layout;
}

// How long the print server may take to answer before a printer is chosen,
// a job starts or is handed over.
constexpr int kAnswerMs = 5000;

// Raises why the current print server does not answer; nothing when it does.
void RequireAnsweringServer()
{
    const QString silence = CupsServerSilence(kAnswerMs);
    if (!silence.isEmpty())
        throw Exception(QStringLiteral("The printer cannot be used: %1.").arg(silence));
}

} // namespace

std::unique_ptr<IPrinterDevice> MakeSystemPrinterDevice()
{
    return std::make_unique<QtPrinterDevice>();
}

// Qt lists the printers and sets a printer up without a bound in time: a
// print server that does not answer leaves the device without printers.
QtPrinterDevice::QtPrinterDevice() : silence_(CupsServerSilence(kAnswerMs))
{
    if (!silence_.isEmpty())
        return;
    printers_ = QPrinterInfo::availablePrinters();
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
}

QtPrinterDevice::~QtPrinterDevice()
{
    if (painter_.isActive())
        AbortJob();
}

QStringList QtPrinterDevice::PrinterNames() const
{
    QStringList names;
    for (const QPrinterInfo& info : printers_)
        names.append(info.printerName());
    return names;
}

int QtPrinterDevice::DefaultIndex() const
{
    const QString name = QPrinterInfo::defaultPrinterName();
    const int index = int(PrinterNames().indexOf(name));
    return index >= 0 || printers_.isEmpty() ? index : 0;
}

void QtPrinterDevice::Select(int Index)
{
    if (Index < 0 || Index >= printers_.size())
        return;
    RequireAnsweringServer();
    selected_ = Index;
    printer_ = std::make_unique<QPrinter>(printers_[Index], QPrinter::HighResolution);
    printer_->setFullPage(true);
    printer_->setCopyCount(1);
}

QSize QtPrinterDevice::Resolution() const
{
    return QSize(printer_->logicalDpiX(), printer_->logicalDpiY());
}

QSize QtPrinterDevice::ScreenResolution() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? int(std::lround(screen->logicalDotsPerInch())) : 96;
    return QSize(dpi, dpi);
}

std::vector<TDriverPaper> QtPrinterDevice::Papers() const
{
    std::vector<TDriverPaper> papers;
    if (selected_ < 0)
        return papers;
    for (const QPageSize& size : printers_[selected_].supportedPageSizes()) {
        const int code = PaperCodeOf(size);
        if (code <= 0)
            continue;
        const QSize units = qtPaperUnits(size);
        papers.push_back({code, size.name(), units.width(), units.height()});
    }
    return papers;
}

int QtPrinterDevice::DefaultPaperCode() const
{
    return selected_ < 0 ? 0 : PaperCodeOf(printers_[selected_].defaultPageSize());
}

void QtPrinterDevice::Setup(const TPrinterSetup& Setup)
{
    if (Setup.PaperCode == kCustomPaperCode && !Setup.CustomSize.isEmpty()) {
        printer_->setPageSize(QPageSize(QSizeF(Setup.CustomSize) / 10, QPageSize::Millimeter, QString(),
                                        QPageSize::ExactMatch));
    } else if (Setup.PaperCode > 0) {
        printer_->setPageSize(PageSizeOfCode(Setup.PaperCode));
    }
    printer_->setDuplex(Setup.Duplex ? QPrinter::DuplexLongSide : QPrinter::DuplexNone);
}

QPoint QtPrinterDevice::PhysicalOffset() const
{
    return qtReachableLayout(*printer_).paintRectPixels(printer_->resolution()).topLeft();
}

QSize QtPrinterDevice::PhysicalSize() const
{
    return qtReachableLayout(*printer_).fullRectPixels(printer_->resolution()).size();
}

QSize QtPrinterDevice::PrintableSize() const
{
    return qtReachableLayout(*printer_).paintRectPixels(printer_->resolution()).size();
}

bool QtPrinterDevice::BeginJob(const QString& Title, TPaperOrientation Orientation)
{
    printer_->setDocName(Title);
    printer_->setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setCopyCount(1);
    jobError_.clear();
    jobId_ = 0;
    jobError_ = CupsServerSilence(kAnswerMs);
    if (!jobError_.isEmpty())
        return false;
    if (!painter_.begin(printer_.get()))
        return false;
    placeOrigin();
    return true;
}

// The painter paints from the paper edge; callers expect the origin at the
// printable area's corner, as on a printer's device context.
void QtPrinterDevice::placeOrigin()
{
    painter_.resetTransform();
    painter_.translate(PhysicalOffset());
}

bool QtPrinterDevice::NewPage()
{
    if (!printer_->newPage())
        return false;
    placeOrigin();
    return true;
}

bool QtPrinterDevice::EndJob()
{
    // Qt hands the finished document to CUPS without a bound in time.
    if (const QString silence = CupsServerSilence(kAnswerMs); !silence.isEmpty()) {
        AbortJob();
        jobError_ = silence;
        return false;
    }
    // Qt does not tell the hand-over's outcome; the status of this thread's
    // last CUPS request is its.
    const bool ended = painter_.end();
    const ipp_status_t status = cupsLastError();
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    if (!ended || printer_->printerState() == QPrinter::Error)
        jobError_ = QStringLiteral("the document could not be completed");
    else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE)
        jobError_ = CupsServerUnreachable();
    else if (status > IPP_STATUS_OK_EVENTS_COMPLETE)
        jobError_ = reason.isEmpty() ? QStringLiteral("CUPS status %1").arg(int(status)) : reason;
    else
        jobId_ = CupsNewestJob(printer_->printerName(), printer_->docName());
    return jobError_.isEmpty();
}

void QtPrinterDevice::FollowJob(std::function<void(const QString& Notice, bool Ended)> OnNotice)
{
    if (jobId_ > 0)
        FollowCupsJob(jobId_, std::move(OnNotice));
}

void QtPrinterDevice::AbortJob()
{
    printer_->abort();
    if (painter_.isActive())
        painter_.end();
}

std::optional<TPrinterChoice> QtPrinterDevice::PropertiesDialog(QWidget* Parent)
{
    RequireAnsweringServer();
    QPageSetupDialog dialog(printer_.get(), Parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QPageSize size = printer_->pageLayout().pageSize();
    const int code = PaperCodeOf(size);
    return TPrinterChoice{code > 0 ? code : kCustomPaperCode, qtPaperUnits(size),
                          printer_->duplex() != QPrinter::DuplexNone};
}

} // namespace vornal
