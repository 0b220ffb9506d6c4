/*
 * Shows a line item through the chart frame from its settings and data set; other items are
 * ignored.
 */
#include "FrmLine.h"

#include "DashboardLine.h"
#include "QueryDataSet.h"

namespace vornal::desktop {

void TLineFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardLine*>(Item))
        ShowChart(ReadChartSettings(*item), item->DataSet());
}

} // namespace vornal::desktop
