/*
 * Builds an expression test harness. ExprHarness holds invariant format settings, a
 * FieldEnvironment with every standard function registered, and a map of variables. Compile copies
 * those variables into a new expression, then sets the text and compiles it. CheckValues and
 * CheckErrors run tables of cases through the harness. They compare results with SameValue or
 * compare error messages, and report each failing case without stopping the rest of the table.
 */
#pragma once
// Shared fixture of the expression tests: an environment with named data
// fields and all built-in functions, ISO dates and "." as decimal separator.
#include "dsExpr.h"
#include "dsExprFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>

namespace vornal {

// Lets gtest print a Variant as its type name followed by its text in parentheses, so failure
// messages show the kind as well as the value.
inline void PrintTo(const Variant& value, std::ostream* os)
{
    *os << Variant::typeName(value.type()).toStdString() << "(" << value.toString().toStdString() << ")";
}

// Same kind and same value; doubles within a rounding error.
inline bool SameValue(const Variant& expected, const Variant& actual)
{
    // The 1e-9 tolerance applies only when both sides are Double or both are Date. Any other
    // pairing, such as an expected Double against an actual Integer, falls back to Variant's
    // operator==.
    if ((expected.type() == VarType::Double || expected.type() == VarType::Date) && expected.type() == actual.type())
        return std::fabs(expected.toDouble() - actual.toDouble()) < 1e-9;
    return expected == actual;
}

class FieldEnvironment : public TdsExprEnvironment {
public:
    std::map<QString, Variant> fields;

    Variant GetFieldValue(const QString& name) override
    {
        const auto it = fields.find(name);
        // A name missing from the map goes to the base environment's own lookup rather than
        // failing here.
        return it == fields.end() ? TdsExprEnvironment::GetFieldValue(name) : it->second;
    }
};

class ExprHarness {
public:
    FormatSettings settings = FormatSettings::invariant();
    FieldEnvironment environment;
    std::map<QString, Variant> variables;

    ExprHarness() { RegisterStandardFunctions(environment); }

    // A compiled expression over the harness's environment and variables.
    std::unique_ptr<TdsRPNExpr> Compile(const QString& text)
    {
        // Each call builds a new expression, so a variable added to the map after one Compile
        // shows up only in later compiles.
        auto expr = std::make_unique<TdsRPNExpr>(settings);
        expr->SetEnvironment(&environment);
        for (const auto& [name, value] : variables) {
            TRPNVariableItem& item = expr->Variables().Add();
            item.Name = name;
            item.Value = value;
        }
        expr->SetExpression(text);
        expr->Compile();
        return expr;
    }

    Variant Eval(const QString& text) { return Compile(text)->Evaluate(); }

    // The message of the error that compiling or evaluating raises, or "(no error)".
    QString Error(const QString& text)
    {
        try {
            // Eval compiles before it evaluates, so this reports syntax errors as well as runtime
            // ones. Only Exception is caught; any other exception type propagates to the test.
            Eval(text);
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
};

struct ValueCase {
    const char* text;
    Variant expected;
};

struct ErrorCase {
    const char* text;
    const char* message;
};

inline void CheckValues(ExprHarness& harness, std::initializer_list<ValueCase> cases)
{
    for (const ValueCase& c : cases) {
        try {
            const Variant actual = harness.Eval(QString::fromUtf8(c.text));
            EXPECT_TRUE(SameValue(c.expected, actual)) << c.text << "\n  expected " << ::testing::PrintToString(c.expected)
                                                       << "\n  actual   " << ::testing::PrintToString(actual);
        } catch (const Exception& e) {
            // An exception in one case is recorded as a failure for that text, and the loop
            // continues with the next case.
            ADD_FAILURE() << c.text << " raised: " << e.what();
        }
    }
}

inline void CheckErrors(ExprHarness& harness, std::initializer_list<ErrorCase> cases)
{
    for (const ErrorCase& c : cases)
        EXPECT_EQ(harness.Error(QString::fromUtf8(c.text)).toStdString(), c.message) << c.text;
}

} // namespace vornal
