#include "FilterEvaluator.h"

namespace vornal {

namespace {
TFilterEvaluatorFactory& Factory()
{
    static TFilterEvaluatorFactory factory;
    return factory;
}
} // namespace

void SetFilterEvaluatorFactory(TFilterEvaluatorFactory factory)
{
    Factory() = std::move(factory);
}

const TFilterEvaluatorFactory& FilterEvaluatorFactory()
{
    return Factory();
}

} // namespace vornal
