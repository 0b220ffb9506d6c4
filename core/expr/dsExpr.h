#pragma once
// The expression language: one line of text compiled into a list of items in
// reverse Polish order and evaluated on demand against an environment of
// functions and data fields and a collection of variables.
#include "Exception.h"
#include "FormatSettings.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vornal {

class TdsRPNExpr;
class TdsExprEnvironment;
class TRPNProgram;

// Longest text that an operator or a function of the language builds.
constexpr qsizetype kMaxExprTextLength = qsizetype(1) << 22;
// "Text too long." when a text to be built would pass kMaxExprTextLength.
void CheckExprTextLength(qsizetype length);

class EExprException : public Exception {
public:
    using Exception::Exception;
};

// ---------------------------------------------------------------- variables

class TRPNVariableItem {
public:
    QString Name;
    Variant Value;

    // Name, or the item's standard display name when Name is empty.
    QString DisplayName() const;
};

class TRPNVariables {
public:
    TRPNVariableItem& Add();
    TRPNVariableItem& GetItem(int index); // EExprException when out of bounds
    int Count() const { return int(items_.size()); }
    void Delete(int index);
    void Clear() { items_.clear(); }
    // First item whose Name equals name ignoring case; nullptr when none.
    TRPNVariableItem* Find(const QString& name);
    // As Find, but "Can't find Variable <name>." when none.
    TRPNVariableItem& FindVariable(const QString& name);

private:
    std::vector<std::unique_ptr<TRPNVariableItem>> items_;
};

// ---------------------------------------------------------------- list items

enum class RPNKind : quint8 { Operand = 0, Operator = 1, Function = 2, DataField = 3, Variable = 4 };

class TRPNObject {
public:
    TRPNObject(TdsRPNExpr* expr, RPNKind kind) : expr_(expr), kind_(kind) {}
    virtual ~TRPNObject() = default;
    TRPNObject(const TRPNObject&) = delete;
    TRPNObject& operator=(const TRPNObject&) = delete;

    virtual QString GetText() const = 0;
    // Steps Position back over this item and its operands and returns its value.
    virtual Variant Evaluate() = 0;
    virtual bool UsesDataSet() const { return false; }
    virtual void SetValue(const Variant&) {}
    // Number of sub-expressions that precede this item in the list.
    virtual int OperandCount() const { return 0; }
    // Steps Position back over this item and its operands without evaluating.
    void Skip();

    TdsRPNExpr* Expr() const { return expr_; }
    RPNKind Kind() const { return kind_; }

protected:
    TdsRPNExpr* expr_;

private:
    RPNKind kind_;
};

class TRPNOperand : public TRPNObject {
public:
    TRPNOperand(TdsRPNExpr* expr, Variant value) : TRPNObject(expr, RPNKind::Operand), value_(std::move(value)) {}
    QString GetText() const override;
    Variant Evaluate() override;
    // Also makes the expression build its evaluation form anew.
    void SetValue(const Variant& value) override;
    const Variant& Value() const { return value_; }

private:
    Variant value_;
};

// Operator codes are the token kinds of the tokenizer, plus the two signs.
enum class RPNOp : quint8 {
    Multiply = 12,
    Divide = 13,
    Plus = 16,
    Minus = 17,
    Less = 18,
    Greater = 19,
    LessEqual = 20,
    GreaterEqual = 21,
    NotEqual = 22,
    Equal = 23,
    Or = 24,
    And = 25,
    Not = 26,
    UnaryPlus = 27,
    UnaryMinus = 28,
};

class TRPNOperator : public TRPNObject {
public:
    TRPNOperator(TdsRPNExpr* expr, RPNOp code, QString text)
        : TRPNObject(expr, RPNKind::Operator), code_(code), text_(std::move(text))
    {
    }
    QString GetText() const override { return text_; }
    Variant Evaluate() override;
    int OperandCount() const override { return IsUnary() ? 1 : 2; }
    RPNOp Code() const { return code_; }
    bool IsUnary() const { return code_ == RPNOp::Not || code_ == RPNOp::UnaryPlus || code_ == RPNOp::UnaryMinus; }
    // The operator on values already evaluated; "Can't calculate ..." when it fails.
    Variant Apply(const Variant& operand) const;
    Variant Apply(const Variant& left, const Variant& right) const;

private:
    RPNOp code_;
    QString text_;
};

