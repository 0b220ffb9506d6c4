#pragma once
// The horizontal bar chart kind and its series.
#include "DashboardChart.h"

namespace vornal {

class TDashboardHBarSeries : public TDashboardChartSeries {
    VORNAL_CLASS(TDashboardHBarSeries, TDashboardChartSeries)
    using TDashboardChartSeries::TDashboardChartSeries;
};

class TDashboardHBar : public TDashboardChart {
    VORNAL_CLASS(TDashboardHBar, TDashboardChart)

    explicit TDashboardHBar(TComponent* owner = nullptr);

    // Every point in its own colour.
    bool ColorEach() const { return colorEach_; }
    void SetColorEach(bool v) { colorEach_ = v; }
    TMultiBar Stack() const { return stack_; }
    void SetStack(TMultiBar v) { stack_ = v; }

    static QString KindName() { return QStringLiteral("Horizontal bar"); }
    static QString KindDescription() { return QStringLiteral("Make a horizontal bar chart with data from SQL server"); }
    static int KindImageIndex() { return 10; }

    TDashboardChartSeries* CreateSeries(TComponent* Owner) override { return new TDashboardHBarSeries(Owner); }
    QString GetJSON() override { return ChartJSON(KindName()); }
    void AssignSettings(const TDashboardItem* Source) override;

private:
    bool colorEach_ = false;
    TMultiBar stack_ = mbSide;
};

} // namespace vornal
