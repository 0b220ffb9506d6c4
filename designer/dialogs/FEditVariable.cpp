/*
 * Implements the variable dialog. Load copies an existing variable into the fields and remembers
 * its index; without Load, OK appends a new variable. Changing the input type refills the default
 * expression, and focus changes fill the label and result value from the name. The ellipsis
 * buttons open the expression editor. OK checks the name, evaluates the default on a temporary
 * variable, compiles the result value, and only then writes the fields to the variable and marks
 * the current dashboard modified.
 */
#include "FEditVariable.h"

#include "ActionGuard.h"
#include "DashboardCanvas.h"
#include "DashboardVariables.h"
#include "IdentifierCheck.h"
#include "dsCodeEditor.h"
#include "dsExpr.h"
#include "dsExprEditor.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace vornal::desktop {

namespace {

// A variable of the collection for as long as it lives.
class TTemporaryVariable {
public:
    // Adds a variable when constructed and deletes it, by the index it has at that moment, when
    // destroyed. Trial evaluations therefore run on a real member of the collection and leave it
    // unchanged even when a setter or evaluation throws.
    explicit TTemporaryVariable(TDashboardVariables& Variables) : variables_(Variables), variable_(Variables.Add()) {}
    ~TTemporaryVariable() { variables_.Delete(variable_->Index()); }
    // Copying is blocked so the variable is deleted exactly once.
    TTemporaryVariable(const TTemporaryVariable&) = delete;
    TTemporaryVariable& operator=(const TTemporaryVariable&) = delete;

    TDashboardVariable* operator->() const { return variable_; }

private:
    TDashboardVariables& variables_;
    TDashboardVariable* variable_;
};

// Index i holds the default for combo entry i (String, Integer, Float, Date, Time); choosing Date,
// entry 3, puts DATE() into the default field.
const char* const kVariableTypeDefaults[] = {"''", "0", "0", "DATE()", "TIME()"};

QPushButton* MakeEllipsisButton(const char* Name)
{
    auto* button = new QPushButton(QStringLiteral("..."));
    button->setObjectName(QString::fromLatin1(Name));
    button->setAutoDefault(false);
    // Not auto-default, so Enter reaches OK, the default button.
    button->setFixedWidth(25);
    return button;
}

} // namespace

