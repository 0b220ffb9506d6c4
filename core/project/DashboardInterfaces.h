#pragma once
// How the model reaches the dashboard containers and the filter editors. The
// desktop and web classes implement these; the model only calls them.
#include <QString>

#include <vector>

namespace vornal {

class TDashboardItem;

// What refers to a project (the items): told to let go of it, and of the data
// its connections gave, before the project frees its databases.
class IProjectUser {
public:
    virtual void ReleaseProject() = 0;

protected:
    ~IProjectUser() = default;
};

// A variable's name and the text it is to take.
struct TVariableValue {
    QString Name;
    QString Value;
};

// A dashboard root: applies filter editors' values to the project.
class IDashboardHost {
public:
    // SetVariables with the one value.
    virtual void SetVariable(const QString& Name, const QString& Value) = 0;
    // Every project variable whose VarName equals a Name exactly takes its
    // Value (SetValueText); then each panel whose item uses one of them, or
    // whose last reload failed, reloads once; then every filter editor shows
    // its variable's value. Each failure shows in its own panel; together
    // they are raised at the end, one line per panel.
    virtual void SetVariables(const std::vector<TVariableValue>& Values) = 0;

protected:
    ~IDashboardHost() = default;
};

// A dashboard panel: the reader hands it the item read inside it.
class IDashboardPanelHost {
public:
    virtual void SetItem(TDashboardItem* Item) = 0;

protected:
    ~IDashboardPanelHost() = default;
};

// A filter editor bound to one variable. An editor that dies while a variable
// still refers to it (TDashboardVariable::BindFilterControl) clears that reference.
class IFilterControl {
public:
    // The editor's current text.
    virtual QString GetValue() = 0;
    virtual QString GetVariableName() = 0;
    // The bound variable's input value as text (which reads the editor back).
    virtual QString GetVariableValue() = 0;
    // The value kept by the last CommitValue.
    virtual QString GetCommittedValue() = 0;
    // Shows Value in the editor.
    virtual void SetValue(const QString& Value) = 0;
    virtual void CommitValue() = 0;

protected:
    ~IFilterControl() = default;
};

} // namespace vornal
