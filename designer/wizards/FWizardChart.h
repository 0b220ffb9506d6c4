#pragma once
// The base of the bar, horizontal-bar and line wizards: the query pages, then
// the series list and the chart options with a live preview of the chart.
#include "ChartItemSettings.h"
#include "FConnectionWizard.h"
#include "FrmChart.h"
#include "WizardControls.h"

#include <functional>
#include <memory>

class QCheckBox;
class QFormLayout;
class QVBoxLayout;
class QListWidget;

namespace vornal {
class TComponent;
class TDashboardChart;
class TDashboardChartSeries;
class TDataSet;
} // namespace vornal

namespace vornal::desktop {

class TChartWizardForm : public TConnectionWizardForm {
    Q_OBJECT
public:
    explicit TChartWizardForm(QWidget* parent = nullptr);
    ~TChartWizardForm() override;

    QWidget* tabChart = nullptr;
    QListWidget* eSeries = nullptr;
    QPushButton* btnAddSeries = nullptr;
    QPushButton* btnEditSeries = nullptr;
    QPushButton* btnDeleteSeries = nullptr;
    QWidget* Panel6 = nullptr;
    TChartView* Chart1 = nullptr;

    QWidget* tabChartOptions = nullptr;
    QCheckBox* cbLegend = nullptr;
    TOrdinalComboBox* eLegendStyle = nullptr;
    QCheckBox* cb3D = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* eXLabel = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* eYLabel = nullptr;

    // The chart item being edited (not owned); set before showing.
    TDashboardChart* Chart() const { return chart_; }
    void SetChart(TDashboardChart* Chart) { chart_ = Chart; }
    // The routines the kind's editor hands over: the series editor (true on
    // OK), and what the preview reads of a series (by default as the item's
    // kind reads it).
    std::function<bool(TDashboardChartSeries* Series, TDataSet* Data)> EditSeries;
    std::function<ChartSeriesSettings(const TDashboardChartSeries& Series)> FillSeries;

    // Owns the wizard's series; their names are unique within it.
    TComponent* SeriesOwner() const { return seriesOwner_.get(); }
    // A series of the wizard as the last entry of the list.
    void AddSeriesEntry(TDashboardChartSeries* Series);
    int SeriesCount() const;
    TDashboardChartSeries* SeriesAt(int Row) const;

    // The preview anew from the options, the series and the test data set.
    void PreviewChart();

    void btnAddSeriesClick();
    void btnEditSeriesClick();
    void btnDeleteSeriesClick();

protected:
    void PageChanged(int OldPage, int NewPage, bool Forward) override;
    // Hooks of the kinds: before the series join the preview, and on each
    // series of the preview's description.
    virtual void BeforePreviewSeries(ChartItemSettings& Settings);
    virtual void AfterPreviewSeries(ChartSeries& Series);
    // Where the kinds add controls: below the series buttons of page 5, and
    // below the options of page 6.
    QVBoxLayout* SeriesColumn() const { return seriesColumn_; }
    QFormLayout* OptionsColumn() const { return optionsColumn_; }

private:
    void BuildChartPage();
    void BuildOptionsPage();
    // "Series" and the smallest number no component of the owner bears.
    QString NewSeriesName() const;
    TDashboardChartSeries* SelectedSeries() const;

    TDashboardChart* chart_ = nullptr;
    std::unique_ptr<TComponent> seriesOwner_;
    QWidget* chartSlot_ = nullptr;   // where Panel6 sits on page 5
    QWidget* optionsSlot_ = nullptr; // and on page 6
    QVBoxLayout* seriesColumn_ = nullptr;
    QFormLayout* optionsColumn_ = nullptr;
};

} // namespace vornal::desktop
