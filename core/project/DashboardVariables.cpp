/*
 * Implements the dashboard variables. Each variable holds a type, an optional current value, a
 * default expression and a result expression, and turns values into typed variants, editor text
 * and SQL text. Values come from a bound filter editor, from SetValueText or from the default.
 * GetValue reads them, GetResultValue runs them through the result expression, and the results
 * leave as editor text or SQL text. The collection finds variables by name ignoring case and
 * supplies the project's settings and environment. It also remembers every name it has held, so
 * that placeholders of removed or renamed variables can be reported.
 */
#include "DashboardVariables.h"

#include "DashboardExprEnvironment.h"
#include "DashboardInterfaces.h"
#include "DashboardLog.h"
#include "DashboardProject.h"
#include "DateTime.h"
#include "Format.h"
#include "VornalDatabaseConnection.h"
#include "dsExpr.h"

#include <limits>

namespace vornal {

namespace {

// Narrows a 64-bit value to int and raises EVariantError, naming the source's type, outside the
// int range. -5 passes, 3000000000 is refused.
int ToInt32(qint64 value, const Variant& source)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EVariantError(QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                                .arg(Variant::typeName(source.type())));
    return int(value);
}

} // namespace

const TClassInfo& TDashboardVariable::StaticClassInfo()
{
    // AllowedValues has a getter only: its string list is filled in place.
    static const TClassInfo info = DescribeClass<TDashboardVariable>([](TPropertyBuilder<TDashboardVariable>& p) {
        using V = TDashboardVariable;
        p.String("VarName", &V::VarName, &V::SetVarName);
        p.Enum("VarType", VariableTypeInfo, &V::VarType, &V::SetVarType);
        p.String("LabelCaption", &V::LabelCaption, &V::SetLabelCaption);
        p.Boolean("Prompt", &V::Prompt, &V::SetPrompt);
        p.String("DefaultExpr", &V::DefaultExpr, &V::SetDefaultExpr);
        p.String("Expression", &V::Expression, &V::SetExpression);
        p.Object("AllowedValues", &V::AllowedValues);
    });
    return info;
}

const TClassInfo& TDashboardVariables::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardVariables>();
    return info;
}

TDashboardVariable::TDashboardVariable(TCollection* collection)
    : TCollectionItem(collection), allowedValues_(std::make_unique<TStringList>())
{
}

TDashboardVariable::~TDashboardVariable() = default;

TDashboardVariables* TDashboardVariable::Variables() const
{
    return dynamic_cast<TDashboardVariables*>(Collection());
}

FormatSettings TDashboardVariable::TextSettings() const
{
    // Editor text uses fixed forms whatever the locale: dates as dd.mm.yyyy with '.', times as
    // hh:nn with ':'. The other settings, such as the decimal separator, come from the project.
    FormatSettings fs = Settings();
    fs.shortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.dateSeparator = u'.';
    fs.shortTimeFormat = QStringLiteral("hh:nn");
    fs.timeSeparator = u':';
    return fs;
}

const FormatSettings& TDashboardVariable::Settings() const
{
    TDashboardVariables* variables = Variables();
    // A variable outside a TDashboardVariables collection uses the default settings.
    return variables ? variables->Settings() : FormatSettings::defaults();
}

void TDashboardVariable::SetVarName(const QString& name)
{
    if (name == varName_)
        return;
    varName_ = name;
    // The new name is remembered before NamesChanged, so that VanishedNames can report it once no
    // variable carries it any more.
    if (TDashboardVariables* variables = Variables()) {
        variables->RememberName(name);
        variables->NamesChanged();
    }
}

void TDashboardVariable::SetExpression(const QString& expression)
{
    if (expression == expression_)
        return;
    expression_ = expression;
    // Dropping the compiled expression makes the next CompileResult rebuild it from the new text.
    resultExpr_.reset();
}

