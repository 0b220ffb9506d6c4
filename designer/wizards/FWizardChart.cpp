/*
 * Adds two pages after the query pages: page 5 with the series list and page 6 with the legend, 3D
 * and axis options. A single preview panel is moved between the two pages. PreviewChart rebuilds
 * the preview from the edited item's settings, overlaid with the option controls, the listed
 * series and the last test data set. Series are created by the item with seriesOwner_ as owner,
 * edited through the EditSeries routine handed in by the kind's editor, and reached from the list
 * entries by raw pointer. Subclasses adjust the settings through BeforePreviewSeries and each
 * built series through AfterPreviewSeries.
 */
#include "FWizardChart.h"

#include "ActionGuard.h"
#include "ChartBuilder.h"
#include "DashboardChart.h"
#include "DashboardHBar.h"
#include "QueryDataSet.h"
#include "WizardControls.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Page numbers as the wizard counts them; both chart pages come after the SQL and calculated-field
// pages of the base.
enum TChartWizardPage { cpChart = 5, cpOptions = 6 };

// The role under which each list entry keeps its series pointer.
constexpr int SeriesRole = Qt::UserRole;

} // namespace

TChartWizardForm::TChartWizardForm(QWidget* parent)
    : TConnectionWizardForm(parent), seriesOwner_(std::make_unique<TComponent>())
{
    setWindowTitle(QStringLiteral("Chart wizard"));
    resize(733, 522);

    Chart1 = CreateChartView(nullptr);
    Panel6 = PreviewPanel(Chart1);

    BuildChartPage();
    BuildOptionsPage();
    // The panel starts in page 5's slot; PageChanged moves it to whichever chart page is shown.
    MovePanel(Panel6, chartSlot_);
}

TChartWizardForm::~TChartWizardForm() = default;

void TChartWizardForm::BuildChartPage()
{
    tabChart = AddPage(QStringLiteral("tabChart"));
    eSeries = new QListWidget;
    eSeries->setObjectName(QStringLiteral("eSeries"));
    btnAddSeries = PageButton("btnAddSeries", "&Add");
    btnEditSeries = PageButton("btnEditSeries", "&Edit");
    btnDeleteSeries = PageButton("btnDeleteSeries", "&Delete");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAddSeries);
    buttons->addWidget(btnEditSeries);
    buttons->addWidget(btnDeleteSeries);
    seriesColumn_ = new QVBoxLayout;
    seriesColumn_->addWidget(eSeries, 1);
    seriesColumn_->addLayout(buttons);
    chartSlot_ = PanelSlot();
    auto* layout = new QHBoxLayout(tabChart);
    layout->addLayout(seriesColumn_);
    layout->addWidget(chartSlot_, 1);

    connect(btnAddSeries, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnAddSeriesClick(); }); });
    connect(btnEditSeries, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnEditSeriesClick(); }); });
    connect(eSeries, &QListWidget::itemDoubleClicked, this, [this] { RunGuarded([this] { btnEditSeriesClick(); }); });
    connect(btnDeleteSeries, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { btnDeleteSeriesClick(); }); });
}

void TChartWizardForm::BuildOptionsPage()
{
    tabChartOptions = AddPage(QStringLiteral("tabChartOptions"));
    cbLegend = new QCheckBox(QStringLiteral("Show &legend"));
    cbLegend->setObjectName(QStringLiteral("cbLegend"));
    cbLegend->setChecked(true);
    eLegendStyle = new TOrdinalComboBox;
    eLegendStyle->setObjectName(QStringLiteral("eLegendStyle"));
    AddLegendStyles(eLegendStyle);
    cb3D = new QCheckBox(QStringLiteral("&3D"));
    cb3D->setObjectName(QStringLiteral("cb3D"));
    Label2 = new QLabel(QStringLiteral("&X axis caption:"));
    eXLabel = new QLineEdit;
    eXLabel->setObjectName(QStringLiteral("eXLabel"));
    Label4 = new QLabel(QStringLiteral("&Y axis caption:"));
    eYLabel = new QLineEdit;
    eYLabel->setObjectName(QStringLiteral("eYLabel"));
    optionsColumn_ = new QFormLayout;
    optionsColumn_->addRow(cbLegend);
    optionsColumn_->addRow(eLegendStyle);
    optionsColumn_->addRow(cb3D);
    Label2->setBuddy(eXLabel);
    Label4->setBuddy(eYLabel);
    optionsColumn_->addRow(Label2, eXLabel);
    optionsColumn_->addRow(Label4, eYLabel);
    optionsSlot_ = PanelSlot();
    auto* layout = new QHBoxLayout(tabChartOptions);
    layout->addLayout(optionsColumn_);
    layout->addWidget(optionsSlot_, 1);

    auto preview = [this] { RunGuarded([this] { PreviewChart(); }); };
    connect(cbLegend, &QCheckBox::toggled, this, preview);
    connect(cb3D, &QCheckBox::toggled, this, preview);
    connect(eLegendStyle, &QComboBox::currentIndexChanged, this, preview);
    connect(eXLabel, &QLineEdit::textChanged, this, preview);
    connect(eYLabel, &QLineEdit::textChanged, this, preview);
}

