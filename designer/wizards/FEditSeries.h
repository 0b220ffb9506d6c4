#pragma once
// The editor of one series of a bar, horizontal-bar or line chart: its value,
// x-value and label fields from the data set, its title and its colour.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vornal {
class TDashboardChartSeries;
class TDataSet;
class TdsColorButton;
} // namespace vornal

namespace vornal::desktop {

class TEditSeriesForm : public QDialog {
    Q_OBJECT
public:
    // A fixed dialog, centred on its owner.
    explicit TEditSeriesForm(QWidget* Owner = nullptr);

    QLabel* lblYValues = nullptr;
    QComboBox* eYValues = nullptr;
    QLabel* lblXValues = nullptr;
    QComboBox* eXValues = nullptr;
    QLabel* lblXLabels = nullptr;
    QComboBox* eXLabels = nullptr;
    QLineEdit* eTitle = nullptr;
    TdsColorButton* eColor = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    // The value lists get the numeric fields, the label list every field;
    // a null data set leaves them empty.
    void SetDataSet(const TDataSet* Data);
    // Shows the series' settings; a horizontal bar's series hides the labels.
    void LoadSeries(TDashboardChartSeries* Series);
    // Stores the settings into the loaded series (a horizontal bar's without
    // labels) and closes with OK.
    void btnOkClick();

    // The editor for that series over that data set; true when OK stored it.
    static bool Execute(QWidget* Owner, TDashboardChartSeries* Series, const TDataSet* Data);

private:
    TDashboardChartSeries* series_ = nullptr;
    bool horizontal_ = false;
};

} // namespace vornal::desktop
