#include "FWizardFilter.h"

namespace vornal::desktop {

TFilterWizardForm::TFilterWizardForm(QWidget* parent) : TItemWizardForm(parent)
{
    // The caption the filter wizard has always shown.
    setWindowTitle(QStringLiteral("Url wizard"));
}

} // namespace vornal::desktop
