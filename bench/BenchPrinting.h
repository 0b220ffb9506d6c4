#pragma once
// What the print benchmarks share: a device without printers, and the page
// images their anchors paint into.
#include "PrinterDevice.h"

#include <QImage>
#include <QPainter>

namespace vornal::bench {

// No printers: the engine records at the "screen's" resolution given here.
class ScreenOnlyDevice : public IPrinterDevice {
public:
    explicit ScreenOnlyDevice(int dpi) : dpi_(dpi) {}

    QStringList PrinterNames() const override { return {}; }
    int DefaultIndex() const override { return -1; }
    void Select(int) override {}
    QSize Resolution() const override { return QSize(dpi_, dpi_); }
    QSize ScreenResolution() const override { return QSize(dpi_, dpi_); }
    std::vector<TDriverPaper> Papers() const override { return {}; }
    void Setup(const TPrinterSetup&) override {}
    QPoint PhysicalOffset() const override { return {}; }
    QSize PhysicalSize() const override { return {}; }
    QSize PrintableSize() const override { return {}; }
    bool BeginJob(const QString&, TPaperOrientation) override { return false; }
    QPainter& Painter() override { return painter_; }
    bool NewPage() override { return false; }
    bool EndJob() override { return false; }
    void AbortJob() override {}
    std::optional<TPrinterChoice> PropertiesDialog(QWidget*) override { return std::nullopt; }

private:
    int dpi_;
    QPainter painter_;
};

// A white page of the given pixels at dpi pixels per inch.
inline QImage BlankPageImage(QSize page, int dpi)
{
    QImage image(page, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(dpi / 0.0254));
    image.setDotsPerMeterY(int(dpi / 0.0254));
    image.fill(Qt::white);
    return image;
}

} // namespace vornal::bench
