#pragma once
// The desktop frame of a horizontal-bar item: a horizontal bar series per item series.
#include "FrmChart.h"

namespace vornal::desktop {

class THBarFrame : public TChartFrame {
    Q_OBJECT
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::desktop
