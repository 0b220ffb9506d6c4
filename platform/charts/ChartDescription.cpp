/*
 * Resolves chart colours and compares and adjusts chart data. A point's colour falls back to the
 * palette or to its series' colour, a series' colour to the palette, and palette lookups wrap
 * around by position.
 */
#include "ChartDescription.h"

#include <bit>

namespace vornal {

const std::vector<QColor>& defaultChartPalette()
{
    static const std::vector<QColor> palette = {
        QColor(255, 0, 0),   QColor(255, 165, 0), QColor(255, 255, 0), QColor(0, 255, 0),   QColor(0, 128, 0),
        QColor(0, 255, 255), QColor(0, 0, 255),   QColor(148, 0, 211), QColor(255, 20, 147),
    };
    return palette;
}

namespace {
QColor paletteColor(const ChartDescription& chart, int index)
{
    // Grey without a palette or for a negative index; index 9 with the nine default colours wraps
    // to the first.
    if (chart.palette.empty() || index < 0)
        return QColor(128, 128, 128);
    return chart.palette[static_cast<size_t>(index) % chart.palette.size()];
}
} // namespace

QColor seriesColor(const ChartDescription& chart, int seriesIndex)
{
    if (seriesIndex >= 0 && seriesIndex < static_cast<int>(chart.series.size())) {
        const QColor& own = chart.series[seriesIndex].color;
        if (own.isValid())
            return own;
    }
    return paletteColor(chart, seriesIndex);
}

QColor pointColor(const ChartDescription& chart, int seriesIndex, int pointIndex)
{
    // A series index out of range still takes the palette colour for that index.
    if (seriesIndex < 0 || seriesIndex >= static_cast<int>(chart.series.size()))
        return paletteColor(chart, seriesIndex);
    const ChartSeries& series = chart.series[seriesIndex];
    if (pointIndex >= 0 && pointIndex < static_cast<int>(series.points.size()) && series.points[pointIndex].color.isValid())
        return series.points[pointIndex].color;
    if (chart.kind == ChartKind::Pie || series.colorEach)
        return paletteColor(chart, pointIndex);
    return seriesColor(chart, seriesIndex);
}

bool ChartPoint::operator==(const ChartPoint& other) const
{
    // Bitwise comparison makes NaN equal NaN but also tells 0 from -0.
    const auto same = [](double a, double b) { return std::bit_cast<quint64>(a) == std::bit_cast<quint64>(b); };
    return same(value, other.value) && same(x, other.x) && label == other.label && color == other.color &&
           labelHidden == other.labelHidden;
}

void hideSmallLabels(ChartSeries& series, double percent)
{
    // Also returns for a NaN percent.
    if (!(percent > 0))
        return;
    double sum = 0;
    for (const ChartPoint& p : series.points)
        if (std::isfinite(p.value))
            sum += p.value;
    // Signed sum: values 50, 30, 15, 5 with percent 10 give limit 10 and hide only the 5; labels
    // already hidden stay hidden.
    const double limit = sum * percent / 100;
    for (ChartPoint& p : series.points)
        if (std::isfinite(p.value) && p.value < limit)
            p.labelHidden = true;
}

} // namespace vornal
