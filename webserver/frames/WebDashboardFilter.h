#pragma once
// The web frame of a filter item: a labelled editor for every prompted
// variable of the project and a "Refresh" button that applies the changed
// editors to the dashboard, whose affected panels then render again.
#include "DashboardInterfaces.h"
#include "WebDashboardFrame.h"
#include "WebInputs.h"

namespace vornal {
class TDashboardVariable;
}

namespace vornal::web {

// What the three editors share: the bound variable and the committed value.
// An editor that goes while its variable still shows it lets go of the variable.
class TFilterEditor : public IFilterControl {
public:
    explicit TFilterEditor(TDashboardVariable* Variable) : variable_(Variable) {}
    ~TFilterEditor();
    TFilterEditor(const TFilterEditor&) = delete;
    TFilterEditor& operator=(const TFilterEditor&) = delete;

    TDashboardVariable* Variable() const { return variable_; }

    QString GetVariableName() override;
    // The variable's input value (which reads this editor) as the variable's
    // text; the editor's own text when the variable cannot read it.
    QString GetVariableValue() override;
    QString GetCommittedValue() override { return committed_; }

protected:
    TDashboardVariable* variable_;
    QString committed_;
};

// Free text.
class TDashboardEdit : public Edit, public TFilterEditor {
public:
    TDashboardEdit(QString name, TDashboardVariable* Variable);
    QString GetValue() override { return text(); }
    void SetValue(const QString& Value) override { setText(Value); }
    void CommitValue() override { committed_ = text(); }
};

// A date, written day, month and year with points ("31.12.2024").
class TDashboardDatePicker : public DateEdit, public TFilterEditor {
public:
    TDashboardDatePicker(QString name, TDashboardVariable* Variable);
    // The date as text; empty without one.
    QString GetValue() override;
    // An empty text clears the date; one that is no date raises EConvertError.
    void SetValue(const QString& Value) override;
    void CommitValue() override { committed_ = GetValue(); }
};

// One of the allowed values. When the first allowed value holds ";", every
// entry is a value, ";" and the text shown for it.
class TDashboardCombo : public ComboBox, public TFilterEditor {
public:
    TDashboardCombo(QString name, TDashboardVariable* Variable);
    // With a value list: the chosen entry's value, choosing the first entry
    // when none is chosen. Without: the chosen entry.
    QString GetValue() override;
    // Chooses the entry of that value (without a value list: of that text);
    // none when there is no such entry.
    void SetValue(const QString& Value) override;
    // The chosen entry's text.
    void CommitValue() override { committed_ = text(); }

    const QStringList& Values() const { return values_; }

private:
    QStringList values_; // parallel to the entries; empty when the entries are their own values
};

class TFilterFrame : public TWebDashboardFrame {
public:
    using TWebDashboardFrame::TWebDashboardFrame;

    // Builds the labels, the editors and the button anew.
    void ProjectChanged(TDashboardProject* Project) override;
    // Applies every editor whose value differs from its committed one, in
    // order; the affected items refresh before the next editor is looked at.
    // A value that the variable does not allow, or any failure, ends it with
    // the error.
    void Refresh();

private:
    // The name, or the frame's name in front of it when another control of
    // the page already has it (a second filter panel with the same variables).
    QString FreeName(const QString& Name) const;
};

} // namespace vornal::web
