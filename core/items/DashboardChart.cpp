/*
 * Registers the chart and series properties and keeps the two-way link between a chart and its
 * series: the chart's series_ vector holds the series in display order, and each series' chart_
 * points back to it. AddSeries and RemoveSeries update both sides together. A series' destructor
 * calls RemoveSeries, which is what lets ClearSeries delete from the back until the list is empty.
 * AssignSettings rebuilds the series from a source chart through the kind's CreateSeries, and
 * ChartJSON combines the series JSON with the data set's rows.
 */
#include "DashboardChart.h"

#include "DashboardJson.h"

#include <algorithm>

namespace vornal {

const TClassInfo& TDashboardChartSeries::StaticClassInfo()
{
    // Described with no property builder, so this base class registers no properties of its own.
    static const TClassInfo info = DescribeClass<TDashboardChartSeries>();
    return info;
}

const TClassInfo& TDashboardChart::StaticClassInfo()
{
    // The function-local static builds the description once, on the first call.
    static const TClassInfo info = DescribeClass<TDashboardChart>([](TPropertyBuilder<TDashboardChart>& p) {
        using C = TDashboardChart;
        p.Boolean("Legend", &C::Legend, &C::SetLegend);
        p.Enum("LegendTextStyle", LegendTextStyleInfo, &C::LegendTextStyle, &C::SetLegendTextStyle);
        p.String("XLabel", &C::XLabel, &C::SetXLabel);
        p.String("YLabel", &C::YLabel, &C::SetYLabel);
        p.Boolean("View3D", &C::View3D, &C::SetView3D);
        p.Integer("LabelsAngle", &C::LabelsAngle, &C::SetLabelsAngle);
    });
    return info;
}

TDashboardChartSeries::TDashboardChartSeries(TComponent* owner) : TComponent(owner) {}

TDashboardChartSeries::~TDashboardChartSeries()
{
    // Only an attached series detaches itself, so its chart never keeps a pointer to a freed
    // series.
    if (chart_)
        chart_->RemoveSeries(this);
}

void TDashboardChartSeries::Assign(const TPersistent* source)
{
    // Any source that is not a series falls back to TComponent::Assign.
    auto* other = dynamic_cast<const TDashboardChartSeries*>(source);
    if (!other) {
        TComponent::Assign(source);
        return;
    }
    // chart_ is not copied, so the copy stays unattached until AddSeries is called.
    yValues_ = other->yValues_;
    xValues_ = other->xValues_;
    xLabels_ = other->xLabels_;
    title_ = other->title_;
    color_ = other->color_;
}

TComponent* TDashboardChartSeries::GetParentComponent() const
{
    return chart_;
}

void TDashboardChartSeries::SetParentComponent(TComponent* parent)
{
    // A parent that is not a chart is ignored, and the series stays unattached.
    if (auto* chart = dynamic_cast<TDashboardChart*>(parent))
        chart->AddSeries(this);
}

TDashboardChart::TDashboardChart(TComponent* owner) : TDashboardDataset(owner) {}

TDashboardChart::~TDashboardChart()
{
    ClearSeries();
}

void TDashboardChart::AddSeries(TDashboardChartSeries* series)
{
    // Adding a series a second time does nothing, so it is never listed twice.
    if (series->chart_ == this)
        return;
    // The series leaves its previous chart first, so it belongs to at most one chart.
    if (series->chart_)
        series->chart_->RemoveSeries(series);
    series_.push_back(series);
    series->chart_ = this;
}

void TDashboardChart::RemoveSeries(TDashboardChartSeries* series)
{
    std::erase(series_, series);
    // The back link is cleared only when it points here, so a call on the wrong chart leaves the
    // series' real chart untouched.
    if (series->chart_ == this)
        series->chart_ = nullptr;
}

void TDashboardChart::ClearSeries()
{
    // The loop ends only because each delete removes one entry from series_.
    while (!series_.empty())
        delete series_.back(); // its destructor takes it off the list
}

void TDashboardChart::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    // A source that is not a chart contributes only what the data set base copied.
    auto* source = dynamic_cast<const TDashboardChart*>(Source);
    if (!source)
        return;
    legend_ = source->legend_;
    legendTextStyle_ = source->legendTextStyle_;
    xLabel_ = source->xLabel_;
    yLabel_ = source->yLabel_;
    view3D_ = source->view3D_;
    labelsAngle_ = source->labelsAngle_;
    // The old series are freed first, so afterwards the count and order match the source: a source
    // with 3 series leaves exactly 3 copies here.
    ClearSeries();
    for (TDashboardChartSeries* from : source->series_) {
        // The copies belong to this chart's Owner, not to the source's owner.
        TDashboardChartSeries* copy = CreateSeries(Owner());
        copy->Assign(from);
        AddSeries(copy);
    }
}

// Reporting the series as children is what writes them inside the chart; the root argument is not
// used.
void TDashboardChart::GetChildren(const TGetChildProc& proc, const TComponent*) const
{
    for (TDashboardChartSeries* series : series_)
        proc(series);
}

// Each series contributes only its y field, x field and title; XLabels and Color are not part of
// the output.
QString TDashboardChart::GetSeriesJSON()
{
    QStringList series;
    for (TDashboardChartSeries* s : series_)
        series.append(QStringLiteral("{\"y\":%1,\"x\":%2,\"title\":%3}")
                          .arg(JsonString(s->YValues()), JsonString(s->XValues()), JsonString(s->Title())));
    // With no series the result is empty, so ChartJSON writes "series":[].
    return series.join(u',');
}

QString TDashboardChart::ChartJSON(const QString& kindName)
{
    // For example, kind "Bar" with one series and no active data set gives {"type":
    // "Bar","series":[{"y":...,"x":...,"title":...}],"data":[]}.
    return QStringLiteral("{\"type\": %1,\"series\":[%2],\"data\":[%3]}")
        .arg(JsonString(kindName), GetSeriesJSON(), GetRowsJSON());
}

} // namespace vornal
