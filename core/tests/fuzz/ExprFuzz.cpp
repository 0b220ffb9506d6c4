// Compiles and evaluates arbitrary text with every built-in function, a data
// field and a variable; only the language's own exceptions may come out.
#include "dsExpr.h"
#include "dsExprFunctions.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzEnvironment : public vornal::TdsExprEnvironment {
public:
    FuzzEnvironment() { vornal::RegisterStandardFunctions(*this); }

    vornal::Variant GetFieldValue(const QString& name) override
    {
        if (name == QLatin1String("Amount"))
            return vornal::Variant(12.5);
        return TdsExprEnvironment::GetFieldValue(name);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Longer texts only repeat what short ones reach, at a larger memory cost.
    if (size > 1024)
        return 0;
    static FuzzEnvironment environment;
    vornal::TdsRPNExpr expr;
    expr.SetEnvironment(&environment);
    vornal::TRPNVariableItem& variable = expr.Variables().Add();
    variable.Name = QStringLiteral("Qty");
    variable.Value = vornal::Variant(3.0);
    expr.SetExpression(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    try {
        expr.Compile();
        if (expr.UsesAggregates()) {
            expr.AggregateReset();
            expr.AggregateStep();
            expr.AggregateStep();
        }
        expr.Evaluate();
    } catch (const vornal::Exception&) {
    }
    return 0;
}
