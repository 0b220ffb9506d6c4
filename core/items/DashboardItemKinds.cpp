/*
 * Registers the project, the series classes and every item kind at start.
 */
#include "DashboardItemKinds.h"

#include "ClassRegistry.h"
#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardProject.h"
#include "DashboardText.h"

namespace vornal {

void RegisterDashboardItemKinds()
{
    // The project and the three series classes go through RegisterClass only, so they can be
    // streamed but do not appear in RegisteredItems.
    RegisterClass<TDashboardProject>();
    RegisterClass<TDashboardBarSeries>();
    RegisterClass<TDashboardHBarSeries>();
    RegisterClass<TDashboardLineSeries>();
    // The order of these calls is the order of RegisteredItems and of FindRegisteredItem's search.
    RegisterDashboardItem<TDashboardGrid>();
    RegisterDashboardItem<TDashboardGauge>();
    RegisterDashboardItem<TDashboardPie>();
    RegisterDashboardItem<TDashboardBar>();
    RegisterDashboardItem<TDashboardHBar>();
    RegisterDashboardItem<TDashboardLine>();
    RegisterDashboardItem<TDashboardCube>();
    RegisterDashboardItem<TDashboardCompare4>();
    RegisterDashboardItem<TDashboardText>();
    RegisterDashboardItem<TDashboardFilter>();
}

} // namespace vornal
