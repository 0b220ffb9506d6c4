/*
 * Registers each of the eleven item kinds with its frame and an editor function bound to one
 * TItemEditors method. BoundEditor wraps the method so that the registered function holds the
 * editors only through a QPointer: once the editors object is destroyed, the function answers
 * false without calling anything. With no editors at all, an empty function is registered instead.
 */
#include "RegDashboardWizards.h"

#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFilter.h"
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
#include "FrmFilter.h"
#include "FrmGauge.h"
#include "FrmGrid.h"
#include "FrmHBar.h"
#include "FrmLine.h"
#include "FrmPie.h"
#include "FrmText.h"
#include "FrmUrl.h"
#include "ItemEditors.h"

#include <QPointer>

namespace vornal::desktop {

namespace {

using TEditMethod = bool (TItemEditors::*)(TDashboardItem*);

// The editors' method while they live; none without them.
TItemEditor BoundEditor(TItemEditors* Editors, TEditMethod Edit)
{
    // Without editors the kind gets an empty TItemEditor rather than a function that tests a null
    // pointer on every call.
    if (!Editors)
        return {};
    return [editors = QPointer<TItemEditors>(Editors), Edit](TDashboardItem* item) {
        // QPointer turns null when the editors object is destroyed, so && skips the call and
        // answers false; otherwise the method runs on the live object through the member-function
        // pointer.
        return editors && (editors.data()->*Edit)(item);
    };
}

} // namespace

void RegisterDashboardWizards(TItemEditors* Editors)
{
    // Each call names the item class and its frame class and binds the matching Edit method.
    RegisterDashboardWizard<TDashboardGrid, TGridFrame>(BoundEditor(Editors, &TItemEditors::EditGrid));
    RegisterDashboardWizard<TDashboardGauge, TGaugeFrame>(BoundEditor(Editors, &TItemEditors::EditGauge));
    RegisterDashboardWizard<TDashboardPie, TPieFrame>(BoundEditor(Editors, &TItemEditors::EditPie));
    RegisterDashboardWizard<TDashboardBar, TBarFrame>(BoundEditor(Editors, &TItemEditors::EditBar));
    RegisterDashboardWizard<TDashboardHBar, THBarFrame>(BoundEditor(Editors, &TItemEditors::EditHBar));
    RegisterDashboardWizard<TDashboardLine, TLineFrame>(BoundEditor(Editors, &TItemEditors::EditLine));
    RegisterDashboardWizard<TDashboardCube, TCubeFrame>(BoundEditor(Editors, &TItemEditors::EditCube));
    RegisterDashboardWizard<TDashboardCompare4, TCompare4Frame>(BoundEditor(Editors, &TItemEditors::EditCompare4));
    RegisterDashboardWizard<TDashboardText, TTextFrame>(BoundEditor(Editors, &TItemEditors::EditText));
    RegisterDashboardWizard<TDashboardUrl, TUrlFrame>(BoundEditor(Editors, &TItemEditors::EditUrl));
    RegisterDashboardWizard<TDashboardFilter, TFilterFrame>(BoundEditor(Editors, &TItemEditors::EditFilter));
}

} // namespace vornal::desktop
