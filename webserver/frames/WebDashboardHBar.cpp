/*
 * Draws a horizontal-bar item with the shared chart frame: after the base handling, the item's
 * chart settings and its data set go to ShowChart.
 */
#include "WebDashboardHBar.h"

#include "DashboardHBar.h"
#include "QueryDataSet.h"

namespace vornal::web {

void THBarFrame::ItemChanged(TDashboardItem* Item)
{
    TChartFrame::ItemChanged(Item);
    if (auto* item = dynamic_cast<TDashboardHBar*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::web
