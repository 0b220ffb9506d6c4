/*
 * Declares the horizontal bar chart kind on top of the bar chart template. Its series class adds
 * nothing but its own class identity for streaming.
 */
#pragma once
// The horizontal bar chart kind and its series.
#include "DashboardBarChart.h"

namespace vornal {

class TDashboardHBarSeries : public TDashboardChartSeries {
    VORNAL_CLASS(TDashboardHBarSeries, TDashboardChartSeries)
    using TDashboardChartSeries::TDashboardChartSeries;
};

// The template takes the series class as its parameter.
class TDashboardHBar : public TDashboardBarChart<TDashboardHBarSeries> {
    VORNAL_CLASS(TDashboardHBar, TDashboardChart)

    explicit TDashboardHBar(TComponent* owner = nullptr) : TDashboardBarChart(owner) {}

    static QString KindName() { return QStringLiteral("Horizontal bar"); }
    static QString KindDescription() { return QStringLiteral("Make a horizontal bar chart with data from SQL server"); }
    static int KindImageIndex() { return 10; }

    // ChartJSON is given this kind's name, "Horizontal bar".
    QString GetJSON() override { return ChartJSON(KindName()); }
};

} // namespace vornal