// Converts a value to the variable's type with the project's settings. An integer outside the int
// range raises, and an unknown type returns the value unchanged.
Variant TDashboardVariable::Convert(const Variant& value) const
{
    const FormatSettings& fs = Settings();
    switch (varType_) {
    case vtString:
        return Variant(value.toString(fs));
    case vtInteger:
        return Variant(ToInt32(value.toInt64(), value));
    case vtFloat:
        return Variant(value.toDouble(fs));
    case vtDate:
    case vtTime:
        return Variant::fromDateTime(value.toDateTime(fs));
    }
    return value;
}

Variant TDashboardVariable::Parse(const QString& text) const
{
    // Reads editor text with TextSettings, so a date must be in dd.mm.yyyy form. Text that does
    // not convert raises, which GetValue catches for editors.
    const FormatSettings fs = TextSettings();
    switch (varType_) {
    case vtString:
        return Variant(text);
    // Numbers are read without the blanks around them.
    case vtInteger: {
        Variant digits(text);
        // " 42 " gives 42, while "5000000000" is refused by ToInt32.
        return Variant(ToInt32(StrToInt(text.trimmed()), digits));
    }
    case vtFloat:
        return Variant(StrToFloat(text.trimmed(), fs));
    case vtDate:
        return Variant::fromDateTime(StrToDate(text, fs));
    case vtTime: {
        TDateTime value;
        // A time alone is tried first, then a date-time whose time part is kept. StrToTime last
        // reports text that is neither.
        if (TryStrToTime(text, value, fs))
            return Variant::fromDateTime(value);
        // A date-time text (the default of a time variable is "now") gives its time.
        if (TryStrToDateTime(text, value, fs))
            return Variant::fromDateTime(TimeOf(value));
        return Variant::fromDateTime(StrToTime(text, fs));
    }
    }
    return Variant(text);
}

QString TDashboardVariable::ValueText(const Variant& value) const
{
    // A null or empty value gives empty text for every type.
    if (value.isNullOrEmpty())
        return QString();
    const FormatSettings fs = TextSettings();
    switch (varType_) {
    case vtString:
        return value.toString(fs);
    case vtInteger:
        return QString::number(value.toInt64());
    case vtFloat:
        // The decimal separator is the project's, since only dates and times are fixed in
        // TextSettings.
        return FloatToStr(value.toDouble(fs), fs);
    case vtDate:
        return FormatDateTime(QStringLiteral("dd.mm.yyyy"), value.toDateTime(fs), fs);
    case vtTime: {
        // The time alone; seconds only when it has them, so that none are lost.
        const TDateTime time = value.toDateTime(fs);
        int hour, minute, second, msec;
        DecodeTime(time, hour, minute, second, msec);
        // 14:30:00.000 gives "14:30", and 14:30:05 gives "14:30:05". Milliseconds alone also
        // choose hh:nn:ss, whose text does not show them.
        return FormatDateTime(second || msec ? QStringLiteral("hh:nn:ss") : QStringLiteral("hh:nn"), time, fs);
    }
    }
    return value.toString(fs);
}

Variant TDashboardVariable::EvaluateDefaultExpr()
{
    TDashboardVariables* variables = Variables();
    // A fresh expression on each call, so a time-dependent default gives a new value every time it
    // is asked. Compile errors raise to the caller.
    TdsRPNExpr expr(Settings());
    expr.SetEnvironment(variables ? variables->Environment() : nullptr);
    expr.SetExpression(defaultExpr_);
    expr.Compile();
    return expr.Evaluate();
}

