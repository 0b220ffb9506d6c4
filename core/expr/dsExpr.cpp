/*
 * Compiles expressions into a list of items in reverse Polish order and evaluates them. The
 * backward walk starts with Position on the last item; each item's Evaluate steps Position back by
 * one and then evaluates or skips its operands through EvaluateNext and SkipNext, so one call uses
 * up exactly one sub-expression. Expressions without aggregates are run by a TRPNProgram that is
 * built lazily and dropped by ResetProgram. Expressions with aggregates use the backward walk,
 * after AggregateReset and one AggregateStep per row. Function classes come from an environment
 * that keeps them sorted by name and shares that list between environments until one of them adds
 * a class.
 */
#include "dsExpr.h"

#include "dsExprParser.h"
#include "dsExprProgram.h"

#include <algorithm>

namespace vornal {

void CheckExprTextLength(qsizetype length)
{
    // A length equal to the limit (4194304) still passes.
    if (length > kMaxExprTextLength)
        throw EExprException(QStringLiteral("Text too long."));
}

// ---------------------------------------------------------------- variables

QString TRPNVariableItem::DisplayName() const
{
    return Name.isEmpty() ? QStringLiteral("TRPNVariableItem") : Name;
}

TRPNVariableItem& TRPNVariables::Add()
{
    items_.push_back(std::make_unique<TRPNVariableItem>());
    return *items_.back();
}

TRPNVariableItem& TRPNVariables::GetItem(int index)
{
    if (index < 0 || index >= Count())
        throw EExprException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *items_[std::size_t(index)];
}

void TRPNVariables::Delete(int index)
{
    // Called only for its bounds check, so a bad index throws before erase.
    GetItem(index);
    items_.erase(items_.begin() + index);
}

TRPNVariableItem* TRPNVariables::Find(const QString& name)
{
    for (const auto& item : items_)
        if (item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TRPNVariableItem& TRPNVariables::FindVariable(const QString& name)
{
    if (TRPNVariableItem* item = Find(name))
        return *item;
    throw EExprException(QStringLiteral("Can't find Variable %1.").arg(name));
}

// ---------------------------------------------------------------- list items

void TRPNObject::Skip()
{
    // For items [a, b, +] with Position at 2: Position becomes 1, then SkipNext skips b to 0 and
    // SkipNext skips a to -1.
    expr_->SetPosition(expr_->Position() - 1);
    for (int i = OperandCount(); i > 0; --i)
        expr_->SkipNext();
}

QString TRPNOperand::GetText() const
{
    // An item without an expression formats its value with the default settings.
    return value_.toString(expr_ ? expr_->Settings() : FormatSettings::defaults());
}

Variant TRPNOperand::Evaluate()
{
    expr_->SetPosition(expr_->Position() - 1);
    return value_;
}

void TRPNOperand::SetValue(const Variant& value)
{
    value_ = value;
    // The evaluation form is built from the items, so the next Evaluate rebuilds it with the new
    // value.
    if (expr_)
        expr_->ResetProgram();
}

Variant TRPNDataField::Evaluate()
{
    expr_->SetPosition(expr_->Position() - 1);
    TdsExprEnvironment* environment = expr_->Environment();
    // Without an environment, the message matches the default GetFieldValue.
    if (!environment)
        throw EExprException(QStringLiteral("Can't find DataField %1.").arg(name_));
    return environment->GetFieldValue(name_);
}

Variant TRPNVariable::Evaluate()
{
    expr_->SetPosition(expr_->Position() - 1);
    // The name is looked up on each evaluation, so a variable deleted after compiling fails here.
    return expr_->Variables().FindVariable(name_).Value;
}

void TRPNFunction::InitCall(const QString& name)
{
    name_ = name.toUpper();
    paramTypes_ = ParamTypes();
    // One argument slot per type letter, so "SN" gives OperandCount 2.
    args_.assign(std::size_t(paramTypes_.size()), Variant());
}

Variant TRPNFunction::Evaluate()
{
    expr_->SetPosition(expr_->Position() - 1);
    // The last argument's sub-expression sits right before the function: for F(a, b) the items are
    // [a, b, F], so b is evaluated first.
    for (auto arg = args_.rbegin(); arg != args_.rend(); ++arg)
        *arg = expr_->EvaluateNext();
    CheckParams();
    Variant result = Execute();
    // Arguments matter only during the call; big texts are not kept alive.
    std::fill(args_.begin(), args_.end(), Variant());
    return result;
}

Variant TRPNFunction::CallOnStack(Variant* top)
{
    for (std::size_t i = 0; i < args_.size(); ++i)
        args_[i] = std::move(top[-qptrdiff(i)]);
    CheckParams();
    Variant result = Execute();
    std::fill(args_.begin(), args_.end(), Variant());
    return result;
}

namespace {

bool Accepts(QChar letter, const Variant& value)
{
    switch (letter.unicode()) {
    case 'B': return value.type() == VarType::Boolean;
    case 'D': return value.type() == VarType::Date || value.type() == VarType::Double;
    case 'N': return value.isNumeric();
    case 'S': return value.isString();
    // Any other letter, lowercase included, accepts every value.
    default: return true;
    }
}

QString TypeWord(QChar letter)
{
    switch (letter.unicode()) {
    case 'B': return QStringLiteral("Boolean");
    case 'D': return QStringLiteral("DateTime");
    case 'N': return QStringLiteral("Number");
    // 'S' lands here; other letters never reach TypeWord because Accepts lets every value through
    // for them.
    default: return QStringLiteral("String");
    }
}

} // namespace

void TRPNFunction::CheckParams() const
{
    for (qsizetype i = 0; i < paramTypes_.size() && std::size_t(i) < args_.size(); ++i)
        CheckParam(int(i), args_[std::size_t(i)]);
}

void TRPNFunction::CheckParam(int index, const Variant& value) const
{
    // A parameter beyond the type letters is accepted unchecked.
    if (index >= paramTypes_.size() || Accepts(paramTypes_.at(index), value))
        return;
    throw EExprException(QStringLiteral("Parameter %1 should be of type %2. Value of parameter is %3.")
                             .arg(QString::number(index + 1), TypeWord(paramTypes_.at(index)),
                                  value.toString(expr_->Settings())));
}

Variant TAggregateFunction::Evaluate()
{
    // The value comes from the rows already stepped, not from the current row.
    Skip();
    return Execute();
}

Variant TAggregateFunction::Execute()
{
    return count_ == 0 ? Variant::null() : Variant(value_);
}

void TAggregateFunction::AggregateStep()
{
    // Counts every row without evaluating the argument and leaves Position on the argument for
    // overrides that read it.
    expr_->SetPosition(expr_->Position() - 1);
    ++count_;
}

void TAggregateFunction::AggregateReset()
{
    value_ = 0;
    count_ = 0;
}

bool TAggregateFunction::StepArgument(double& value)
{
    expr_->SetPosition(expr_->Position() - 1);
    const Variant arg = expr_->EvaluateNext();
    // Null and empty values are not counted, so a column of only nulls yields null from Execute.
    if (arg.isNullOrEmpty())
        return false;
    // Only the first argument is stepped; at() throws when the function has no argument slot.
    args_.at(0) = arg;
    CheckParams();
    value = arg.toDouble();
    ++count_;
    return true;
}

// ---------------------------------------------------------------- environment

namespace {

bool NameBefore(const std::shared_ptr<const TRPNFunctionItem>& item, const QString& key)
{
    return item->Name().compare(key, Qt::CaseInsensitive) < 0;
}

} // namespace

const TRPNFunctionItem* TdsExprEnvironment::Find(const QString& name) const
{
    if (!functions_)
        return nullptr;
    // lower_bound needs the list sorted by name ignoring case, which Insert keeps.
    const auto it = std::lower_bound(functions_->begin(), functions_->end(), name, NameBefore);
    if (it != functions_->end() && (*it)->Name().compare(name, Qt::CaseInsensitive) == 0)
        return it->get();
    return nullptr;
}

void TdsExprEnvironment::Insert(std::shared_ptr<const TRPNFunctionItem> item)
{
    // The first registration of a name wins, even when a later factory differs.
    if (Find(item->Name()))
        return;
    // A list still shared with another environment is copied before insertion, so the other keeps
    // its own list.
    if (!functions_)
        functions_ = std::make_shared<FunctionList>();
    else if (functions_.use_count() > 1)
        functions_ = std::make_shared<FunctionList>(*functions_);
    const auto at = std::lower_bound(functions_->begin(), functions_->end(), item->Name(), NameBefore);
    functions_->insert(at, std::move(item));
}

void TdsExprEnvironment::RegisterFunction(TRPNFunctionFactory factory)
{
    Insert(std::make_shared<const TRPNFunctionItem>(factory));
}

void TdsExprEnvironment::RegisterFunctions(const TdsExprEnvironment& other)
{
    if (!other.functions_)
        return;
    // An empty environment takes other's list whole, without copying; a later Insert copies it
    // first.
    if (!functions_ || functions_->empty()) {
        functions_ = other.functions_;
        return;
    }
    for (const auto& item : *other.functions_)
        Insert(item);
}

std::unique_ptr<TRPNFunction> TdsExprEnvironment::CreateFunction(TdsRPNExpr* expr, const QString& name) const
{
    const TRPNFunctionItem* item = Find(name);
    if (!item)
        return nullptr;
    auto function = item->Create(expr);
    // The call object is a new one from the factory, never the prototype.
    function->InitCall(name);
    return function;
}

Variant TdsExprEnvironment::GetFieldValue(const QString& fieldName)
{
    throw EExprException(QStringLiteral("Can't find DataField %1.").arg(fieldName));
}

int TdsExprEnvironment::FieldIndex(const QString& fieldName)
{
    // Numbers follow the order in which names are first seen, case-sensitively: "A", "B", "A" give
    // 0, 1, 0.
    const auto known = std::find(fieldNames_.begin(), fieldNames_.end(), fieldName);
    if (known != fieldNames_.end())
        return int(known - fieldNames_.begin());
    fieldNames_.push_back(fieldName);
    return int(fieldNames_.size()) - 1;
}

Variant TdsExprEnvironment::FieldValue(int index)
{
    return GetFieldValue(FieldName(index));
}

// ---------------------------------------------------------------- expression

TdsRPNExpr::TdsRPNExpr(const FormatSettings& settings) : settings_(settings) {}

TdsRPNExpr::~TdsRPNExpr() = default;

void TdsRPNExpr::SetEnvironment(TdsExprEnvironment* environment)
{
    environment_ = environment;
    // The evaluation form is dropped so the next Evaluate builds it against the new environment.
    ResetProgram();
}

void TdsRPNExpr::ResetProgram()
{
    program_.reset();
}

void TdsRPNExpr::Compile()
{
    // Everything is cleared before parsing, so a throwing Parse leaves Items empty and a new set
    // of aggregates needs a fresh reset.
    program_.reset();
    items_.clear();
    aggregates_.clear();
    aggregatesReset_ = false;
    TdsRPNParser parser(*this);
    items_ = parser.Parse();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto* function = dynamic_cast<const TRPNFunction*>(items_[i].get());
        if (function && function->IsAggregate())
            aggregates_.push_back(int(i));
    }
}

Variant TdsRPNExpr::Evaluate()
{
    if (items_.empty())
        throw Exception(QStringLiteral("Expression missing."));
    if (!aggregates_.empty()) {
        if (!aggregatesReset_)
            throw EExprException(
                QStringLiteral("Aggregate function %1 can only be evaluated over the rows of a data set.")
                    .arg(items_[std::size_t(aggregates_.front())]->GetText()));
        // The whole list is one sub-expression ending at the last item.
        position_ = int(items_.size()) - 1;
        return EvaluateNext();
    }
    // Built once and reused until ResetProgram, SetEnvironment or Compile drops it.
    if (!program_)
        program_ = std::make_unique<TRPNProgram>(*this);
    return program_->Run();
}

void TdsRPNExpr::AggregateReset()
{
    for (const int index : aggregates_)
        static_cast<TRPNFunction&>(*items_[std::size_t(index)]).AggregateReset();
    aggregatesReset_ = true;
}

void TdsRPNExpr::AggregateStep()
{
    for (const int index : aggregates_) {
        // Each aggregate's AggregateStep moves Position back from its own index onto its argument.
        position_ = index;
        static_cast<TRPNFunction&>(*items_[std::size_t(index)]).AggregateStep();
    }
}

std::unique_ptr<TRPNVariable> TdsRPNExpr::FindVariable(const QString& name)
{
    if (!variables_.Find(name))
        return nullptr;
    return std::make_unique<TRPNVariable>(this, name);
}

TRPNObject& TdsRPNExpr::ItemAt(int index) const
{
    // Position -1, reached after the walk passes item 0, throws here.
    if (index < 0 || std::size_t(index) >= items_.size())
        throw EExprException(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *items_[std::size_t(index)];
}

Variant TdsRPNExpr::EvaluateNext()
{
    return ItemAt(position_).Evaluate();
}

void TdsRPNExpr::SkipNext()
{
    ItemAt(position_).Skip();
}

} // namespace vornal