class TRPNDataField : public TRPNObject {
public:
    TRPNDataField(TdsRPNExpr* expr, QString name) : TRPNObject(expr, RPNKind::DataField), name_(std::move(name)) {}
    QString GetText() const override { return name_; }
    Variant Evaluate() override;
    bool UsesDataSet() const override { return true; }
    const QString& Name() const { return name_; }

private:
    QString name_;
};

class TRPNVariable : public TRPNObject {
public:
    TRPNVariable(TdsRPNExpr* expr, const QString& name) : TRPNObject(expr, RPNKind::Variable), name_(name.toUpper()) {}
    QString GetText() const override { return name_; }
    Variant Evaluate() override;

private:
    QString name_;
};

// A built-in or host function. The class operations (FunctionName, ParamTypes,
// Category, ParamNames, Description) describe the class, not the object; the
// environment reads them from a prototype made at registration.
//
// Parameter type letters: "B" Boolean, "D" DateTime or double, "N" number,
// "S" string (8-bit or wide); any other letter accepts every value.
class TRPNFunction : public TRPNObject {
public:
    explicit TRPNFunction(TdsRPNExpr* expr) : TRPNObject(expr, RPNKind::Function) {}

    QString GetText() const override { return name_; }
    // Evaluates the arguments, last first, checks them and calls Execute.
    Variant Evaluate() override;
    int OperandCount() const override { return int(args_.size()); }

    virtual Variant Execute() = 0;
    virtual QString FunctionName() const = 0;
    virtual QString ParamTypes() const = 0;
    virtual QString Category() const = 0;
    virtual QString ParamNames() const { return QString(); }
    virtual QString Description() const { return QString(); }
    virtual void AggregateStep() {}
    virtual void AggregateReset() {}
    virtual bool IsAggregate() const { return false; }
    // The same arguments always give the same result and nothing else
    // changes: a call on constants may be computed once, when compiling.
    virtual bool IsPure() const { return false; }
    // Evaluates its first argument, then only one of the other two (IF); its
    // Execute is not called.
    virtual bool IsConditional() const { return false; }
    // "Parameter i should be of type ..." for the first argument of the wrong kind.
    void CheckParams() const;
    // The same for one argument.
    void CheckParam(int index, const Variant& value) const;
    // Takes the arguments from a value stack whose top is the first one,
    // checks them and calls Execute.
    Variant CallOnStack(Variant* top);

    // Called by the environment when it creates the object for a call.
    void InitCall(const QString& name);

protected:
    std::vector<Variant> args_;

private:
    QString name_;
    QString paramTypes_; // ParamTypes, read once per call site
};

// Aggregate functions keep a running value and a count over the rows that a
// driver steps them through (TdsRPNExpr::AggregateReset / AggregateStep).
class TAggregateFunction : public TRPNFunction {
public:
    using TRPNFunction::TRPNFunction;
    bool UsesDataSet() const override { return true; }
    bool IsAggregate() const override { return true; }
    // Skips the argument: the value comes from the stepped rows.
    Variant Evaluate() override;
    // The running value; every aggregate but COUNT yields null over no value.
    Variant Execute() override;
    // Steps Position back onto the argument and adds 1 to the count.
    void AggregateStep() override;
    void AggregateReset() override;

protected:
    // Evaluates the argument at Position; false (and no count) when it is null or empty.
    bool StepArgument(double& value);

    double value_ = 0;
    int count_ = 0;
};

// ---------------------------------------------------------------- environment

using TRPNFunctionFactory = std::unique_ptr<TRPNFunction> (*)(TdsRPNExpr*);

template <typename T>
std::unique_ptr<TRPNFunction> MakeRPNFunction(TdsRPNExpr* expr)
{
    return std::make_unique<T>(expr);
}

// One registered function class: its factory and a prototype that answers the
// class operations. Never changed once made, so environments share them.
class TRPNFunctionItem {
public:
    explicit TRPNFunctionItem(TRPNFunctionFactory factory)
        : factory_(factory), info_(factory(nullptr)), name_(info_->FunctionName())
    {
    }
    const TRPNFunction& Info() const { return *info_; }
    const QString& Name() const { return name_; } // Info().FunctionName()
    std::unique_ptr<TRPNFunction> Create(TdsRPNExpr* expr) const { return factory_(expr); }

private:
    TRPNFunctionFactory factory_;
    std::unique_ptr<TRPNFunction> info_;
    QString name_;
};

