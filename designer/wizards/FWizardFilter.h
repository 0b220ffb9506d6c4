#pragma once
// The filter item's wizard: the caption page alone.
#include "FItemWizard.h"

namespace vornal::desktop {

class TFilterWizardForm : public TItemWizardForm {
    Q_OBJECT
public:
    explicit TFilterWizardForm(QWidget* parent = nullptr);
};

} // namespace vornal::desktop
