/*
 * Describes the published properties of the bar chart kind and its series. A series publishes its
 * Y values, X values, X labels and title as strings, plus a colour that defaults to clNone. The
 * bar kind publishes only ColorEach and Stack, through DescribeBarProperties.
 */
#include "DashboardBar.h"

namespace vornal {

const TClassInfo& TDashboardBarSeries::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardBarSeries>([](TPropertyBuilder<TDashboardBarSeries>& p) {
        using S = TDashboardBarSeries;
        p.String("YValues", &S::YValues, &S::SetYValues);
        p.String("XValues", &S::XValues, &S::SetXValues);
        p.String("XLabels", &S::XLabels, &S::SetXLabels);
        p.String("Title", &S::Title, &S::SetTitle);
        p.Color("Color", &S::Color, &S::SetColor).Default(clNone);
    });
    return info;
}

const TClassInfo& TDashboardBar::StaticClassInfo()
{
    static const TClassInfo info =
        DescribeClass<TDashboardBar>([](TPropertyBuilder<TDashboardBar>& p) { DescribeBarProperties(p); });
    return info;
}

} // namespace vornal
