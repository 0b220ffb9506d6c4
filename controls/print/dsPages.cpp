/*
 * Keeps each recorded page as a byte array and limits how many stay in memory by writing older
 * ones to a single temporary swap file. TdsPages owns the pages and a queue of in-memory pages in
 * order of arrival. Add and every reload push a page onto the queue, and Trim swaps pages out from
 * its front while more than swapPages_ remain. A page written once keeps its position and size in
 * the file, so later swap-outs only drop its bytes, and TdsPage::Metafile reads them back on
 * demand. With swapPages_ at zero or below nothing is queued or swapped.
 */
#include "dsPages.h"

#include "EmfReader.h"
#include "Exception.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>

namespace vornal {

// Unbuffered: a page read back is what the file holds now.
class TdsSwapFile : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

void TdsMetafileCanvas::TextOut(int X, int Y, const QString& Text)
{
    // The ascent is measured on the painter's device, so the top of the text, not its baseline,
    // lands at (X, Y).
    const qreal ascent = QFontMetricsF(font(), device()).ascent();
    save();
    translate(X, Y);
    // Qt's rotate turns clockwise with y pointing down, so the negated angle turns
    // counter-clockwise: an Escapement of 900 gives rotate(-90).
    rotate(-Escapement / 10.0);
    drawText(QPointF(0, ascent), Text);
    restore();
}

TdsPage::TdsPage(TdsPages& Pages, TPaperOrientation Orientation, QSize SizePixels, int DpiX, int DpiY)
    : Pages(Pages), Orientation(Orientation), SizePixels(SizePixels), DpiX(DpiX), DpiY(DpiY)
{
}

int TdsPage::PageWidth() const
{
    const TdsPageSettings& s = Pages.Settings();
    // In the settings' orientation the turned size is used as is; otherwise the two sides swap
    // back. With A4 portrait settings, a landscape page is 2970 wide and 2100 high.
    return Orientation == s.Orientation() ? s.GetPageWidth() : s.GetPageHeight();
}

int TdsPage::PageHeight() const
{
    const TdsPageSettings& s = Pages.Settings();
    return Orientation == s.Orientation() ? s.GetPageHeight() : s.GetPageWidth();
}

QSizeF TdsPage::RecordedSize() const
{
    // Converts pixels to units at 254 per inch: 2480 pixels at 300 dpi give 2099.7 units.
    return QSizeF(SizePixels.width() * 254.0 / DpiX, SizePixels.height() * 254.0 / DpiY);
}

QRectF TdsPage::PlaceOnPaper() const
{
    const QSizeF paper(PageWidth(), PageHeight());
    const QSizeF recorded = RecordedSize();
    // An empty recorded size also takes the whole paper, which keeps the division below away from
    // zero.
    if (recorded.isEmpty() || (PaperLengthsMatch(int(std::lround(recorded.width())), PageWidth()) &&
                               PaperLengthsMatch(int(std::lround(recorded.height())), PageHeight())))
        return QRectF(QPointF(), paper);
    // Letter (2159x2794) on A4 (2100x2970): fit = min(0.9727, 1.063) = 0.9727, placed 2100x2717.6,
    // offset (0, 126.2).
    const double fit = std::min(paper.width() / recorded.width(), paper.height() / recorded.height());
    const QSizeF placed = recorded * fit;
    return QRectF(QPointF((paper.width() - placed.width()) / 2, (paper.height() - placed.height()) / 2), placed);
}

const QByteArray& TdsPage::Metafile()
{
    // A swapped page that has been reloaded is served from memory without touching the file.
    if (Swapped && !InMemory)
        Pages.loadBack(*this);
    return metafile_;
}

void TdsPage::SetMetafile(QByteArray Data)
{
    metafile_ = std::move(Data);
}

TdsPages::TdsPages(const TdsPageSettings& Settings) : settings_(Settings) {}

TdsPages::~TdsPages() = default;

void TdsPages::Clear(int SwapPages, const QString& SwapPath)
{
    // The queue holds raw pointers into pages_, so it is emptied before the pages are destroyed.
    inMemory_.clear();
    pages_.clear();
    swap_.reset(); // removes the file
    swapPages_ = SwapPages;
    if (SwapPages <= 0)
        return;
    const QString folder = SwapPath.isEmpty() ? QDir::tempPath() : SwapPath;
    // QTemporaryFile replaces the trailing XXXXXX with a unique suffix.
    auto file = std::make_unique<TdsSwapFile>(QDir(folder).filePath(QStringLiteral("dsPrinterXXXXXX")));
    const bool opened = file->openUnbuffered();
    swap_ = std::move(file);
    if (!opened) {
        const QString error = swap_->errorString();
        swap_.reset();
        throw Exception(QStringLiteral("Cannot create the swap file in %1: %2").arg(QDir::toNativeSeparators(folder), error));
    }
}

TdsPage& TdsPages::Add(TPaperOrientation Orientation, QSize SizePixels, int DpiX, int DpiY)
{
    pages_.push_back(std::make_unique<TdsPage>(*this, Orientation, SizePixels, DpiX, DpiY));
    TdsPage& page = *pages_.back();
    // The new page joins the back of the queue, and older pages may be swapped out at once.
    keepInMemory(page);
    return page;
}

void TdsPages::keepInMemory(TdsPage& page)
{
    if (swapPages_ <= 0)
        return;
    inMemory_.push_back(&page);
    Trim();
}

void TdsPages::Trim()
{
    if (swapPages_ <= 0)
        return;
    // Walks from the oldest page and stops once the count is within the limit. Recording pages are
    // skipped and stay queued: with a limit of 2 and queue A, B (recording), C, D, pages A and C
    // go out and B, D remain.
    for (auto it = inMemory_.begin(); it != inMemory_.end() && int(inMemory_.size()) > swapPages_;) {
        if ((*it)->Recording()) {
            ++it;
            continue;
        }
        swapOut(**it);
        it = inMemory_.erase(it);
    }
}

void TdsPages::swapOut(TdsPage& page)
{
    if (!page.InMemory)
        return;
    if (!page.Swapped) {
        // Bytes are appended at the end of the file; Swapped keeps a page from being written a
        // second time.
        page.SwapPosition = swap_->size();
        // Unbuffered writes plus flush put the bytes in the file before the page's memory is
        // dropped.
        if (!swap_->seek(page.SwapPosition) || swap_->write(page.metafile_) != page.metafile_.size()
            || !swap_->flush())
            throw Exception(QStringLiteral("Cannot write the swap file %1: %2")
                                .arg(QDir::toNativeSeparators(swap_->fileName()), swap_->errorString()));
        page.SwapSize = page.metafile_.size();
        page.Swapped = true;
    }
    page.metafile_ = QByteArray();
    page.InMemory = false;
}

void TdsPages::loadBack(TdsPage& page)
{
    QByteArray data;
    if (swap_ && swap_->seek(page.SwapPosition))
        data = swap_->read(page.SwapSize);
    // A missing swap file, a failed seek and a short read all raise the invalid-metafile error.
    if (data.size() != page.SwapSize)
        throw emf::EInvalidMetafile();
    page.metafile_ = std::move(data);
    page.InMemory = true;
    // The reloaded page rejoins the queue at its back, as the newest page.
    keepInMemory(page);
}

QString TdsPages::SwapFileName() const
{
    return swap_ ? swap_->fileName() : QString();
}

} // namespace vornal
