#pragma once
// The print engine: a document is recorded page by page as enhanced
// metafiles, then shown, exported or sent to the printer any number of times.
// Lengths given to the engine are in tenths of a millimetre; drawing on its
// canvases is in device pixels of the printer (the screen without printers).
#include "EmfPaintDevice.h"
#include "PrinterDevice.h"
#include "dsEMFParser.h"
#include "dsPageSettings.h"
#include "dsPages.h"
#include "dsPagesToPrint.h"

#include <QBrush>
#include <QFont>
#include <QMargins>
#include <QPen>
#include <functional>
#include <memory>
#include <vector>

namespace vornal {

// A screen font sized in points, so that it prints at the size it shows
// whatever the resolution of the device it is drawn on; ScreenDpi is the
// screen's pixels per inch.
QFont PrintFont(const QFont& ScreenFont, int ScreenDpi);

class TdsPrinter {
public:
    using TNotifyEvent = std::function<void(TdsPrinter& Sender)>;
    using TPageSentToPrinter = std::function<void(TdsPrinter& Sender, int PageNumber)>;

    // Without a device: the system's printers.
    explicit TdsPrinter(std::unique_ptr<IPrinterDevice> Device = nullptr);
    virtual ~TdsPrinter();
    TdsPrinter(const TdsPrinter&) = delete;
    TdsPrinter& operator=(const TdsPrinter&) = delete;

    // Notice is called once when the engine is destroyed; one per Listener.
    void FreeNotification(const void* Listener, std::function<void()> Notice);
    void RemoveFreeNotification(const void* Listener);

    QString Title;
    unsigned Copies() const { return copies_; }
    // 0, or a change while a document is recorded, is ignored.
    void SetCopies(unsigned Value);
    bool Collate = false;
    bool Duplex = false;
    const QFont& Font() const { return font_; }
    void SetFont(const QFont& Value);
    const QPen& Pen() const { return pen_; }
    void SetPen(const QPen& Value);
    const QBrush& Brush() const { return brush_; }
    void SetBrush(const QBrush& Value);
    int FontEscapement() const { return fontEscapement_; }
    void SetFontEscapement(int Value);
    int FontWidth() const { return fontWidth_; }
    void SetFontWidth(int Value);
    TdsPageSettings& PageSettings() { return *pageSettings_; }
    // Empty: every page; "C": the page last prepared; else a range text.
    QString PagesToPrint;
    // Pages kept in memory; older ones go to a swap file in SwapPath (empty:
    // the temporary folder). 0 keeps every page in memory.
    int SwapPages = 20;
    QString SwapPath;
    const QString& Background() const { return background_; }
    // Also the current page's background while one is recorded.
    void SetBackground(const QString& Value);
    bool PrintBackground = false;

    TPageSentToPrinter OnPageSentToPrinter;
    TNotifyEvent OnBeginDoc;
    TNotifyEvent OnEndDoc;
    TNotifyEvent OnNewPage;
    TNotifyEvent OnPrint;
    TNotifyEvent OnPrintHeader;
    TNotifyEvent OnPrintFooter;
    TOnParseText OnParseText;

    // Recording
    void BeginDoc();
    void NewPage();
    void EndDoc();
    virtual void Print();
    TdsMetafileCanvas& GetCanvas();
    int AddAdjacentPage();
    void SetCanvasIndex(int Index);
    int CanvasCount() const { return int(canvases_.size()); }
    int PageCount() const { return pages_->Count(); }
    int CurrentPage() const { return currentPage_ + 1; }
    bool Printing() const { return printing_; }
    bool Preparing() const { return preparing_; }
    TdsPages& Pages() { return *pages_; }

    int UnitsToPixelsX(int Units) const;
    int UnitsToPixelsY(int Units) const;
    int PixelsToUnitsX(int Pixels) const;
    int PixelsToUnitsY(int Pixels) const;
    QSize Resolution() const { return resolution_; }
    // Pixels per inch of the screen, whether printers are installed or not.
    QSize ScreenResolution() const { return device_->ScreenResolution(); }
    void UpdateResolution();

    // Using the result
    std::unique_ptr<emf::EmfPaintDevice> PreparePage(QPainter* Target, int PageNumber);
    // ScaleX and ScaleY are the target's pixels per engine pixel (the target's
    // resolution over Resolution()); each page is scaled from the resolution
    // it was recorded at.
    void DrawPage(QPainter* Target, QPainter& Canvas, bool Rotate, double ScaleX, double ScaleY, int OffsetX,
                  int OffsetY, int PageNumber);
    // The page on the settings' paper (TdsPage::PlaceOnPaper) of a target of
    // TargetDpi pixels per inch whose paper corner is at Origin.
    void DrawPageOnPaper(QPainter& Canvas, bool Rotate, QSizeF TargetDpi, QPointF Origin, int PageNumber);

    // Printers and paper
    void SendToPrinter();
    QStringList Printers() const;
    QString PrinterName() const;
    bool PrintersInstalled() const { return printersInstalled_; }
    void SetPrinterIndex(int Index);
    void ApplyDeviceMode();
    TDriverPaper FindDriverPaper() const;
    void MatchPaperSize(int PaperCode);
    QSize GetPaperMetrics(int PaperCode) const;
    QMargins GetPrinterMargins() const;
    void ShowDocumentProperties();
    // The paper's name in the driver's or the standard sizes' words, with its
    // size in millimetres: "A4 (210x297)".
    QString PaperText() const;

protected:
    virtual void DoPageSentToPrinter(int PageNumber);
    virtual void DoBeginDoc();
    virtual void DoEndDoc();
    virtual void DoNewPage();
    virtual void DoParseText(TEMFParser& Sender, QString& Text);
    virtual void DoPrintHeader();
    virtual void DoPrintFooter();
    // The orientation a page takes when it is added: the page settings'.
    virtual TPaperOrientation NewPageOrientation();

    int AddPage();
    void EndPage();
    void Reset();

private:
    struct OpenCanvas;

    void fire(const TNotifyEvent& event);
    void applyFont(TdsMetafileCanvas& canvas) const;
    void applyToCanvases(const std::function<void(TdsMetafileCanvas&)>& change);
    std::vector<TPagesToPrint::TRange> rangesToPrint() const;
    void printPlan(const std::vector<TPrintStep>& plan);

    std::unique_ptr<IPrinterDevice> device_;
    bool printersInstalled_ = false;
    int printerIndex_ = -1;
    QSize resolution_{96, 96};

    unsigned copies_ = 1;
    QFont font_;
    QPen pen_;
    QBrush brush_;
    int fontEscapement_ = 0;
    int fontWidth_ = 0;
    std::unique_ptr<TdsPageSettings> pageSettings_;
    QString background_;

    std::unique_ptr<TdsPages> pages_;
    std::vector<std::unique_ptr<OpenCanvas>> canvases_;
    int canvasIndex_ = 0;
    int currentPage_ = -1;
    bool printing_ = false;
    bool preparing_ = false;
    bool sending_ = false;
    std::vector<std::pair<const void*, std::function<void()>>> freeNotices_;
};

} // namespace vornal
