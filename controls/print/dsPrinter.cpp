/*
 * Records each printed page into its own metafile while drawing happens, then replays the pages
 * for preview or printing. BeginDoc clears the pages and opens the first, NewPage closes the open
 * canvases and opens a fresh page, and EndDoc closes the last; Print runs the OnPrint callback
 * between them. While printing or preparing, the pen, brush and font setters are pushed to every
 * open canvas. PreparePage replays a recorded page onto a new device, adding the background
 * picture, special objects, header and footer, and DrawPage and DrawPageOnPaper play that prepared
 * page scaled, offset or turned onto a painter. Sizes are in tenths of a millimetre, 254 to the
 * inch.
 */
#include "dsPrinter.h"

#include "EmfPaintDevice.h"
#include "Exception.h"

#include <QFileInfo>
#include <QImage>
#include <QTransform>
#include <cmath>
#include <utility>

namespace vornal {

// A page canvas and the metafile it records into; closing it completes the
// metafile and hands a recorded page its bytes.
struct TdsPrinter::OpenCanvas {
    // The painter opens on the device here, and a recorded page is marked as recording until the
    // canvas closes.
    OpenCanvas(emf::EmfPaintDevice& device, TdsPage* page) : device(device), page(page), canvas(&device)
    {
        if (page)
            page->SetRecording(true);
    }
    ~OpenCanvas()
    {
        // The painter is ended first, so the device's data is complete before the page takes it.
        canvas.end();
        if (page) {
            page->SetMetafile(device.data());
            page->SetRecording(false);
        }
    }

