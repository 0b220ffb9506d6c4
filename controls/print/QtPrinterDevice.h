#pragma once
// The system's printers through QPrinter and QPrinterInfo: high resolution,
// full-page painting, paper codes from QPageSize's Windows ids (past them for
// sizes without one), one copy per job (the engine emits copies itself). A job ends with a look at what CUPS,
// which Qt sends it to, made of it, and is followed there while it prints.
#include "PrinterDevice.h"

#include <QList>
#include <QPainter>
#include <QPrinterInfo>
#include <memory>

class QPrinter;

namespace vornal {

class QtPrinterDevice : public IPrinterDevice {
public:
    QtPrinterDevice();
    ~QtPrinterDevice() override;

    QStringList PrinterNames() const override;
    QString Unavailable() const override { return silence_; }
    int DefaultIndex() const override;
    void Select(int Index) override;
    QSize Resolution() const override;
    QSize ScreenResolution() const override;
    std::vector<TDriverPaper> Papers() const override;
    int DefaultPaperCode() const override;
    void Setup(const TPrinterSetup& Setup) override;
    QPoint PhysicalOffset() const override;
    QSize PhysicalSize() const override;
    QSize PrintableSize() const override;
    bool BeginJob(const QString& Title, TPaperOrientation Orientation) override;
    QPainter& Painter() override { return painter_; }
    bool NewPage() override;
    bool EndJob() override;
    QString JobError() const override { return jobError_; }
    void AbortJob() override;
    void FollowJob(std::function<void(const QString& Notice, bool Ended)> OnNotice) override;
    std::optional<TPrinterChoice> PropertiesDialog(QWidget* Parent) override;

private:
    void placeOrigin();

    QString silence_; // why the printers could not be listed
    QList<QPrinterInfo> printers_;
    int selected_ = -1;
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QString jobError_;
    int jobId_ = 0;
};

} // namespace vornal
