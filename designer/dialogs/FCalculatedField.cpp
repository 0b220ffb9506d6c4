/*
 * Edits one calculated field in a fixed-size dialog. Load copies a field into the widgets, and
 * Store writes them back. Each type is mapped by its index in kCalculatedFieldTypes. ApplyTypeRule
 * keeps Size tied to the String type, and it runs after Load, on each type change and when the
 * dialog is shown. The "..." button opens the expression editor, and OK validates the name and
 * size before it accepts. Both buttons run their handlers through RunGuarded.
 */
#include "FCalculatedField.h"

#include "ActionGuard.h"
#include "CalculatedFields.h"
#include "DataSet.h"
#include "IdentifierCheck.h"
#include "dsCodeEditor.h"
#include "dsExprEditor.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace vornal::desktop {

namespace {

// The types of eDataType, in its order.
const TFieldType kCalculatedFieldTypes[] = {ftString, ftInteger, ftFloat, ftBoolean, ftDate, ftTime, ftDateTime};

} // namespace

TCalculatedFieldForm::TCalculatedFieldForm(TdsExprEnvironment* Environment, const TDataSet* DataSet, QWidget* parent)
    : QDialog(parent), environment_(Environment), dataSet_(DataSet)
{
    setWindowTitle(QStringLiteral("Calculated field"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(304, 245);

    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    eFieldName = named(new QLineEdit, "eFieldName");
    eDisplayLabel = named(new QLineEdit, "eDisplayLabel");
    eDataType = named(new QComboBox, "eDataType");
    eDataType->addItems({QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                         QStringLiteral("Boolean"), QStringLiteral("Date"), QStringLiteral("Time"),
                         QStringLiteral("DateTime")});
    // Starts with no selection; Load or showEvent picks one later.
    eDataType->setCurrentIndex(-1);
    lblSize = new QLabel(QStringLiteral("Si&ze:"));
    eSize = named(new QLineEdit, "eSize");
    eAlignment = named(new QComboBox, "eAlignment");
    eAlignment->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
    eAlignment->setCurrentIndex(-1);
    eExpression = named(new QLineEdit, "eExpression");
    btnExpression = named(new QPushButton(QStringLiteral("...")), "btnExpression");
    btnExpression->setAutoDefault(false);
    btnExpression->setFixedWidth(25);
    btnOk = named(new QPushButton(QStringLiteral("OK")), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");

    auto* expression = new QWidget;
    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* field, QLabel* label = nullptr) {
        if (!label)
            label = new QLabel(caption);
        // The expression row is a container, so its label's buddy is the line edit inside it, and
        // Alt+E focuses that edit.
        label->setBuddy(field == expression ? eExpression : field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row++, 1);
    };
    addRow(QStringLiteral("Field &name:"), eFieldName);
    addRow(QStringLiteral("Display &label:"), eDisplayLabel);
    addRow(QStringLiteral("Data &type:"), eDataType);
    // The size label is created ahead and kept, so ApplyTypeRule can enable and disable it.
    addRow(QString(), eSize, lblSize);
    addRow(QStringLiteral("&Alignment:"), eAlignment);
    auto* expressionRow = new QHBoxLayout(expression);
    expressionRow->setContentsMargins(0, 0, 0, 0);
    expressionRow->addWidget(eExpression, 1);
    expressionRow->addWidget(btnExpression);
    addRow(QStringLiteral("&Expression:"), expression);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The filter fills the display label from the field name when the label gets focus.
    eDisplayLabel->installEventFilter(this);
    connect(eDataType, &QComboBox::currentIndexChanged, this, &TCalculatedFieldForm::ApplyTypeRule);
    connect(btnExpression, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExpressionClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TCalculatedFieldForm::Load(const TCalculatedField& Field)
{
    eFieldName->setText(Field.FieldName());
    eDisplayLabel->setText(Field.DisplayLabel());
    eSize->setText(QString::number(Field.Size()));
    const auto* type = std::find(std::begin(kCalculatedFieldTypes), std::end(kCalculatedFieldTypes), Field.DataType());
    // A type that is not in the list falls back to index 0, which is String.
    const int typeIndex = type == std::end(kCalculatedFieldTypes) ? 0 : int(type - std::begin(kCalculatedFieldTypes));
    // Signals are off so the change does not fire ApplyTypeRule; it runs once at the end.
    eDataType->blockSignals(true);
    eDataType->setCurrentIndex(typeIndex);
    eDataType->blockSignals(false);
    // The alignment value is used directly as the combo index, in Left, Right, Center order.
    eAlignment->setCurrentIndex(int(Field.Alignment()));
    eExpression->setText(Field.Expression());
    ApplyTypeRule();
}

void TCalculatedFieldForm::Store(TCalculatedField& Field) const
{
    Field.SetFieldName(eFieldName->text());
    Field.SetDisplayLabel(eDisplayLabel->text());
    // qMax turns "no selection" (-1) into index 0, which is String; the alignment below is handled
    // the same way.
    Field.SetDataType(kCalculatedFieldTypes[qMax(0, eDataType->currentIndex())]);
    // Only String has a size, so the field keeps whatever size it held for other types.
    if (eSize->isEnabled())
        Field.SetSize(eSize->text().toInt());
    Field.SetAlignment(TAlignment(qMax(0, eAlignment->currentIndex())));
    Field.SetExpression(eExpression->text());
}

void TCalculatedFieldForm::showEvent(QShowEvent* event)
{
    // A form that was never loaded shows String and Left, and ApplyTypeRule then puts in the
    // default size of 50.
    if (eDataType->currentIndex() < 0)
        eDataType->setCurrentIndex(0);
    if (eAlignment->currentIndex() < 0)
        eAlignment->setCurrentIndex(0);
    ApplyTypeRule();
    QDialog::showEvent(event);
}

void TCalculatedFieldForm::ApplyTypeRule()
{
    // For example, switching to Integer empties Size. Switching back to String with Size empty
    // gives "50", while "20" stays as it is.
    const bool isString = eDataType->currentIndex() == 0;
    lblSize->setEnabled(isString);
    eSize->setEnabled(isString);
    if (!isString)
        eSize->clear();
    else if (eSize->text().isEmpty() || eSize->text() == QStringLiteral("0"))
        eSize->setText(QStringLiteral("50"));
}

bool TCalculatedFieldForm::eventFilter(QObject* watched, QEvent* event)
{
    // For example, focusing an empty label while the name is "Total" sets it to "Total". A label
    // the user has already typed is left alone.
    if (watched == eDisplayLabel && event->type() == QEvent::FocusIn && eDisplayLabel->text().isEmpty() &&
        !eFieldName->text().isEmpty())
        eDisplayLabel->setText(eFieldName->text());
    // The event still goes on to the base class, so focus is handled as usual.
    return QDialog::eventFilter(watched, event);
}

void TCalculatedFieldForm::btnExpressionClick()
{
    TExprEditorForm editor(this);
    editor.ShowPages(epFunctions);
    editor.AddNoCategory();
    editor.SetEnvironment(environment_);
    // The editor is told that there are no field values when there is no dataset, or when it is
    // inactive or empty.
    if (!dataSet_ || !dataSet_->Active() || dataSet_->IsEmpty())
        editor.NoFieldValues = QStringLiteral("The data fields have no values: the query's test gave no row.");
    editor.eExpression->setText(eExpression->text());
    QTreeWidgetItem* group = editor.AddDataFieldGroup(QStringLiteral("Dataset"));
    // Only the names are offered: each field of the dataset becomes an entry under "Dataset".
    if (dataSet_)
        for (const auto& field : dataSet_->Fields())
            editor.AddDataField(group, field->FieldName(), false);
    // On Cancel the old expression stays.
    if (editor.exec() == QDialog::Accepted)
        eExpression->setText(editor.eExpression->text());
}

void TCalculatedFieldForm::btnOkClick()
{
    CheckIdentifierName(eFieldName->text(), QStringLiteral("Enter field name."), QStringLiteral("Field name"));
    // Size is checked only for String. For example, "abc" fails the number test, "0" and "300"
    // fail the range, and "50" passes.
    if (eDataType->currentIndex() == 0) {
        bool ok = false;
        const int size = eSize->text().toInt(&ok);
        if (!ok)
            ShowErrorAndAbort(QStringLiteral("Size is not a valid number."));
        if (size < 1 || size > 255)
            ShowErrorAndAbort(QStringLiteral("Size must be betwen 1 and 255."));
    }
    accept();
}

} // namespace vornal::desktop
