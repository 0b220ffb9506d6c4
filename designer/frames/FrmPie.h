#pragma once
// The desktop frame of a pie item: one pie of Values over Labels.
#include "FrmChart.h"

namespace vornal::desktop {

class TPieFrame : public TChartFrame {
    Q_OBJECT
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::desktop
