#pragma once
// The Url item's wizard: caption, then the address of the page.
#include "FItemWizard.h"

namespace vornal::desktop {

class TUrlWizardForm : public TItemWizardForm {
    Q_OBJECT
public:
    explicit TUrlWizardForm(QWidget* parent = nullptr);

    QWidget* tabUrl = nullptr;
    QLineEdit* eUrl = nullptr;
};

} // namespace vornal::desktop
