/*
 * Paints a whole chart into a rectangle: the background first, then, only when fonts are
 * available, the title and the legend, and last either a pie or an axis chart. The title and the
 * legend each take a strip from the area they are given by reference, in that order, so the plot
 * sees only the room that is left. renderChart and renderChartPng wrap paintChart to draw into a
 * new white image. The optional report is reset before anything else, so it holds an empty pie
 * rectangle after any early return.
 */
#include "ChartPainter.h"

#include "ChartParts.h"
#include "PaintKit.h"
#include "PngEncoder.h"

#include <QLinearGradient>

namespace vornal {

namespace {

void drawBackground(QPainter& painter, const QRectF& rect, const ChartDescription& chart)
{
    // The gradient runs from top to bottom: gradientStart at the top edge, gradientEnd at the
    // bottom.
    if (chart.gradientVisible) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, chart.gradientStart);
        gradient.setColorAt(1, chart.gradientEnd);
        painter.fillRect(rect, gradient);
    } else {
        painter.fillRect(rect, chart.backgroundColor);
    }
}

void drawTitle(QPainter& painter, double unit, const QString& title, QRectF& area)
{
    // An empty title takes no room, so area is left as it is.
    if (title.isEmpty())
        return;
    painter.setFont(paintkit::font(unit, 14, true));
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    const QRectF box(area.left(), area.top(), area.width(), metrics.height());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(title, Qt::ElideRight, area.width()));
    // The title's strip plus a 6-unit gap is cut from the top of area, so the legend and the plot
    // start below it.
    area.setTop(box.bottom() + 6 * unit);
}

} // namespace

void paintChart(QPainter& painter, const QRectF& rect, const ChartDescription& chart, ChartPaintReport* report) noexcept
{
    // Resetting first means an inactive painter or an invalid rect leaves an empty report rather
    // than stale values.
    if (report)
        *report = {};
    if (!painter.isActive() || !rect.isValid())
        return;
    try {
        paintkit::StateGuard guard(painter);
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        drawBackground(painter, rect, chart);
        // Without fonts only the background is drawn, because the title, the legend and the marks
        // all need text.
        if (!paintkit::fontsAvailable())
            return;
        const double unit = paintkit::deviceUnit(painter);
        // There is an 8-unit margin on each side: with unit 1, a 400×300 rect gives a 384×284 area
        // starting at (8,8).
        QRectF area = rect.adjusted(8 * unit, 8 * unit, -8 * unit, -8 * unit);
        drawTitle(painter, unit, chart.title, area);
        // The legend narrows only this copy. The pie instead gets the unnarrowed area together
        // with the legend's box, and places itself around that box.
        QRectF besideLegend = area;
        const QRectF legend = chartparts::drawLegend(painter, unit, chart, besideLegend);
        if (chart.kind == ChartKind::Pie) {
            // A pie takes half of the picture's smaller side, or down to a quarter
            // of it when its marks then show whole.
            const double minimumDiameter = std::min(rect.width(), rect.height()) / 2;
            const QRectF pie = chartparts::paintPie(painter, unit, chart, area, legend, minimumDiameter);
            if (report)
                report->pie = pie;
        } else if (besideLegend.width() >= 4 && besideLegend.height() >= 4) {
            chartparts::paintAxisChart(painter, unit, chart, besideLegend);
        }
    } catch (const std::exception& e) {
        paintkit::drawError(painter, rect, QString::fromUtf8(e.what()));
    } catch (...) {
        paintkit::drawError(painter, rect, QStringLiteral("The chart cannot be drawn."));
    }
}

QImage renderChart(const ChartDescription& chart, const QSize& size, ChartPaintReport* report)
{
    if (report)
        *report = {};
    QImage image = paintkit::whiteImage(size);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    paintChart(painter, QRectF(QPointF(0, 0), QSizeF(size)), chart, report);
    return image;
}

QByteArray renderChartPng(const ChartDescription& chart, const QSize& size)
{
    return encodePng(renderChart(chart, size));
}

} // namespace vornal
