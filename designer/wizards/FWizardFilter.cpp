/*
 * Gives the item wizard the filter's window title and adds nothing more.
 */
#include "FWizardFilter.h"

namespace vornal::desktop {

TFilterWizardForm::TFilterWizardForm(QWidget* parent) : TItemWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Filter wizard"));
}

} // namespace vornal::desktop
