#pragma once
// The hook through which a filter language decides on a data set's Filter text.
// A data set owns one evaluator; one made by the installed factory is used when
// none was given to it.
#include <QFlags>
#include <QString>
#include <functional>
#include <memory>

namespace vornal {

class TDataSet;

enum TFilterOption { foCaseInsensitive = 0x1, foNoPartialCompare = 0x2 };
Q_DECLARE_FLAGS(TFilterOptions, TFilterOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFilterOptions)

class IFilterEvaluator {
public:
    virtual ~IFilterEvaluator() = default;
    // The filter text or options changed, or the data set rebuilt its fields
    // (on open): compiled state that refers to fields is to be dropped.
    virtual void Reset(const QString& text, TFilterOptions options) = 0;
    // Whether the record under test is accepted. Called with the data set in the
    // dsFilter state; its fields read the record under test.
    virtual bool Evaluate(TDataSet& dataSet) = 0;
};

using TFilterEvaluatorFactory = std::function<std::unique_ptr<IFilterEvaluator>(TDataSet&)>;

// Installed once at program start by the record filter language.
void SetFilterEvaluatorFactory(TFilterEvaluatorFactory factory);
const TFilterEvaluatorFactory& FilterEvaluatorFactory();

} // namespace vornal
