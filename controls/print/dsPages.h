#pragma once
// The recorded pages of the print engine: each page an enhanced metafile with
// the resolution it was recorded at, optionally swapped out to a temporary file
// so that only a few pages stay in memory.
#include "dsPageSettings.h"

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace vornal {

class TdsPages;
class TdsPrinter;

// The canvas of a page being recorded or prepared. Escapement turns the texts
// of TextOut, in tenths of a degree counter-clockwise.
class TdsMetafileCanvas : public QPainter {
public:
    using QPainter::QPainter;

    int Escapement = 0;

    // Text with its top left at (X, Y).
    void TextOut(int X, int Y, const QString& Text);
};

// A hot spot on a page, in page units. Draw is called each time the page is
// prepared; Target is what the page is prepared for (null: the engine itself).
class TSpecialPageObject {
public:
    virtual ~TSpecialPageObject() = default;

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    virtual void Draw(TdsPrinter& Printer, QPainter* Target) = 0;
    virtual void Click() {}
};

class TdsPage {
public:
    TdsPage(TdsPages& Pages, TPaperOrientation Orientation, QSize SizePixels, int DpiX, int DpiY);

    TdsPages& Pages;
    TPaperOrientation Orientation;
    QString Background;
    std::vector<std::unique_ptr<TSpecialPageObject>> SpecialObjects;
    // The resolution the page was recorded at and its size in those pixels.
    QSize SizePixels;
    int DpiX;
    int DpiY;
    bool InMemory = true;
    bool Swapped = false;
    qint64 SwapPosition = 0;
    qint64 SwapSize = 0;

    // In units: the settings' page size, turned when the page was recorded in
    // the other orientation.
    int PageWidth() const;
    int PageHeight() const;
    // In units: the paper the page was recorded on, as it lies.
    QSizeF RecordedSize() const;
    // Where the page goes on the paper of PageWidth and PageHeight, in units:
    // the whole paper when it is the recorded one, else scaled alike both
    // ways to fit and centred.
    QRectF PlaceOnPaper() const;

    // The recorded metafile, loaded back from the swap file when swapped out.
    const QByteArray& Metafile();
    void SetMetafile(QByteArray Data);
    bool Recording() const { return recording_; }
    void SetRecording(bool Value) { recording_ = Value; }

private:
    friend class TdsPages;
    QByteArray metafile_;
    bool recording_ = false;
};

class TdsPages {
public:
    explicit TdsPages(const TdsPageSettings& Settings);
    ~TdsPages();
    TdsPages(const TdsPages&) = delete;
    TdsPages& operator=(const TdsPages&) = delete;

    const TdsPageSettings& Settings() const { return settings_; }
    int Count() const { return int(pages_.size()); }
    TdsPage& operator[](int Index) { return *pages_.at(std::size_t(Index)); }

    // Frees every page and the swap file; with SwapPages > 0 opens a new swap
    // file "dsPrinterXXXXXX" in SwapPath (empty: the temporary folder).
    void Clear(int SwapPages, const QString& SwapPath);
    TdsPage& Add(TPaperOrientation Orientation, QSize SizePixels, int DpiX, int DpiY);
    // Swaps out the oldest pages beyond the in-memory limit (not those still recording).
    void Trim();

    int InMemoryCount() const { return int(inMemory_.size()); }
    QString SwapFileName() const;

private:
    friend class TdsPage;
    void swapOut(TdsPage& page);
    void loadBack(TdsPage& page);
    void keepInMemory(TdsPage& page);

    const TdsPageSettings& settings_;
    std::vector<std::unique_ptr<TdsPage>> pages_;
    std::deque<TdsPage*> inMemory_;
    std::unique_ptr<QTemporaryFile> swap_;
    int swapPages_ = 0;
};

} // namespace vornal
