#pragma once
// The typed variables of a project: their input value (filter editor, current
// value or default), their result expression and their text forms.
#include "ClassDescription.h"
#include "Exception.h"
#include "FormatSettings.h"
#include "Strings.h"
#include "Variant.h"

#include <QSet>
#include <memory>
#include <vector>

namespace vornal {

class IFilterControl;
class TConnection;
class TDashboardExprEnvironment;
class TdsRPNExpr;

enum TVariableType { vtString, vtInteger, vtFloat, vtDate, vtTime };
inline constexpr const char* VariableTypeNames[] = {"vtString", "vtInteger", "vtFloat", "vtDate", "vtTime"};
inline constexpr TEnumInfo VariableTypeInfo{"TVariableType", VariableTypeNames};

class TDashboardVariables;

class TDashboardVariable : public TCollectionItem {
    VORNAL_CLASS(TDashboardVariable, TCollectionItem)

    explicit TDashboardVariable(TCollection* collection = nullptr);
    ~TDashboardVariable() override;

    // --- published ---
    const QString& VarName() const { return varName_; }
    void SetVarName(const QString& name);
    TVariableType VarType() const { return varType_; }
    void SetVarType(TVariableType type) { varType_ = type; }
    const QString& LabelCaption() const { return labelCaption_; }
    void SetLabelCaption(const QString& caption) { labelCaption_ = caption; }
    bool Prompt() const { return prompt_; }
    void SetPrompt(bool prompt) { prompt_ = prompt; }
    const QString& DefaultExpr() const { return defaultExpr_; }
    void SetDefaultExpr(const QString& expr) { defaultExpr_ = expr; }
    const QString& Expression() const { return expression_; }
    void SetExpression(const QString& expression);
    TStrings* AllowedValues() const { return allowedValues_.get(); }
    void SetAllowedValues(const TStrings* values) { allowedValues_->Assign(values); }

    // --- not stored ---
    // Initial value used when set and DefaultExpr is empty.
    const Variant& DefaultValue() const { return defaultValue_; }
    void SetDefaultValue(const Variant& value) { defaultValue_ = value; }
    // Null until SetValueText.
    const Variant& CurrentValue() const { return currentValue_; }
    // The editor the input value is read from: the one bound last, or none.
    IFilterControl* FilterControl() const { return filterControls_.empty() ? nullptr : filterControls_.back(); }
    // Every editor that shows this variable (one per filter panel), in the
    // order they were bound.
    const std::vector<IFilterControl*>& FilterControls() const { return filterControls_; }
    // Adds the editor (or moves it) to the end: it becomes FilterControl.
    void BindFilterControl(IFilterControl* control);
    void UnbindFilterControl(IFilterControl* control);
    // Every editor shows the input value and keeps it as committed: what the
    // panels were read with.
    void ShowValueInEditors();

    // DefaultValue, else DefaultExpr evaluated, else "", 0, today or now;
    // converted to VarType.
    Variant GetDefaultValue();
    Variant EvaluateDefaultExpr();
    // The input value: the editor's committed text parsed (a failure is
    // logged and gives an empty value), else CurrentValue, else the default.
    // A text typed but not yet applied is not the variable's value.
    Variant GetValue();
    // Expression evaluated over the input values of the variables it uses,
    // converted to VarType.
    Variant GetResultValue();
    // The input value as an editor shows it: dates "dd.mm.yyyy", times "hh:nn"
    // ("hh:nn:ss" when they have seconds), numbers in the locale's form.
    // SetValueText reads the same forms.
    QString GetValueText();
    // A value of this variable's type in that form; empty for an empty value.
    QString ValueText(const Variant& value) const;
    // Whether the result value reads the input value of the variable of
    // that name (ignoring case): its own, or one its expression names.
    bool ReadsVariable(const QString& Name);
    // Sets CurrentValue from Text (logged; nothing when it already has that
    // value) and shows it in the editors as their committed value. A text
    // that does not parse raises.
    void SetValueText(const QString& Text);
    // Raises the error SetValueText raises for a text it cannot parse.
    void CheckValueText(const QString& Text) const { Parse(Text); }
    // The project's locale with the texts' own date ("dd.mm.yyyy") and time
    // ("hh:nn") forms: what ValueText writes and SetValueText reads.
    FormatSettings TextSettings() const;

