// Registration of the built-in functions; the logical, date, math, aggregate
// and system functions.
#include "dsExprFunctionBase.h"

#include "DateTime.h"
#include "Format.h"

#include <QRandomGenerator>
#include <climits>
#include <cmath>

namespace vornal {

// Each FunctionInfo stores a pointer to one of these category functions rather than a string, so
// the name is only built when Category is asked for.
QString SCategoryLogical() { return QStringLiteral("Logical"); }
QString SCategoryDateTime() { return QStringLiteral("Date & Time"); }
QString SCategoryString() { return QStringLiteral("String"); }
QString SCategoryConvert() { return QStringLiteral("Convert"); }
QString SCategoryMath() { return QStringLiteral("Math"); }
QString SCategorySystem() { return QStringLiteral("System"); }

// Empty unless the program sets it; RegisterStandardFunctions tests it on each call and runs it
// against the caller's environment, never against the shared standard one.
std::function<void(TdsExprEnvironment&)> RegisterFunctionsHook;

int WholeNumber(const Variant& value)
{
    // Integer values are taken as they are; all others go through std::nearbyint, which rounds in
    // the current floating-point mode, so under the default mode 2.5 gives 2 and 3.5 gives 4.
    const double rounded = value.type() == VarType::Integer ? double(value.toInt64()) : std::nearbyint(value.toDouble());
    // Written as a negated range test so that NaN, which fails both comparisons, also raises the
    // range error instead of reaching the int conversion.
    if (!(rounded >= INT_MIN && rounded <= INT_MAX))
        throw EVariantError(QStringLiteral("Range check error"));
    return int(rounded);
}

namespace {

// Monday 0 ... Sunday 6.
int WeekDay(TDateTime value)
{
    // For the Monday 0 numbering, DayOfWeek has to count Sunday as 1: Sunday gives (1 + 5) % 7 = 6
    // and Monday gives (2 + 5) % 7 = 0.
    return (DayOfWeek(value) + 5) % 7;
}

// ---------------------------------------------------------------- logical

const FunctionInfo kIf{"IF", "BAA", SCategoryLogical, "logicaltest; value if true; value if false",
                       "Returns one value if a condition you specify evaluates to TRUE and another value if it "
                       "evaluates to FALSE."};

// Evaluates the condition and then only the branch it chooses.
class TIfFunction final : public TStandardFunction {
public:
    explicit TIfFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kIf) {}

    Variant Evaluate() override
    {
        // As in TRPNOperator::Evaluate, arguments are read from the last one back. Stepping back
        // one place lands on the false branch, each SkipNext passes over one branch without
        // evaluating it, and the condition comes last.
        expr_->SetPosition(expr_->Position() - 1);
        const int whenFalse = expr_->Position();
        expr_->SkipNext();
        const int whenTrue = expr_->Position();
        expr_->SkipNext();
        args_[0] = expr_->EvaluateNext();
        // Only args_[0] has been filled at this point; the branches never enter args_.
        CheckParams();
        // After the condition the position lies past the whole IF subtree, so it is saved here and
        // restored once the chosen branch has been evaluated.
        const int end = expr_->Position();
        const bool condition = args_[0].toBool();
        expr_->SetPosition(condition ? whenTrue : whenFalse);
        const Variant result = expr_->EvaluateNext();
        expr_->SetPosition(end);
        return result;
    }
    // Not reached: Evaluate chooses the branch itself.
    Variant Execute() override { return Arg(0).toBool() ? Arg(1) : Arg(2); }
    bool IsConditional() const override { return true; }
};

// ---------------------------------------------------------------- date and time

const FunctionInfo kDate{"DATE", "", SCategoryDateTime, "", "Returns current date.", false};
// DATE, TIME and NOW set pure to false in their FunctionInfo because each call reads the clock;
// TIME keeps only the time part of Now().
class TDateFunction final : public TStandardFunction {
public:
    explicit TDateFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDate) {}
    Variant Execute() override { return Variant::fromDateTime(Date()); }
};

const FunctionInfo kTime{"TIME", "", SCategoryDateTime, "", "Returns current time.", false};
class TTimeFunction final : public TStandardFunction {
public:
    explicit TTimeFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kTime) {}
    Variant Execute() override { return Variant::fromDateTime(TimeOf(Now())); }
};

const FunctionInfo kNow{"NOW", "", SCategoryDateTime, "", "Returns current date and time.", false};
class TNowFunction final : public TStandardFunction {
public:
    explicit TNowFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kNow) {}
    Variant Execute() override { return Variant::fromDateTime(Now()); }
};

struct DateParts {
    int year, month, day;
};

// DecodeDate fills all three parts; DAY, MONTH and YEAR each decode the whole date and keep one
// part.
DateParts Decode(double value)
{
    DateParts parts{};
    DecodeDate(value, parts.year, parts.month, parts.day);
    return parts;
}

