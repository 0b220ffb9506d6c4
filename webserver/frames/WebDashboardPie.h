#pragma once
// The web frame of a pie item.
#include "WebDashboardChart.h"

namespace vornal::web {

class TPieFrame : public TChartFrame {
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::web
