#pragma once
// The gauge item's wizard: the query pages, then the needles' fields and
// colours and the scale, with a preview dial.
#include "FConnectionWizard.h"
#include "FrmGauge.h"

namespace vornal {
class TdsColorButton;
}

namespace vornal::desktop {

class TGaugeWizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TGaugeWizardForm(QWidget* parent = nullptr);

    QWidget* tabValues = nullptr;
    QComboBox* eField = nullptr;
    QComboBox* eField2 = nullptr;
    QComboBox* eField3 = nullptr;
    TdsColorButton* eColor1 = nullptr;
    TdsColorButton* eColor2 = nullptr;
    TdsColorButton* eColor3 = nullptr;
    QLineEdit* eMin = nullptr;
    QLineEdit* eMax = nullptr;
    QWidget* Panel6 = nullptr;
    TGaugeView* Gauge1 = nullptr;

    // The item's field names, selected whenever the lists are filled; they
    // follow the user's choice.
    QString PresetField;
    QString PresetField2;
    QString PresetField3;

    // The dial anew from the lists, the scale and the current row; on any
    // error it stays as it was.
    void PreviewGauge();

protected:
    void PageChanging(int OldPage, int NewPage, bool Forward) override;
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    // Min and Max must be integers.
    void Finish() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vornal::desktop
