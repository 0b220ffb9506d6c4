#include "WebDashboardGauge.h"

#include "DashboardGauge.h"
#include "GaugeBuilder.h"

namespace vornal::web {

TGaugeFrame::TGaugeFrame(TDashboardPanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    gauge_ = add<Image>();
}

void TGaugeFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    gauge_->setName(name() + QStringLiteral("Gauge"));
    gauge_->setBounds(0, 0, width(), height());
    if (auto* item = dynamic_cast<TDashboardGauge*>(Item))
        gauge_->setPicture(renderGaugePng(BuildGaugeDescription(*item), QSize(width(), height())));
}

} // namespace vornal::web