Variant TDashboardVariable::GetDefaultValue()
{
    Variant value;
    // A stored default value counts only when there is no default expression. With neither, each
    // type has a fixed fallback: empty text, 0, today's date or the current moment.
    if (defaultExpr_.isEmpty() && !defaultValue_.isNullOrEmpty()) {
        value = defaultValue_;
    } else if (!defaultExpr_.isEmpty()) {
        value = EvaluateDefaultExpr();
    } else {
        switch (varType_) {
        case vtString:
            value = Variant(QString());
            break;
        case vtInteger:
        case vtFloat:
            value = Variant(0);
            break;
        case vtDate:
            value = Variant::fromDateTime(Date());
            break;
        case vtTime:
            value = Variant::fromDateTime(Now());
            break;
        }
    }
    // The fallback 0 becomes a double for a float variable through Convert.
    return Convert(value);
}

Variant TDashboardVariable::GetValue()
{
    // A bound editor's committed text comes before any stored value. Text that does not parse is
    // logged and gives a null value rather than an exception.
    if (IFilterControl* control = FilterControl()) {
        try {
            return Parse(control->GetCommittedValue());
        } catch (const Exception& e) {
            AddLogLine(QStringLiteral("Error in variable ") + varName_ + QStringLiteral("\r\n") + e.message());
            return Variant();
        }
    }
    if (!currentValue_.isNullOrEmpty())
        return currentValue_;
    if (varType_ == vtString)
        return GetDefaultValue();
    // A non-text default goes to its editor text and back, so the value is what an editor would
    // show. A date with a time of day loses the time, and a time of 14:30:05.250 comes back as
    // 14:30:05.
    return Parse(ValueText(GetDefaultValue()));
}

Variant TDashboardVariable::GetResultValue()
{
    // The usual expression, the variable's own name, means its input value;
    // answered directly, it works for a name that a function hides (Year).
    if (!varName_.isEmpty() && expression_.trimmed().compare(varName_, Qt::CaseInsensitive) == 0)
        return Convert(GetValue());
    TDashboardVariables* variables = Variables();
    // An expression that does not compile raises here, and the error passes to the caller.
    CompileResult();
    // Only the variables the expression uses are evaluated: one whose default
    // fails does not break the others.
    if (variables)
        for (int i = 0; i < variables->Count(); ++i) {
            TDashboardVariable* variable = variables->Items(i);
            // CompileResult stored the used names upper-cased, so the names are compared
            // upper-cased. Each used variable's GetValue may evaluate its default.
            if (resultUses_.contains(variable->VarName().toUpper()))
                resultExpr_->Variables().FindVariable(variable->VarName()).Value = variable->GetValue();
        }
    // The expression's result is converted to this variable's own type, whatever type the
    // expression gives.
    return Convert(resultExpr_->Evaluate());
}

bool TDashboardVariable::ReadsVariable(const QString& Name)
{
    // A variable always reads its own name. An expression that is just that name reads no other
    // variable.
    if (Name.compare(varName_, Qt::CaseInsensitive) == 0)
        return true;
    if (expression_.trimmed().compare(varName_, Qt::CaseInsensitive) == 0)
        return false;
    try {
        CompileResult();
    } catch (const Exception&) {
        // Its users fail whatever changes; they show why at their next reload.
        return true;
    }
    // Looked up upper-cased, as CompileResult stored the names.
    return resultUses_.contains(Name.toUpper());
}

void TDashboardVariable::CompileResult()
{
    TDashboardVariables* variables = Variables();
    const int generation = variables ? variables->Generation() : 0;
    // Rebuilt when there is no compiled expression (after SetExpression) or when the collection's
    // Generation differs from the one it was compiled at, because every variable name is declared
    // to the expression at compile time.
    if (!resultExpr_ || resultGeneration_ != generation) {
        auto expr = std::make_unique<TdsRPNExpr>(Settings());
        expr->SetEnvironment(variables ? variables->Environment() : nullptr);
        if (variables)
            for (int i = 0; i < variables->Count(); ++i)
                expr->Variables().Add().Name = variables->Items(i)->VarName();
        expr->SetExpression(expression_);
        expr->Compile();
        resultUses_.clear();
        // Only the items the compiler marked as variables count as uses, and their text is stored
        // upper-cased.
        for (const auto& item : expr->Items())
            if (item->Kind() == RPNKind::Variable)
                resultUses_.insert(item->GetText().toUpper());
        resultExpr_ = std::move(expr);
        resultGeneration_ = generation;
    }
}

