#pragma once
// A known dashboard page for print tests and benchmarks: a bar chart and a
// gauge from the chart painters, description lines, a small table and lines
// at the margins, on an A4 page of 794 x 1123 pixels at 96 per inch. At
// another resolution, scale is the device's pixels per page pixel; like a
// printed frame, the chart and gauge get their rectangles in device pixels
// and size their texts from the device's resolution.
#include "ChartPainter.h"
#include "GaugePainter.h"

#include <QPainter>

namespace vornal::printtest {

inline constexpr int kSamplePageDpi = 96;
inline const QSize kSamplePageSize(794, 1123);

inline QFont samplePageFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

inline ChartDescription samplePageChart()
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    chart.title = QStringLiteral("Revenue per month");
    chart.gradientVisible = false;
    ChartSeries series;
    series.title = QStringLiteral("Revenue");
    const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        series.points.push_back({1000.0 + 137 * i % 900, std::numeric_limits<double>::quiet_NaN(), months[i], {}, false});
    chart.series.push_back(series);
    chart.legend.visible = true;
    return chart;
}

inline GaugeDescription samplePageGauge()
{
    GaugeDescription gauge;
    gauge.min = 0;
    gauge.max = 200;
    gauge.needles = {GaugeNeedle{137, QColor(200, 0, 0)}};
    gauge.caption = QStringLiteral("Orders today");
    gauge.bands = {{0, 60, QColor(220, 60, 60)}, {150, 200, QColor(60, 180, 60)}};
    return gauge;
}

inline void paintSamplePage(QPainter& p, double scale = 1, int pageNumber = 1)
{
    const auto device = [scale](const QRectF& r) { return QRectF(r.topLeft() * scale, r.size() * scale); };
    paintChart(p, device(QRectF(58, 200, 678, 365)), samplePageChart());
    paintGauge(p, device(QRectF(58, 605, 307, 307)), samplePageGauge());

    p.save();
    p.scale(scale, scale);
    const int margin = 38; // 10 mm
    const int right = kSamplePageSize.width() - margin;
    const int bottom = kSamplePageSize.height() - margin;
    p.setPen(QPen(QColor(0, 0, 120), 2));
    p.drawLine(margin, margin, right, margin);
    p.drawLine(margin, bottom, right, bottom);
    p.drawLine(margin, margin, margin, bottom);
    p.drawLine(right, margin, right, bottom);

    p.setPen(Qt::black);
    p.setFont(samplePageFont(26, true));
    p.drawText(QPointF(58, 92), QStringLiteral("Sales dashboard"));
    p.setFont(samplePageFont(13));
    const char* lines[] = {"Revenue and orders of the current year, per month.",
                           "Figures in thousands; the gauge shows the orders entered today.",
                           "Printed from the designer."};
    for (int i = 0; i < 3; ++i)
        p.drawText(QPointF(58, 125 + 19 * i), QString::fromUtf8(lines[i]));

    // A small table: header row, three rows, grid lines.
    const int left = 412, top = 625, rowHeight = 31;
    const int columns[] = {0, 125, 220, 316};
    const char* cells[4][3] = {
        {"Region", "Orders", "Revenue"}, {"North", "412", "81.250"}, {"South", "377", "74.900"}, {"West", "298", "60.115"}};
    p.fillRect(QRect(left, top, columns[3], rowHeight), QColor(220, 230, 245));
    p.setPen(QPen(Qt::black, 1));
    for (int r = 0; r <= 4; ++r)
        p.drawLine(left, top + r * rowHeight, left + columns[3], top + r * rowHeight);
    for (int c : columns)
        p.drawLine(left + c, top, left + c, top + 4 * rowHeight);
    for (int r = 0; r < 4; ++r) {
        p.setFont(samplePageFont(14, r == 0));
        for (int c = 0; c < 3; ++c)
            p.drawText(QPointF(left + columns[c] + 8, top + r * rowHeight + 21), QString::fromUtf8(cells[r][c]));
    }

    p.setFont(samplePageFont(12));
    p.drawText(QPointF(margin + 10, bottom - 12), QStringLiteral("Page %1").arg(pageNumber));
    p.restore();
}

} // namespace vornal::printtest
