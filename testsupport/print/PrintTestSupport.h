#pragma once
// Print engine test support. A printer for headless tests: a chosen resolution, paper list and
// unprintable margins; every printed sheet side is kept as a metafile, and
// every call the engine makes is logged.
#include "EmfPaintDevice.h"
#include "PrinterDevice.h"
#include "dsEMFParser.h"
#include "dsPrinter.h"

#include <QPainter>
#include <QStringList>
#include <memory>
#include <optional>

namespace vornal::printtest {

struct FakePrinter {
    QString name;
    QSize dpi;
    std::vector<TDriverPaper> papers;
    QPoint offset; // printable area from the paper edge, in pixels
    int defaultPaper = 0; // code of the printer's own paper
};

// State shared with the test after the engine took the device.
struct FakePrinterLog {
    QStringList calls;
    std::vector<TPrinterSetup> setups;
    std::vector<QByteArray> sides; // finished sheet sides of the last job
    TPaperOrientation orientation = poPortrait;
    QString title;
    bool aborted = false;
    bool ended = false;
    std::optional<TPrinterChoice> dialogChoice;
};

inline std::vector<TDriverPaper> standardPapers()
{
    return {{9, "A4", 2100, 2970}, {1, "Letter", 2159, 2794}, {8, "A3", 2970, 4200}, {77, "Tall", 2100, 2990},
            {78, "Near A4", 2105, 2980}};
}

class FakePrinterDevice : public IPrinterDevice {
public:
    FakePrinterDevice(std::vector<FakePrinter> printers, std::shared_ptr<FakePrinterLog> log,
                      QSize screen = QSize(96, 96))
        : printers_(std::move(printers)), log_(std::move(log)), screen_(screen)
    {
    }

    QStringList PrinterNames() const override
    {
        QStringList names;
        for (const auto& p : printers_)
            names << p.name;
        return names;
    }
    int DefaultIndex() const override { return printers_.empty() ? -1 : 0; }
    void Select(int Index) override
    {
        log_->calls << QStringLiteral("select %1").arg(Index);
        selected_ = Index;
        setup_ = {};
    }
    QSize Resolution() const override { return current().dpi; }
    QSize ScreenResolution() const override { return screen_; }
    std::vector<TDriverPaper> Papers() const override { return current().papers; }
    int DefaultPaperCode() const override { return current().defaultPaper; }
    void Setup(const TPrinterSetup& Setup) override
    {
        log_->calls << QStringLiteral("setup");
        log_->setups.push_back(Setup);
        setup_ = Setup;
    }
    QPoint PhysicalOffset() const override { return current().offset; }
    QSize PhysicalSize() const override
    {
        QSize units(2100, 2970);
        for (const auto& p : current().papers)
            if (p.Code == setup_.PaperCode)
                units = QSize(p.Width, p.Height);
        if (setup_.PaperCode == kCustomPaperCode)
            units = setup_.CustomSize;
        if (orientation_ == poLandscape)
            units.transpose();
        return QSize(units.width() * current().dpi.width() / 254, units.height() * current().dpi.height() / 254);
    }
    QSize PrintableSize() const override
    {
        return PhysicalSize() - QSize(2 * current().offset.x(), 2 * current().offset.y());
    }

    bool BeginJob(const QString& Title, TPaperOrientation Orientation) override
    {
        log_->calls << QStringLiteral("begin");
        log_->title = Title;
        log_->orientation = orientation_ = Orientation;
        log_->sides.clear();
        log_->aborted = log_->ended = false;
        startSide();
        return true;
    }
    QPainter& Painter() override { return painter_; }
    bool NewPage() override
    {
        finishSide();
        startSide();
        return true;
    }
    bool EndJob() override
    {
        log_->calls << QStringLiteral("end");
        finishSide();
        log_->ended = true;
        return true;
    }
    void AbortJob() override
    {
        log_->calls << QStringLiteral("abort");
        painter_.end();
        log_->aborted = true;
    }
    std::optional<TPrinterChoice> PropertiesDialog(QWidget*) override
    {
        log_->calls << QStringLiteral("dialog");
        return log_->dialogChoice;
    }

private:
    const FakePrinter& current() const { return printers_.at(std::size_t(selected_)); }
    // The painter's origin is the printable area's corner, as on a printer.
    void startSide()
    {
        side_ = std::make_unique<emf::EmfPaintDevice>(PhysicalSize(), current().dpi.width(), current().dpi.height());
        painter_.begin(side_.get());
        painter_.translate(current().offset);
    }
    void finishSide()
    {
        painter_.end();
        log_->sides.push_back(side_->data());
    }

    std::vector<FakePrinter> printers_;
    std::shared_ptr<FakePrinterLog> log_;
    QSize screen_;
    int selected_ = 0;
    TPrinterSetup setup_;
    TPaperOrientation orientation_ = poPortrait;
    std::unique_ptr<emf::EmfPaintDevice> side_;
    QPainter painter_;
};

// The texts a metafile draws, in record order.
inline QStringList textsOf(const QByteArray& metafile)
{
    QStringList texts;
    emf::EmfPaintDevice scratch(QSize(10, 10), 96, 96);
    QPainter painter(&scratch);
    TEMFParser parser(painter);
    parser.OnParseText = [&](TEMFParser&, QString& text) { texts << text; };
    parser.LoadFromData(metafile);
    parser.Play();
    return texts;
}

// An engine on a fake 600 dpi printer "Office" (offset 50 x 40 pixels) and a
// 300 dpi "Draft", or without printers on a screen of the given resolution.
struct Engine {
    std::shared_ptr<FakePrinterLog> log = std::make_shared<FakePrinterLog>();
    std::unique_ptr<TdsPrinter> printer;
};

inline Engine withPrinters(QSize dpi = QSize(600, 600))
{
    Engine e;
    e.printer = std::make_unique<TdsPrinter>(std::make_unique<FakePrinterDevice>(
        std::vector<FakePrinter>{{"Office", dpi, standardPapers(), QPoint(50, 40)},
                                 {"Draft", QSize(300, 300), standardPapers(), QPoint(0, 0)}},
        e.log));
    return e;
}

inline Engine withoutPrinters(QSize screen)
{
    Engine e;
    e.printer = std::make_unique<TdsPrinter>(
        std::make_unique<FakePrinterDevice>(std::vector<FakePrinter>{}, e.log, screen));
    return e;
}

// A document whose page n shows "Page n" near its top left.
inline void recordPages(TdsPrinter& printer, int count)
{
    printer.BeginDoc();
    for (int n = 1; n <= count; ++n) {
        if (n > 1)
            printer.NewPage();
        printer.GetCanvas().drawText(QPointF(100, 200), QStringLiteral("Page %1").arg(n));
    }
    printer.EndDoc();
}

} // namespace vornal::printtest
