/*
 * Holds the editors of every kind except bar, horizontal bar and line. Each casts the item with
 * ItemAs, builds the kind's wizard over the dialog parent, loads the item through the shared copy
 * helpers and the wizard's own controls, then shows it through Confirmed. Cancel answers false and
 * leaves the item untouched. On OK, texts that must become numbers are converted first, so a
 * conversion error is raised while the item still holds all its old values; only then do
 * StoreQuery or StoreCaption and the kind's own setters run.
 */
#include "ItemEditors.h"

#include "ItemEditorCopies.h"

#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardPie.h"
#include "DashboardText.h"
#include "DashboardUrl.h"
#include "FWizardCompare4.h"
#include "FWizardCube.h"
#include "FWizardFilter.h"
#include "FWizardGauge.h"
#include "FWizardGrid.h"
#include "FWizardPie.h"
#include "FWizardText.h"
#include "FWizardUrl.h"
#include "Format.h"
#include "OlapPivot.h"
#include "WizardControls.h"
#include "dsCodeEditor.h"
#include "dsColorButton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScreen>

namespace vornal::desktop {

TItemEditors::TItemEditors(QWidget* DialogParent, IFileDialogs* FileDialogs)
    : QObject(DialogParent), dialogParent_(DialogParent), fileDialogs_(FileDialogs)
{
    // By default the dialog runs its own modal loop and exec answers Accepted or Rejected; every
    // editor's dialogs go through Confirmed, so replacing ShowModal changes them all at once.
    ShowModal = [](QDialog& dialog) { return dialog.exec(); };
}

bool TItemEditors::Confirmed(QDialog& Dialog)
{
    return ShowModal(Dialog) == QDialog::Accepted;
}

bool TItemEditors::EditGrid(TDashboardItem* Item)
{
    // Throws EInvalidCast before any wizard is built when the item is not a grid.
    TDashboardGrid& item = ItemAs<TDashboardGrid>(Item);
    TGridWizardForm wizard(dialogParent_);
    LoadQuery(wizard, item);
    wizard.eEven->SetSelectedColor(item.EvenColor());
    wizard.eOdd->SetSelectedColor(item.OddColor());
    // Color field and columns are handed to the wizard as presets rather than set in its controls;
    // the columns come back through ResultColumns.
    wizard.PresetColorField = item.ColorField();
    wizard.SavedColumns()->Assign(item.Columns());
    if (!Confirmed(wizard))
        return false;
    StoreQuery(wizard, item);
    item.Columns()->Assign(wizard.ResultColumns());
    // The item records the logical DPI of the parent's screen, rounded: a screen reporting 119.6
    // stores 120. Without a parent or a screen it stores 96.
    const QScreen* screen = dialogParent_ ? dialogParent_->screen() : nullptr;
    item.SetDpi(screen ? qRound(screen->logicalDotsPerInch()) : 96);
    item.SetEvenColor(wizard.eEven->SelectedColor());
    item.SetOddColor(wizard.eOdd->SelectedColor());
    item.SetColorField(wizard.eColorField->currentText());
    return true;
}

bool TItemEditors::EditGauge(TDashboardItem* Item)
{
    TDashboardGauge& item = ItemAs<TDashboardGauge>(Item);
    TGaugeWizardForm wizard(dialogParent_);
    LoadQuery(wizard, item);
    wizard.PresetField = item.Field();
    wizard.PresetField2 = item.Field2();
    wizard.PresetField3 = item.Field3();
    wizard.eColor1->SetSelectedColor(item.Color1());
    wizard.eColor2->SetSelectedColor(item.Color2());
    wizard.eColor3->SetSelectedColor(item.Color3());
    wizard.eMin->setText(QString::number(item.Min()));
    wizard.eMax->setText(QString::number(item.Max()));
    if (!Confirmed(wizard))
        return false;
    // Both limits are converted before StoreQuery, so text that IntegerOfText rejects, such as
    // 3000000000, beyond int, throws while the gauge is unchanged.
    const int min = IntegerOfText(wizard.eMin->text());
    const int max = IntegerOfText(wizard.eMax->text());
    StoreQuery(wizard, item);
    item.SetField(wizard.eField->currentText());
    item.SetField2(wizard.eField2->currentText());
    item.SetField3(wizard.eField3->currentText());
    item.SetColor1(wizard.eColor1->SelectedColor());
    item.SetColor2(wizard.eColor2->SelectedColor());
    item.SetColor3(wizard.eColor3->SelectedColor());
    item.SetMin(min);
    item.SetMax(max);
    return true;
}

bool TItemEditors::EditPie(TDashboardItem* Item)
{
    TDashboardPie& item = ItemAs<TDashboardPie>(Item);
    TPieWizardForm wizard(dialogParent_);
    LoadQuery(wizard, item);
    wizard.PresetValues = item.Values();
    wizard.PresetLabels = item.Labels();
    wizard.cbLegend->setChecked(item.Legend());
    wizard.cbExplodeBiggest->setChecked(item.ExplodeBiggest());
    wizard.cb3D->setChecked(item.View3D());
    wizard.eLegendStyle->SetOrdinal(item.LegendTextStyle());
    wizard.eHidePercent->setText(FloatToStr(item.HidePercent()));
    if (!Confirmed(wizard))
        return false;
    // Read before anything is stored, for the same reason as the gauge's limits.
    const double hidePercent = StrToFloat(wizard.eHidePercent->text());
    StoreQuery(wizard, item);
    item.SetLegend(wizard.cbLegend->isChecked());
    item.SetExplodeBiggest(wizard.cbExplodeBiggest->isChecked());
    item.SetView3D(wizard.cb3D->isChecked());
    // Ordinal never answers -1, so a loaded style the list has no entry for comes back unchanged
    // unless the user picked another.
    item.SetLegendTextStyle(TLegendTextStyle(wizard.eLegendStyle->Ordinal()));
    item.SetHidePercent(hidePercent);
    item.SetValues(wizard.eValues->currentText());
    item.SetLabels(wizard.eLabels->currentText());
    return true;
}

bool TItemEditors::EditCube(TDashboardItem* Item)
{
    TDashboardCube& item = ItemAs<TDashboardCube>(Item);
    TCubeWizardForm wizard(dialogParent_, fileDialogs_);
    LoadCaption(wizard, item);
    wizard.eCube->setText(item.Cube());
    wizard.eEtl->setText(item.EtlFile());
    // Rebuild starts checked exactly when the item names an ETL file, and Save view exactly when
    // the item holds a view.
    wizard.eRebuild->setChecked(!item.EtlFile().isEmpty());
    wizard.PresetView = item.View()->ToStringList();
    wizard.cbSaveView->setChecked(item.View()->Count() > 0);
    if (!Confirmed(wizard))
        return false;
    // Stays empty when Save view is unchecked, so the item's stored view is cleared below.
    QStringList view;
    if (wizard.cbSaveView->isChecked()) {
        // A pivot that never opened shows the view it was handed.
        const olap::OlapControl& pivot = wizard.Cube1->Control();
        // The view is in hand before anything of the item is stored.
        view = pivot.Cube() ? pivot.SaveViewThroughTempFile() : wizard.PresetView;
    }
    StoreCaption(wizard, item);
    item.SetCube(wizard.eCube->text());
    // With rebuild off the ETL file is stored empty, whatever the edit still holds, which is how
    // loading tells that rebuild is off.
    item.SetEtlFile(wizard.eRebuild->isChecked() ? wizard.eEtl->text() : QString());
    item.View()->SetStrings(view);
    return true;
}

bool TItemEditors::EditCompare4(TDashboardItem* Item)
{
    TDashboardCompare4& item = ItemAs<TDashboardCompare4>(Item);
    TCompare4WizardForm wizard(dialogParent_);
    LoadQuery(wizard, item);
    // The four fields go as one preset list, in the order Field1 to Field4.
    wizard.PresetFields = {item.Field1(), item.Field2(), item.Field3(), item.Field4()};
    wizard.eColor1->SetSelectedColor(item.Color1());
    wizard.eColor2->SetSelectedColor(item.Color2());
    if (!Confirmed(wizard))
        return false;
    StoreQuery(wizard, item);
    item.SetField1(wizard.eField1->currentText());
    item.SetField2(wizard.eField2->currentText());
    item.SetField3(wizard.eField3->currentText());
    item.SetField4(wizard.eField4->currentText());
    item.SetColor1(wizard.eColor1->SelectedColor());
    item.SetColor2(wizard.eColor2->SelectedColor());
    return true;
}

bool TItemEditors::EditText(TDashboardItem* Item)
{
    TDashboardText& item = ItemAs<TDashboardText>(Item);
    TTextWizardForm wizard(dialogParent_);
    wizard.eText->setText(item.Text());
    LoadQuery(wizard, item);
    if (!Confirmed(wizard))
        return false;
    StoreQuery(wizard, item);
    // The text is the kind's only value of its own; the rest is the shared query.
    item.SetText(wizard.eText->text());
    return true;
}

bool TItemEditors::EditUrl(TDashboardItem* Item)
{
    TDashboardUrl& item = ItemAs<TDashboardUrl>(Item);
    TUrlWizardForm wizard(dialogParent_);
    LoadCaption(wizard, item);
    wizard.eUrl->setText(item.Url());
    if (!Confirmed(wizard))
        return false;
    StoreCaption(wizard, item);
    item.SetUrl(wizard.eUrl->text());
    return true;
}

bool TItemEditors::EditFilter(TDashboardItem* Item)
{
    TDashboardFilter& item = ItemAs<TDashboardFilter>(Item);
    TFilterWizardForm wizard(dialogParent_);
    // A filter item has only its caption and description to edit.
    LoadCaption(wizard, item);
    if (!Confirmed(wizard))
        return false;
    StoreCaption(wizard, item);
    return true;
}

} // namespace vornal::desktop
