#pragma once
// Base of the web chart frames: the chart is drawn on the server as a PNG
// picture of the frame's size and shown as an image in the panel.
#include "ChartDescription.h"
#include "ChartItemSettings.h"
#include "LastPicture.h"
#include "WebDashboardFrame.h"
#include "WebLabels.h"

namespace vornal {
class TDataSet;
}

namespace vornal::web {

class TChartFrame : public TWebDashboardFrame {
public:
    TChartFrame(IWebFramePanel& panel, QString name);

    // Places the picture over the whole frame.
    void ItemChanged(TDashboardItem* Item) override;

    Image* IWChart() const { return chart_; }

protected:
    // Draws the chart anew, unless its data and the frame's size are those of
    // the picture shown; nothing of an earlier drawing stays.
    void ShowChart(ChartItemSettings Settings, TDataSet* Data);

private:
    Image* chart_;
    TLastPicture<ChartDescription> last_;
};

} // namespace vornal::web
