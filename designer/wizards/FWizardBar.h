#pragma once
// The bar item's wizard: the chart wizard with the stacking of the series
// and a colour for each point. The editor sets the window caption.
#include "FWizardChart.h"

namespace vornal::desktop {

class TBarWizardForm : public TChartWizardForm {
    Q_OBJECT
public:
    explicit TBarWizardForm(QWidget* parent = nullptr);

    QLabel* lblMultiBar = nullptr;
    // Entries by the multi-bar mode's ordinal; load and read with
    // SetOrdinal and Ordinal.
    TOrdinalComboBox* eStack = nullptr;
    QCheckBox* cbColorEach = nullptr;

protected:
    void BeforePreviewSeries(ChartItemSettings& Settings) override;
};

} // namespace vornal::desktop