const FunctionInfo kDay{"DAY", "D", SCategoryDateTime, "date", "Extracts day from the given date."};
class TDayFunction final : public TStandardFunction {
public:
    explicit TDayFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDay) {}
    Variant Execute() override { return Variant(Decode(NumberArg(0)).day); }
};

const FunctionInfo kMonth{"MONTH", "D", SCategoryDateTime, "date", "Extracts month from the given date."};
class TMonthFunction final : public TStandardFunction {
public:
    explicit TMonthFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kMonth) {}
    Variant Execute() override { return Variant(Decode(NumberArg(0)).month); }
};

const FunctionInfo kYear{"YEAR", "D", SCategoryDateTime, "date", "Extracts year from the given date."};
class TYearFunction final : public TStandardFunction {
public:
    explicit TYearFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kYear) {}
    Variant Execute() override { return Variant(Decode(NumberArg(0)).year); }
};

const FunctionInfo kEncodeDate{"ENCODEDATE", "NNN", SCategoryDateTime, "year; month; day",
                               "Returns date encoded from the given year, month and day."};
class TEncodeDateFunction final : public TStandardFunction {
public:
    explicit TEncodeDateFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kEncodeDate) {}
    Variant Execute() override
    {
        // Each part is rounded by WholeNumber first, so ENCODEDATE(2024.4; 2.6; 1) encodes year
        // 2024, month 3, day 1; a part beyond 32 bits raises "Range check error" before EncodeDate
        // is called.
        return Variant::fromDateTime(EncodeDate(WholeNumber(Arg(0)), WholeNumber(Arg(1)), WholeNumber(Arg(2))));
    }
};

const FunctionInfo kEncodeTime{"ENCODETIME", "NNN", SCategoryDateTime, "hour; minutes; seconds",
                               "Returns time encoded from the given hour, minutes and seconds."};
class TEncodeTimeFunction final : public TStandardFunction {
public:
    explicit TEncodeTimeFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kEncodeTime) {}
    Variant Execute() override
    {
        // Milliseconds are always 0. The seconds are rounded like the other parts, so 30.6 seconds
        // becomes 31.
        return Variant::fromDateTime(EncodeTime(WholeNumber(Arg(0)), WholeNumber(Arg(1)), WholeNumber(Arg(2)), 0));
    }
};

const FunctionInfo kDayOfWeek{"DAYOFWEEK", "D", SCategoryDateTime, "date", "Returs which day of week is given date."};
class TDayOfWeekFunction final : public TStandardFunction {
public:
    explicit TDayOfWeekFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDayOfWeek) {}
    // Gives the Monday 0 ... Sunday 6 numbering of WeekDay, not DayOfWeek's own numbering.
    Variant Execute() override { return Variant(WeekDay(NumberArg(0))); }
};

const FunctionInfo kLastWeekDay{"LASTWEEKDAY", "N", SCategoryDateTime, "week day (0-Monday, 1-Tuesday,...6-Sunday",
                                "Returns date of the last given week day", false};
// Today when it is that week day, else the latest such day before today.
class TLastWeekDayFunction final : public TStandardFunction {
public:
    explicit TLastWeekDayFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kLastWeekDay) {}
    Variant Execute() override
    {
        // The argument is rounded before the range test, so 6.4 is accepted as Sunday while 6.6
        // rounds to 7 and is refused.
        const int weekDay = WholeNumber(Arg(0));
        if (weekDay < 0 || weekDay > 6)
            throw EExprException(QStringLiteral("Week day must be between 0 and 6."));
        const TDateTime today = Date();
        // The added 7 keeps the left operand of % non-negative, since C++ % keeps the dividend's
        // sign. With today a Wednesday (2): Monday gives (2 - 0 + 7) % 7 = 2 days back, Friday
        // gives (2 - 4 + 7) % 7 = 5 days back, and Wednesday gives 0, which is today.
        const TDateTime day = today - (WeekDay(today) - weekDay + 7) % 7;
        // Stepping back up to six days can leave the supported date range, so the result is
        // checked.
        CheckDateRange(day);
        return Variant::fromDateTime(day);
    }
};

const FunctionInfo kDaysInMonth{"DAYSINMONTH", "NN", SCategoryDateTime, "year; month",
                                "Returns number of days in the given year and month."};
class TDaysInMonthFunction final : public TStandardFunction {
public:
    explicit TDaysInMonthFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDaysInMonth) {}
    Variant Execute() override
    {
        // The month is converted and checked before the year, so a bad month is reported even when
        // the year would also fail the 32-bit check.
        const int month = WholeNumber(Arg(1));
        if (month < 1 || month > 12)
            throw EExprException(QStringLiteral("Invalid month %1: month must be between 1 and 12.").arg(month));
        return Variant(DaysInMonth(WholeNumber(Arg(0)), month));
    }
};

