/*
 * Turns a chart item's settings and its data set's rows into the painter's description. It maps
 * the kind and enum ordinals, copies the legend and axis settings, then reads one point list per
 * series by walking every row. A missing number becomes NaN.
 */
#include "ChartBuilder.h"

#include "ChartPainter.h"
#include "DataSet.h"
#include "DataSetRows.h"
#include "Field.h"
#include "FieldKinds.h"

#include <algorithm>
#include <limits>

namespace vornal {

namespace {

// Marks a point without a value: a null or empty field, or no value field at all.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

ChartKind PainterKind(ChartItemKind kind)
{
    switch (kind) {
    case ChartItemKind::Pie: return ChartKind::Pie;
    case ChartItemKind::HorizontalBar: return ChartKind::HorizontalBar;
    case ChartItemKind::Line: return ChartKind::Line;
    // Bar falls through to the final return, which also covers any value outside the enumeration.
    case ChartItemKind::Bar: break;
    }
    return ChartKind::Bar;
}

// An empty name gives no field. Otherwise FieldByName is used, so a name the data set lacks
// raises.
TField* FieldOf(TDataSet& data, const QString& name) { return name.isEmpty() ? nullptr : &data.FieldByName(name); }

double NumberOf(const TField& field, const FormatSettings& fs)
{
    const Variant value = field.Value();
    return value.isNullOrEmpty() ? kNoValue : value.toDouble(fs);
}

// placeByX: the x field places the point also when a label field names it.
std::vector<ChartPoint> ReadPoints(const ChartSeriesSettings& series, TDataSet* rows, bool placeByX)
{
    std::vector<ChartPoint> points;
    TDataSet* data = OpenRows(rows);
    if (!data)
        return points;
    TField* value = FieldOf(*data, series.valueField);
    TField* label = FieldOf(*data, series.labelField);
    // With a label field, x is ignored unless placeByX is set, and the painter then places the
    // point by its index.
    TField* x = label && !placeByX ? nullptr : FieldOf(*data, series.xField);
    // A dynamic_cast of null yields null, so both flags are false when there is no x field.
    const bool numericX = dynamic_cast<TNumericField*>(x) != nullptr;
    const bool dateX = dynamic_cast<TDateTimeField*>(x) != nullptr;
    const FormatSettings& fs = data->formatSettings();
    ForEachRow(*data, [&] {
        ChartPoint point;
        point.value = value ? NumberOf(*value, fs) : kNoValue;
        // Numbers place the point; dates place it and name it; texts only name it.
        if (x && (numericX || dateX))
            point.x = NumberOf(*x, fs);
        if (label)
            point.label = label->Text();
        else if (x && !numericX)
            point.label = x->DisplayText();
        points.push_back(std::move(point));
    });
    return points;
}

// The name table is used only for its size. For example, ordinal 5 with three names gives the
// fallback, and ordinal -1 also does.
template <class E, size_t N> E EnumOf(int ordinal, const std::array<const char*, N>&, E fallback)
{
    return ordinal >= 0 && size_t(ordinal) < N ? E(ordinal) : fallback;
}

} // namespace

ChartDescription BuildChartDescription(const ChartItemSettings& Settings, TDataSet* Data)
{
    ChartDescription chart;
    chart.kind = PainterKind(Settings.kind);
    chart.legend.visible = Settings.legend;
    chart.legend.textStyle = EnumOf(Settings.legendTextStyle, kLegendTextStyleNames, ltsPlain);
    chart.stack = EnumOf(Settings.stack, kMultiBarNames, mbSide);
    chart.view3D = Settings.view3D;
    chart.depthPercent = 40;
    chart.leftAxis.visible = !Settings.yLabel.isEmpty();
    chart.leftAxis.title = Settings.yLabel;
    chart.bottomAxis.title = Settings.xLabel;
    chart.bottomAxis.labelAngle = Settings.labelsAngle;
    const bool pie = Settings.kind == ChartItemKind::Pie;
    // Only a pie that asks for it gets 20; every other case gets 0.
    chart.explodeBiggest = pie && Settings.explodeBiggest ? 20 : 0;
    // The number format comes from open rows only; otherwise the description keeps its default.
    if (TDataSet* data = OpenRows(Data))
        chart.format = data->formatSettings();

    for (const ChartSeriesSettings& source : Settings.series) {
        ChartSeries series;
        series.title = source.title;
        series.color = source.color;
        series.colorEach = Settings.colorEach;
        series.marksVisible = pie;
        // Points are placed by x despite a label only for line items with lineXAlways.
        series.points = ReadPoints(source, Data, Settings.lineXAlways && Settings.kind == ChartItemKind::Line);
        if (pie)
            hideSmallLabels(series, Settings.hidePercent);
        chart.series.push_back(std::move(series));
    }
    return chart;
}

} // namespace vornal
