/*
 * Publishes the comparison item's four field names and two colours, and copies them, together with
 * the data set settings, in AssignSettings.
 */
#include "DashboardCompare4.h"

namespace vornal {

const TClassInfo& TDashboardCompare4::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardCompare4>([](TPropertyBuilder<TDashboardCompare4>& p) {
        using C = TDashboardCompare4;
        p.String("Field1", &C::Field1, &C::SetField1);
        p.String("Field2", &C::Field2, &C::SetField2);
        p.String("Field3", &C::Field3, &C::SetField3);
        p.String("Field4", &C::Field4, &C::SetField4);
        p.Color("Color1", &C::Color1, &C::SetColor1);
        p.Color("Color2", &C::Color2, &C::SetColor2);
    });
    return info;
}

TDashboardCompare4::TDashboardCompare4(TComponent* owner) : TDashboardDataset(owner) {}

void TDashboardCompare4::AssignSettings(const TDashboardItem* Source)
{
    // The base runs first, so a data set source of another kind still supplies its SQL text before
    // the early return below.
    TDashboardDataset::AssignSettings(Source);
    auto* source = dynamic_cast<const TDashboardCompare4*>(Source);
    // A source of any other kind leaves the fields and colours unchanged.
    if (!source)
        return;
    field1_ = source->field1_;
    field2_ = source->field2_;
    field3_ = source->field3_;
    field4_ = source->field4_;
    color1_ = source->color1_;
    color2_ = source->color2_;
}

} // namespace vornal
