// Painting of the preview window: the sheet with its shadow, the grid and
// margin lines, and the status bar's panels.
#include "dsPrintPreviewForm.h"

#include "EmfPaintDevice.h"
#include "dsPrinter.h"
#include "dsRuler.h"
#include "dsTranslate.h"

#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace vornal {

namespace {

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundedPixel(double a)
{
    return int(std::lround(a));
}

// Pixel widths of the status bar's panels; the first two are fixed, and the third is only the
// least width, since it otherwise takes the rest of the bar.
constexpr int kStatusPanelWidths[] = {130, 250, 50};

} // namespace

QImage TPrintPreviewForm::SheetImage()
{
    // The sheet is the paint box less a 3-pixel strip on the right and bottom, which is left for
    // the shadow; a box 3 pixels or less across gives an empty size and a null image.
    const QSize size(PaintBox1->width() - 3, PaintBox1->height() - 3);
    if (!prepared_ || size.isEmpty())
        return QImage();
    // The sheet is replayed only when its size or the current page changes, so repaints for
    // scrolling or tool changes reuse the cached image.
    if (sheet_.size() != size || sheetPage_ != preview_.CurrentPreviewPage) {
        sheet_ = QImage(size, QImage::Format_RGB32);
        sheet_.fill(Qt::white);
        sheetPage_ = preview_.CurrentPreviewPage;
        QPainter p(&sheet_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Pages() is indexed with the page number less one, so CurrentPreviewPage counts from 1.
        PlayOnSheet(*prepared_, preview_.Printer()->Pages()[sheetPage_ - 1], p, sheet_.rect());
    }
    return sheet_;
}

void TPrintPreviewForm::paintPage(QPainter& p)
{
    const int w = PaintBox1->width();
    const int h = PaintBox1->height();
    // The shadow is the box shifted 3 pixels right and down; the white sheet drawn after it covers
    // it except for the strip along the right and bottom.
    if (preview_.DrawShadow)
        p.fillRect(QRect(3, 3, w, h), Qt::gray);
    p.fillRect(QRect(0, 0, w - 3, h - 3), Qt::white);
    QImage sheet;
    try {
        sheet = SheetImage();
    } catch (...) {
        // A page that cannot be replayed leaves the sheet empty.
        prepared_.reset();
    }
    if (!sheet.isNull())
        p.drawImage(0, 0, sheet);
    // The grid and margin lines go over the page image, so they show even where the page is
    // filled.
    if (bGrid->isChecked())
        drawGrid(p, w, h);
    if (bMargins->isChecked())
        drawMargins(p, w, h);
}

void TPrintPreviewForm::drawGrid(QPainter& p, int w, int h)
{
    p.setPen(QPen(Qt::gray, 0));
    // The rulers are brought up to date first, so the grid follows the current zoom and size.
    HRuler->Recalculate();
    VRuler->Recalculate();
    // Up to the first line at or beyond the ruler's end.
    if (HRuler->PixelsPerUnit() > 0) {
        int x = 0;
        for (qint64 k = 1; x < HRuler->width(); ++k) {
            // k is 64-bit, so k times the long unit cannot overflow an int on a long ruler.
            x = HRuler->ValueToPixel(double(k * HRuler->LongUnit()));
            p.drawLine(x, 0, x, h - 3);
        }
    }
    if (VRuler->PixelsPerUnit() > 0) {
        int y = 0;
        for (qint64 k = 1; y < VRuler->height(); ++k) {
            y = VRuler->ValueToPixel(double(k * VRuler->LongUnit()));
            p.drawLine(0, y, w - 3, y);
        }
    }
}

void TPrintPreviewForm::drawMargins(QPainter& p, int w, int h)
{
    TdsPrinter& printer = *preview_.Printer();
    const TdsPageSettings& settings = printer.PageSettings();
    // Page units to pixels: a page 2100 units wide on a 700-pixel box gives 1/3, so a left margin
    // of 150 lands at x = 50.
    const double sx = double(w) / settings.GetPageWidth();
    const double sy = double(h) / settings.GetPageHeight();
    const auto frame = [&](QColor color, int left, int top, int right, int bottom) {
        p.setPen(QPen(color, 0));
        const int x1 = roundedPixel(left * sx);
        // Right and bottom are measured back from the sheet's far edge, which is 3 pixels in from
        // the box because of the shadow strip.
        const int x2 = w - roundedPixel(right * sx) - 3;
        const int y1 = roundedPixel(top * sy);
        const int y2 = h - roundedPixel(bottom * sy) - 3;
        p.drawLine(x1, 0, x1, h - 3);
        p.drawLine(x2, 0, x2, h - 3);
        p.drawLine(0, y1, w - 3, y1);
        p.drawLine(0, y2, w - 3, y2);
    };
    const TdsMargins& m = settings.Margins();
    // Green for the margins, blue for the header and footer and red for the printable area, the
    // same colours as the legend in the status bar.
    frame(QColor(0, 128, 0), m.Left(), m.Top(), m.Right(), m.Bottom());
    p.setPen(QPen(Qt::blue, 0));
    const int header = roundedPixel(m.HeaderFromEdge() * sy);
    const int footer = h - roundedPixel(m.FooterFromEdge() * sy) - 3;
    p.drawLine(0, header, w - 3, header);
    p.drawLine(0, footer, w - 3, footer);
    // The printer's margins go through the same scale as the page margins, so they are taken in
    // the same page units.
    const QMargins unprintable = printer.GetPrinterMargins();
    frame(Qt::red, unprintable.left(), unprintable.top(), unprintable.right(), unprintable.bottom());
}

QString TPrintPreviewForm::PaperStatusText() const
{
    return preview_.Printer()->PaperText();
}

void TPrintPreviewForm::paintStatus(QPainter& p)
{
    const int h = StatusBar1->height();
    p.fillRect(StatusBar1->rect(), palette().color(QPalette::Window));
    int left = 0;
    QRect panels[3];
    for (int i = 0; i < 3; ++i) {
        // For a bar 600 pixels wide the panels are 130, 250 and 220; for a bar 400 wide the third
        // still gets 50 and runs past the bar's edge.
        const int width = i == 2 ? std::max(StatusBar1->width() - left, kStatusPanelWidths[i]) : kStatusPanelWidths[i];
        panels[i] = QRect(left, 0, width, h);
        left += width;
        p.setPen(palette().color(QPalette::Mid));
        // Each frame leaves 2 pixels before the next panel and 1 pixel above and below.
        p.drawRect(panels[i].adjusted(0, 1, -2, -1));
    }
    const int icon = 16;
    const auto iconAt = [&](const QRect& panel, QStyle::StandardPixmap kind) {
        // Each icon sits 4 pixels in and is centred vertically; the panel's text starts 26 pixels
        // in to clear it.
        style()->standardIcon(kind).paint(&p, QRect(panel.left() + 4, (h - icon) / 2, icon, icon));
    };
    p.setPen(palette().color(QPalette::WindowText));
    iconAt(panels[0], QStyle::SP_FileIcon);
    p.drawText(panels[0].adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, pageText_);
    if (preview_.Printer()) {
        iconAt(panels[1], QStyle::SP_FileDialogDetailedView);
        p.drawText(panels[1].adjusted(26, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, PaperStatusText());
    }
    // The legend explains the margin lines, so it is painted only while they are shown.
    if (!bMargins->isChecked())
        return;
    int x = panels[2].left() + 10;
    const std::pair<const char*, QColor> legends[] = {
        {"Printing area", Qt::red}, {"Margins", QColor(0, 128, 0)}, {"Header and footer", Qt::blue}};
    for (const auto& [text, color] : legends) {
        // Each label is translated before it is measured, so the 10-pixel gaps fit the translated
        // text.
        const QString legend = TranslateString(QString::fromLatin1(text));
        p.setPen(color);
        p.drawText(QRect(x, 0, p.fontMetrics().horizontalAdvance(legend) + 1, h), Qt::AlignLeft | Qt::AlignVCenter,
                   legend);
        x += p.fontMetrics().horizontalAdvance(legend) + 10;
    }
}

} // namespace vornal
