#pragma once
// The web frame of a line item.
#include "WebDashboardChart.h"

namespace vornal::web {

class TLineFrame : public TChartFrame {
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::web
