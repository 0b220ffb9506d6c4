#pragma once
// The bar chart kind and its series.
#include "DashboardChart.h"

namespace vornal {

class TDashboardBarSeries : public TDashboardChartSeries {
    VORNAL_CLASS(TDashboardBarSeries, TDashboardChartSeries)
    using TDashboardChartSeries::TDashboardChartSeries;
};

class TDashboardBar : public TDashboardChart {
    VORNAL_CLASS(TDashboardBar, TDashboardChart)

    explicit TDashboardBar(TComponent* owner = nullptr);

    // Every point in its own colour.
    bool ColorEach() const { return colorEach_; }
    void SetColorEach(bool v) { colorEach_ = v; }
    TMultiBar Stack() const { return stack_; }
    void SetStack(TMultiBar v) { stack_ = v; }

    static QString KindName() { return QStringLiteral("Bar"); }
    static QString KindDescription() { return QStringLiteral("Make a bar chart with data from SQL server"); }
    static int KindImageIndex() { return 4; }

    TDashboardChartSeries* CreateSeries(TComponent* Owner) override { return new TDashboardBarSeries(Owner); }
    QString GetJSON() override { return ChartJSON(KindName()); }
    void AssignSettings(const TDashboardItem* Source) override;

private:
    bool colorEach_ = false;
    TMultiBar stack_ = mbSide;
};

} // namespace vornal