TEditVariableForm::TEditVariableForm(TdsExprEnvironment* Environment, TDashboardVariables* Variables, QWidget* parent)
    : QDialog(parent), environment_(Environment), variables_(Variables)
{
    setWindowTitle(QStringLiteral("Edit variable"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    eVarName = named(new QLineEdit, "eVarName");
    eDisplayLabel = named(new QLineEdit, "eDisplayLabel");
    eDataType = named(new QComboBox, "eDataType");
    eDataType->addItems({QStringLiteral("String"), QStringLiteral("Integer"), QStringLiteral("Float"),
                         QStringLiteral("Date"), QStringLiteral("Time")});
    // No type is chosen until showEvent or Load sets one, so either path produces a change signal.
    eDataType->setCurrentIndex(-1);
    eDefault = named(new QLineEdit, "eDefault");
    btnDefaultValue = MakeEllipsisButton("btnDefaultValue");
    eExpression = named(new QLineEdit, "eExpression");
    btnExpression = MakeEllipsisButton("btnExpression");
    eAllowedValues = named(new QPlainTextEdit, "eAllowedValues");
    // A tab would become part of a value; Tab moves on as in every other field.
    eAllowedValues->setTabChangesFocus(true);
    cbPrompt = named(new QCheckBox(QStringLiteral("&Prompt")), "cbPrompt");
    btnOk = named(new QPushButton(QStringLiteral("&OK")), "btnOk");
    btnOk->setDefault(true);
    btnCancel = named(new QPushButton(QStringLiteral("&Cancel")), "btnCancel");

    auto withButton = [](QLineEdit* edit, QPushButton* button) {
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    auto caption = [](const char* text, QWidget* field) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setBuddy(field);
        return label;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption("Variable &name:", eVarName));
    layout->addWidget(eVarName);
    layout->addWidget(caption("Display &label:", eDisplayLabel));
    layout->addWidget(eDisplayLabel);
    layout->addWidget(caption("&Input type:", eDataType));
    layout->addWidget(eDataType);
    layout->addWidget(caption("&Default value:", eDefault));
    layout->addLayout(withButton(eDefault, btnDefaultValue));
    layout->addWidget(caption("&Result value:", eExpression));
    layout->addLayout(withButton(eExpression, btnExpression));
    layout->addWidget(caption("&Allowed values:", eAllowedValues));
    layout->addWidget(eAllowedValues, 1);
    layout->addWidget(cbPrompt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // Room for four allowed values; the dialog keeps the size its rows need.
    eAllowedValues->setMinimumHeight(4 * eAllowedValues->fontMetrics().lineSpacing() +
                                     2 * (eAllowedValues->frameWidth() + 4));
    // The width is fixed at 304; the height is 362 or the layout's minimum, whichever is larger.
    setFixedSize(304, qMax(362, layout->minimumSize().height()));

    // The two filters fill the label and the result value from the name.
    eVarName->installEventFilter(this);
    eDisplayLabel->installEventFilter(this);
    connect(eDataType, &QComboBox::currentIndexChanged, this, &TEditVariableForm::DataTypeChanged);
    connect(btnDefaultValue, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDefaultValueClick(); }); });
    connect(btnExpression, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnExpressionClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditVariableForm::Load(const TDashboardVariable& Variable)
{
    // An index of 0 or more makes OK overwrite this variable instead of adding one, and lets this
    // variable keep its own name.
    loadedIndex_ = Variable.Index();
    // Setting the type below fires DataTypeChanged; while loading_ is true, the stored default is
    // not replaced.
    loading_ = true;
    eVarName->setText(Variable.VarName());
    eDisplayLabel->setText(Variable.LabelCaption());
    // The combo's entry order must follow the TVariableType values.
    eDataType->setCurrentIndex(int(Variable.VarType()));
    eDefault->setText(Variable.DefaultExpr());
    eExpression->setText(Variable.Expression());
    // Allowed values are shown one per line, and OK reads them back from the same text.
    eAllowedValues->setPlainText(Variable.AllowedValues()->ToStringList().join(u'\n'));
    cbPrompt->setChecked(Variable.Prompt());
    loading_ = false;
}

void TEditVariableForm::showEvent(QShowEvent* event)
{
    // Only a dialog that was not loaded still has no type here; setting it fires DataTypeChanged
    // with loading_ false, which fills in that type's default.
    if (eDataType->currentIndex() < 0)
        eDataType->setCurrentIndex(int(vtString));
    QDialog::showEvent(event);
}

void TEditVariableForm::DataTypeChanged(int Index)
{
    // -1 and any index past the table are ignored. Every user change of type replaces the default
    // text, even text typed by hand.
    if (loading_ || Index < 0 || Index >= int(std::size(kVariableTypeDefaults)))
        return;
    eDefault->setText(QString::fromLatin1(kVariableTypeDefaults[Index]));
}

bool TEditVariableForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eDisplayLabel && event->type() == QEvent::FocusIn) {
        // The label is filled only on entering an empty label field while a name exists.
        if (eDisplayLabel->text().isEmpty() && !eVarName->text().isEmpty())
            eDisplayLabel->setText(eVarName->text());
    } else if (watched == eVarName && event->type() == QEvent::FocusOut) {
        // Only a name that OK would take becomes the result value.
        if (eExpression->text().isEmpty() && IsIdentifierName(eVarName->text()))
            eExpression->setText(eVarName->text());
    }
    // The base filter still runs, so the fields receive their focus events.
    return QDialog::eventFilter(watched, event);
}

