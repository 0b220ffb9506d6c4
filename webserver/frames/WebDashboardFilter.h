#pragma once
// The web frame of a filter item: a labelled editor for every prompted
// variable of the project and a "Refresh" button that applies the changed
// editors to the dashboard, whose affected panels then render again.
#include "FilterEditors.h"
#include "WebDashboardFrame.h"
#include "WebInputs.h"

namespace vornal::web {

// Free text.
class TDashboardEdit : public Edit, public TFilterEditorBase {
public:
    TDashboardEdit(QString name, TDashboardVariable* Variable);
    QString GetValue() override { return text(); }
    void SetValue(const QString& Value) override { setText(Value); }
};

// A date, written day, month and year with points ("31.12.2024").
class TDashboardDatePicker : public DateEdit, public TFilterEditorBase {
public:
    TDashboardDatePicker(QString name, TDashboardVariable* Variable);
    // The date as text; empty without one.
    QString GetValue() override;
    // An empty text clears the date; one that is no date raises EConvertError.
    void SetValue(const QString& Value) override;
};

// One of the allowed values. When the first allowed value holds ";", every
// entry is a value, ";" and the text shown for it.
class TDashboardCombo : public ComboBox, public TFilterEditorBase {
public:
    TDashboardCombo(QString name, TDashboardVariable* Variable);
    // With a value list: the chosen entry's value, choosing the first entry
    // when none is chosen. Without: the chosen entry.
    QString GetValue() override;
    // Chooses the entry of that value (without a value list: of that text);
    // a value no allowed entry has is shown as an entry of its own, first,
    // until another value is set.
    void SetValue(const QString& Value) override;

    // The values of the entries shown; empty when the entries are their own.
    const QStringList& Values() const { return choices_.Values; }

private:
    TFilterChoices allowed_;
    TFilterChoices choices_;
};

class TFilterFrame : public TWebDashboardFrame {
public:
    using TWebDashboardFrame::TWebDashboardFrame;

    // Builds the labels, the editors and the button anew.
    void ProjectChanged(TDashboardProject* Project) override;
    // Applies every editor whose value differs from its committed one, then
    // each panel that uses one of them, or that failed before, reloads once.
    // A value that a variable does not take changes nothing and is raised;
    // the panels that fail show why and are raised together.
    void Refresh();

private:
    // The name, or the frame's name in front of it when another control of
    // the page already has it (a second filter panel with the same variables).
    QString FreeName(const QString& Name) const;
};

} // namespace vornal::web
