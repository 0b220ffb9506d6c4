/*
 * Shows a pie item through the chart frame from its pie settings and data set; other items are
 * ignored.
 */
#include "FrmPie.h"

#include "DashboardPie.h"
#include "QueryDataSet.h"

namespace vornal::desktop {

void TPieFrame::ItemChanged(TDashboardItem* Item)
{
    if (auto* item = dynamic_cast<TDashboardPie*>(Item))
        ShowChart(ReadPieSettings(*item), item->DataSet());
}

} // namespace vornal::desktop
