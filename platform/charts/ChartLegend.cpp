/*
 * Builds legend entries and the number texts charts show. Pie charts and single-series charts list
 * the first series' drawable points, each text shaped by the legend text style; other charts list
 * one entry per series, named by its title or its number, coloured like the series.
 */
#include "ChartLegend.h"

#include "Format.h"

#include <cmath>

namespace vornal {

namespace {

QString pointText(const ChartPoint& point, int index, double total, TLegendTextStyle style, const FormatSettings& fs)
{
    const QString value = chartValueText(point.value, fs);
    // Percent of the sum of magnitudes, so a negative point shows a positive share; a total of 0
    // gives 0 percent.
    const QString percent = chartPercentText(total != 0 ? std::abs(point.value) / total * 100 : 0, fs);
    const QString x = chartValueText(std::isfinite(point.x) ? point.x : index, fs);
    const QString label = point.label;
    // Joins two parts with a space, dropping whichever is empty.
    auto join = [](const QString& a, const QString& b) { return a.isEmpty() ? b : b.isEmpty() ? a : a + u' ' + b; };
    switch (style) {
    case ltsPlain:
        return label.isEmpty() ? value : label;
    case ltsLeftValue:
        return join(value, label);
    case ltsRightValue:
        return join(label, value);
    case ltsLeftPercent:
        return join(percent, label);
    case ltsRightPercent:
        return join(label, percent);
    case ltsXValue:
        return x;
    case ltsValue:
        return value;
    case ltsPercent:
        return percent;
    case ltsXAndValue:
        return join(x, value);
    case ltsXAndPercent:
        return join(x, percent);
    }
    // Reached only for a style outside the listed values.
    return label;
}

std::vector<LegendEntry> pointEntries(const ChartDescription& chart, int seriesIndex)
{
    const ChartSeries& series = chart.series[seriesIndex];
    double total = 0;
    for (const ChartPoint& p : series.points)
        if (std::isfinite(p.value))
            total += std::abs(p.value);
    std::vector<LegendEntry> entries;
    for (int i = 0; i < static_cast<int>(series.points.size()); ++i) {
        const ChartPoint& p = series.points[i];
        // Left-out points get no entry, but i still picks each entry's colour and x fallback, so
        // they match the point's position in the series.
        if (!std::isfinite(p.value))
            continue;
        entries.push_back({pointColor(chart, seriesIndex, i), pointText(p, i, total, chart.legend.textStyle, chart.format)});
    }
    return entries;
}

} // namespace

QString chartValueText(double value, const FormatSettings& fs)
{
    return FormatFloat(QStringLiteral("#,##0.###"), value, fs);
}

QString chartPercentText(double percent, const FormatSettings& fs)
{
    return FormatFloat(QStringLiteral("##0.## %"), percent, fs);
}

std::vector<LegendEntry> legendEntries(const ChartDescription& chart)
{
    if (chart.series.empty())
        return {};
    if (chart.kind == ChartKind::Pie || chart.series.size() == 1)
        return pointEntries(chart, 0);
    std::vector<LegendEntry> entries;
    for (int i = 0; i < static_cast<int>(chart.series.size()); ++i) {
        const QString& title = chart.series[i].title;
        entries.push_back({seriesColor(chart, i), title.isEmpty() ? QStringLiteral("Series%1").arg(i + 1) : title});
    }
    return entries;
}

} // namespace vornal
