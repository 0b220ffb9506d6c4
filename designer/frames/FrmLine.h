#pragma once
// The desktop frame of a line item: a line per item series, placed by its X values.
#include "FrmChart.h"

namespace vornal::desktop {

class TLineFrame : public TChartFrame {
    Q_OBJECT
public:
    using TChartFrame::TChartFrame;
    void ItemChanged(TDashboardItem* Item) override;
};

} // namespace vornal::desktop
