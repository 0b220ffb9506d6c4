/*
 * Describes the line series, which has an XLabels property that the horizontal bar series lacks,
 * and describes the line chart kind.
 */
#include "DashboardLine.h"


namespace vornal {

const TClassInfo& TDashboardLineSeries::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardLineSeries>([](TPropertyBuilder<TDashboardLineSeries>& p) {
        using S = TDashboardLineSeries;
        p.String("YValues", &S::YValues, &S::SetYValues);
        p.String("XValues", &S::XValues, &S::SetXValues);
        p.String("XLabels", &S::XLabels, &S::SetXLabels);
        p.String("Title", &S::Title, &S::SetTitle);
        p.Color("Color", &S::Color, &S::SetColor).Default(clNone);
    });
    return info;
}

const TClassInfo& TDashboardLine::StaticClassInfo()
{
    // The line chart adds no properties of its own to those its base class describes.
    static const TClassInfo info = DescribeClass<TDashboardLine>();
    return info;
}

TDashboardLine::TDashboardLine(TComponent* owner) : TDashboardChart(owner) {}

} // namespace vornal
