/*
 * Exports recorded pages to a PDF or to one JPEG file per page, and plays prepared pages stretched
 * into a rectangle. ChosenPages turns a range choice into page numbers checked against the
 * printer's page count. PlayOnSheet maps a page's place on its paper into a sheet rectangle, and
 * PlayStretched plays the metafile there under a clip. Both exports set PrintBackground and write
 * through QSaveFile, so a file replaces its target only when committed.
 */
#include "dsPreviewExport.h"

#include "EmfPaintDevice.h"
#include "Exception.h"
#include "dsEMFParser.h"
#include "dsPrinter.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>

namespace vornal {

namespace {

constexpr int kJpgPixelsPerInch = 120;
constexpr int kJpgQuality = 90;

int unitsToDots(int units, int dotsPerInch)
{
    // Units are tenths of a millimetre, 254 per inch: 2100 units at 72 dpi give 595 points.
    return int(std::lround(double(units) / 254 * dotsPerInch));
}

QPageSize pdfPageSize(const TdsPageSettings& settings)
{
    switch (settings.PageSize()) {
    case psA4: return QPageSize(QPageSize::A4);
    case psA5: return QPageSize(QPageSize::A5);
    case psA3: return QPageSize(QPageSize::A3);
    case psLetter: return QPageSize(QPageSize::Letter);
    case psLegal: return QPageSize(QPageSize::Legal);
    case psFanfold210x12in:
    // Fanfold and custom sizes fall through to an exact size in points, taken from the settings'
    // width and height.
    case psCustom: break;
    }
    // The portrait size; the orientation turns it.
    return QPageSize(QSizeF(unitsToDots(settings.PageWidth(), 72), unitsToDots(settings.PageHeight(), 72)),
                     QPageSize::Point, QString(), QPageSize::ExactMatch);
}

void commitOrThrow(QSaveFile& file)
{
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(file.fileName(), file.errorString()));
}

void openOrThrow(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create %1: %2").arg(file.fileName(), file.errorString()));
}

} // namespace

std::vector<int> ChosenPages(TdsPrinter& Printer, const QString& PagesText, int RangeKind, int CurrentPage)
{
    std::vector<int> pages;
    // RangeKind 1 is the current page, 2 the ranges in PagesText, and any other value every page.
    // A range with Last below First adds nothing.
    if (RangeKind == 1) {
        pages.push_back(CurrentPage);
    } else if (RangeKind == 2) {
        const TPagesToPrint ranges(PagesText);
        for (const TPagesToPrint::TRange& range : ranges.Ranges())
            for (int p = range.First; p <= range.Last; ++p)
                pages.push_back(p);
    } else {
        for (int p = 1; p <= Printer.PageCount(); ++p)
            pages.push_back(p);
    }
    // The check runs after collecting, so one out-of-range number rejects the whole selection
    // before any file is opened.
    for (int p : pages)
        if (p < 1 || p > Printer.PageCount())
            throw Exception(QStringLiteral("TdsPrinter.PreparePage (Page index out of bounds)."));
    return pages;
}

void PlayStretched(const emf::EmfPaintDevice& Page, QPainter& Target, const QRect& Rect)
{
    // An empty page size plays nothing, which keeps the scale divisions below away from zero.
    if (Page.size().isEmpty())
        return;
    TEMFParser player(Target);
    // Each axis is scaled on its own, so the page is stretched to Rect even when the aspect ratios
    // differ.
    player.ScaleX = double(Rect.width()) / Page.size().width();
    player.ScaleY = double(Rect.height()) / Page.size().height();
    player.OffsetX = Rect.left();
    player.OffsetY = Rect.top();
    player.LoadFromMetafile(Page);
    Target.save();
    Target.setClipRect(Rect);
    // The painter is restored on both paths, so the clip does not carry over to later drawing.
    try {
        player.Play();
    } catch (...) {
        Target.restore();
        throw;
    }
    Target.restore();
}

