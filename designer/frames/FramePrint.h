#pragma once
// What the designer's prints share: the printer they record for, and the
// frames' print of their item alone (its description lines, then the view).
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

#include <functional>
#include <memory>

namespace vornal {
class IPrinterDevice;
class TDashboardItem;
class TdsPrinter;
class TdsPrinterEx;
} // namespace vornal

namespace vornal::desktop {

// A new device for a print; the system's printers unless a test installs a
// factory (an empty one goes back to them).
std::unique_ptr<IPrinterDevice> NewPrinterDevice();
void SetPrinterDeviceFactory(std::function<std::unique_ptr<IPrinterDevice>()> Factory);

// The document title of an item's own print: its caption, else its name.
QString ItemPrintTitle(const TDashboardItem* Item);

// The smallest text, in points of the canvas, that a frame's print shrinks
// its cells to; 0 when the frame chooses. A whole-dashboard print raises it
// while it records a panel that is shrunk onto the page afterwards.
double SmallestPrintPoints();

class TSmallestPrintPoints {
public:
    explicit TSmallestPrintPoints(double Points);
    ~TSmallestPrintPoints();
    TSmallestPrintPoints(const TSmallestPrintPoints&) = delete;
    TSmallestPrintPoints& operator=(const TSmallestPrintPoints&) = delete;

private:
    double before_;
};

// Text wrapped within Rect as a word-wrapping label lays it out, with its
// alignment; a font too large for Rect's height shrinks until the lines fit,
// and what still would not is cut at Rect.
void PrintWrappedText(QPainter& Canvas, const QRect& Rect, QFont Font, Qt::Alignment Alignment, const QString& Text);

// The item's description as its panel shows it: without the blanks around
// it, each variable's placeholder replaced by the variable's value.
QString ItemDescriptionText(const TDashboardItem* Item);

// The item's caption as the document title, margins of 10 mm and 20 mm at
// the bottom, BeginDoc, and the item's description lines from 2 mm below the
// top margin across the printable width. Returns the pixel row below them.
int BeginItemPrint(TdsPrinterEx& Printer, const TDashboardItem* Item);

using TDrawInto = std::function<void(QPainter& Canvas, const QRect& Rect)>;

// The item alone: its description lines, then Draw into a rectangle 20 mm
// below them across the printable width, Aspect (width / height) keeping the
// view's proportions, narrower and centred where the page has not the height
// for that; EndDoc.
void RecordAcross(TdsPrinterEx& Printer, const TDashboardItem* Item, double Aspect, const TDrawInto& Draw);
// The same with Draw into a 100 mm square centred across the page.
void RecordSquare(TdsPrinterEx& Printer, const TDashboardItem* Item, const TDrawInto& Draw);

// Shows the recorded printer in the modal preview, maximised or at the main
// window's place.
void ShowPrintPreview(TdsPrinter& Printer, bool Maximised);

// Records with Record on a new TdsPrinterEx under an hourglass cursor, then
// shows the preview; printer and preview are freed also on failure.
void PrintRecorded(const std::function<void(TdsPrinterEx& Printer)>& Record, bool Maximised);

} // namespace vornal::desktop
