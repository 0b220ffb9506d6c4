/*
 * Shows a text item's HTML in a rich-text label and prints it by laying the label's current text
 * out again in a QTextDocument for the device drawn on. ItemChanged sets the label text that
 * PrintTo later reads, so a print shows what was last shown. Pixel font sizes are turned into
 * points at the screen's resolution, so text keeps its screen size on a device of any resolution.
 * Print records the description lines, then that layout across the page with the label's
 * proportions.
 */
#include "FrmText.h"

#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "FramePrint.h"
#include "dsPrinter.h"

#include <QLabel>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vornal::desktop {

QLabel* CreateHtmlLabel(QWidget* Parent)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(QStringLiteral("HTMLabel1"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Links are neither opened by the label nor clickable, and the text cannot be selected.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

TTextFrame::TTextFrame(QWidget* parent) : TDashboardFrame(parent)
{
    HTMLabel1 = CreateHtmlLabel(this);
    SetView(HTMLabel1);
}

void TTextFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardText*>(Item))
        HTMLabel1->setText(TextItemHtml(*item));
}

namespace {

// Characters sized in pixels take the point size they show at on the screen.
void SizeInPoints(QTextDocument& Document, int ScreenDpi)
{
    struct Sized {
        int position;
        int length;
        QTextCharFormat format;
    };
    // All pixel-sized fragments are gathered before any is changed, so the walk over fragments is
    // not altered by the formats it sets.
    std::vector<Sized> sized;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QTextFragment fragment = it.fragment(); fragment.charFormat().hasProperty(QTextFormat::FontPixelSize))
                sized.push_back({fragment.position(), fragment.length(), fragment.charFormat()});
    for (Sized& s : sized) {
        // E.g. 16 pixels at 96 dpi gives 16 * 72 / 96 = 12 points; a resolution of 0 is taken as 1
        // rather than divided by.
        const double points = s.format.intProperty(QTextFormat::FontPixelSize) * 72.0 / std::max(ScreenDpi, 1);
        s.format.clearProperty(QTextFormat::FontPixelSize);
        s.format.setFontPointSize(points);
        QTextCursor cursor(&Document);
        cursor.setPosition(s.position);
        cursor.setPosition(s.position + s.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(s.format);
    }
}

} // namespace

void TTextFrame::PrintTo(QPainter& Canvas, const QRect& Rect)
{
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    // Laid out for the device drawn on, with the screen's pixel sizes in points.
    const int screenDpi = HTMLabel1->logicalDpiY();
    QTextDocument document;
    document.setDefaultFont(PrintFont(HTMLabel1->font(), screenDpi));
    document.setHtml(HTMLabel1->text());
    SizeInPoints(document, screenDpi);
    // Laid out with the device's font metrics, so line breaks match what is drawn there.
    document.documentLayout()->setPaintDevice(Canvas.device());
    // Text wraps at the rectangle's width; drawContents clips it at the rectangle's height.
    document.setTextWidth(Rect.width());
    Canvas.save();
    Canvas.translate(Rect.topLeft());
    document.drawContents(&Canvas, QRectF(0, 0, Rect.width(), Rect.height()));
    Canvas.restore();
}

void TTextFrame::Print()
{
    PrintRecorded([this](TdsPrinterEx& Printer) { RecordPrint(Printer); }, false);
}

void TTextFrame::RecordPrint(TdsPrinterEx& Printer)
{
    // The label's shape on screen; a label of height 0 counts as height 1.
    const double aspect = double(HTMLabel1->width()) / std::max(1, HTMLabel1->height());
    RecordAcross(Printer, Item(), aspect, [this](QPainter& Canvas, const QRect& Rect) { PrintTo(Canvas, Rect); });
}

} // namespace vornal::desktop
