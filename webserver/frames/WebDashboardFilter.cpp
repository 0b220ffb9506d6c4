#include "WebDashboardFilter.h"

#include "DashboardProject.h"
#include "DashboardVariables.h"
#include "LabelHeight.h"
#include "WebLabels.h"

#include <algorithm>

namespace vornal::web {

namespace {

constexpr int kRowStep = 30;
constexpr int kFilterRowHeight = 21;
constexpr int kButtonWidth = 90;

const Region* PageRoot(const Region* region)
{
    while (region->parent())
        region = region->parent();
    return region;
}

} // namespace

TDashboardEdit::TDashboardEdit(QString name, TDashboardVariable* Variable)
    : Edit(std::move(name)), TFilterEditorBase(Variable)
{
    setText(Variable->ValueText(Variable->GetDefaultValue()));
    CommitValue();
}

TDashboardDatePicker::TDashboardDatePicker(QString name, TDashboardVariable* Variable)
    : DateEdit(std::move(name)), TFilterEditorBase(Variable)
{
    setDate(FilterDefaultDate(*Variable));
    CommitValue();
}

QString TDashboardDatePicker::GetValue()
{
    const TDashboardVariable* variable = Variable();
    return variable ? FilterDateText(*variable, date()) : QString();
}

void TDashboardDatePicker::SetValue(const QString& Value)
{
    if (const TDashboardVariable* variable = Variable())
        setDate(FilterDateOfText(*variable, Value));
}

TDashboardCombo::TDashboardCombo(QString name, TDashboardVariable* Variable)
    : ComboBox(std::move(name)), TFilterEditorBase(Variable), choices_(TFilterChoices::FromAllowed(*Variable->AllowedValues()))
{
    CommitValue();
    setItems(choices_.Entries);
    SetValue(Variable->ValueText(Variable->GetDefaultValue()));
}

QString TDashboardCombo::GetValue()
{
    setItemIndex(choices_.ReadIndex(itemIndex()));
    return choices_.ValueAt(itemIndex(), text());
}

void TDashboardCombo::SetValue(const QString& Value)
{
    setItemIndex(choices_.IndexOf(Value));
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
        for (TDashboardVariable* variable : PromptedVariables(*Project->Variables())) {
            const QString& varName = variable->VarName();
            auto* label = add<Label>(FreeName(QStringLiteral("Label") + varName));
            // A caption longer than its room wraps, and the next row moves down for it.
            const int labelHeight = LabelTextHeight(variable->LabelCaption(), label->font(), w / 2 - 20, kFilterRowHeight);
            label->setBounds(10, y, w / 2 - 20, labelHeight);
            label->setAutoSize(false);
            label->setText(variable->LabelCaption());

            const TFilterEditorKind kind = FilterEditorKind(*variable);
            const QString editorName = FreeName(FilterEditorName(kind, varName));
            TFilterEditorBase* editor = nullptr;
            auto place = [&](auto* control) {
                control->setBounds(w / 2, y, w / 2 - 10, kFilterRowHeight);
                editor = control;
            };
            switch (kind) {
            case TFilterEditorKind::Combo: place(add<TDashboardCombo>(editorName, variable)); break;
            case TFilterEditorKind::DatePicker: place(add<TDashboardDatePicker>(editorName, variable)); break;
            case TFilterEditorKind::Edit: place(add<TDashboardEdit>(editorName, variable)); break;
            }
            editor->BindVariable();
            y += std::max(kRowStep, labelHeight + kRowStep - kFilterRowHeight);
        }
    }
    auto* button = add<Button>(QStringLiteral("RefreshButton") + name());
    button->setCaption(QStringLiteral("Refresh"));
    // Under the editors; in a narrow frame from the labels' edge, so that it
    // stays inside.
    const int buttonLeft = w - w / 2 - 10 >= kButtonWidth ? w / 2 : 10;
    button->setBounds(buttonLeft, y, std::max(1, std::min(kButtonWidth, w - 10 - buttonLeft)), 25);
    button->setOnClick([this] { Refresh(); });
}

void TFilterFrame::Refresh()
{
    std::vector<TFilterEditorBase*> editors;
    for (const auto& child : children())
        if (auto* editor = dynamic_cast<TFilterEditorBase*>(child.get()))
            editors.push_back(editor);
    CheckChangedFilterEditors(editors);
    for (TFilterEditorBase* editor : editors) {
        if (editor->GetValue() == editor->GetCommittedValue() || !editor->Variable())
            continue;
        const QString committed = editor->GetCommittedValue();
        editor->CommitValue();
        // The editor applied is the one its variable reads and shows.
        editor->BindVariable();
        try {
            ApplyFilterControl(editor);
        } catch (const Exception&) {
            // The panels that failed refresh again at the next Refresh.
            editor->SetCommittedValue(committed);
            throw;
        }
    }
}

} // namespace vornal::web
