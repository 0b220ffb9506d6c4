/*
 * Streams, copies and serializes the pie kind. StaticClassInfo lists its seven settings,
 * AssignSettings copies them after the dataset base's settings, and GetJSON writes the field names
 * with the fetched rows.
 */
#include "DashboardPie.h"

#include "DashboardJson.h"

namespace vornal {

const TClassInfo& TDashboardPie::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardPie>([](TPropertyBuilder<TDashboardPie>& p) {
        using P = TDashboardPie;
        p.String("Values", &P::Values, &P::SetValues);
        p.String("Labels", &P::Labels, &P::SetLabels);
        p.Boolean("Legend", &P::Legend, &P::SetLegend);
        // LegendTextStyle is streamed through the LegendTextStyleInfo enum description.
        p.Enum("LegendTextStyle", LegendTextStyleInfo, &P::LegendTextStyle, &P::SetLegendTextStyle);
        p.Boolean("ExplodeBiggest", &P::ExplodeBiggest, &P::SetExplodeBiggest);
        p.Boolean("View3D", &P::View3D, &P::SetView3D);
        p.Float("HidePercent", &P::HidePercent, &P::SetHidePercent);
    });
    return info;
}

TDashboardPie::TDashboardPie(TComponent* owner) : TDashboardDataset(owner) {}

void TDashboardPie::AssignSettings(const TDashboardItem* Source)
{
    TDashboardDataset::AssignSettings(Source);
    auto* source = dynamic_cast<const TDashboardPie*>(Source);
    // A source of another kind keeps only the base settings copied above.
    if (!source)
        return;
    values_ = source->values_;
    labels_ = source->labels_;
    legend_ = source->legend_;
    legendTextStyle_ = source->legendTextStyle_;
    explodeBiggest_ = source->explodeBiggest_;
    view3D_ = source->view3D_;
    hidePercent_ = source->hidePercent_;
}

QString TDashboardPie::GetJSON()
{
    // The JSON gives the names of the value and label fields, not their values; the rows from
    // GetRowsJSON carry the data. The legend, style, explode, 3D and hiding settings are left out.
    return QStringLiteral("{\"type\": %1,\"values\": %2,\"labels\": %3,\"data\":[%4]}")
        .arg(JsonString(KindName()), JsonString(values_), JsonString(labels_), GetRowsJSON());
}

} // namespace vornal
