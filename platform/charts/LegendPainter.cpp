/*
 * Lays out and draws a chart's legend, plus the boxed marks used for values and labels. drawLegend
 * gets the entries from legendEntries and measures each text. It then stacks the entries in one
 * column at the left or right, or flows them into lines at the top or bottom, dropping rows or
 * lines that don't fit and shortening texts. It draws a shadowed box and takes the legend plus a
 * 10-unit gap from the caller's area. markRect places a mark's box around an anchor, and drawMark
 * draws it.
 */
#include "ChartLegend.h"
#include "ChartParts.h"
#include "PaintKit.h"

#include <algorithm>
#include <cmath>

namespace vornal::chartparts {

namespace {

struct LegendGeometry {
    // These are the inner padding, the symbol's square size, the gap between symbol and text, the
    // row height, and the gap between entries on one line.
    double pad, symbol, symbolGap, rowHeight, columnGap;
};

void drawEntry(QPainter& painter, const LegendGeometry& g, const QRectF& row, const LegendEntry& entry, double textWidth)
{
    // The colour square is centred vertically in its row at the row's left edge, and the text
    // follows after symbolGap, elided to textWidth.
    const QRectF symbol(row.left(), row.center().y() - g.symbol / 2, g.symbol, g.symbol);
    // A pen width of 0 draws a cosmetic line, one device pixel wide at any scale.
    painter.setPen(QPen(entry.color.darker(150), 0));
    painter.setBrush(entry.color);
    painter.drawRect(symbol);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(painter.font());
    const QRectF text(symbol.right() + g.symbolGap, row.top(), textWidth, row.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(entry.text, Qt::ElideRight, textWidth));
}

void drawBox(QPainter& painter, double unit, const QRectF& box)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(195, 195, 195));
    // The shadow is drawn first, offset 3 units right and down, so the white box covers all of it
    // except the offset edges.
    painter.drawRect(box.translated(3 * unit, 3 * unit));
    painter.setPen(QPen(QColor(128, 128, 128), 0));
    painter.setBrush(Qt::white);
    painter.drawRect(box);
}

} // namespace

