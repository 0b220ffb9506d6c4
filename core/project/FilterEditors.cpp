/*
 * Carries the filter-editor rules shared by the desktop and web panels: which variables get
 * editors and of what kind, how a combo's allowed values split into shown entries and answered
 * values, how picker dates convert to and from the variables' text form, and how an editor binds
 * to its variable. TFilterEditorBase holds a raw variable pointer plus that variable's list, and
 * every use goes through Variable(), which first confirms the pointer is still an item of the
 * list. Applying edits takes two passes: CheckChangedFilterEditors validates every changed editor,
 * and only then does CommitChangedFilterEditors commit, rebind and collect the name and value
 * pairs.
 */
#include "FilterEditors.h"

#include "DashboardVariables.h"
#include "DateTime.h"
#include "Format.h"

#include <QSet>

namespace vornal {

std::vector<TDashboardVariable*> PromptedVariables(const TDashboardVariables& Variables)
{
    std::vector<TDashboardVariable*> prompted;
    QSet<QString> seen;
    for (int i = 0; i < Variables.Count(); ++i) {
        TDashboardVariable* variable = Variables.Items(i);
        // Upper-casing makes "Region" and "REGION" one name; only prompted variables claim a name,
        // so an unprompted one never hides a later prompted one.
        const QString name = variable->VarName().toUpper();
        if (!variable->Prompt() || seen.contains(name))
            continue;
        seen.insert(name);
        prompted.push_back(variable);
    }
    return prompted;
}

TFilterEditorKind FilterEditorKind(const TDashboardVariable& Variable)
{
    if (Variable.AllowedValues()->Count() > 0)
        return TFilterEditorKind::Combo;
    return Variable.VarType() == vtDate ? TFilterEditorKind::DatePicker : TFilterEditorKind::Edit;
}

QString FilterEditorName(TFilterEditorKind Kind, const QString& VarName)
{
    switch (Kind) {
    case TFilterEditorKind::DatePicker: return QStringLiteral("DatePicker") + VarName;
    case TFilterEditorKind::Combo: return QStringLiteral("Combo") + VarName;
    case TFilterEditorKind::Edit: break;
    }
    return QStringLiteral("Edit") + VarName;
}

TFilterChoices TFilterChoices::FromAllowed(const TStrings& Allowed)
{
    TFilterChoices choices;
    // Only the first entry decides the layout: with "1;North" first, every entry splits, giving
    // value "1" shown as "North".
    const bool paired = Allowed.Count() > 0 && Allowed.Get(0).contains(u';');
    for (int i = 0; i < Allowed.Count(); ++i) {
        const QString& entry = Allowed.Get(i);
        const qsizetype split = paired ? entry.indexOf(u';') : -1;
        if (!paired) {
            choices.Entries << entry;
        } else if (split < 0) {
            choices.Entries << entry;
            choices.Values << entry;
        } else {
            choices.Entries << entry.mid(split + 1);
            choices.Values << entry.left(split);
        }
    }
    return choices;
}

int TFilterChoices::IndexOf(const QString& Value) const
{
    // With a value list the lookup is by value, not by shown text: "1" finds "1;North", "North"
    // finds nothing.
    return Values.isEmpty() ? Entries.indexOf(Value) : Values.indexOf(Value);
}

int TFilterChoices::ReadIndex(int Shown) const
{
    // Without values a -1 stays -1; ValueAt then answers the shown text anyway.
    return Shown < 0 && !Values.isEmpty() ? 0 : Shown;
}

QString TFilterChoices::ValueAt(int Index, const QString& ShownText) const
{
    if (Values.isEmpty())
        return ShownText;
    // An index outside the value list answers an empty value.
    return Index >= 0 && Index < Values.size() ? Values.at(Index) : QString();
}

bool TFilterChoices::Allows(const QString& Value) const
{
    return IndexOf(Value) >= 0;
}

TFilterChoices TFilterChoices::Including(const QString& Value) const
{
    if (Allows(Value))
        return *this;
    TFilterChoices choices = *this;
    choices.Entries.prepend(Value);
    // Prepending to both lists keeps them aligned; the added value sits at index 0 as its own
    // entry and value.
    if (!choices.Values.isEmpty())
        choices.Values.prepend(Value);
    return choices;
}

QString FilterDateText(const TDashboardVariable& Variable, const QDate& Date)
{
    if (!Date.isValid())
        return QString();
    const FormatSettings fs = Variable.TextSettings();
    return FormatDateTime(fs.shortDateFormat, FromQDate(Date), fs);
}

QDate FilterDateOfText(const TDashboardVariable& Variable, const QString& Text)
{
    // Whitespace-only text counts as empty and gives an invalid QDate instead of reaching
    // StrToDate.
    if (Text.trimmed().isEmpty())
        return QDate();
    return ToQDateTime(StrToDate(Text, Variable.TextSettings())).date();
}

QString FilterVariableTitle(const TDashboardVariable& Variable)
{
    QString caption = Variable.LabelCaption().trimmed();
    // "Region:" becomes "Region"; a caption of only ":" ends empty and falls back to the variable
    // name.
    if (caption.endsWith(u':'))
        caption.chop(1);
    return caption.isEmpty() ? Variable.VarName() : caption;
}

TFilterEditorBase::TFilterEditorBase(TDashboardVariable* Variable)
    : variable_(Variable), variables_(Variable ? Variable->Variables() : nullptr)
{
}

TFilterEditorBase::~TFilterEditorBase()
{
    if (TDashboardVariable* variable = Variable())
        variable->UnbindFilterControl(this);
}

TDashboardVariable* TFilterEditorBase::Variable() const
{
    // Compared, never read: a variable deleted since may be freed.
    if (!variables_)
        return variable_;
    // Linear scan over the current items: null as soon as the variable has been removed from its
    // collection.
    for (int i = 0; i < variables_->Count(); ++i)
        if (variables_->Items(i) == variable_)
            return variable_;
    return nullptr;
}

void TFilterEditorBase::BindVariable()
{
    if (TDashboardVariable* variable = Variable())
        variable->BindFilterControl(this);
}

void TFilterEditorBase::ShowVariableValue()
{
    if (TDashboardVariable* variable = Variable()) {
        committed_ = variable->GetValueText();
        SetValue(committed_);
    }
}

QString TFilterEditorBase::GetVariableName()
{
    TDashboardVariable* variable = Variable();
    return variable ? variable->VarName() : QString();
}

QString TFilterEditorBase::GetVariableValue()
{
    TDashboardVariable* variable = Variable();
    if (!variable)
        return GetValue();
    const Variant value = variable->GetValue();
    // An empty value read through this very editor means its committed text was empty or failed to
    // parse; passing the raw text on lets the later set raise for that text.
    if (value.isEmpty() && variable->FilterControl() == this)
        return GetValue();
    return variable->ValueText(value);
}

void CheckChangedFilterEditors(const std::vector<TFilterEditorBase*>& Editors)
{
    for (TFilterEditorBase* editor : Editors) {
        TDashboardVariable* variable = editor->Variable();
        const QString value = editor->GetValue();
        // Unchanged editors are skipped, so an editor nobody touched is never validated, even if
        // its committed text would now fail.
        if (!variable || value == editor->GetCommittedValue())
            continue;
        const TStrings& allowed = *variable->AllowedValues();
        // The allowed-values check runs before parsing, so a text outside the list is reported as
        // not allowed even when it would parse.
        if (allowed.Count() > 0 && !TFilterChoices::FromAllowed(allowed).Allows(value))
            throw Exception(
                QStringLiteral("\"%1\" is not an allowed value of %2").arg(value, FilterVariableTitle(*variable)));
        try {
            variable->CheckValueText(value);
        } catch (const Exception& e) {
            // Several editors may refuse alike: the message names the one.
            throw Exception(QStringLiteral("%1: %2").arg(FilterVariableTitle(*variable), e.message()));
        }
    }
}

std::vector<TVariableValue> CommitChangedFilterEditors(const std::vector<TFilterEditorBase*>& Editors)
{
    // Every check runs before any commit: if one editor fails, no editor is committed and no value
    // is returned.
    CheckChangedFilterEditors(Editors);
    std::vector<TVariableValue> values;
    for (TFilterEditorBase* editor : Editors) {
        if (!editor->Variable() || editor->GetValue() == editor->GetCommittedValue())
            continue;
        editor->CommitValue();
        // Applied is what this editor shows, also when another panel's editor
        // of the same variable was bound last.
        editor->BindVariable();
        // Just bound, this editor is the one the variable reads, so the value answered is its
        // freshly committed text in the variable's form.
        values.push_back({editor->GetVariableName(), editor->GetVariableValue()});
    }
    return values;
}

} // namespace vornal