    emf::EmfPaintDevice& device;
    // Declared before the canvas, so the device is destroyed after the painter that draws on it;
    // it stays null for a prepared page, whose device PreparePage returns to its caller.
    std::unique_ptr<emf::EmfPaintDevice> owned; // the device of a recorded page
    TdsPage* page;
    TdsMetafileCanvas canvas;
};

namespace {

int printerRound(double value)
{
    // Under the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return int(std::nearbyint(value));
}

QSize pagePixelSize(int widthUnits, int heightUnits, int dpiX, int dpiY)
{
    // A page 2100 by 2970 units at 300 dpi gives 2480 by 3508 pixels.
    return QSize(printerRound(double(widthUnits) * dpiX / 254), printerRound(double(heightUnits) * dpiY / 254));
}

} // namespace

QFont PrintFont(const QFont& ScreenFont, int ScreenDpi)
{
    QFont font = ScreenFont;
    // A pixel-sized font becomes a point size for the screen's dpi, so 16 pixels at 96 dpi gives
    // 12 points; point-sized fonts are unchanged, and a dpi below 1 counts as 1.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / std::max(ScreenDpi, 1));
    return font;
}

TdsPrinter::TdsPrinter(std::unique_ptr<IPrinterDevice> Device)
    : device_(Device ? std::move(Device) : MakeSystemPrinterDevice()),
      font_(QStringLiteral("Arial"), 10), pen_(QBrush(Qt::black), 1), brush_(Qt::white),
      pageSettings_(std::make_unique<TdsPageSettings>()), pages_(std::make_unique<TdsPages>(*pageSettings_))
{
    // Decides whether UpdateResolution uses the printer's resolution or the screen's.
    printersInstalled_ = !device_->PrinterNames().isEmpty();
    SetPrinterIndex(-1);
    UpdateResolution();
}

TdsPrinter::~TdsPrinter()
{
    // Open canvases are closed before listeners are told; the list is moved out first, so a notice
    // that registers or removes a listener does not change the list being walked.
    canvases_.clear();
    for (const auto& [listener, notice] : std::exchange(freeNotices_, {}))
        notice();
}

void TdsPrinter::FreeNotification(const void* Listener, std::function<void()> Notice)
{
    // Registering a listener again replaces its earlier notice, so each listener has at most one.
    RemoveFreeNotification(Listener);
    freeNotices_.emplace_back(Listener, std::move(Notice));
}

void TdsPrinter::RemoveFreeNotification(const void* Listener)
{
    std::erase_if(freeNotices_, [Listener](const auto& entry) { return entry.first == Listener; });
}

void TdsPrinter::SetCopies(unsigned Value)
{
    // Zero copies, and any change while printing, are ignored.
    if (Value == 0 || printing_)
        return;
    copies_ = Value;
}

void TdsPrinter::SetFont(const QFont& Value)
{
    font_ = Value;
    applyToCanvases([this](TdsMetafileCanvas& c) { applyFont(c); });
}

void TdsPrinter::SetPen(const QPen& Value)
{
    pen_ = Value;
    applyToCanvases([this](TdsMetafileCanvas& c) { c.setPen(pen_); });
}

void TdsPrinter::SetBrush(const QBrush& Value)
{
    brush_ = Value;
    applyToCanvases([this](TdsMetafileCanvas& c) { c.setBrush(brush_); });
}

void TdsPrinter::SetFontEscapement(int Value)
{
    if (Value == fontEscapement_)
        return;
    fontEscapement_ = Value;
    applyToCanvases([this](TdsMetafileCanvas& c) { applyFont(c); });
}

void TdsPrinter::SetFontWidth(int Value)
{
    if (Value == fontWidth_)
        return;
    fontWidth_ = Value;
    applyToCanvases([this](TdsMetafileCanvas& c) { applyFont(c); });
}

void TdsPrinter::SetBackground(const QString& Value)
{
    background_ = Value;
    // While printing, the background applies from the current page onward; otherwise it reaches
    // only pages added later, since AddPage copies it.
    if (printing_ && currentPage_ >= 0 && currentPage_ < pages_->Count())
        (*pages_)[currentPage_].Background = Value;
}

void TdsPrinter::applyToCanvases(const std::function<void(TdsMetafileCanvas&)>& change)
{
    // Outside printing or preparing, values are only stored; AddPage and PreparePage apply them to
    // each new canvas.
    if (!printing_ && !preparing_)
        return;
    for (const auto& open : canvases_)
        change(open->canvas);
}

// The engine's font with its width in percent of the normal one; the
// escapement turns the canvas's texts.
void TdsPrinter::applyFont(TdsMetafileCanvas& canvas) const
{
    QFont font = font_;
    // The width is applied only when the font has no stretch of its own, and it is kept within
    // Qt's accepted range of 1 to 4000.
    if (fontWidth_ != 0 && (font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched))
        font.setStretch(std::clamp(fontWidth_, 1, 4000));
    canvas.setFont(font);
    canvas.Escapement = fontEscapement_;
}

void TdsPrinter::fire(const TNotifyEvent& event)
{
    if (event)
        event(*this);
}

int TdsPrinter::UnitsToPixelsX(int Units) const
{
    // 254 units at 300 dpi gives 300 pixels.
    return printerRound(double(Units) * resolution_.width() / 254);
}

int TdsPrinter::UnitsToPixelsY(int Units) const
{
    return printerRound(double(Units) * resolution_.height() / 254);
}

int TdsPrinter::PixelsToUnitsX(int Pixels) const
{
    return printerRound(double(Pixels) * 254 / resolution_.width());
}

int TdsPrinter::PixelsToUnitsY(int Pixels) const
{
    return printerRound(double(Pixels) * 254 / resolution_.height());
}

void TdsPrinter::UpdateResolution()
{
    const QSize dpi = printersInstalled_ ? device_->Resolution() : device_->ScreenResolution();
    // Each axis is held to at least 1, so the pixel-to-unit conversions never divide by zero.
    resolution_ = QSize(std::max(dpi.width(), 1), std::max(dpi.height(), 1));
}

void TdsPrinter::Reset()
{
    if (printing_)
        throw Exception(QStringLiteral("Can't reset printer while printing in progress."));
    // A current page of -1 means no page is open.
    pages_->Clear(SwapPages, SwapPath);
    currentPage_ = -1;
}

void TdsPrinter::BeginDoc()
{
    Reset();
    // Printing is flagged before OnBeginDoc and the first page, so handlers and the new canvas see
    // printing in progress.
    printing_ = true;
    UpdateResolution();
    DoBeginDoc();
    NewPage();
}

void TdsPrinter::NewPage()
{
    // The previous page's canvases are closed and their metafiles stored before the new page is
    // added.
    EndPage();
    currentPage_ = AddPage();
    canvasIndex_ = 0;
    DoNewPage();
}

void TdsPrinter::EndDoc()
{
    // The last page is closed before OnEndDoc, so handlers see every page complete.
    EndPage();
    DoEndDoc();
    printing_ = false;
}

void TdsPrinter::Print()
{
    if (!OnPrint)
        throw Exception(QStringLiteral("OnPrint method not assigned."));
    BeginDoc();
    try {
        OnPrint(*this);
    } catch (...) {
        // On failure the document is still ended, which clears the printing flag and stores the
        // open page, before the error passes on.
        EndDoc();
        throw;
    }
    EndDoc();
}

int TdsPrinter::AddPage()
{
    const TdsPageSettings& settings = *pageSettings_;
    const TPaperOrientation orientation = NewPageOrientation();
    QSize units(settings.PageWidth(), settings.PageHeight());
    // Landscape swaps the page's width and height.
    if (orientation == poLandscape)
        units.transpose();
    const QSize size = pagePixelSize(units.width(), units.height(), resolution_.width(), resolution_.height());
    TdsPage& page = pages_->Add(orientation, size, resolution_.width(), resolution_.height());
    page.Background = background_;

    auto device = std::make_unique<emf::EmfPaintDevice>(size, resolution_.width(), resolution_.height());
    // The OpenCanvas owns the device and, on closing, stores the recorded bytes in this page.
    auto open = std::make_unique<OpenCanvas>(*device, &page);
    open->owned = std::move(device);
    TdsMetafileCanvas& canvas = open->canvas;
    applyFont(canvas);
    // Every page starts filled with the brush, with no frame: a line along
    // the paper's edge would show in a picture of the page.
    canvas.fillRect(QRect(QPoint(0, 0), size), brush_);
    canvas.setPen(pen_);
    canvas.setBrush(brush_);
    canvases_.push_back(std::move(open));
    return pages_->Count() - 1;
}

int TdsPrinter::AddAdjacentPage()
{
    AddPage();
    // The new page's canvas is added without closing the others, so the returned value is its
    // index among the open canvases.
    return CanvasCount() - 1;
}

void TdsPrinter::EndPage()
{
    // Clearing destroys each OpenCanvas, which ends its painter and hands each recorded page its
    // metafile.
    canvases_.clear();
    canvasIndex_ = 0;
    pages_->Trim();
}

TdsMetafileCanvas& TdsPrinter::GetCanvas()
{
    if ((!printing_ && !preparing_) || canvases_.empty())
        throw Exception(QStringLiteral("Canvas not accessible if printing not in progress."));
    // at() also throws if the canvas index is out of range.
    return canvases_.at(std::size_t(canvasIndex_))->canvas;
}

void TdsPrinter::SetCanvasIndex(int Index)
{
    if (Index < 0 || Index >= CanvasCount())
        throw Exception(QStringLiteral("Canvas index out of bounds (%1)").arg(Index));
    canvasIndex_ = Index;
}

std::unique_ptr<emf::EmfPaintDevice> TdsPrinter::PreparePage(QPainter* Target, int PageNumber)
{
    if (PageNumber < 1 || PageNumber > PageCount())
        throw Exception(QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds)."));
    // Page numbers count from 1; the current page is set so that header and footer handlers work
    // on this page.
    currentPage_ = PageNumber - 1;
    TdsPage& page = (*pages_)[currentPage_];
    // The page as recorded, whatever paper is set up now.
    const QSize size = page.SizePixels;
    auto prepared = std::make_unique<emf::EmfPaintDevice>(size, page.DpiX, page.DpiY);
    // With no page given, this canvas writes nothing back; the device itself is returned.
    auto open = std::make_unique<OpenCanvas>(*prepared, nullptr);
    TdsMetafileCanvas& canvas = open->canvas;

    // The background is drawn first so the recorded drawing covers it; a missing file or an
    // unreadable picture is skipped.
    if (PrintBackground && !page.Background.isEmpty() && QFileInfo(page.Background).isFile()) {
        const QImage picture(page.Background);
        if (!picture.isNull())
            canvas.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    applyFont(canvas);
    canvas.setPen(pen_);
    canvas.setBrush(brush_);
    TEMFParser player(canvas);
    // Each replayed text passes through OnParseText, which may change it before it is drawn.
    player.OnParseText = [this](TEMFParser& Sender, QString& Text) { DoParseText(Sender, Text); };
    player.LoadFromData(page.Metafile());
    player.Play();
    // What is drawn on the page now starts from the engine's own pen, brush
    // and font, whatever the recorded page selected last.
    applyFont(canvas);
    canvas.setPen(pen_);
    canvas.setBrush(brush_);

    // The canvas is made current and preparing is flagged, so special objects and header and
    // footer handlers can draw on it through GetCanvas.
    canvases_.push_back(std::move(open));
    canvasIndex_ = CanvasCount() - 1;
    preparing_ = true;
    try {
        for (const auto& object : page.SpecialObjects)
            object->Draw(*this, Target);
        DoPrintHeader();
        DoPrintFooter();
    } catch (...) {
        preparing_ = false;
        // EndPage closes the canvas before the returned or unwinding device is destroyed, since
        // the canvas paints on that device.
        EndPage();
        throw;
    }
    preparing_ = false;
    EndPage();
    return prepared;
}

void TdsPrinter::DrawPage(QPainter* Target, QPainter& Canvas, bool Rotate, double ScaleX, double ScaleY,
                          int OffsetX, int OffsetY, int PageNumber)
{
    const std::unique_ptr<emf::EmfPaintDevice> prepared = PreparePage(Target, PageNumber);
    const TdsPage& page = (*pages_)[PageNumber - 1];
    // From the page's own pixels to the target's.
    const double scaleX = ScaleX * resolution_.width() / page.DpiX;
    const double scaleY = ScaleY * resolution_.height() / page.DpiY;

    Canvas.save();
    TEMFParser player(Canvas);
    player.ScaleX = scaleX;
    player.ScaleY = scaleY;
    if (Rotate && page.Orientation != pageSettings_->Orientation()) {
        // A quarter turn: page point (x, y) lands at (H - y, x) on the turned paper.
        const double height = page.SizePixels.height() * scaleY;
        // With this matrix, (x, y) maps to (height + OffsetX - y, x + OffsetY); the offsets go
        // into the transform because they apply after the turn.
        Canvas.setWorldTransform(QTransform(0, 1, -1, 0, height + OffsetX, OffsetY), true);
    } else {
        player.OffsetX = OffsetX;
        player.OffsetY = OffsetY;
    }
    player.LoadFromMetafile(*prepared);
    try {
        player.Play();
    } catch (...) {
        // The painter's state is restored on failure as well, so the caller's transform is not
        // left changed.
        Canvas.restore();
        throw;
    }
    Canvas.restore();
}

void TdsPrinter::DrawPageOnPaper(QPainter& Canvas, bool Rotate, QSizeF TargetDpi, QPointF Origin, int PageNumber)
{
    const TdsPage& page = (*pages_)[PageNumber - 1];
    const QRectF place = page.PlaceOnPaper();
    const QSizeF recorded = page.RecordedSize();
    // DrawPage multiplies again by the engine's resolution over the page's dpi, so the net factor
    // is the target dpi over the page's dpi, times the placed size over the recorded size.
    const double scaleX = TargetDpi.width() / resolution_.width() * place.width() / recorded.width();
    const double scaleY = TargetDpi.height() / resolution_.height() * place.height() / recorded.height();
    // Converts tenths of a millimetre to target pixels, rounding half away from zero.
    const auto pixels = [](double units, double dpi) { return int(std::lround(units * dpi / 254)); };
    if (Rotate && page.Orientation != pageSettings_->Orientation()) {
        // Turned: the page's top edge runs down the paper's right side.
        DrawPage(&Canvas, Canvas, true, scaleX, scaleY,
                 int(Origin.x()) + pixels(page.PageHeight() - place.bottom(), TargetDpi.width()),
                 int(Origin.y()) + pixels(place.left(), TargetDpi.height()), PageNumber);
    } else {
        DrawPage(&Canvas, Canvas, Rotate, scaleX, scaleY, int(Origin.x()) + pixels(place.left(), TargetDpi.width()),
                 int(Origin.y()) + pixels(place.top(), TargetDpi.height()), PageNumber);
    }
}

void TdsPrinter::DoPageSentToPrinter(int PageNumber)
{
    if (OnPageSentToPrinter)
        OnPageSentToPrinter(*this, PageNumber);
}

void TdsPrinter::DoBeginDoc()
{
    fire(OnBeginDoc);
}

void TdsPrinter::DoEndDoc()
{
    fire(OnEndDoc);
}

void TdsPrinter::DoNewPage()
{
    fire(OnNewPage);
}

void TdsPrinter::DoParseText(TEMFParser& Sender, QString& Text)
{
    if (OnParseText)
        OnParseText(Sender, Text);
}

void TdsPrinter::DoPrintHeader()
{
    fire(OnPrintHeader);
}

void TdsPrinter::DoPrintFooter()
{
    fire(OnPrintFooter);
}

TPaperOrientation TdsPrinter::NewPageOrientation()
{
    // Every new page takes the orientation currently set in the page settings.
    return pageSettings_->Orientation();
}

} // namespace vornal
