#include "DashboardHBar.h"


namespace vornal {

const TClassInfo& TDashboardHBarSeries::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardHBarSeries>([](TPropertyBuilder<TDashboardHBarSeries>& p) {
        using S = TDashboardHBarSeries;
        p.String("YValues", &S::YValues, &S::SetYValues);
        p.String("XValues", &S::XValues, &S::SetXValues);
        p.String("Title", &S::Title, &S::SetTitle);
        p.Color("Color", &S::Color, &S::SetColor).Default(clNone);
    });
    return info;
}

const TClassInfo& TDashboardHBar::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardHBar>([](TPropertyBuilder<TDashboardHBar>& p) {
        p.Boolean("ColorEach", &TDashboardHBar::ColorEach, &TDashboardHBar::SetColorEach);
        p.Enum("Stack", MultiBarInfo, &TDashboardHBar::Stack, &TDashboardHBar::SetStack);
    });
    return info;
}

TDashboardHBar::TDashboardHBar(TComponent* owner) : TDashboardChart(owner) {}

void TDashboardHBar::AssignSettings(const TDashboardItem* Source)
{
    TDashboardChart::AssignSettings(Source);
    if (auto* source = dynamic_cast<const TDashboardHBar*>(Source)) {
        colorEach_ = source->colorEach_;
        stack_ = source->stack_;
    }
}

} // namespace vornal
