#pragma once
// The web frame of a bar item.
#include "WebDashboardChart.h"

namespace vornal::web {

class TBarFrame : public TChartFrame {
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::web
