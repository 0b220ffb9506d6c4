/*
 * Draws a line item with the shared chart frame: after the base handling, the item's chart
 * settings and its data set go to ShowChart.
 */
#include "WebDashboardLine.h"

#include "DashboardLine.h"
#include "QueryDataSet.h"

namespace vornal::web {

void TLineFrame::ItemChanged(TDashboardItem* Item)
{
    TChartFrame::ItemChanged(Item);
    if (auto* item = dynamic_cast<TDashboardLine*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::web
