/*
 * Describes the horizontal bar series with its four properties, and the horizontal bar chart with
 * the shared bar properties.
 */
#include "DashboardHBar.h"

namespace vornal {

const TClassInfo& TDashboardHBarSeries::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardHBarSeries>([](TPropertyBuilder<TDashboardHBarSeries>& p) {
        using S = TDashboardHBarSeries;
        p.String("YValues", &S::YValues, &S::SetYValues);
        p.String("XValues", &S::XValues, &S::SetXValues);
        p.String("Title", &S::Title, &S::SetTitle);
        // Color is the only series property given a default, clNone.
        p.Color("Color", &S::Color, &S::SetColor).Default(clNone);
    });
    return info;
}

const TClassInfo& TDashboardHBar::StaticClassInfo()
{
    static const TClassInfo info =
        DescribeClass<TDashboardHBar>([](TPropertyBuilder<TDashboardHBar>& p) { DescribeBarProperties(p); });
    return info;
}

} // namespace vornal
