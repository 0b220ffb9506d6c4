/*
 * Reads pie and chart items into ChartItemSettings. A chart's kind follows its dynamic type: Bar,
 * then HorizontalBar, otherwise Line. Each series is mapped with the horizontal bar's axes
 * swapped.
 */
#include "ChartItemSettings.h"

#include "DashboardBar.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "ItemColors.h"

namespace vornal {

ChartItemSettings ReadPieSettings(const TDashboardPie& Pie)
{
    ChartItemSettings settings;
    settings.kind = ChartItemKind::Pie;
    settings.legend = Pie.Legend();
    settings.legendTextStyle = Pie.LegendTextStyle();
    settings.view3D = Pie.View3D();
    settings.explodeBiggest = Pie.ExplodeBiggest();
    settings.hidePercent = Pie.HidePercent();
    // A pie has one series with no xField, so its points are placed by index and named by Labels.
    ChartSeriesSettings series;
    series.valueField = Pie.Values();
    series.labelField = Pie.Labels();
    settings.series.push_back(series);
    return settings;
}

ChartSeriesSettings ReadChartSeriesSettings(const TDashboardChartSeries& Item, bool Horizontal)
{
    ChartSeriesSettings series;
    series.title = Item.Title();
    // clNone becomes an invalid colour, and the painter's palette then applies.
    series.color = ItemColor(Item.Color());
    if (Horizontal) {
        // A horizontal bar has no xField, so its points are placed by index and named by YValues.
        series.valueField = Item.XValues();
        series.labelField = Item.YValues();
    } else {
        series.valueField = Item.YValues();
        series.xField = Item.XValues();
        // A vertical series carries both fields; the builder decides, through lineXAlways, whether
        // XValues or the index places a labelled point.
        series.labelField = Item.XLabels();
    }
    return series;
}

ChartItemSettings ReadChartSettings(const TDashboardChart& Chart)
{
    ChartItemSettings settings;
    // Computed on its own because every series needs it, whatever branch sets the kind.
    const bool horizontal = dynamic_cast<const TDashboardHBar*>(&Chart) != nullptr;
    if (auto* bar = dynamic_cast<const TDashboardBar*>(&Chart)) {
        settings.kind = ChartItemKind::Bar;
        settings.colorEach = bar->ColorEach();
        settings.stack = bar->Stack();
    } else if (auto* hbar = dynamic_cast<const TDashboardHBar*>(&Chart)) {
        settings.kind = ChartItemKind::HorizontalBar;
        settings.colorEach = hbar->ColorEach();
        settings.stack = hbar->Stack();
    } else {
        settings.kind = ChartItemKind::Line;
    }
    settings.legend = Chart.Legend();
    settings.legendTextStyle = Chart.LegendTextStyle();
    settings.view3D = Chart.View3D();
    settings.xLabel = Chart.XLabel();
    settings.yLabel = Chart.YLabel();
    settings.labelsAngle = Chart.LabelsAngle();
    // Series are kept in the item's order.
    for (const TDashboardChartSeries* item : Chart.Series())
        settings.series.push_back(ReadChartSeriesSettings(*item, horizontal));
    return settings;
}

} // namespace vornal