bool TEditVariableForm::EditExpression(QLineEdit* Edit, bool WithVariables)
{
    TExprEditorForm editor(this);
    // The editor starts on the functions page with the dialog's environment.
    editor.ShowPages(epFunctions);
    editor.AddNoCategory();
    editor.SetEnvironment(environment_);
    if (WithVariables && variables_) {
        for (int i = 0; i < variables_->Count(); ++i) {
            TDashboardVariable* variable = variables_->Items(i);
            // An empty Variant stays as the value when evaluation throws.
            Variant value;
            try {
                value = variable->GetValue();
            } catch (const Exception&) {
                // A variable whose value fails is listed without one.
            }
            editor.AddVariable(variable->VarName(), QStringLiteral("Variables"), value);
        }
        // A loaded variable is already listed by the loop above. A new one, once it has a name, is
        // added too, with the value of its default expression evaluated on a temporary variable.
        if (loadedIndex_ < 0 && !eVarName->text().isEmpty()) {
            Variant value;
            try {
                TTemporaryVariable own(*variables_);
                own->SetVarName(eVarName->text());
                // qMax maps the "no type" index -1 to 0.
                own->SetVarType(TVariableType(qMax(0, eDataType->currentIndex())));
                own->SetDefaultExpr(eDefault->text());
                value = own->GetDefaultValue();
            } catch (const Exception&) {
            }
            editor.AddVariable(eVarName->text(), QStringLiteral("Variables"), value);
        }
    }
    // Cancelling returns false and leaves the field unchanged.
    editor.eExpression->setText(Edit->text());
    if (editor.exec() != QDialog::Accepted)
        return false;
    Edit->setText(editor.eExpression->text());
    return true;
}

void TEditVariableForm::btnDefaultValueClick()
{
    // The default value's editor lists no variables.
    EditExpression(eDefault, false);
}

void TEditVariableForm::btnExpressionClick()
{
    EditExpression(eExpression, true);
}

// Compiles the result expression as the variable will, over the names of the
// variables and this one's; the variable's own name needs no compiling.
void TEditVariableForm::CheckResultExpression(const QString& Name) const
{
    const QString text = eExpression->text();
    // Trimmed and ignoring case: with name "Region", a result value of " region " is not compiled.
    if (text.trimmed().isEmpty() || text.trimmed().compare(Name, Qt::CaseInsensitive) == 0)
        return;
    try {
        TdsRPNExpr expr;
        // Uses the collection's environment when there is one, else the dialog's.
        expr.SetEnvironment(variables_ ? variables_->Environment() : environment_);
        if (variables_)
            for (int i = 0; i < variables_->Count(); ++i)
                expr.Variables().Add().Name = variables_->Items(i)->VarName();
        // The variable's own name is added as well, so a result value may refer to it.
        expr.Variables().Add().Name = Name;
        expr.SetExpression(text);
        expr.Compile();
    } catch (const Exception& e) {
        // Focus goes to the result field before the message, so the user lands on the text to
        // correct.
        eExpression->setFocus();
        ShowErrorAndAbort(QStringLiteral("Result value error: ") + e.message());
    }
}

void TEditVariableForm::btnOkClick()
{
    const QString name = eVarName->text();
    CheckIdentifierName(name, QStringLiteral("Enter var name."), QStringLiteral("Variable name"));
    // Names are bound ignoring case: two that differ only in case cannot be told apart.
    if (const TDashboardVariable* other = variables_->FindVariable(name); other && other->Index() != loadedIndex_) {
        // Only another variable counts: when editing x, renaming it to "X" passes because the
        // match has loadedIndex_.
        eVarName->setFocus();
        ShowErrorAndAbort(QStringLiteral("A variable named %1 exists already.").arg(other->VarName()));
    }

    // With no type chosen, qMax uses index 0.
    const auto type = TVariableType(qMax(0, eDataType->currentIndex()));
    try {
        // Evaluates the default on a temporary variable at the end of the collection and discards
        // the result; the temporary is deleted on leaving the try block, even when it throws.
        TTemporaryVariable trial(*variables_);
        trial->SetVarType(type);
        trial->SetDefaultExpr(eDefault->text());
        trial->GetDefaultValue();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        ShowErrorAndAbort(QStringLiteral("Default value error: ") + e.message());
    }

    CheckResultExpression(name);

    // The collection changes only here, after every check has passed.
    TDashboardVariable* variable = loadedIndex_ >= 0 ? variables_->Items(loadedIndex_) : variables_->Add();
    variable->SetVarName(name);
    variable->SetLabelCaption(eDisplayLabel->text());
    variable->SetVarType(type);
    variable->SetDefaultExpr(eDefault->text());
    variable->SetExpression(eExpression->text());
    variable->AllowedValues()->SetText(eAllowedValues->toPlainText());
    variable->SetPrompt(cbPrompt->isChecked());
    // Skipped when there is no current dashboard.
    if (TDashboard* dashboard = CurrentDashboard())
        dashboard->SetModified(true);
    accept();
}

} // namespace vornal::desktop
