/*
 * Redraws a bar item's chart from its settings and data set and ignores any other item kind.
 */
#include "FrmBar.h"

#include "DashboardBar.h"
#include "QueryDataSet.h"

namespace vornal::desktop {

void TBarFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardBar*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::desktop
