#pragma once
// The editor of every item kind, owned by the main window: each takes the
// item as its kind, copies it into the kind's wizard, shows the wizard
// modally and, on OK, copies the wizard's values back. Numbers are read
// before anything is copied, and a chart's new series are made before the
// old ones go, so a failure leaves the item as it was.
#include <QObject>

#include <functional>

class QDialog;
class QWidget;

namespace vornal {
class TDashboardChart;
class TDashboardChartSeries;
class TDashboardItem;
class TDataSet;
} // namespace vornal

namespace vornal::desktop {

class IFileDialogs;
class TChartWizardForm;

class TItemEditors : public QObject {
    Q_OBJECT
public:
    // DialogParent: the window the wizards show over (it owns the editors);
    // FileDialogs: the cube wizard's file choosers (not owned).
    TItemEditors(QWidget* DialogParent, IFileDialogs* FileDialogs);

    // Shows a wizard or the series editor modally and answers its result
    // (QDialog::Accepted on OK). Tests put a scripted user here.
    std::function<int(QDialog& Dialog)> ShowModal;

    // Each answers true exactly when the user confirmed the wizard. An item
    // of another kind raises EInvalidCast.
    bool EditGrid(TDashboardItem* Item);
    bool EditGauge(TDashboardItem* Item);
    bool EditPie(TDashboardItem* Item);
    bool EditBar(TDashboardItem* Item);
    bool EditHBar(TDashboardItem* Item);
    bool EditLine(TDashboardItem* Item);
    bool EditCube(TDashboardItem* Item);
    bool EditCompare4(TDashboardItem* Item);
    bool EditText(TDashboardItem* Item);
    bool EditUrl(TDashboardItem* Item);
    bool EditFilter(TDashboardItem* Item);

private:
    bool Confirmed(QDialog& Dialog);
    // The series hooks, the series copied in, shown, and the chart's common
    // values and series copied back on OK; Store copies the kind's own values.
    bool EditChart(TDashboardChart& Item, TChartWizardForm& Wizard, const std::function<void()>& Store);
    // A bar or horizontal-bar item of the class TItem in a TWizard, with
    // series of the class TSeries.
    template <class TItem, class TSeries, class TWizard>
    bool EditBarChart(TDashboardItem* Item, const QString& Caption);
    // The series editor over the data set, for a series of the class S.
    template <class S>
    bool EditSeries(TDashboardChartSeries* Series, TDataSet* Data);

    QWidget* dialogParent_;
    IFileDialogs* fileDialogs_;
};

} // namespace vornal::desktop
