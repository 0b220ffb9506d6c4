/*
 * Shows a horizontal-bar item through the chart frame from its settings and data set; other items
 * are ignored.
 */
#include "FrmHBar.h"

#include "DashboardHBar.h"
#include "QueryDataSet.h"

namespace vornal::desktop {

void THBarFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardHBar*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::desktop
