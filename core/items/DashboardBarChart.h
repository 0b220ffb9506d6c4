#pragma once
// What the bar and horizontal bar kinds share: every point in its own colour,
// the way series stand together, and series of the kind's own class. Each
// kind still declares itself with VORNAL_CLASS(TDashboardX, TDashboardChart):
// this level has no class info.
#include "DashboardChart.h"

namespace vornal {

template <class SeriesClass>
class TDashboardBarChart : public TDashboardChart {
public:
    // Every point in its own colour.
    bool ColorEach() const { return colorEach_; }
    void SetColorEach(bool v) { colorEach_ = v; }
    TMultiBar Stack() const { return stack_; }
    void SetStack(TMultiBar v) { stack_ = v; }

    TDashboardChartSeries* CreateSeries(TComponent* Owner) override { return new SeriesClass(Owner); }
    // The chart's settings and, from an item of the same kind, these two.
    void AssignSettings(const TDashboardItem* Source) override
    {
        TDashboardChart::AssignSettings(Source);
        if (auto* source = dynamic_cast<const TDashboardBarChart*>(Source)) {
            colorEach_ = source->colorEach_;
            stack_ = source->stack_;
        }
    }

protected:
    using TDashboardChart::TDashboardChart;

    // The kind's own published properties.
    template <class Kind> static void DescribeBarProperties(TPropertyBuilder<Kind>& p)
    {
        p.Boolean("ColorEach", &Kind::ColorEach, &Kind::SetColorEach);
        p.Enum("Stack", MultiBarInfo, &Kind::Stack, &Kind::SetStack);
    }

private:
    bool colorEach_ = false;
    TMultiBar stack_ = mbSide;
};

} // namespace vornal
