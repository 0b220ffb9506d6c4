/*
 * Adds page 5, with four field lists and two colours beside a preview of the comparison. Leaving
 * the SQL page refills the lists from the test data set and selects the PresetFields names.
 * Entering page 5 or changing a list redraws the preview from the current row of the test data
 * set.
 */
#include "FWizardCompare4.h"

#include "Exception.h"
#include "FrmCompare4.h"
#include "ItemColors.h"
#include "QueryDataSet.h"
#include "WizardControls.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// Page numbers as the wizard counts them; page 3 is the SQL page whose test data set feeds the
// lists.
enum TCompare4WizardPage { c4SQL = 3, c4Values = 5 };

constexpr int kComparePreviewHeight = 240;

} // namespace

TCompare4WizardForm::TCompare4WizardForm(QWidget* parent) : TConnectionWizardForm(parent)
{
    setWindowTitle(QStringLiteral("Compare 4 wizard"));
    tabCompare4 = AddPage(QStringLiteral("tabCompare4"));
    auto* fields = new QFormLayout;
    // Pointers to the members let one loop both build each list and store it in its field.
    QComboBox** lists[] = {&eField1, &eField2, &eField3, &eField4};
    for (int i = 0; i < 4; ++i) {
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("eField%1").arg(i + 1));
        list->setEditable(false);
        // Each list is tied by TrackChoice to the PresetFields entry with the same index.
        TrackChoice(list, PresetFields[size_t(i)]);
        fields->addRow(QStringLiteral("Field&%1:").arg(i + 1), list);
        // PreviewCompare catches Exception itself, so the slot calls it directly.
        connect(list, &QComboBox::currentIndexChanged, this, [this] { PreviewCompare(); });
        *lists[i] = list;
    }
    TdsColorButton** colors[] = {&eColor1, &eColor2};
    const char* colorCaptions[] = {"C&olor1:", "Colo&r2:"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new TdsColorButton;
        button->setObjectName(QStringLiteral("eColor%1").arg(i + 1));
        // Both colours start as clRed.
        button->SetSelectedColor(clRed);
        fields->addRow(QString::fromLatin1(colorCaptions[i]), button);
        *colors[i] = button;
    }

    Compare4Values1 = new TCompare4Values;
    Compare4Values1->setObjectName(QStringLiteral("Compare4Values1"));
    Compare4Values1->setFixedHeight(kComparePreviewHeight);
    Panel6 = PreviewPanel(Compare4Values1);
    // The cast relies on PreviewPanel giving the panel a QVBoxLayout; the stretch keeps the
    // fixed-height preview at the top.
    static_cast<QVBoxLayout*>(Panel6->layout())->addStretch(1);

    auto* layout = new QHBoxLayout(tabCompare4);
    layout->addLayout(fields, 1);
    layout->addWidget(Panel6, 1);
}

void TCompare4WizardForm::PreviewCompare()
{
    try {
        TQueryDataSet* data = TestDataSet();
        // Before a test, or while the data set is closed, there is nothing to read, and the
        // picture is left as it is.
        if (!data || !data->Active())
            return;
        // Starts from the shown picture, so settings not written here carry over.
        Compare4Description compare = Compare4Values1->Picture();
        compare.format = data->formatSettings();
        compare.color1 = ItemColor(eColor1->SelectedColor());
        compare.color2 = ItemColor(eColor2->SelectedColor());
        for (size_t i = 0; i < 4; ++i) {
            // Each slot is reset first, so a list without a choice shows 0 with no caption instead
            // of the previous value.
            compare.values[i] = 0;
            compare.captions[i].clear();
            if (Lists()[i]->currentIndex() < 0)
                continue;
            // The values come from the data set's current row.
            const TField& field = data->FieldByName(Lists()[i]->currentText());
            compare.values[i] = field.AsFloat();
            compare.captions[i] = field.DisplayName();
        }
        // The picture is only replaced here, so an exception thrown anywhere above leaves the old
        // one in place.
        Compare4Values1->SetPicture(std::move(compare));
    } catch (const Exception&) {
        // the preview keeps its picture
    }
}

void TCompare4WizardForm::PageChanging(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanging(OldPage, NewPage, Forward);
    // Runs on leaving page 3 in either direction, so after a new test the lists hold the new data
    // set's fields.
    if (OldPage == c4SQL)
        for (size_t i = 0; i < 4; ++i)
            FillFieldList(Lists()[i], TestDataSet(), PresetFields[i]);
}

void TCompare4WizardForm::PageChanged(int OldPage, int NewPage, bool Forward)
{
    TConnectionWizardForm::PageChanged(OldPage, NewPage, Forward);
    if (NewPage == c4Values) {
        lblInfo->setText(QStringLiteral(" Define values to compare"));
        PreviewCompare();
    }
}

} // namespace vornal::desktop