QString TDashboardVariable::GetValueText()
{
    // Unlike GetValue, this never asks the editors: it is the text of the set value, else of the
    // default.
    if (currentValue_.isNullOrEmpty())
        return ValueText(GetDefaultValue());
    return ValueText(currentValue_);
}

bool TDashboardVariable::HasValue(const QString& text) const
{
    // A variable never set matches no text, so the first SetValueText always parses and stores its
    // value.
    if (currentValue_.isNullOrEmpty())
        return false;
    try {
        // Compared first as values with the project's settings, then as editor text. An exception
        // in either path only means no match through that path.
        if (CompareValues(currentValue_, Variant(text), Settings()) == VarCompare::Equal)
            return true;
    } catch (const Exception&) {
    }
    try {
        return ValueText(currentValue_) == text;
    } catch (const Exception&) {
        return false;
    }
}

void TDashboardVariable::SetValueText(const QString& Text)
{
    // An unchanged value neither logs nor refreshes the editors.
    if (HasValue(Text))
        return;
    QString old;
    if (!currentValue_.isNullOrEmpty())
        old = ValueText(currentValue_);
    AddLogLine(varName_ + QStringLiteral(" change from ") + old + QStringLiteral(" to ") + Text +
               QStringLiteral("\r\n"));
    // If Parse raises, the value and the editors stay as they were, though the change line has
    // already been logged.
    currentValue_ = Parse(Text);
    ShowValueInEditors();
}

void TDashboardVariable::BindFilterControl(IFilterControl* control)
{
    // Removing first keeps each editor in the list at most once, and binding again moves it to the
    // end.
    UnbindFilterControl(control);
    if (control)
        filterControls_.push_back(control);
}

void TDashboardVariable::UnbindFilterControl(IFilterControl* control)
{
    std::erase(filterControls_, control);
}

void TDashboardVariable::ShowValueInEditors()
{
    if (filterControls_.empty())
        return;
    // Never set: the value the panels were read with, which the editor read
    // keeps (a default of "now" computed again would be another).
    const QString text =
        currentValue_.isNullOrEmpty() ? FilterControl()->GetCommittedValue() : ValueText(currentValue_);
    // A copy: an editor may rebind while it shows the value.
    const std::vector<IFilterControl*> controls = filterControls_;
    // Each editor shows the text and commits it, so its GetCommittedValue then gives that text.
    for (IFilterControl* control : controls) {
        control->SetValue(text);
        control->CommitValue();
    }
}

QString TDashboardVariable::GetResultText()
{
    // A time is shown alone, not as the day zero with a time.
    if (varType_ == vtTime)
        return ValueText(GetResultValue());
    // Other types give the variant's text in the project's settings.
    return GetResultValue().toString(Settings());
}

QString TDashboardVariable::GetSQLText(const TConnection* connection)
{
    return SQLTextOf(GetSQLValueText(), connection);
}

QString TDashboardVariable::SQLTextOf(const QString& valueText, const TConnection* connection) const
{
    // Only non-empty text values are quoted as literals, with the standard form when there is no
    // connection. Numbers, dates and times pass through as given.
    if (varType_ != vtString || valueText.isEmpty())
        return valueText;
    return connection ? connection->GetSQLLiteralText(valueText) : TConnection::StandardSQLLiteralText(valueText);
}

