#pragma once
// The pie item's wizard: the query pages, then the value and label fields
// and the chart options, with a preview chart on both pages.
#include "FConnectionWizard.h"
#include "FrmChart.h"

class QCheckBox;

namespace vornal::desktop {

class TOrdinalComboBox;

class TPieWizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TPieWizardForm(QWidget* parent = nullptr);

    QWidget* tabChart = nullptr;
    QComboBox* eValues = nullptr;
    QComboBox* eLabels = nullptr;
    QWidget* Panel6 = nullptr;
    TChartView* Chart1 = nullptr;

    QWidget* tabChartOptions = nullptr;
    QCheckBox* cbLegend = nullptr;
    TOrdinalComboBox* eLegendStyle = nullptr;
    QCheckBox* cb3D = nullptr;
    QCheckBox* cbExplodeBiggest = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* eHidePercent = nullptr;

    // The item's field names, selected whenever the lists are filled; they
    // follow the user's choice.
    QString PresetValues;
    QString PresetLabels;

    // The chart anew from the two fields and the options; on any error it
    // stays as it was.
    void PreviewChart();

protected:
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    // The hide percentage must be a number.
    void Finish() override;

private:
    QWidget* chartSlot_ = nullptr;
    QWidget* optionsSlot_ = nullptr;
};

} // namespace vornal::desktop
