/*
 * Streams, copies and serializes the gauge kind. StaticClassInfo lists its eight properties,
 * AssignSettings copies them after the dataset base's settings, and GetJSON reads the main
 * needle's value from the current row of the data set.
 */
#include "DashboardGauge.h"

#include "DashboardJson.h"
#include "QueryDataSet.h"

namespace vornal {

const TClassInfo& TDashboardGauge::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardGauge>([](TPropertyBuilder<TDashboardGauge>& p) {
        using G = TDashboardGauge;
        p.String("Field", &G::Field, &G::SetField);
        p.String("Field2", &G::Field2, &G::SetField2);
        p.String("Field3", &G::Field3, &G::SetField3);
        // Default(0) and Default(100) match the min_ and max_ initializers in the header.
        p.Integer("Min", &G::Min, &G::SetMin).Default(0);
        p.Integer("Max", &G::Max, &G::SetMax).Default(100);
        p.Color("Color1", &G::Color1, &G::SetColor1);
        p.Color("Color2", &G::Color2, &G::SetColor2);
        p.Color("Color3", &G::Color3, &G::SetColor3);
    });
    return info;
}

TDashboardGauge::TDashboardGauge(TComponent* owner) : TDashboardDataset(owner) {}

double TDashboardGauge::GetFieldValue(int N) const
{
    // Any N other than 2 or 3, such as the 1 that GetJSON passes, selects Field.
    const QString& name = N == 2 ? field2_ : N == 3 ? field3_ : field_;
    if (!DataSet())
        throw Exception(QStringLiteral("Field '%1' not found").arg(name));
    return DataSet()->FieldByName(name).AsFloat();
}

void TDashboardGauge::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    auto* source = dynamic_cast<const TDashboardGauge*>(Source);
    // A source of another kind keeps only the base settings copied above.
    if (!source)
        return;
    field_ = source->field_;
    field2_ = source->field2_;
    field3_ = source->field3_;
    min_ = source->min_;
    max_ = source->max_;
    color1_ = source->color1_;
    color2_ = source->color2_;
    color3_ = source->color3_;
}

QString TDashboardGauge::GetJSON()
{
    // Only Field's value goes into the JSON; Field2, Field3 and the three colours are left out of
    // it.
    return QStringLiteral("{\"type\":%1,\"min\":%2,\"max\":%3,\"value\":%4}")
        .arg(JsonString(KindName()), QString::number(min_), QString::number(max_), JsonNumber(GetFieldValue(1)));
}

} // namespace vornal
