/*
 * Redraws a bar item's chart each time its item changes, after the chart frame has placed the
 * picture.
 */
#include "WebDashboardBar.h"

#include "DashboardBar.h"
#include "QueryDataSet.h"

namespace vornal::web {

void TBarFrame::ItemChanged(TDashboardItem* Item)
{
    TChartFrame::ItemChanged(Item);
    if (auto* item = dynamic_cast<TDashboardBar*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::web