// ---------------------------------------------------------------- math

const FunctionInfo kAbs{"ABS", "N", SCategoryMath, "", "Returns absolute value for the given number."};
class TAbsFunction final : public TStandardFunction {
public:
    explicit TAbsFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kAbs) {}
    // The result is always a double, even for an integer argument.
    Variant Execute() override { return Variant(std::fabs(NumberArg(0))); }
};

int Divisor(const Variant& value)
{
    // The zero test comes after rounding, so a divisor of 0.4 rounds to 0 and also counts as
    // division by zero.
    const int divisor = WholeNumber(value);
    if (divisor == 0)
        throw EExprException(QStringLiteral("Division by zero"));
    return divisor;
}

const FunctionInfo kDiv{"DIV", "NN", SCategoryMath, "dividend; divisor",
                        "Returns the whole number result of dividing the dividend by the divisor."};
class TDivFunction final : public TStandardFunction {
public:
    explicit TDivFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kDiv) {}
    // Widening to qint64 keeps INT_MIN DIV -1 from overflowing int. The division truncates toward
    // zero: -7 DIV 2 gives -3.
    Variant Execute() override { return Variant(qint64(WholeNumber(Arg(0))) / Divisor(Arg(1))); }
};

const FunctionInfo kMod{"MOD", "NN", SCategoryMath, "dividend; divisor",
                        "Returns the remainder from dividing the dividend by the divisor."};
class TModFunction final : public TStandardFunction {
public:
    explicit TModFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kMod) {}
    // The remainder takes the sign of the dividend: -7 MOD 2 gives -1, and 7 MOD -2 gives 1.
    Variant Execute() override { return Variant(qint64(WholeNumber(Arg(0))) % Divisor(Arg(1))); }
};

const FunctionInfo kRound{"ROUND", "N", SCategoryMath, "", "Round given number to two decimal places."};
class TRoundFunction final : public TStandardFunction {
public:
    explicit TRoundFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kRound) {}
    Variant Execute() override
    {
        // Scaling to hundredths can overflow a large finite argument to infinity, and an infinite
        // or NaN argument stays non-finite. Both cases are reported as an overflow instead of
        // being passed to RoundHalfEven.
        const double hundredths = NumberArg(0) * 100;
        if (!std::isfinite(hundredths))
            throw EVariantError(QStringLiteral("Floating point overflow"));
        return Variant(RoundHalfEven(hundredths) / 100);
    }
};

const FunctionInfo kRandom{"RANDOM", "N", SCategoryMath, "",
                           "Returns random number in the range from 0 to the given number.", false};
// A whole number from 0 up to, not including, the argument; 0 when the argument is 0 or below.
class TRandomFunction final : public TStandardFunction {
public:
    explicit TRandomFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kRandom) {}
    Variant Execute() override
    {
        const int bound = WholeNumber(Arg(0));
        // QRandomGenerator::bounded(int) needs a positive bound, so bound <= 0 is answered with 0
        // without asking the generator.
        return Variant(bound <= 0 ? 0 : QRandomGenerator::global()->bounded(bound));
    }
};

// ---------------------------------------------------------------- aggregates

using TStandardAggregate = Described<TAggregateFunction>;

const FunctionInfo kSum{"SUM", "N", SCategoryMath, "", "Returns the sum of all given values"};
class TSumFunction final : public TStandardAggregate {
public:
    explicit TSumFunction(TdsRPNExpr* expr) : TStandardAggregate(expr, kSum) {}
    void AggregateStep() override
    {
        // value_ is only changed when StepArgument returns true; SUM has no Execute of its own and
        // reports the accumulated value_.
        double value;
        if (StepArgument(value))
            value_ += value;
    }
};

const FunctionInfo kMax{"MAX", "N", SCategoryMath, "", "Returns max value of all the given values."};
class TMaxFunction final : public TStandardAggregate {
public:
    explicit TMaxFunction(TdsRPNExpr* expr) : TStandardAggregate(expr, kMax) {}
    void AggregateStep() override
    {
        double value;
        // When count_ is 1 the value is taken outright, so the first counted value never has to
        // compare against whatever value_ started with; after that, only a greater value replaces
        // it.
        if (StepArgument(value) && (count_ == 1 || value > value_))
            value_ = value;
    }
};

const FunctionInfo kMin{"MIN", "N", SCategoryMath, "", "Returns min value of all the given values."};
class TMinFunction final : public TStandardAggregate {
public:
    explicit TMinFunction(TdsRPNExpr* expr) : TStandardAggregate(expr, kMin) {}
    void AggregateStep() override
    {
        double value;
        // Mirrors MAX: the first counted value is taken outright, and after that only a smaller
        // one replaces it.
        if (StepArgument(value) && (count_ == 1 || value < value_))
            value_ = value;
    }
};

