#pragma once
// The printer as the print engine sees it: the installed printers, the
// selected one's resolution, papers and unprintable margins, and print jobs.
// The production backend is QtPrinterDevice; tests put in one of their own.
#include "dsPageSettings.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace vornal {

// The code of a paper the driver does not list: a user-defined size.
inline constexpr int kCustomPaperCode = 256;

struct TDriverPaper {
    int Code = 0;
    QString Name;
    int Width = 0; // portrait, in tenths of a millimetre
    int Height = 0;
};

// What the engine asks of the selected printer before a job or the dialog.
struct TPrinterSetup {
    int PaperCode = 0;     // 0: leave the driver's paper
    QSize CustomSize;      // in tenths of a millimetre, for kCustomPaperCode
    bool Duplex = false;   // two-sided along the long edge
};

// What the user chose in the properties dialog.
struct TPrinterChoice {
    int PaperCode = 0;
    QSize Size; // in tenths of a millimetre, portrait
    bool Duplex = false;
};

class IPrinterDevice {
public:
    virtual ~IPrinterDevice() = default;

    virtual QStringList PrinterNames() const = 0;
    // Why the printers could not be listed; empty when they were.
    virtual QString Unavailable() const { return {}; }
    // Index into PrinterNames of the system's default printer, -1 without one.
    virtual int DefaultIndex() const = 0;
    // Selects a printer and resets its settings to the driver's defaults.
    virtual void Select(int Index) = 0;
    // Logical pixels per inch of the selected printer.
    virtual QSize Resolution() const = 0;
    // Pixels per inch of the screen: the resolution used without printers.
    virtual QSize ScreenResolution() const = 0;
    virtual std::vector<TDriverPaper> Papers() const = 0;
    // Code of the selected printer's own paper; 0 when it names none.
    virtual int DefaultPaperCode() const { return 0; }
    virtual void Setup(const TPrinterSetup& Setup) = 0;
    // For the paper set up, in printer pixels: the top left of the printable
    // area from the paper edge, the whole paper and the printable area.
    virtual QPoint PhysicalOffset() const = 0;
    virtual QSize PhysicalSize() const = 0;
    virtual QSize PrintableSize() const = 0;

    // A job: the painter's origin is the top left of the printable area, as
    // on a printer's device context. False when the job could not start.
    virtual bool BeginJob(const QString& Title, TPaperOrientation Orientation) = 0;
    virtual QPainter& Painter() = 0;
    virtual bool NewPage() = 0;
    // False when the printer did not take the job; JobError then says why.
    virtual bool EndJob() = 0;
    virtual QString JobError() const { return {}; }
    virtual void AbortJob() = 0;
    // Follows the job EndJob handed over until it ends; OnNotice gets, on the
    // GUI thread, what keeps it from printing and whether it ended unprinted.
    virtual void FollowJob(std::function<void(const QString& Notice, bool Ended)> OnNotice) { (void)OnNotice; }

    // The driver's dialog for the set-up paper and duplex; nothing when cancelled.
    virtual std::optional<TPrinterChoice> PropertiesDialog(QWidget* Parent) = 0;
};

// The printers of the system, through Qt's print support.
std::unique_ptr<IPrinterDevice> MakeSystemPrinterDevice();

} // namespace vornal
