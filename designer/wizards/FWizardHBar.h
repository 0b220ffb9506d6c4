#pragma once
// The horizontal-bar item's wizard: the bar wizard's pages; the editor hands
// it the horizontal-bar series routines and sets the window caption.
#include "FWizardBar.h"

namespace vornal::desktop {

class THBarWizardForm : public TBarWizardForm {
    Q_OBJECT
public:
    using TBarWizardForm::TBarWizardForm;
};

} // namespace vornal::desktop
