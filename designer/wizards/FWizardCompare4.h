#pragma once
// The four-value comparison item's wizard: the query pages, then the four
// fields and the two colours, with a preview of the comparison.
#include "FConnectionWizard.h"

#include <array>

namespace vornal {
class TdsColorButton;
}

namespace vornal::desktop {

class TCompare4Values;

class TCompare4WizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TCompare4WizardForm(QWidget* parent = nullptr);

    QWidget* tabCompare4 = nullptr;
    QComboBox* eField1 = nullptr;
    QComboBox* eField2 = nullptr;
    QComboBox* eField3 = nullptr;
    QComboBox* eField4 = nullptr;
    TdsColorButton* eColor1 = nullptr;
    TdsColorButton* eColor2 = nullptr;
    QWidget* Panel6 = nullptr;
    TCompare4Values* Compare4Values1 = nullptr;

    // The item's field names, selected whenever the lists are filled; they
    // follow the user's choice.
    std::array<QString, 4> PresetFields;

    // The comparison anew from the lists, the colours and the current row (a
    // list without choice gives 0 without caption); on any error it stays as
    // it was.
    void PreviewCompare();

protected:
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;

private:
    std::array<QComboBox*, 4> Lists() const { return {eField1, eField2, eField3, eField4}; }
};

} // namespace vornal::desktop