    // The result value as text for people (descriptions, text items).
    QString GetResultText();
    // The result value as it is put into an SQL text between percent signs:
    // strings as the body of a string literal of the connection's dialect
    // (every single quote doubled without one), numbers with "." and no
    // thousands separators, dates "yyyy-mm-dd" (with " hh:nn:ss" when they
    // carry a time), times "hh:nn:ss".
    QString GetSQLText(const TConnection* connection = nullptr);
    // The same for a value text that GetSQLValueText gave.
    QString SQLTextOf(const QString& valueText, const TConnection* connection) const;
    // The value as SQL writes it before any quoting: a string's own text.
    QString GetSQLValueText();

    // Copies VarName, LabelCaption, Prompt, DefaultExpr, VarType, Expression
    // and AllowedValues.
    void Assign(const TPersistent* source) override;
    QString DisplayName() const override { return varName_; }

    TDashboardVariables* Variables() const;

private:
    const FormatSettings& Settings() const;
    Variant Convert(const Variant& value) const;
    Variant Parse(const QString& text) const;
    bool HasValue(const QString& text) const;
    // The result expression compiled over the variables' names, once per
    // change of the names or of Expression.
    void CompileResult();

    QString varName_;
    TVariableType varType_ = vtString;
    QString labelCaption_;
    bool prompt_ = false;
    QString defaultExpr_;
    QString expression_;
    std::unique_ptr<TStringList> allowedValues_;
    Variant defaultValue_;
    Variant currentValue_ = Variant::null();
    std::vector<IFilterControl*> filterControls_;
    std::unique_ptr<TdsRPNExpr> resultExpr_;
    QSet<QString> resultUses_; // upper-case names of the variables it reads
    int resultGeneration_ = -1;
};

class TDashboardVariables : public TCollection {
    VORNAL_CLASS(TDashboardVariables, TCollection)

    explicit TDashboardVariables(TPersistent* owner = nullptr, TDashboardExprEnvironment* environment = nullptr);

    // The project's environment, in which defaults and results are evaluated.
    TDashboardExprEnvironment* Environment() const { return environment_; }
    void SetEnvironment(TDashboardExprEnvironment* environment) { environment_ = environment; }
    // The locale of the project (the process default without one).
    const FormatSettings& Settings() const;

    TDashboardVariable* Add() { return static_cast<TDashboardVariable*>(TCollection::Add()); }
    TDashboardVariable* Items(int index) const { return static_cast<TDashboardVariable*>(TCollection::Items(index)); }
    // Ignoring case; raises "Variable name doesn't exist." when none.
    TDashboardVariable* VariableByName(const QString& name) const;
    TDashboardVariable* FindVariable(const QString& name) const;

    // Changes whenever a variable is added, removed or renamed: kept result
    // expressions compiled before are rebuilt.
    int Generation() const { return generation_; }
    void NamesChanged() { ++generation_; }

    // The names a variable of this list bore and none bears any longer (one
    // deleted or renamed), exact case: texts that still name them fail.
    QStringList VanishedNames() const;
    // "Variable X doesn't exist." for that name.
    static Exception MissingVariable(const QString& name);
    // Raises MissingVariable for the first vanished name whose
    // "%X%" the text holds.
    void CheckVanishedPlaceholders(const QString& Text) const;

protected:
    void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
    friend class TDashboardVariable;
    void RememberName(const QString& name);

    TDashboardExprEnvironment* environment_;
    int generation_ = 0;
    QStringList heldNames_;
};

} // namespace vornal
