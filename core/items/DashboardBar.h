/*
 * Declares the bar chart kind: it creates TDashboardBarSeries as its series and writes the shared
 * chart JSON under the kind name "Bar".
 */
#pragma once
// The bar chart kind and its series.
#include "DashboardBarChart.h"

namespace vornal {

class TDashboardBarSeries : public TDashboardChartSeries {
    VORNAL_CLASS(TDashboardBarSeries, TDashboardChartSeries)
    using TDashboardChartSeries::TDashboardChartSeries;
};

class TDashboardBar : public TDashboardBarChart<TDashboardBarSeries> {
    // TDashboardChart is named as the parent because the intermediate TDashboardBarChart template
    // has no class info of its own.
    VORNAL_CLASS(TDashboardBar, TDashboardChart)

    explicit TDashboardBar(TComponent* owner = nullptr) : TDashboardBarChart(owner) {}

    static QString KindName() { return QStringLiteral("Bar"); }
    static QString KindDescription() { return QStringLiteral("Make a bar chart with data from SQL server"); }
    static int KindImageIndex() { return 4; }

    QString GetJSON() override { return ChartJSON(KindName()); }
};

} // namespace vornal
