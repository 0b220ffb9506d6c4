// UPPER of 2,000,000 "ß" (each becomes "SS") through the expression language,
// against QString::toUpper of 2,000,000 "a" (no character grows) in the same
// run, each the fastest of five turns (ours compiled anew each turn).
#include "BenchTiming.h"
#include "dsExpr.h"
#include "dsExprFunctions.h"

#include <cstdio>

using namespace vornal;

namespace {

constexpr int kLength = 2000000;

} // namespace

int main()
{
    TdsExprEnvironment environment;
    RegisterStandardFunctions(environment);
    Variant result;
    const QString plain(kLength, u'a');
    QString upper;
    const auto [anchor, ours] =
        bench::FastestInTurn(5, [&] { upper = plain.toUpper(); }, [&] {
        // A new expression each turn: it keeps the value of its constant parts.
        TdsRPNExpr expr;
        expr.SetEnvironment(&environment);
        expr.SetExpression(QStringLiteral("UPPER(STRINGOFCHAR('ß'; %1))").arg(kLength));
        expr.Compile();
        result = expr.Evaluate();
    });
    if (result.toString().size() != 2 * kLength) {
        std::fprintf(stderr, "UPPER gave %lld characters\n", static_cast<long long>(result.toString().size()));
        return 1;
    }
    std::printf("UPPER of %d 'ß': %.3f s\n", kLength, ours);
    std::printf("QString::toUpper of %d 'a': %.3f s\n", kLength, anchor);
    std::printf("ratio: %.2f\n", anchor / ours);
    return upper.size() == kLength ? 0 : 1;
}
