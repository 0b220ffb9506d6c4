#pragma once
// The web frame of a horizontal-bar item.
#include "WebDashboardChart.h"

namespace vornal::web {

class THBarFrame : public TChartFrame {
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::web
