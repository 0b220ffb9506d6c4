/*
 * Draws a pie item with the shared chart frame, passing pie settings instead of the general chart
 * settings to ShowChart.
 */
#include "WebDashboardPie.h"

#include "DashboardPie.h"
#include "QueryDataSet.h"

namespace vornal::web {

void TPieFrame::ItemChanged(TDashboardItem* Item)
{
    TChartFrame::ItemChanged(Item);
    if (auto* item = dynamic_cast<TDashboardPie*>(Item))
        ShowChart(ReadPieSettings(*item), item->DataSet());
}

} // namespace vornal::web