void PlayOnSheet(const emf::EmfPaintDevice& Page, const TdsPage& Recorded, QPainter& Target, const QRect& Sheet)
{
    const QRectF place = Recorded.PlaceOnPaper();
    // Sheet pixels per unit: A4 2100 units wide on a 992-pixel sheet give sx of about 0.4724.
    const double sx = double(Sheet.width()) / Recorded.PageWidth();
    const double sy = double(Sheet.height()) / Recorded.PageHeight();
    PlayStretched(Page, Target,
                  QRectF(Sheet.left() + place.left() * sx, Sheet.top() + place.top() * sy, place.width() * sx,
                         place.height() * sy)
                      .toRect());
}

void ExportPagesToPdf(TdsPrinter& Printer, const QString& FileName, const std::vector<int>& Pages)
{
    if (Pages.empty())
        return;
    QSaveFile file(FileName);
    openOrThrow(file);
    QPdfWriter writer(&file);
    writer.setTitle(Printer.Title);
    writer.setCreator(QStringLiteral("Vornal Dashboard"));
    // Each PDF page takes the settings' paper size with the recorded page's own orientation and no
    // margins.
    const auto layoutOf = [&Printer](int page) {
        const TdsPage& recorded = Printer.Pages()[page - 1];
        return QPageLayout(pdfPageSize(Printer.PageSettings()),
                           recorded.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF());
    };
    // The first layout is set before painter.begin so it applies to the first page; each later one
    // is set before newPage.
    writer.setPageLayout(layoutOf(Pages.front()));
    Printer.PrintBackground = true;
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception(QStringLiteral("Cannot create %1").arg(FileName));
    for (std::size_t i = 0; i < Pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutOf(Pages[i]));
            writer.newPage();
        }
        Printer.DrawPageOnPaper(painter, false, QSizeF(writer.resolution(), writer.resolution()), QPointF(), Pages[i]);
    }
    painter.end();
    commitOrThrow(file);
}

QImage JpgPagePicture(TdsPrinter& Printer, int Page)
{
    const std::unique_ptr<emf::EmfPaintDevice> prepared = Printer.PreparePage(nullptr, Page);
    const TdsPage& recorded = Printer.Pages()[Page - 1];
    // The page's own shape, whatever the settings' orientation is now.
    QImage picture(unitsToDots(recorded.PageWidth(), kJpgPixelsPerInch),
                   unitsToDots(recorded.PageHeight(), kJpgPixelsPerInch), QImage::Format_RGB32);
    // The white fill shows wherever the page draws nothing.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    PlayOnSheet(*prepared, recorded, painter, picture.rect());
    return picture;
}

QString JpgPageFileName(const QString& FileName, int Page)
{
    // Page 1 keeps the name; others get a number of at least three digits before the first dot of
    // the file name: "scan.tar.jpg" at page 12 becomes "scan012.tar.jpg". Without a dot the number
    // goes at the end.
    if (Page == 1)
        return FileName;
    const QString name = QFileInfo(FileName).fileName();
    // Counting from the end of the folder part keeps a dot in a folder name from being taken.
    const qsizetype folderLength = FileName.size() - name.size();
    const qsizetype dot = name.indexOf(u'.');
    const qsizetype at = folderLength + (dot < 0 ? name.size() : dot);
    return FileName.left(at) + QStringLiteral("%1").arg(Page, 3, 10, QLatin1Char('0')) + FileName.mid(at);
}

QStringList ExportPagesToJpg(TdsPrinter& Printer, const QString& FileName, const std::vector<int>& Pages)
{
    QStringList written;
    Printer.PrintBackground = true;
    // Each page is drawn, written and committed before the next one; a failure throws, leaving the
    // files already written in place.
    for (int page : Pages) {
        const QString name = JpgPageFileName(FileName, page);
        const QImage picture = JpgPagePicture(Printer, page);
        QSaveFile file(name);
        openOrThrow(file);
        QImageWriter writer(&file, "jpg");
        writer.setQuality(kJpgQuality);
        if (!writer.write(picture))
            throw Exception(QStringLiteral("Cannot write %1: %2").arg(name, writer.errorString()));
        commitOrThrow(file);
        written << name;
    }
    return written;
}

} // namespace vornal
