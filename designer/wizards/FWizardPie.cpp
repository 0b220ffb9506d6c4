/*
 * Adds a values page and an options page after the query pages. One preview chart panel is moved
 * between a placeholder on each page. The value and label lists are refilled each time page 5 is
 * entered. Every option or field change rebuilds the chart with BuildChartDescription from the
 * test data set. Finish refuses an empty values field by going back to page 5 and raising.
 */
#include "FWizardPie.h"

#include "ChartBuilder.h"
#include "Exception.h"
#include "QueryDataSet.h"
#include "WizardControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Page numbers as the base wizard counts them.
enum TPieWizardPage { ppChart = 5, ppOptions = 6 };

// Editable with NoInsert, so a typed name becomes the current text without being added to the
// list.
QComboBox* PieFieldList(const char* Name)
{
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(Name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

QCheckBox* PieCheckBox(const char* Name, const char* Caption)
{
    auto* box = new QCheckBox(QString::fromLatin1(Caption));
    box->setObjectName(QString::fromLatin1(Name));
    return box;
}

} // namespace

TPieWizardForm::TPieWizardForm(QWidget* parent) : TConnectionWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Pie chart wizard"));
    resize(733, 522);

    // One chart view and panel serve both pages. They start with an empty pie description, so
    // something is drawn before any field is chosen.
    Chart1 = CreateChartView(nullptr);
    Panel6 = PreviewPanel(Chart1);
    ChartDescription empty;
    empty.kind = ChartKind::Pie;
    Chart1->SetPicture(empty);

    tabChart = AddPage(QStringLiteral("tabChart"));
    eValues = PieFieldList("eValues");
    eLabels = PieFieldList("eLabels");
    TrackChoice(eValues, PresetValues);
    TrackChoice(eLabels, PresetLabels);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Values:"), eValues);
    fields->addRow(QStringLiteral("&Labels:"), eLabels);
    // Empty placeholders on each page; MovePanel puts the single preview panel into one of them.
    chartSlot_ = PanelSlot();
    auto* chartLayout = new QHBoxLayout(tabChart);
    chartLayout->addLayout(fields);
    chartLayout->addWidget(chartSlot_, 1);

    tabChartOptions = AddPage(QStringLiteral("tabChartOptions"));
    cbLegend = PieCheckBox("cbLegend", "Show &legend");
    // The legend is on by default.
    cbLegend->setChecked(true);
    eLegendStyle = new TOrdinalComboBox;
    eLegendStyle->setObjectName(QStringLiteral("eLegendStyle"));
    AddLegendStyles(eLegendStyle);
    cb3D = PieCheckBox("cb3D", "&3D");
    cbExplodeBiggest = PieCheckBox("cbExplodeBiggest", "E&xplode biggest");
    Label2 = new QLabel(QStringLiteral("&Hide labels with % lower than:"));
    eHidePercent = new QLineEdit(QStringLiteral("0"));
    eHidePercent->setObjectName(QStringLiteral("eHidePercent"));
    auto* options = new QFormLayout;
    options->addRow(cbLegend);
    options->addRow(eLegendStyle);
    options->addRow(cb3D);
    options->addRow(cbExplodeBiggest);
    Label2->setBuddy(eHidePercent);
    options->addRow(Label2, eHidePercent);
    optionsSlot_ = PanelSlot();
    auto* optionsLayout = new QHBoxLayout(tabChartOptions);
    optionsLayout->addLayout(options);
    optionsLayout->addWidget(optionsSlot_, 1);
    // The panel starts on the values page.
    MovePanel(Panel6, chartSlot_);

    // Each change redraws. The hide percentage is not among these signals, and PreviewChart does
    // not read it.
    auto preview = [this] { PreviewChart(); };
    connect(eValues, &QComboBox::currentTextChanged, this, preview);
    connect(eLabels, &QComboBox::currentTextChanged, this, preview);
    connect(cbLegend, &QCheckBox::toggled, this, preview);
    connect(eLegendStyle, &QComboBox::currentIndexChanged, this, preview);
    connect(cb3D, &QCheckBox::toggled, this, preview);
    connect(cbExplodeBiggest, &QCheckBox::toggled, this, preview);
}

void TPieWizardForm::PreviewChart()
{
    ChartItemSettings settings;
    settings.kind = ChartItemKind::Pie;
    settings.legend = cbLegend->isChecked();
    settings.legendTextStyle = eLegendStyle->Ordinal();
    settings.view3D = cb3D->isChecked();
    settings.explodeBiggest = cbExplodeBiggest->isChecked();
    // Without a values field the chart is built with no series. The label field may be empty.
    if (!eValues->currentText().isEmpty()) {
        ChartSeriesSettings series;
        series.valueField = eValues->currentText();
        series.labelField = eLabels->currentText();
        settings.series.push_back(series);
    }
    // Only building and setting the picture are guarded.
    try {
        Chart1->SetPicture(BuildChartDescription(settings, TestDataSet()));
    } catch (const Exception&) {
        // the preview keeps its picture
    }
}

// The lists are filled on each entry to page 5, including coming back from page 6, so the presets
// are selected again. On either chart page the panel follows the page and is redrawn.
void TPieWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage == ppChart) {
        FillFieldList(eValues, TestDataSet(), PresetValues);
        FillFieldList(eLabels, TestDataSet(), PresetLabels);
    }
    if (NewPage == ppChart || NewPage == ppOptions) {
        lblInfo->setText(NewPage == ppChart ? QStringLiteral(" Define values and labels")
                                            : QStringLiteral(" Chart options"));
        MovePanel(Panel6, NewPage == ppChart ? chartSlot_ : optionsSlot_);
        PreviewChart();
    }
}

void TPieWizardForm::Finish()
{
    // A name made only of spaces counts as empty. The wizard goes back to page 5 with Forward
    // false and focuses the list. The raised Exception keeps the base Finish from running.
    if (eValues->currentText().trimmed().isEmpty()) {
        MoveTo(GetPageNo(), ppChart, false);
        eValues->setFocus();
        throw Exception(QStringLiteral("Select the values field."));
    }
    CheckedNumber(eHidePercent);
    TConnectionWizardForm::Finish();
}

} // namespace vornal::desktop