class TdsExprEnvironment {
public:
    TdsExprEnvironment() = default;
    virtual ~TdsExprEnvironment() = default;
    TdsExprEnvironment(const TdsExprEnvironment&) = delete;
    TdsExprEnvironment& operator=(const TdsExprEnvironment&) = delete;

    // Adds the class under its FunctionName; a second registration of a name is ignored.
    void RegisterFunction(TRPNFunctionFactory factory);
    template <typename T>
    void RegisterFunction()
    {
        RegisterFunction(&MakeRPNFunction<T>);
    }
    // Registers every class of other, as RegisterFunction would, sharing its registrations.
    void RegisterFunctions(const TdsExprEnvironment& other);
    // A new function object for a registered name (ignoring case), else nullptr.
    std::unique_ptr<TRPNFunction> CreateFunction(TdsRPNExpr* expr, const QString& name) const;
    // The registered classes, sorted by name ignoring case.
    int Count() const { return functions_ ? int(functions_->size()) : 0; }
    const TRPNFunctionItem& Item(int index) const { return *functions_->at(std::size_t(index)); }

    // The value of a data field; raises "Can't find DataField <name>." here.
    virtual Variant GetFieldValue(const QString& fieldName);
    // Fields of compiled expressions: FieldIndex gives a field name its number
    // once, FieldValue(index) reads it on every row. The defaults keep the
    // name and read it through GetFieldValue(name).
    virtual int FieldIndex(const QString& fieldName);
    virtual Variant FieldValue(int index);

protected:
    // The name that FieldIndex gave the number.
    const QString& FieldName(int index) const { return fieldNames_.at(std::size_t(index)); }

private:
    const TRPNFunctionItem* Find(const QString& name) const;

    void Insert(std::shared_ptr<const TRPNFunctionItem> item);

    using FunctionList = std::vector<std::shared_ptr<const TRPNFunctionItem>>;
    // Shared whole between environments that register the same functions;
    // copied before one of them adds its own.
    std::shared_ptr<FunctionList> functions_;
    std::vector<QString> fieldNames_;
};

// ---------------------------------------------------------------- expression

class TdsRPNExpr {
public:
    using UnknownIdentEvent = std::function<void(TdsRPNExpr& sender, const QString& name, Variant& value)>;

    explicit TdsRPNExpr(const FormatSettings& settings = FormatSettings::defaults());
    ~TdsRPNExpr();
    TdsRPNExpr(const TdsRPNExpr&) = delete;
    TdsRPNExpr& operator=(const TdsRPNExpr&) = delete;

    TdsExprEnvironment* Environment() const { return environment_; }
    void SetEnvironment(TdsExprEnvironment* environment);
    const QString& Expression() const { return expression_; }
    void SetExpression(const QString& text) { expression_ = text; }
    TRPNVariables& Variables() { return variables_; }
    const FormatSettings& Settings() const { return settings_; }
    UnknownIdentEvent OnUnknownIdent;

    // Compiles Expression into Items; on failure Items is left empty and the
    // error propagates.
    void Compile();
    // "Expression missing." (a plain Exception) when Items is empty.
    Variant Evaluate();

    // Aggregate driver: reset every aggregate, step them once per row (with the
    // row's fields visible through the environment), then Evaluate. An
    // expression with aggregates refuses to evaluate before the first reset.
    bool UsesAggregates() const { return !aggregates_.empty(); }
    void AggregateReset();
    void AggregateStep();

    // A variable item for name when Variables knows it, else nullptr.
    std::unique_ptr<TRPNVariable> FindVariable(const QString& name);

    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }
    const std::vector<std::unique_ptr<TRPNObject>>& Items() const { return items_; }
    // Evaluates the item at Position; "List index out of bounds (n)" when there is none.
    Variant EvaluateNext();
    // Steps Position back over the sub-expression at Position.
    void SkipNext();
    // Drops the evaluation form; the next Evaluate builds it from Items.
    void ResetProgram();

private:
    friend class TdsRPNParser;
    TRPNObject& ItemAt(int index) const;

    FormatSettings settings_;
    TdsExprEnvironment* environment_ = nullptr;
    QString expression_;
    TRPNVariables variables_;
    std::vector<std::unique_ptr<TRPNObject>> items_;
    int position_ = -1;
    std::vector<int> aggregates_; // indices of the aggregate items
    bool aggregatesReset_ = false;
    std::unique_ptr<TRPNProgram> program_;
};

} // namespace vornal
