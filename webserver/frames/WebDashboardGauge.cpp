/*
 * Shows a gauge item as a PNG painted on the server, in an Image that fills the frame. The last
 * description and size are remembered, so a gauge that is unchanged at an unchanged size is not
 * painted again.
 */
#include "WebDashboardGauge.h"

#include "DashboardGauge.h"
#include "GaugeBuilder.h"

namespace vornal::web {

TGaugeFrame::TGaugeFrame(IWebFramePanel& panel, QString name) : TWebDashboardFrame(panel, std::move(name))
{
    gauge_ = add<Image>();
}

void TGaugeFrame::ItemChanged(TDashboardItem* Item)
{
    TWebDashboardFrame::ItemChanged(Item);
    gauge_->setName(name() + QStringLiteral("Gauge"));
    gauge_->setBounds(0, 0, width(), height());
    auto* item = dynamic_cast<TDashboardGauge*>(Item);
    if (!item)
        return;
    GaugeDescription gauge = BuildGaugeDescription(*item);
    const QSize size(width(), height());
    // Any change of the description or of the frame size paints again.
    if (last_.Same(gauge, size))
        return;
    gauge_->setPicture(renderGaugePng(gauge, size));
    last_.Remember(std::move(gauge), size);
}

} // namespace vornal::web
