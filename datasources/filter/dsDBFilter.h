#pragma once
// The record filter language behind a data set's Filter and Filtered: field
// comparisons combined with AND, OR, NOT and parentheses, compiled once into a
// postfix list and evaluated per record on a Boolean stack.
//
//   Name = 'Sm*' AND (Price >= 10 OR Code = NULL)
//
// NOT takes a whole expression as its operand: NOT A = 1 AND B = 2 negates the
// conjunction. Strings compare with * and ? wildcards unless foNoPartialCompare
// is set. InstallDBFilter makes every data set use this language.
#include "FilterEvaluator.h"
#include "Variant.h"

#include <QStringView>
#include <vector>

namespace vornal {

class TField;
class TdsFilterParser;

// How a comparison compares, by the data type of its field.
enum class TFilterCompare : quint8 { String, Integer, Boolean, Float, Currency, DateTime };

// One item of the postfix list.
struct TCustomExpr {
    enum TKind : quint8 { ekCompare = 1, ekLogical = 2 };
    TKind Kind = ekCompare;
    quint8 Operator = 0;       // TFilterOperator, or an operator code no type accepts
    TField* Field = nullptr;   // comparison: the field on the left
    TFilterCompare Compare = TFilterCompare::String;
    Variant Value;             // the constant on the right; unassigned for NULL and fields
    TField* Field2 = nullptr;  // the field on the right, if any
};

// Boolean values up to a fixed capacity; Push and Pop raise past the bounds.
class TdsBooleanStack {
public:
    // Sets the capacity and empties the stack.
    void SetCapacity(int capacity);
    void Reset() { count_ = 0; }
    void Push(bool value);
    bool Pop();
    int Count() const { return count_; }

private:
    std::vector<char> values_;
    int count_ = 0;
};

class TdsDBFilter : public IFilterEvaluator {
public:
    explicit TdsDBFilter(TDataSet& dataSet);
    ~TdsDBFilter() override;

    // Stores the text and drops the compiled items; compiling waits for the
    // next evaluation.
    void SetFilterText(const QString& text);
    const QString& FilterText() const { return filterText_; }
    TFilterOptions Options() const { return options_; }
    void SetOptions(TFilterOptions options) { options_ = options; }

    bool IsEmpty() const { return items_.empty(); }
    void ClearItems() { items_.clear(); }
    // Compiles the text against the data set's fields. On an error no item is
    // left, so the next evaluation raises it again.
    void Compile();
    const std::vector<TCustomExpr>& Items() const { return items_; }

    // Whether the data set's current record passes; an empty text passes all.
    bool Evaluate();

    // IFilterEvaluator
    void Reset(const QString& text, TFilterOptions options) override;
    bool Evaluate(TDataSet& dataSet) override;

    // String rules: wildcard match (* any run, ? one character) and the
    // ordered comparison of a value with a constant cut at its first *.
    static bool MatchWildcard(QStringView value, QStringView pattern);
    static bool CompareWildcardOrdered(QStringView value, QStringView constant, quint8 op);
    bool CompareStrings(QString value, QString constant, quint8 op) const;

private:
    void ParseOr();
    void ParseAnd();
    void ParseFactor();
    // ParseOr one level deeper; past the limit "Nesting too deep on line n".
    void ParseNested();
    void ParseComparison();
    void AddLogical(quint8 op);
    TField& FindFilterField(const QString& name) const;
    [[noreturn]] void Fail(const QString& message) const;
    bool EvaluateComparison(const TCustomExpr& item) const;

    TDataSet& dataSet_;
    QString filterText_;
    TFilterOptions options_;
    std::vector<TCustomExpr> items_;
    TdsBooleanStack stack_;
    TdsFilterParser* parser_ = nullptr; // during Compile only
    int nesting_ = 0;                   // NOT and "(" open while compiling
};

// Installs the filter language as the evaluator of every data set.
void InstallDBFilter();

} // namespace vornal
