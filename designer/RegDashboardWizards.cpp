/*
 * Registers each dashboard item class with its frame class through RegisterDashboardWizard,
 * passing an empty brace argument to each. The calls run in the lookup order the header names, so
 * a new kind belongs at its place in that order, not at the end.
 */
#include "RegDashboardWizards.h"

#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardText.h"
#include "DashboardUrl.h"
#include "DashboardWizards.h"
#include "FrmBar.h"
#include "FrmCompare4.h"
#include "FrmCube.h"
#include "FrmGauge.h"
#include "FrmGrid.h"
#include "FrmHBar.h"
#include "FrmLine.h"
#include "FrmPie.h"
#include "FrmText.h"
#include "FrmUrl.h"

namespace vornal::desktop {

// The kinds' editors come with their wizards; until then EditDashboardItem
// answers false for every kind.
void RegisterDashboardWizards()
{
    RegisterDashboardWizard<TDashboardGrid, TGridFrame>({});
    RegisterDashboardWizard<TDashboardGauge, TGaugeFrame>({});
    RegisterDashboardWizard<TDashboardPie, TPieFrame>({});
    RegisterDashboardWizard<TDashboardBar, TBarFrame>({});
    RegisterDashboardWizard<TDashboardHBar, THBarFrame>({});
    RegisterDashboardWizard<TDashboardLine, TLineFrame>({});
    RegisterDashboardWizard<TDashboardCube, TCubeFrame>({});
    RegisterDashboardWizard<TDashboardCompare4, TCompare4Frame>({});
    RegisterDashboardWizard<TDashboardText, TTextFrame>({});
    // Each frame class given here must match its item class, as TTextFrame::ItemChanged ignores
    // items other than TDashboardText.
    RegisterDashboardWizard<TDashboardUrl, TUrlFrame>({});
    // Filter: no frame yet.
}

} // namespace vornal::desktop
