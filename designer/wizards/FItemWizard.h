#pragma once
// The base of every item's wizard: the wizard with a first page holding the
// item's caption and description.
#include "FWizard.h"

class QLineEdit;
class QPlainTextEdit;

namespace vornal::desktop {

class TItemWizardForm : public TWizardForm {
    Q_OBJECT
public:
    explicit TItemWizardForm(QWidget* parent = nullptr);

    QLabel* lblCaption = nullptr;
    QLineEdit* eCaption = nullptr;
    QLabel* lblDescription = nullptr;
    QPlainTextEdit* eDescription = nullptr;

protected:
    void InitWizard() override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
};

} // namespace vornal::desktop
