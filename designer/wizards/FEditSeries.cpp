/*
 * A dialog that edits one chart series: three editable field lists, a title and a colour. Execute
 * builds it, fills the lists from the data set, loads the series, and on OK btnOkClick writes the
 * controls back into that same series object before accepting. A horizontal bar's series is told
 * apart by its dynamic type. For such a series the label row is hidden, shown empty and never
 * written back.
 */
#include "FEditSeries.h"

#include "DashboardHBar.h"
#include "DialogButtons.h"
#include "WizardControls.h"
#include "dsColorButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vornal::desktop {

namespace {

// The list is editable with NoInsert, so a user may type a field name that is not in the list;
// currentText then returns the typed name, and typing adds no entry to the list.
QComboBox* SeriesFieldList(const char* Name)
{
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(Name));
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

} // namespace

TEditSeriesForm::TEditSeriesForm(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Edit series"));
    lblYValues = new QLabel(QStringLiteral("&Y Values:"));
    eYValues = SeriesFieldList("eYValues");
    lblXValues = new QLabel(QStringLiteral("&X Values:"));
    eXValues = SeriesFieldList("eXValues");
    lblXLabels = new QLabel(QStringLiteral("X &Labels:"));
    eXLabels = SeriesFieldList("eXLabels");
    eTitle = new QLineEdit;
    eTitle->setObjectName(QStringLiteral("eTitle"));
    eColor = new TdsColorButton;
    eColor->setObjectName(QStringLiteral("eColor"));
    eColor->SetShowNoColor(true);

    lblYValues->setBuddy(eYValues);
    lblXValues->setBuddy(eXValues);
    lblXLabels->setBuddy(eXLabels);
    auto* fields = new QFormLayout;
    fields->addRow(lblYValues, eYValues);
    fields->addRow(lblXValues, eXValues);
    fields->addRow(lblXLabels, eXLabels);
    fields->addRow(QStringLiteral("&Title:"), eTitle);
    fields->addRow(QStringLiteral("Colo&r:"), eColor);
    QHBoxLayout* buttons = MakeOkCancelRow(this, btnOk, btnCancel);
    btnOk->setText(QStringLiteral("&OK"));
    btnCancel->setText(QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take its layout's size and keeps the user from resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &TEditSeriesForm::btnOkClick);
}

void TEditSeriesForm::SetDataSet(const TDataSet* Data)
{
    FillFieldList(eYValues, Data, QString(), IsSeriesValueType);
    FillFieldList(eXValues, Data, QString(), IsSeriesValueType);
    FillFieldList(eXLabels, Data, QString());
}

void TEditSeriesForm::LoadSeries(TDashboardChartSeries* Series)
{
    series_ = Series;
    // Remembered so that btnOkClick skips the labels exactly when LoadSeries hid them.
    horizontal_ = dynamic_cast<TDashboardHBarSeries*>(Series) != nullptr;
    eYValues->setEditText(Series->YValues());
    eXValues->setEditText(Series->XValues());
    eXLabels->setEditText(horizontal_ ? QString() : Series->XLabels());
    eTitle->setText(Series->Title());
    eColor->SetSelectedColor(Series->Color());
    lblXLabels->setVisible(!horizontal_);
    eXLabels->setVisible(!horizontal_);
}

void TEditSeriesForm::btnOkClick()
{
    // Without a loaded series, OK still closes the dialog as accepted but stores nothing.
    if (series_) {
        series_->SetYValues(eYValues->currentText());
        series_->SetXValues(eXValues->currentText());
        if (!horizontal_)
            series_->SetXLabels(eXLabels->currentText());
        series_->SetTitle(eTitle->text());
        series_->SetColor(eColor->SelectedColor());
    }
    accept();
}

bool TEditSeriesForm::Execute(QWidget* Owner, TDashboardChartSeries* Series, const TDataSet* Data)
{
    TEditSeriesForm form(Owner);
    // The lists are filled before LoadSeries puts the series' stored field names into their edit
    // texts.
    form.SetDataSet(Data);
    form.LoadSeries(Series);
    return form.exec() == QDialog::Accepted;
}

} // namespace vornal::desktop
