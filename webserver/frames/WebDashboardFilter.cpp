/*
 * Builds a filter frame's controls from a project's prompted variables: one label and one editor
 * per variable, then a Refresh button. ProjectChanged drops all earlier controls and lays out the
 * rows from top to bottom, and each editor is bound to its variable when it is created. Refresh
 * later gathers the editors among the frame's children, hands them to CommitChangedFilterEditors
 * and applies what that answers.
 */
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
constexpr int kNarrowestLabel = 100; // beside its editor

// Climbs parents up to the region that has none, so a name is checked across the whole page.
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
    ShowVariableValue();
}

TDashboardDatePicker::TDashboardDatePicker(QString name, TDashboardVariable* Variable)
    : DateEdit(std::move(name)), TFilterEditorBase(Variable)
{
    ShowVariableValue();
}

QString TDashboardDatePicker::GetValue()
{
    const TDashboardVariable* variable = Variable();
    // An editor without a variable reads as an empty value.
    return variable ? FilterDateText(*variable, date()) : QString();
}

void TDashboardDatePicker::SetValue(const QString& Value)
{
    if (const TDashboardVariable* variable = Variable())
        setDate(FilterDateOfText(*variable, Value));
}

TDashboardCombo::TDashboardCombo(QString name, TDashboardVariable* Variable)
    : ComboBox(std::move(name)), TFilterEditorBase(Variable),
      allowed_(TFilterChoices::FromAllowed(*Variable->AllowedValues())), choices_(allowed_)
{
    setItems(choices_.Entries);
    ShowVariableValue();
}

QString TDashboardCombo::GetValue()
{
    // The index that ReadIndex gives is set back on the box before the value is read.
    setItemIndex(choices_.ReadIndex(itemIndex()));
    return choices_.ValueAt(itemIndex(), text());
}

void TDashboardCombo::SetValue(const QString& Value)
{
    // The entries are rebuilt only when the value changes which choices show.
    TFilterChoices shown = allowed_.Including(Value);
    if (shown != choices_) {
        choices_ = std::move(shown);
        setItems(choices_.Entries);
    }
    setItemIndex(choices_.IndexOf(Value));
}

QString TFilterFrame::FreeName(const QString& Name) const
{
    // A name already used anywhere on the page gets this frame's name as a prefix.
    return PageRoot(this)->findControl(Name) ? name() + Name : Name;
}

void TFilterFrame::ProjectChanged(TDashboardProject* Project)
{
    clear();
    int y = 10;
    const int w = width();
    const QString buttonName = QStringLiteral("RefreshButton") + name();
    // Labels beside their editors; in a frame too narrow for that, each label
    // above its editor across the frame.
    const bool stacked = w / 2 - 20 < kNarrowestLabel;
    const int labelWidth = stacked ? w - 20 : w / 2 - 20;
    const int editorLeft = stacked ? 10 : w / 2;
    const int editorWidth = stacked ? w - 20 : w / 2 - 10;
    if (Project) {
        for (TDashboardVariable* variable : PromptedVariables(*Project->Variables())) {
            const QString& varName = variable->VarName();
            auto* label = add<Label>(FreeName(QStringLiteral("Label") + varName));
            // A caption longer than its room wraps, and the rest of the row moves down for it.
            const int labelHeight = LabelTextHeight(variable->LabelCaption(), label->font(), labelWidth, kFilterRowHeight);
            label->setBounds(10, y, labelWidth, labelHeight);
            label->setAutoSize(false);
            label->setText(variable->LabelCaption());
            const int editorTop = stacked ? y + labelHeight + 2 : y;

            const TFilterEditorKind kind = FilterEditorKind(*variable);
            const QString editorName = FreeName(FilterEditorName(kind, varName));
            TFilterEditorBase* editor = nullptr;
            auto place = [&](auto* control) {
                control->setBounds(editorLeft, editorTop, editorWidth, kFilterRowHeight);
                editor = control;
            };
            switch (kind) {
            case TFilterEditorKind::Combo: place(add<TDashboardCombo>(editorName, variable)); break;
            case TFilterEditorKind::DatePicker: place(add<TDashboardDatePicker>(editorName, variable)); break;
            case TFilterEditorKind::Edit: place(add<TDashboardEdit>(editorName, variable)); break;
            }
            // Enter in a field is this filter's Refresh.
            if (kind != TFilterEditorKind::Combo)
                dynamic_cast<Control*>(editor)->setEnterButton(buttonName);
            editor->BindVariable();
            // Example: side by side with a 21-high label, y moves by 30, and a label wrapped to 40
            // high moves it by 49. Stacked with a 21-high label, the editor sits at y + 23 and y
            // moves by 53.
            y = std::max(y + kRowStep, std::max(y + labelHeight, editorTop + kFilterRowHeight) + kRowStep - kFilterRowHeight);
        }
    }
    auto* button = add<Button>(buttonName);
    button->setCaption(QStringLiteral("Refresh"));
    // Under the editors, and inside a narrow frame.
    button->setBounds(editorLeft, y, std::max(1, std::min(kButtonWidth, w - 10 - editorLeft)), 25);
    button->setOnClick([this] { Refresh(); });
    // Editors that need more than the frame's height scroll within it.
    setScrollBars(y + 25 > height());
}

void TFilterFrame::Refresh()
{
    std::vector<TFilterEditorBase*> editors;
    // Only children that are filter editors are collected, in child order; the labels and the
    // button fail the cast.
    for (const auto& child : children())
        if (auto* editor = dynamic_cast<TFilterEditorBase*>(child.get()))
            editors.push_back(editor);
    ApplyVariables(CommitChangedFilterEditors(editors));
}

} // namespace vornal::web