QRectF drawLegend(QPainter& painter, double unit, const ChartDescription& chart, QRectF& area)
{
    // When the legend is hidden or has no entries, area is left untouched and the box comes back
    // empty.
    if (!chart.legend.visible)
        return {};
    const std::vector<LegendEntry> entries = legendEntries(chart);
    if (entries.empty())
        return {};

    painter.setFont(paintkit::font(unit, 12));
    const QFontMetricsF metrics(painter.font());
    const LegendGeometry g{6 * unit, 10 * unit, 6 * unit, metrics.height() + 4 * unit, 16 * unit};
    const double gapToChart = 10 * unit;
    std::vector<double> widths;
    for (const LegendEntry& e : entries)
        widths.push_back(std::ceil(metrics.horizontalAdvance(e.text)));

    // The plot keeps its room first: half of the area and at least a small
    // chart's worth; the legend's texts are shortened to what is left, and
    // the legend goes when not even a few letters would show.
    const double shadow = 3 * unit;
    const double fewLetters = metrics.horizontalAdvance(QStringLiteral("Www\u2026"));
    const LegendPosition position = chart.legend.position;
    if (position == LegendPosition::Left || position == LegendPosition::Right) {
        // For example, with area width 500 and unit 1, the plot keeps 250 and the text room is
        // 500-250-10-3-12-10-6 = 209.
        const double plot = std::max(area.width() / 2, 100 * unit);
        const double textRoom = area.width() - plot - gapToChart - shadow - 2 * g.pad - g.symbol - g.symbolGap;
        const double textWidth = std::min(*std::max_element(widths.begin(), widths.end()), textRoom);
        // Entries beyond the last row that fits the height are left out.
        const int rows = std::min<int>(static_cast<int>(entries.size()),
                                       static_cast<int>((area.height() - 2 * g.pad) / g.rowHeight));
        // The legend is dropped when no row fits, or when the text room is narrower than "Www…"
        // (or than the widest text, when every text is shorter than that).
        if (rows <= 0 || textWidth < std::min(fewLetters, *std::max_element(widths.begin(), widths.end())))
            return {};
        const QSizeF size(2 * g.pad + g.symbol + g.symbolGap + textWidth, 2 * g.pad + rows * g.rowHeight);
        // A right legend stops 3 units short of the area's edge to leave room for its shadow.
        const double left = position == LegendPosition::Right ? area.right() - size.width() - 3 * unit : area.left();
        const QRectF box(QPointF(left, area.top()), size);
        drawBox(painter, unit, box);
        for (int i = 0; i < rows; ++i)
            drawEntry(painter, g, QRectF(box.left() + g.pad, box.top() + g.pad + i * g.rowHeight, box.width(), g.rowHeight),
                      entries[i], textWidth);
        if (position == LegendPosition::Right)
            area.setRight(box.left() - gapToChart);
        else
            area.setLeft(box.right() + gapToChart);
        return box;
    }

    // Top and bottom: entries flow in lines across the area.
    const double maxLineWidth = area.width() - 2 * g.pad - shadow;
    std::vector<std::vector<int>> lines(1);
    double lineWidth = 0;
    // Each text is capped at half a line's width, so any entry fits a line.
    auto entryWidth = [&](int i) { return g.symbol + g.symbolGap + std::min(widths[i], maxLineWidth * 0.5); };
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        // Only entries after the first on a line pay the column gap.
        const double w = entryWidth(i) + (lines.back().empty() ? 0 : g.columnGap);
        // A new line starts only when the current line already holds an entry, so an entry wider
        // than a line still gets a line of its own.
        if (!lines.back().empty() && lineWidth + w > maxLineWidth) {
            lines.emplace_back();
            lineWidth = 0;
        }
        lineWidth += lines.back().empty() ? entryWidth(i) : w;
        lines.back().push_back(i);
    }
    const double plot = std::max(area.height() / 2, 80 * unit);
    // For example, height 400, unit 1 and rowHeight 19 keep 200 for the plot and allow
    // (400-200-10-3-12)/19 = 9 lines.
    const int maxLines = static_cast<int>((area.height() - plot - gapToChart - shadow - 2 * g.pad) / g.rowHeight);
    if (maxLines <= 0 || maxLineWidth * 0.5 < std::min(fewLetters, *std::max_element(widths.begin(), widths.end())))
        return {};
    if (static_cast<int>(lines.size()) > maxLines)
        lines.resize(maxLines);
    double widest = 0;
    for (const auto& line : lines) {
        double w = 0;
        for (int i : line)
            w += entryWidth(i) + (w > 0 ? g.columnGap : 0);
        widest = std::max(widest, w);
    }
    const QSizeF size(widest + 2 * g.pad, lines.size() * g.rowHeight + 2 * g.pad);
    const double top = position == LegendPosition::Top ? area.top() : area.bottom() - size.height() - 3 * unit;
    // The box is centred horizontally in the area, and is as wide as its widest line.
    const QRectF box(QPointF(area.center().x() - size.width() / 2, top), size);
    drawBox(painter, unit, box);
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
        double x = box.left() + g.pad;
        for (int i : lines[l]) {
            const double textWidth = std::min(widths[i], maxLineWidth * 0.5);
            drawEntry(painter, g, QRectF(x, box.top() + g.pad + l * g.rowHeight, entryWidth(i), g.rowHeight), entries[i],
                      textWidth);
            x += entryWidth(i) + g.columnGap;
        }
    }
    // The top or bottom strip, plus the gap, is taken from area, so the plot starts clear of the
    // box and its shadow.
    if (position == LegendPosition::Top)
        area.setTop(box.bottom() + gapToChart);
    else
        area.setBottom(box.top() - gapToChart);
    return box;
}

QRectF markRect(const QFontMetricsF& metrics, const QString& text, QPointF anchor, Qt::Orientation along, int direction)
{
    // The padding is in plain pixels, not device units.
    const double padX = 4, padY = 1;
    const QSizeF size(metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY);
    // For example, a 40-wide text 14 high gives a 48×16 box. Anchored at (100,50), horizontal with
    // direction -1, the box starts at (52,42), with its right edge's middle on the anchor.
    if (along == Qt::Horizontal) {
        const double left = direction > 0 ? anchor.x() : anchor.x() - size.width();
        return QRectF(QPointF(left, anchor.y() - size.height() / 2), size);
    }
    const double top = direction > 0 ? anchor.y() : anchor.y() - size.height();
    return QRectF(QPointF(anchor.x() - size.width() / 2, top), size);
}

void drawMark(QPainter& painter, const QRectF& box, const QString& text)
{
    painter.setPen(QPen(QColor(128, 128, 128), 0));
    painter.setBrush(QColor(255, 255, 225));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace vornal::chartparts
