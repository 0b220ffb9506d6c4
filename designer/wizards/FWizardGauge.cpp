/*
 * Adds a values page after the query pages, with three field lists that each have a colour button,
 * the scale bounds and a preview dial. The field lists are refilled from the test data set
 * whenever page 3 is left. The dial is redrawn when page 5 is entered and whenever a list or a
 * bound changes. Finish checks both bounds before handing over to the connection wizard's Finish.
 */
#include "FWizardGauge.h"

#include "Exception.h"
#include "Format.h"
#include "QueryDataSet.h"
#include "WizardControls.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace vornal::desktop {

namespace {

// Page numbers as the base wizard counts them. Leaving page 3 refills the lists, and page 5 is the
// values page added here.
enum TGaugeWizardPage { gpSQL = 3, gpValues = 5 };

// One colour per needle, by the list the needle comes from. The first colour also marks the single
// needle of the blank dial.
const QColor kGaugeMainNeedle(255, 0, 0);
const QColor kGaugeSecondNeedle(0, 128, 0);
const QColor kGaugeThirdNeedle(255, 255, 0);

// Not editable, so only names that FillFieldList put into the list can be chosen.
QComboBox* GaugeFieldList(const char* Name)
{
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(Name));
    list->setEditable(false);
    return list;
}

TdsColorButton* GaugeColorButton(const char* Name)
{
    auto* button = new TdsColorButton;
    button->setObjectName(QString::fromLatin1(Name));
    button->SetSelectedColor(clWhite);
    return button;
}

} // namespace

TGaugeWizardForm::TGaugeWizardForm(QWidget* parent) : TConnectionWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Gauge wizard"));
    tabValues = AddPage(QStringLiteral("tabValues"));
    eField = GaugeFieldList("eField");
    eField2 = GaugeFieldList("eField2");
    eField3 = GaugeFieldList("eField3");
    eColor1 = GaugeColorButton("eColor1");
    eColor2 = GaugeColorButton("eColor2");
    eColor3 = GaugeColorButton("eColor3");
    eMin = new QLineEdit(QStringLiteral("0"));
    eMin->setObjectName(QStringLiteral("eMin"));
    eMax = new QLineEdit(QStringLiteral("100"));
    eMax->setObjectName(QStringLiteral("eMax"));
    TrackChoice(eField, PresetField);
    TrackChoice(eField2, PresetField2);
    TrackChoice(eField3, PresetField3);
    // Only lists 2 and 3 get this. An empty text in them is what makes PreviewGauge leave out
    // their needles, while the first needle is always drawn.
    ClearChoiceOnDelete(eField2);
    ClearChoiceOnDelete(eField3);

    auto* values = new QFormLayout;
    // Each row has a caption whose mnemonic focuses the list, the list stretched to fill, and its
    // colour button beside it.
    auto fieldRow = [values](const char* caption, QComboBox* list, TdsColorButton* color) {
        auto* label = new QLabel(QString::fromLatin1(caption));
        label->setBuddy(list);
        auto* row = new QHBoxLayout;
        row->addWidget(list, 1);
        row->addWidget(color);
        values->addRow(label, row);
    };
    fieldRow("Field &1:", eField, eColor1);
    fieldRow("Field &2:", eField2, eColor2);
    fieldRow("Field &3:", eField3, eColor3);
    values->addRow(QStringLiteral("M&in:"), eMin);
    values->addRow(QStringLiteral("M&ax:"), eMax);

    // The dial sits on this panel without a layout; the event filter sizes it.
    Panel6 = new QWidget;
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->installEventFilter(this);
    Gauge1 = new TGaugeView([](QPainter& canvas, const QRect& rect, const GaugeDescription& gauge) {
        paintGauge(canvas, rect, gauge);
    }, Panel6);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // A blank scale with one needle at 0, so page 5 shows a dial before any data has been read.
    GaugeDescription scale;
    scale.needles = {{0, kGaugeMainNeedle}};
    Gauge1->SetPicture(scale);

    auto* layout = new QHBoxLayout(tabValues);
    layout->addLayout(values, 1);
    layout->addWidget(Panel6, 1);

    // Redraws on every list selection and whenever a bound edit is finished.
    auto preview = [this] { PreviewGauge(); };
    for (QComboBox* list : {eField, eField2, eField3})
        connect(list, &QComboBox::currentIndexChanged, this, preview);
    connect(eMin, &QLineEdit::editingFinished, this, preview);
    connect(eMax, &QLineEdit::editingFinished, this, preview);
}

void TGaugeWizardForm::PreviewGauge()
{
    try {
        // Starts from the current picture so that properties not set here are kept. Bands are
        // cleared and needles are cut to one, so needles 2 and 3 come back only when their lists
        // are set. For example, with list 2 set and list 3 empty, the dial ends with two needles.
        // The dial is replaced only at SetPicture, so an Exception raised before it leaves the
        // dial unchanged.
        GaugeDescription gauge = Gauge1->Picture();
        gauge.min = StrToInt(eMin->text());
        gauge.max = StrToInt(eMax->text());
        gauge.bands.clear();
        gauge.needles.resize(1);
        TQueryDataSet* data = TestDataSet();
        // With no data or a closed data set, nothing is drawn, not even the new bounds.
        if (!data || !data->Active())
            return;
        gauge.format = data->formatSettings();
        // List 1 is read even when its text is empty.
        gauge.needles[0].value = data->FieldByName(eField->currentText()).AsFloat();
        if (!eField2->currentText().isEmpty())
            gauge.needles.push_back({data->FieldByName(eField2->currentText()).AsFloat(), kGaugeSecondNeedle});
        if (!eField3->currentText().isEmpty())
            gauge.needles.push_back({data->FieldByName(eField3->currentText()).AsFloat(), kGaugeThirdNeedle});
        Gauge1->SetPicture(std::move(gauge));
    } catch (const Exception&) {
        // the preview keeps its picture
    }
}

// Runs after the base step and in either direction, so any move away from page 3 refills the lists
// and reselects the presets.
void TGaugeWizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanging(OldPage, NewPage, Forward);
    if (OldPage != gpSQL)
        return;
    FillFieldList(eField, TestDataSet(), PresetField);
    FillFieldList(eField2, TestDataSet(), PresetField2);
    FillFieldList(eField3, TestDataSet(), PresetField3);
}

// The dial is redrawn each time page 5 is entered, because the query may have changed on the pages
// before.
void TGaugeWizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage == gpValues) {
        lblInfo->setText(QStringLiteral(" Define gauge values"));
        PreviewGauge();
    }
}

// Both checks run before the base Finish, so an error raised by either check stops the finish.
void TGaugeWizardForm::Finish()
{
    CheckedInteger(eMin);
    CheckedInteger(eMax);
    TConnectionWizardForm::Finish();
}

// On each resize the dial is made square, with its side equal to the panel's width. The panel's
// height is not used. The event is always passed on to the base filter.
bool TGaugeWizardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel6 && event->type() == QEvent::Resize)
        Gauge1->setGeometry(0, 0, Panel6->width(), Panel6->width());
    return TConnectionWizardForm::eventFilter(watched, event);
}

} // namespace vornal::desktop