const FunctionInfo kAverage{"AVERAGE", "N", SCategoryMath, "", "Returns average of all the given values."};
class TAverageFunction final : public TStandardAggregate {
public:
    explicit TAverageFunction(TdsRPNExpr* expr) : TStandardAggregate(expr, kAverage) {}
    void AggregateStep() override
    {
        double value;
        if (StepArgument(value))
            value_ += value;
    }
    // value_ holds the running sum; when nothing was counted the result is null, which avoids 0 /
    // 0.
    Variant Execute() override { return count_ == 0 ? Variant::null() : Variant(value_ / count_); }
};

const FunctionInfo kCount{"COUNT", "N", SCategoryMath, "", "Counts given values"};
// Counts rows; the argument is not evaluated.
class TCountFunction final : public TStandardAggregate {
public:
    explicit TCountFunction(TdsRPNExpr* expr) : TStandardAggregate(expr, kCount) {}
    void AggregateStep() override
    {
        // value_ grows by one for every step, whatever the argument holds, so COUNT counts rows,
        // not non-empty values.
        TAggregateFunction::AggregateStep();
        value_ += 1;
    }
    Variant Execute() override { return Variant(value_); }
};

// ---------------------------------------------------------------- system

const FunctionInfo kEnvVar{"ENVVAR", "S", SCategorySystem, "",
                           "Returns the value of the given environment variable name.", false};
class TEnvVarFunction final : public TStandardFunction {
public:
    explicit TEnvVarFunction(TdsRPNExpr* expr) : TStandardFunction(expr, kEnvVar) {}
    // The name is converted to the local 8-bit encoding for the lookup; ENVVAR is marked not pure
    // because the environment can change between calls.
    Variant Execute() override { return Variant(qEnvironmentVariable(TextArg(0).toLocal8Bit().constData())); }
};

void RegisterEachStandardFunction(TdsExprEnvironment& environment)
{
    // The 42 registrations follow a fixed order: these nine, then the sixteen conversion and text
    // functions, the five math functions, FORMAT, NEWLINE and UTF8DECODE, and finally these last
    // nine.
    const TRPNFunctionFactory leading[] = {
        &MakeRPNFunction<TIfFunction>,   &MakeRPNFunction<TDateFunction>,       &MakeRPNFunction<TTimeFunction>,
        &MakeRPNFunction<TNowFunction>,  &MakeRPNFunction<TDayFunction>,        &MakeRPNFunction<TMonthFunction>,
        &MakeRPNFunction<TYearFunction>, &MakeRPNFunction<TEncodeDateFunction>, &MakeRPNFunction<TEncodeTimeFunction>,
    };
    const TRPNFunctionFactory math[] = {
        &MakeRPNFunction<TAbsFunction>,   &MakeRPNFunction<TDivFunction>,    &MakeRPNFunction<TModFunction>,
        &MakeRPNFunction<TRoundFunction>, &MakeRPNFunction<TRandomFunction>,
    };
    const TRPNFunctionFactory trailing[] = {
        &MakeRPNFunction<TDayOfWeekFunction>, &MakeRPNFunction<TLastWeekDayFunction>,
        &MakeRPNFunction<TDaysInMonthFunction>, &MakeRPNFunction<TSumFunction>,
        &MakeRPNFunction<TMaxFunction>,       &MakeRPNFunction<TMinFunction>,
        &MakeRPNFunction<TAverageFunction>,   &MakeRPNFunction<TCountFunction>,
        &MakeRPNFunction<TEnvVarFunction>,
    };
    for (const auto factory : leading)
        environment.RegisterFunction(factory);
    for (const auto factory : kConvertAndStringFunctions)
        environment.RegisterFunction(factory);
    for (const auto factory : math)
        environment.RegisterFunction(factory);
    for (const auto factory : kFormatAndDecodeFunctions)
        environment.RegisterFunction(factory);
    for (const auto factory : trailing)
        environment.RegisterFunction(factory);
}

} // namespace

// Every data set item has an environment: the registrations are made once and shared.
void RegisterStandardFunctions(TdsExprEnvironment& environment)
{
    // The function-local static is built once, on the first call, and the language makes that
    // initialisation run only once even with concurrent callers; each later environment takes its
    // registrations from this single instance.
    static const auto standard = [] {
        auto registered = std::make_unique<TdsExprEnvironment>();
        RegisterEachStandardFunction(*registered);
        return registered;
    }();
    environment.RegisterFunctions(*standard);
    // The hook is applied to every environment on every call, after the standard functions, so
    // anything it registers is not part of the shared instance.
    if (RegisterFunctionsHook)
        RegisterFunctionsHook(environment);
}

} // namespace vornal
