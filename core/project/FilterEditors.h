#pragma once
// The rules the filter editors of the desktop and the web share: which
// variables get an editor and of what kind, a combo's entries and values,
// the date pickers' text, and the binding of an editor to its variable.
#include "DashboardInterfaces.h"

#include <QDate>
#include <QStringList>

#include <vector>

namespace vornal {

class TDashboardVariable;
class TDashboardVariables;
class TStrings;

enum class TFilterEditorKind { Edit, DatePicker, Combo };

// The variables that get an editor, in list order: the prompted ones, each
// name (ignoring case) once; a later variable of a name seen before gets none.
std::vector<TDashboardVariable*> PromptedVariables(const TDashboardVariables& Variables);
// A combo when the variable has allowed values, else a date picker for a
// date, else a free-text edit.
TFilterEditorKind FilterEditorKind(const TDashboardVariable& Variable);
// "Edit", "DatePicker" or "Combo" followed by the name.
QString FilterEditorName(TFilterEditorKind Kind, const QString& VarName);

// A combo's entries. When the first allowed value holds ";", every entry is a
// value, ";" and the text shown for it (split at the first ";"); else the
// entries are their own values and Values stays empty.
struct TFilterChoices {
    QStringList Entries;
    QStringList Values;

    static TFilterChoices FromAllowed(const TStrings& Allowed);
    // The entry SetValue selects for Value; -1 when none.
    int IndexOf(const QString& Value) const;
    // The entry GetValue reads when Shown is selected: the first one when
    // none is and the entries have values.
    int ReadIndex(int Shown) const;
    // What GetValue answers for that entry: its value, or the shown text
    // without a value list.
    QString ValueAt(int Index, const QString& ShownText) const;
    // Whether a combo can answer Value.
    bool Allows(const QString& Value) const;
    // These entries, and Value first as an entry of its own when none has
    // it: a combo shows the value applied also when it is not allowed.
    TFilterChoices Including(const QString& Value) const;

    bool operator==(const TFilterChoices&) const = default;
};

// A date as the variables write it ("dd.mm.yyyy"); empty for no date.
QString FilterDateText(const TDashboardVariable& Variable, const QDate& Date);
// Reads that form; an empty text gives no date, a text that is no date
// raises EConvertError.
QDate FilterDateOfText(const TDashboardVariable& Variable, const QString& Text);
// How messages name the variable: its label without the colon, else its name.
QString FilterVariableTitle(const TDashboardVariable& Variable);

// What every filter editor keeps: its variable and its committed text. The
// editor lets go of its variable when it dies, and forgets a variable that
// has left its list, so neither ever points at the other once freed. An
// editor dies before the project that holds its variable.
class TFilterEditorBase : public IFilterControl {
public:
    explicit TFilterEditorBase(TDashboardVariable* Variable);
    ~TFilterEditorBase();
    TFilterEditorBase(const TFilterEditorBase&) = delete;
    TFilterEditorBase& operator=(const TFilterEditorBase&) = delete;

    // The variable; null once it is no longer in its list.
    TDashboardVariable* Variable() const;
    // Makes this editor one of those its variable shows its value in, and
    // the one it reads (BindFilterControl).
    void BindVariable();

    QString GetVariableName() override;
    // The variable's input value (read from this editor when bound) as the
    // variable's text; the editor's own text when the variable cannot read
    // it, so that setting it fails with an error that names it.
    QString GetVariableValue() override;
    QString GetCommittedValue() override { return committed_; }
    // Keeps the value the editor answers (a combo's value, not its text), so
    // that an editor nobody touched never counts as changed.
    void CommitValue() override { committed_ = GetValue(); }

protected:
    // Shows the variable's value (the one applied last, else its default) and
    // keeps it as committed: what the panels were read with.
    void ShowVariableValue();

private:
    QString committed_;

private:
    TDashboardVariable* variable_;
    TDashboardVariables* variables_;
};

// Raises the error of the first editor whose text differs from its committed
// one and that its variable would refuse: a text outside the allowed values,
// or one that does not parse; the variable named by FilterVariableTitle.
// A filter frame checks every editor before it applies any, since the panels
// that one editor reloads read the texts of the others.
void CheckChangedFilterEditors(const std::vector<TFilterEditorBase*>& Editors);
// After that check, commits every editor whose text differs from its
// committed one, makes it the one its variable reads, and answers the
// variables' names and values to set, in the editors' order.
std::vector<TVariableValue> CommitChangedFilterEditors(const std::vector<TFilterEditorBase*>& Editors);

} // namespace vornal
