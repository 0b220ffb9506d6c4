#include "RegDashboardWizards.h"

#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardGauge.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardWizards.h"
#include "FrmBar.h"
#include "FrmCompare4.h"
#include "FrmCube.h"
#include "FrmGauge.h"
#include "FrmHBar.h"
#include "FrmLine.h"
#include "FrmPie.h"

namespace vornal::desktop {

// The kinds' editors come with their wizards; until then EditDashboardItem
// answers false for every kind.
void RegisterDashboardWizards()
{
    // Grid: no frame yet.
    RegisterDashboardWizard<TDashboardGauge, TGaugeFrame>({});
    RegisterDashboardWizard<TDashboardPie, TPieFrame>({});
    RegisterDashboardWizard<TDashboardBar, TBarFrame>({});
    RegisterDashboardWizard<TDashboardHBar, THBarFrame>({});
    RegisterDashboardWizard<TDashboardLine, TLineFrame>({});
    RegisterDashboardWizard<TDashboardCube, TCubeFrame>({});
    RegisterDashboardWizard<TDashboardCompare4, TCompare4Frame>({});
    // Text, Url and Filter: no frames yet.
}

} // namespace vornal::desktop
