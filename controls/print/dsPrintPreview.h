#pragma once
// The print preview component: shows a recorded document (dsPrinter.h) in the
// preview window, one page at a time, and exports it to PDF.
#include "dsPreviewExport.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

namespace vornal {

namespace desktop {
class IFileDialogs;
}
class TdsPrinter;
class TPrintPreviewForm;

enum TPrintType { ptPrint, ptPdf, ptJpg, ptPdfMail, ptJpgMail };
enum TZoom { tzWholePage, tzPageWidth, tzZoomPercent };

class TdsPrintPreview;
using TOnPrint = std::function<void(TdsPrintPreview& Sender, TPrintType PrintType, const QString& FileName)>;

class TdsPrintPreview : public QObject {
    Q_OBJECT
public:
    explicit TdsPrintPreview(QObject* Owner = nullptr);
    ~TdsPrintPreview() override;

    TdsPrinter* Printer() const { return printer_; }
    // Cleared when the engine is destroyed.
    void SetPrinter(TdsPrinter* Engine);
    int CurrentPreviewPage = 1;
    TZoom Zoom = tzWholePage;
    int ZoomPercent() const { return zoomPercent_; }
    // Taken only above 10 and below 500.
    void SetZoomPercent(int Value);
    bool DrawShadow = true;
    bool EmailEnabled = false;
    TOnPrint OnPrint;
    bool ShowRulers = true;
    bool ShowGrid = false;
    bool ShowMaximized = true;

    // What tests replace. Null: the system's file choosers.
    desktop::IFileDialogs* FileDialogs = nullptr;
    // 0: the screen's pixels per inch.
    int ScreenPixelsPerInch = 0;
    // Where the window goes when not maximised; null: the main window's place.
    std::function<QRect()> MainWindowGeometry;

    void Execute();
    // Raises "Printer not assigned" without a printer, and the error of a
    // first page that fails to prepare.
    void ShowPreview(bool Modal);
    void ExportPdf(const QString& FileName, const QString& PagesText, int RangeKind);

    // The open preview window, if any.
    TPrintPreviewForm* Form() const { return form_; }
    desktop::IFileDialogs& FileDialogsInUse();

private:
    TdsPrinter* printer_ = nullptr;
    int zoomPercent_ = 100;
    QPointer<TPrintPreviewForm> form_;
    std::unique_ptr<desktop::IFileDialogs> ownFileDialogs_;
};

} // namespace vornal
