#pragma once
// The desktop frame of a bar item: a bar series per item series.
#include "FrmChart.h"

namespace vornal::desktop {

class TBarFrame : public TChartFrame {
    Q_OBJECT
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::desktop