QString TDashboardVariable::GetSQLValueText()
{
    const Variant value = GetResultValue();
    if (value.isNullOrEmpty())
        return QString();
    // The invariant settings give "." decimals and fixed date and time forms whatever the locale.
    // Only a text value uses the project's settings.
    const FormatSettings& fs = FormatSettings::invariant();
    switch (varType_) {
    case vtString: return value.toString(Settings());
    case vtInteger: return QString::number(value.toInt64());
    case vtFloat: return FloatToStr(value.toDouble(), fs);
    case vtDate: {
        const TDateTime date = value.toDateTime();
        // A value whose time is 0 gives yyyy-mm-dd, and one at 09:15 gives yyyy-mm-dd 09:15:00.
        return FormatDateTime(date == DateOf(date) ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("yyyy-mm-dd hh:nn:ss"),
                              date, fs);
    }
    case vtTime: return FormatDateTime(QStringLiteral("hh:nn:ss"), value.toDateTime(), fs);
    }
    return value.toString(fs);
}

void TDashboardVariable::Assign(const TPersistent* source)
{
    auto* other = dynamic_cast<const TDashboardVariable*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    // The name and the expression go through their setters, so the collection learns of the name
    // and the compiled expression is dropped. The current value and the bound editors are not
    // copied.
    SetVarName(other->varName_);
    labelCaption_ = other->labelCaption_;
    prompt_ = other->prompt_;
    defaultExpr_ = other->defaultExpr_;
    varType_ = other->varType_;
    SetExpression(other->expression_);
    allowedValues_->Assign(other->allowedValues_.get());
}

TDashboardVariables::TDashboardVariables(TPersistent* owner, TDashboardExprEnvironment* environment)
    : TCollection(TDashboardVariable::StaticClassInfo(), owner), environment_(environment)
{
}

const FormatSettings& TDashboardVariables::Settings() const
{
    // The project's settings when the environment belongs to a project, otherwise the defaults.
    if (environment_ && environment_->Project)
        return environment_->Project->Settings;
    return FormatSettings::defaults();
}

TDashboardVariable* TDashboardVariables::FindVariable(const QString& name) const
{
    // Case is ignored and the first match in list order wins, so of "Year" and "YEAR" only the
    // earlier is ever found.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->VarName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TDashboardVariable* TDashboardVariables::VariableByName(const QString& name) const
{
    if (TDashboardVariable* variable = FindVariable(name))
        return variable;
    // Raises "Variable X doesn't exist." with the name as given.
    throw MissingVariable(name);
}

Exception TDashboardVariables::MissingVariable(const QString& name)
{
    return Exception(QStringLiteral("Variable %1 doesn't exist.").arg(name));
}

void TDashboardVariables::Notify(TCollectionItem* item, TCollectionNotification action)
{
    // Every notification records the item's current name and reports a change of names. A removed
    // variable's name thus stays in heldNames_ for VanishedNames.
    TCollection::Notify(item, action);
    if (auto* variable = dynamic_cast<TDashboardVariable*>(item))
        RememberName(variable->VarName());
    NamesChanged();
}

void TDashboardVariables::RememberName(const QString& name)
{
    // Empty names are not kept, and each name is kept once, compared exactly.
    if (!name.isEmpty() && !heldNames_.contains(name))
        heldNames_ << name;
}

QStringList TDashboardVariables::VanishedNames() const
{
    QStringList vanished;
    // A held name has vanished when no variable now carries it, compared with exact case, so
    // renaming "Region" to "region" reports "Region".
    for (const QString& name : heldNames_) {
        bool held = false;
        for (int i = 0; i < Count() && !held; ++i)
            held = Items(i)->VarName() == name;
        if (!held)
            vanished << name;
    }
    return vanished;
}

void TDashboardVariables::CheckVanishedPlaceholders(const QString& Text) const
{
    // Without a '%' no placeholder can occur, so the names are not scanned.
    if (!Text.contains(u'%'))
        return;
    // Raises MissingVariable for the first vanished name, in heldNames_ order, whose placeholder
    // occurs in the text.
    for (const QString& name : VanishedNames())
        if (Text.contains(u'%' + name + u'%'))
            throw MissingVariable(name);
}

} // namespace vornal
