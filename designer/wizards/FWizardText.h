#pragma once
// The text item's wizard: the query pages, then the HTML text with its
// placeholders, previewed as the text frame shows HTML.
#include "FConnectionWizard.h"

namespace vornal::desktop {

class TTextWizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TTextWizardForm(QWidget* parent = nullptr);

    QWidget* tabText = nullptr;
    TdsCodeEditor* eText = nullptr;
    QLabel* HTMLabel1 = nullptr;

protected:
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
};

} // namespace vornal::desktop
