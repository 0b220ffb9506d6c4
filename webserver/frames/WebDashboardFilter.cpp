#include "WebDashboardFilter.h"

#include "DashboardProject.h"
#include "DashboardVariables.h"
#include "DateTime.h"
#include "Format.h"
#include "WebLabels.h"

#include <QSet>

namespace vornal::web {

namespace {

constexpr int kRowStep = 30;
constexpr int kFilterRowHeight = 21;

// The project's locale with the variables' own date and time forms.
FormatSettings TextSettings(const TDashboardVariable& variable)
{
    FormatSettings fs = variable.Variables() ? variable.Variables()->Settings() : FormatSettings::defaults();
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.dateSeparator = u'.';
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.timeSeparator = u':';
    return fs;
}


// An allowed value with ";" in it is a value and the text shown for it.
bool PairedValues(const TStrings& allowed) { return allowed.Count() > 0 && allowed.Get(0).contains(u';'); }

QString ValuePart(const QString& entry)
{
    const qsizetype split = entry.indexOf(u';');
    return split < 0 ? entry : entry.left(split);
}

QString TextPart(const QString& entry)
{
    const qsizetype split = entry.indexOf(u';');
    return split < 0 ? entry : entry.mid(split + 1);
}

void CheckAllowed(TDashboardVariable& variable, const QString& value)
{
    const TStrings& allowed = *variable.AllowedValues();
    if (allowed.Count() == 0)
        return;
    const bool paired = PairedValues(allowed);
    for (int i = 0; i < allowed.Count(); ++i)
        if ((paired ? ValuePart(allowed.Get(i)) : allowed.Get(i)) == value)
            return;
    throw Exception(QStringLiteral("\"%1\" is not an allowed value of %2").arg(value, variable.VarName()));
}

const Region* PageRoot(const Region* region)
{
    while (region->parent())
        region = region->parent();
    return region;
}

} // namespace

TFilterEditor::~TFilterEditor()
{
    if (variable_ && variable_->FilterControl() == this)
        variable_->SetFilterControl(nullptr);
}

QString TFilterEditor::GetVariableName() { return variable_->VarName(); }

QString TFilterEditor::GetVariableValue()
{
    const Variant value = variable_->GetValue();
    // A text the variable cannot read goes on as it is, so that setting it
    // fails with an error that names it.
    if (value.isEmpty() && variable_->FilterControl() == this)
        return GetValue();
    return variable_->ValueText(value);
}

TDashboardEdit::TDashboardEdit(QString name, TDashboardVariable* Variable)
    : Edit(std::move(name)), TFilterEditor(Variable)
{
    setText(Variable->ValueText(Variable->GetDefaultValue()));
    CommitValue();
}

TDashboardDatePicker::TDashboardDatePicker(QString name, TDashboardVariable* Variable)
    : DateEdit(std::move(name)), TFilterEditor(Variable)
{
    const Variant value = Variable->GetDefaultValue();
    if (!value.isNullOrEmpty())
        setDate(ToQDateTime(value.toDateTime(TextSettings(*Variable))).date());
    CommitValue();
}

QString TDashboardDatePicker::GetValue()
{
    if (!date().isValid())
        return QString();
    const FormatSettings fs = TextSettings(*variable_);
    return FormatDateTime(fs.shortDateFormat, FromQDate(date()), fs);
}

void TDashboardDatePicker::SetValue(const QString& Value)
{
    if (Value.trimmed().isEmpty()) {
        setDate(QDate());
        return;
    }
    setDate(ToQDateTime(StrToDate(Value, TextSettings(*variable_))).date());
}

TDashboardCombo::TDashboardCombo(QString name, TDashboardVariable* Variable)
    : ComboBox(std::move(name)), TFilterEditor(Variable)
{
    CommitValue();
    const TStrings& allowed = *Variable->AllowedValues();
    const bool paired = PairedValues(allowed);
    QStringList entries;
    for (int i = 0; i < allowed.Count(); ++i) {
        const QString& entry = allowed.Get(i);
        entries << (paired ? TextPart(entry) : entry);
        if (paired)
            values_ << ValuePart(entry);
    }
    setItems(entries);
    SetValue(Variable->ValueText(Variable->GetDefaultValue()));
}

QString TDashboardCombo::GetValue()
{
    if (values_.isEmpty())
        return text();
    if (itemIndex() < 0)
        setItemIndex(0);
    return itemIndex() >= 0 ? values_.at(itemIndex()) : QString();
}

void TDashboardCombo::SetValue(const QString& Value)
{
    setItemIndex(values_.isEmpty() ? items().indexOf(Value) : values_.indexOf(Value));
}

QString TFilterFrame::FreeName(const QString& Name) const
{
    return PageRoot(this)->findControl(Name) ? name() + Name : Name;
}

void TFilterFrame::ProjectChanged(TDashboardProject* Project)
{
    clear();
    int y = 10;
    const int w = width();
    if (Project) {
        TDashboardVariables* variables = Project->Variables();
        QSet<QString> seen;
        for (int i = 0; i < variables->Count(); ++i) {
            TDashboardVariable* variable = variables->Items(i);
            // One editor per name: a later variable of a name seen before gets none.
            const QString& varName = variable->VarName();
            if (!variable->Prompt() || seen.contains(varName.toUpper()))
                continue;
            seen.insert(varName.toUpper());

            auto* label = add<Label>(FreeName(QStringLiteral("Label") + varName));
            label->setBounds(10, y, w / 2 - 20, kFilterRowHeight);
            label->setAutoSize(false);
            label->setText(variable->LabelCaption());

            auto place = [&](auto* editor) {
                editor->setBounds(w / 2, y, w / 2 - 10, kFilterRowHeight);
                variable->SetFilterControl(editor);
            };
            if (variable->AllowedValues()->Count() > 0)
                place(add<TDashboardCombo>(FreeName(QStringLiteral("Combo") + varName), variable));
            else if (variable->VarType() == vtDate)
                place(add<TDashboardDatePicker>(FreeName(QStringLiteral("DatePicker") + varName), variable));
            else
                place(add<TDashboardEdit>(FreeName(QStringLiteral("Edit") + varName), variable));
            y += kRowStep;
        }
    }
    auto* button = add<Button>(QStringLiteral("RefreshButton") + name());
    button->setCaption(QStringLiteral("Refresh"));
    button->setBounds(w / 2, y, 90, 25);
    button->setOnClick([this] { Refresh(); });
}

void TFilterFrame::Refresh()
{
    std::vector<TFilterEditor*> editors;
    for (const auto& child : children())
        if (auto* editor = dynamic_cast<TFilterEditor*>(child.get()))
            editors.push_back(editor);
    for (TFilterEditor* editor : editors) {
        const QString value = editor->GetValue();
        if (value == editor->GetCommittedValue())
            continue;
        CheckAllowed(*editor->Variable(), value);
        editor->CommitValue();
        // The editor applied is the one its variable reads and shows.
        editor->Variable()->SetFilterControl(editor);
        ApplyFilterControl(editor);
    }
}

} // namespace vornal::web
