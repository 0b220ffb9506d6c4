#pragma once
// The exports of the print preview: the recorded pages as one PDF file or as
// one JPG picture per page, each page in its own size and orientation.
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;
class QRect;

namespace vornal {

namespace emf {
class EmfPaintDevice;
}
class TdsPage;
class TdsPrinter;

// The pages an export or print covers: 0 every page, 1 the current page,
// 2 the ranges of PagesText. Raises the invalid-integer error for a bad text
// and the engine's out-of-bounds error for a page the document lacks.
std::vector<int> ChosenPages(TdsPrinter& Printer, const QString& PagesText, int RangeKind, int CurrentPage);

// A prepared page stretched over Rect.
void PlayStretched(const emf::EmfPaintDevice& Page, QPainter& Target, const QRect& Rect);
// A prepared page where it goes on a sheet of the paper now set up
// (TdsPage::PlaceOnPaper).
void PlayOnSheet(const emf::EmfPaintDevice& Page, const TdsPage& Recorded, QPainter& Target, const QRect& Sheet);

// One PDF page per page, titled with the engine's Title. Nothing is written
// without pages; an existing file stays whole when writing fails.
void ExportPagesToPdf(TdsPrinter& Printer, const QString& FileName, const std::vector<int>& Pages);

// The picture of a page at 120 pixels per inch.
QImage JpgPagePicture(TdsPrinter& Printer, int Page);
// Page 1 keeps FileName; page n inserts n in three digits after the name's
// part before its first dot: report.jpg, report002.jpg, ...
QString JpgPageFileName(const QString& FileName, int Page);
// Writes a JPG per page (quality 90); returns the names written.
QStringList ExportPagesToJpg(TdsPrinter& Printer, const QString& FileName, const std::vector<int>& Pages);

} // namespace vornal