void TChartWizardForm::AddSeriesEntry(TDashboardChartSeries* Series)
{
    auto* entry = new QListWidgetItem(Series->Name(), eSeries);
    // The entry stores only the pointer, so deleting the entry does not delete the series;
    // btnDeleteSeriesClick deletes both.
    entry->setData(SeriesRole, QVariant::fromValue(static_cast<void*>(Series)));
}

int TChartWizardForm::SeriesCount() const
{
    return eSeries->count();
}

TDashboardChartSeries* TChartWizardForm::SeriesAt(int Row) const
{
    QListWidgetItem* entry = eSeries->item(Row);
    // An out-of-range row gives no entry from QListWidget::item, and so a null series.
    return entry ? static_cast<TDashboardChartSeries*>(entry->data(SeriesRole).value<void*>()) : nullptr;
}

TDashboardChartSeries* TChartWizardForm::SelectedSeries() const
{
    return eSeries->currentItem() ? SeriesAt(eSeries->row(eSeries->currentItem())) : nullptr;
}

QString TChartWizardForm::NewSeriesName() const
{
    // Counts up from 1 and returns the first name the owner does not find. For example, with
    // Series1 and Series3 present it returns Series2.
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("Series%1").arg(number);
        if (!seriesOwner_->FindComponent(name))
            return name;
    }
}

void TChartWizardForm::btnAddSeriesClick()
{
    // Without an item there is nothing to create a series of the right kind.
    if (!chart_)
        return;
    // The unique_ptr deletes the new series if no editor is set or the editor is not confirmed;
    // release hands it to the list only after OK.
    std::unique_ptr<TDashboardChartSeries> series(chart_->CreateSeries(seriesOwner_.get()));
    series->SetName(NewSeriesName());
    if (!EditSeries || !EditSeries(series.get(), TestDataSet()))
        return;
    AddSeriesEntry(series.release());
    // The new entry becomes current so that Edit and Delete act on it.
    eSeries->setCurrentRow(eSeries->count() - 1);
    PreviewChart();
}

void TChartWizardForm::btnEditSeriesClick()
{
    TDashboardChartSeries* series = SelectedSeries();
    if (series && EditSeries && EditSeries(series, TestDataSet()))
        PreviewChart();
}

void TChartWizardForm::btnDeleteSeriesClick()
{
    TDashboardChartSeries* series = SelectedSeries();
    if (!series || !AskYesNo(QStringLiteral("Delete ") + series->Name() + QStringLiteral("?")))
        return;
    // The entry leaves the list before its series is deleted, so no entry still refers to the
    // freed series.
    delete eSeries->takeItem(eSeries->currentRow());
    delete series;
    PreviewChart();
}

void TChartWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    // The base first sets lblInfo for its own pages; on the chart pages the text is then
    // overwritten here.
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage != cpChart && NewPage != cpOptions)
        return;
    lblInfo->setText(NewPage == cpChart ? QStringLiteral(" Define series") : QStringLiteral(" Chart options"));
    // Panel6 is one widget, so it is moved into the slot of the page now shown before being
    // redrawn.
    MovePanel(Panel6, NewPage == cpChart ? chartSlot_ : optionsSlot_);
    PreviewChart();
}

void TChartWizardForm::BeforePreviewSeries(ChartItemSettings&) {}

void TChartWizardForm::AfterPreviewSeries(ChartSeries&) {}

void TChartWizardForm::PreviewChart()
{
    // Starts from the item's stored settings, or from defaults without an item. The option
    // controls then override their fields, and the series are rebuilt from the wizard's list.
    ChartItemSettings settings = chart_ ? ReadChartSettings(*chart_) : ChartItemSettings();
    settings.legend = cbLegend->isChecked();
    settings.legendTextStyle = eLegendStyle->Ordinal();
    settings.view3D = cb3D->isChecked();
    settings.xLabel = eXLabel->text();
    settings.yLabel = eYLabel->text();
    settings.lineXAlways = true;
    settings.series.clear();
    // The hook runs before the series are added, so whatever it sets, such as the bar's stack
    // mode, is in place when the description is built.
    BeforePreviewSeries(settings);
    // Read after the hook. It decides how ReadChartSeriesSettings reads each series whenever no
    // FillSeries routine is set.
    const bool horizontal = settings.kind == ChartItemKind::HorizontalBar;
    for (int row = 0; row < SeriesCount(); ++row) {
        const TDashboardChartSeries& series = *SeriesAt(row);
        settings.series.push_back(FillSeries ? FillSeries(series) : ReadChartSeriesSettings(series, horizontal));
    }
    ChartDescription chart;
    try {
        chart = BuildChartDescription(settings, TestDataSet());
    } catch (...) {
        settings.series.clear();
        Chart1->SetPicture(BuildChartDescription(settings, nullptr));
        throw;
    }
    // Subclasses see each built series before the picture is handed to the view.
    for (ChartSeries& series : chart.series)
        AfterPreviewSeries(series);
    Chart1->SetPicture(std::move(chart));
}

} // namespace vornal::desktop
