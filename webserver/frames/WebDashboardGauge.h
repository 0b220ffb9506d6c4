#pragma once
// The web frame of a gauge item: the dial drawn on the server as a PNG picture.
#include "GaugePainter.h"
#include "LastPicture.h"
#include "WebDashboardFrame.h"
#include "WebLabels.h"

namespace vornal::web {

class TGaugeFrame : public TWebDashboardFrame {
public:
    TGaugeFrame(IWebFramePanel& panel, QString name);
    void ItemChanged(TDashboardItem* Item) override;

    Image* Gauge() const { return gauge_; }

private:
    Image* gauge_;
    TLastPicture<GaugeDescription> last_;
};

} // namespace vornal::web
