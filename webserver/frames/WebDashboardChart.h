#pragma once
// Base of the web chart frames: the chart is drawn on the server as a PNG
// picture of the frame's size and shown as an image in the panel.
#include "ChartItemSettings.h"
#include "WebDashboardFrame.h"
#include "WebLabels.h"

namespace vornal {
class TDataSet;
}

namespace vornal::web {

class TChartFrame : public TWebDashboardFrame {
public:
    TChartFrame(TDashboardPanel& panel, QString name);

    // Places the picture over the whole frame.
    void ItemChanged(TDashboardItem* Item) override;

    Image* IWChart() const { return chart_; }

protected:
    // Draws the chart anew; nothing of an earlier drawing stays.
    void ShowChart(ChartItemSettings Settings, TDataSet* Data);

private:
    Image* chart_;
};

} // namespace vornal::web
