/*
 * Declares the line chart kind, whose chart base gets its series from the CreateSeries override,
 * and the line series class that override creates.
 */
#pragma once
// The line chart kind and its series.
#include "DashboardChart.h"

namespace vornal {

class TDashboardLineSeries : public TDashboardChartSeries {
    VORNAL_CLASS(TDashboardLineSeries, TDashboardChartSeries)
    using TDashboardChartSeries::TDashboardChartSeries;
};

class TDashboardLine : public TDashboardChart {
    VORNAL_CLASS(TDashboardLine, TDashboardChart)

    explicit TDashboardLine(TComponent* owner = nullptr);

    static QString KindName() { return QStringLiteral("Line"); }
    static QString KindDescription() { return QStringLiteral("Make a line chart with data from SQL server"); }
    static int KindImageIndex() { return 3; }

    // Each new series is a TDashboardLineSeries with the given owner, not a plain chart series.
    TDashboardChartSeries* CreateSeries(TComponent* Owner) override { return new TDashboardLineSeries(Owner); }
    QString GetJSON() override { return ChartJSON(KindName()); }
};

} // namespace vornal
