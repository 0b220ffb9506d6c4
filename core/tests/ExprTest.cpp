/*
 * Tests parsing and evaluation in the expression engine through ExprHarness. The fixture sets
 * variables a, b, c and x.y, and fields Amount (null), Qty (0) and Sum (10). The tests cover
 * operator precedence and typing, exact compile and evaluation messages, the reverse Polish item
 * list a compile leaves, nesting limits, identifier lookup, separator handling, lazy IF branches,
 * pure constant parts computed ahead, and the order in which operands are evaluated. Most checks
 * use Eval, Error, CheckValues and CheckErrors; a few build a TdsRPNExpr directly and call
 * SetExpression, Compile and Evaluate in that order.
 */
#include "ErrorOf.h"
#include "ExprTestSupport.h"

namespace vornal {
namespace {

class ExprTest : public ::testing::Test, public ExprHarness {
protected:
    ExprTest()
    {
        // x.y shows that a dot can be part of a variable name. Qty of 0 and Sum of 10 feed the IF
        // division tests below.
        variables = {{"a", Variant(4.0)}, {"b", Variant(2.0)}, {"c", Variant(3.0)}, {"x.y", Variant(7.0)}};
        environment.fields = {{"Amount", Variant::null()}, {"Qty", Variant(0.0)}, {"Sum", Variant(10.0)}};
    }
};

TEST_F(ExprTest, PrecedenceAndAssociativity)
{
    // Unary minus binds tighter than *, AND tighter than OR, and NOT tighter than =, so 'NOT TRUE
    // = FALSE' is (NOT TRUE) = FALSE. Comparisons chain from the left: '1 = 2 > 0' is FALSE > 0,
    // which is false. NOT on an integer is bitwise, so NOT -1 gives the integer 0.
    CheckValues(*this, {
                           {"1 + 2 * 3", Variant(7.0)},
                           {"(1 + 2) * 3", Variant(9.0)},
                           {"2 * 3 + 4 * 5", Variant(26.0)},
                           {"7 / 2", Variant(3.5)},
                           {"10 - 4 - 3", Variant(3.0)},
                           {"64 / 4 / 2", Variant(8.0)},
                           {"-2 * 3", Variant(-6.0)},
                           {"2 * -3", Variant(-6.0)},
                           {"2 * (-3)", Variant(-6.0)},
                           {"1 - -2", Variant(3.0)},
                           {"- -2", Variant(2.0)},
                           {"+2", Variant(2.0)},
                           {"1 > -2", Variant(true)},
                           {"a * +b", Variant(8.0)},
                           {"NOT -1", Variant(qint64(0))},
                           {"a - b * c", Variant(-2.0)},
                           {"a / b / b", Variant(1.0)},
                           // Comparisons are loosest, so the AND pairs 1 and 2 first: 1 = (1 AND 2) = 2.
                           {"1 = 1 AND 2 = 2", Variant(false)},
                           {"(1 = 1) AND (2 = 2)", Variant(true)},
                           {"TRUE OR FALSE AND FALSE", Variant(true)},
                           {"NOT TRUE = FALSE", Variant(true)},
                           {"NOT (1 = 2)", Variant(true)},
                           {"NOT FALSE AND FALSE", Variant(false)},
                           {"1 < 2 = TRUE", Variant(true)},
                           {"1 = 2 > 0", Variant(false)},
                       });
}

TEST_F(ExprTest, OperatorsOnEachKind)
{
    // + concatenates when either side is text and prints TRUE as 'True', while - and * convert
    // text to numbers. A null left of + or - acts as nothing ([Amount] - 5 gives -5), but a null
    // right of + or beside * gives null. AND, OR and NOT are bitwise on integers (5 OR 2 = 7, NOT
    // 0 = -1). Text comparison is case-sensitive, and names are not: A + a gives 8.
    CheckValues(*this, {
                           {"'1' + 2", Variant("12")},
                           {"1 + '2'", Variant("12")},
                           {"'a' + 'b'", Variant("ab")},
                           {"'It''s'", Variant("It's")},
                           {"''", Variant("")},
                           {"'x' + TRUE", Variant("xTrue")},
                           {"'10' - 4", Variant(6.0)},
                           {"'3' * '4'", Variant(12.0)},
                           {"[Amount] + 5", Variant(5.0)},
                           {"[Amount] - 5", Variant(-5.0)},
                           {"[Amount] * 5", Variant::null()},
                           {"5 + [Amount]", Variant::null()},
                           {"5 AND 3", Variant(qint64(1))},
                           {"5 OR 2", Variant(qint64(7))},
                           {"NOT 0", Variant(qint64(-1))},
                           {"TRUE AND FALSE", Variant(false)},
                           {"FALSE OR TRUE", Variant(true)},
                           {"NOT 'false'", Variant(true)},
                           {"1 < 2", Variant(true)},
                           {"2 <= 2", Variant(true)},
                           {"3 >= 4", Variant(false)},
                           {"3 > 4", Variant(false)},
                           {"1 <> 1", Variant(false)},
                           {"1 = 1", Variant(true)},
                           {"'a' < 'b'", Variant(true)},
                           {"'B' = 'b'", Variant(false)},
                           {"'10' = 10", Variant(true)},
                           {"\"2024-03-15\" + 1", Variant::fromDateTime(EncodeDate(2024, 3, 16))},
                           {"\"2024-03-15\" - \"2024-03-10\"", Variant(5.0)},
                           {"\"2024-03-15 12:00\" < \"2024-03-16\"", Variant(true)},
                           {"x.y", Variant(7.0)},
                           {"A + a", Variant(8.0)},
                       });
}

TEST_F(ExprTest, CompileErrorsCarryTheirExactMessages)
{
    // Each message quotes the whole expression between > and <, and the reported position is
    // pinned exactly. '.5' is read as a name, not a number. A single '=' is equality, so a second
    // one is unexpected. A quoted '(' cannot stand in for a parenthesis.
    CheckErrors(*this, {
        {"'abc", "String not terminated in expression >'abc<."},
        {"[abc", "Square Bracket not terminated in expression >[abc<."},
        {"\"2024-01-01", "Date not terminated in expression >\"2024-01-01<."},
        {"a # b", "Unexpected token ># b< in expression >a # b< at position 3."},
        {"DATE", "Token >(< expected but >EOF< found in expression >DATE< at position 4."},
        {"UPPER('a'; 'b')", "Token >)< expected but >;< found in expression >UPPER('a'; 'b')< at position 10."},
        {"(1 + 2", "Token >)< expected but >EOF< found in expression >(1 + 2< at position 6."},
        {"zz + 1", "Unknown ident >zz< in expression >zz + 1<."},
        {".5", "Unknown ident >.5< in expression >.5<."},
        // A missing operand and text after a complete expression are refused.
        {"1 +", "Unexpected token >EOF< in expression >1 +< at position 3."},
        {"a * b c", "Unexpected token >c< in expression >a * b c< at position 7."},
        {"1) + 2", "Unexpected token >)< in expression >1) + 2< at position 2."},
        {"1; 2", "Unexpected token >;< in expression >1; 2< at position 2."},
        {"ABS()", "Unexpected token >)< in expression >ABS()< at position 5."},
        {"* 2", "Unexpected token >*< in expression >* 2< at position 1."},
        {"1 == 1", "Unexpected token >=< in expression >1 == 1< at position 4."},
        {"1 /= 2", "Unexpected token >/=< in expression >1 /= 2< at position 4."},
        {"1 %= 2", "Unexpected token >%=< in expression >1 %= 2< at position 4."},
        {"5 % 2", "Unexpected token >% 2< in expression >5 % 2< at position 3."},
        {"%", "Unexpected token >%< in expression >%< at position 1."},
        // A string literal is no parenthesis.
        {"ABS '(' 1)", "Token >(< expected but >(< found in expression >ABS '(' 1)< at position 7."},
        {"1.2.3", "'1.2.3' is not a valid floating point value"},
    });
}

TEST_F(ExprTest, EvaluationErrorsCarryTheirExactMessages)
{
    environment.fields["Null"] = Variant::null();
    // Arithmetic failures report 'Can't calculate', the failing operation with its values, CR LF,
    // and the underlying message. Only the innermost operation is named (2*q, not the whole sum).
    // Argument checks give the parameter number, the expected type and the value, and a null
    // prints as empty. Empty or blank text gives 'Expression missing.'
    CheckErrors(*this, {
        {"1 / 0", "Can't calculate 1/0.\r\nFloating point division by zero."},
        {"0 / 0", "Can't calculate 0/0.\r\nInvalid floating point operation."},
        {"'a' * 2", "Can't calculate a*2.\r\nCould not convert variant of type (String) into type (Double)."},
        {"-'a'", "Can't calculate - a.\r\nCould not convert variant of type (String) into type (Double)."},
        {"not 'x'", "Can't calculate not x.\r\nCould not convert variant of type (String) into type (Int64)."},
        {"1 + (2 * 'q')", "Can't calculate 2*q.\r\nCould not convert variant of type (String) into type (Double)."},
        {"[Missing]", "Can't find DataField Missing."},
        {"DAY('x')", "Parameter 1 should be of type DateTime. Value of parameter is x."},
        {"DAY([Null])", "Parameter 1 should be of type DateTime. Value of parameter is ."},
        {"IF('x'; 1; 2)", "Parameter 1 should be of type Boolean. Value of parameter is x."},
        {"COPY('abc'; 'x'; 1)", "Parameter 2 should be of type Number. Value of parameter is x."},
        {"UPPER(1)", "Parameter 1 should be of type String. Value of parameter is 1."},
        {"", "Expression missing."},
        {"  \t ", "Expression missing."},
    });
    // The text of the date depends on today, so only the prefix is compared.
    EXPECT_TRUE(Error("ABS(DATE())").startsWith("Parameter 1 should be of type Number. Value of parameter is "));
}

// A fresh expression with no text must raise the general Exception. The EExprException catch comes
// first, so the test fails if the more specific type is raised.
TEST_F(ExprTest, ExpressionMissingIsAPlainError)
{
    TdsRPNExpr expr(settings);
    EXPECT_THROW(expr.Evaluate(), Exception);
    try {
        expr.Evaluate();
    } catch (const EExprException&) {
        FAIL() << "raised as EExprException";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Expression missing.");
    }
}

TEST_F(ExprTest, FailedCompileLeavesNoItems)
{
    // The three items are 1, 2 and +.
    auto expr = Compile("1 + 2");
    ASSERT_EQ(expr->Items().size(), 3u);
    expr->SetExpression("1 + 2 +");
    EXPECT_THROW(expr->Compile(), EExprException);
    // A failed compile leaves no items, not the three from '1 + 2', so Evaluate then reports a
    // missing expression.
    EXPECT_TRUE(expr->Items().empty());
    EXPECT_EQ(Error("1 + 2 +").left(16), "Unexpected token");
    try {
        expr->Evaluate();
        FAIL() << "evaluated a failed compile";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Expression missing.");
    }
    // Still usable: a new text compiles.
    expr->SetExpression("a * 2");
    expr->Compile();
    EXPECT_EQ(expr->Evaluate(), Variant(8.0));
}

TEST_F(ExprTest, ItemsAreInReversePolishOrder)
{
    // Operands come before their operator. The unary minus is an operator item of its own, shown
    // as '-', and the variable a is shown upper-case as A.
    auto expr = Compile("2 * -3 + ABS(a)");
    QStringList texts;
    QList<RPNKind> kinds;
    for (const auto& item : expr->Items()) {
        texts << item->GetText();
        kinds << item->Kind();
    }
    EXPECT_EQ(texts.join(' '), "2 3 - * A ABS +");
    EXPECT_EQ(kinds, (QList<RPNKind>{RPNKind::Operand, RPNKind::Operand, RPNKind::Operator, RPNKind::Operator,
                                     RPNKind::Variable, RPNKind::Function, RPNKind::Operator}));
    // Item 2 is the minus applied to 3, and its code tells it apart from subtraction.
    EXPECT_EQ(static_cast<const TRPNOperator&>(*expr->Items()[2]).Code(), RPNOp::UnaryMinus);
}

TEST_F(ExprTest, OperandIndexIsBoundsChecked)
{
    auto expr = Compile("1 + 2");
    // SetPosition moves the evaluation cursor; -1 and 3, one past the last of the three items, are
    // both refused with the index in the message.
    for (const int position : {-1, 3}) {
        expr->SetPosition(position);
        try {
            expr->EvaluateNext();
            FAIL() << "no error at " << position;
        } catch (const EExprException& e) {
            EXPECT_EQ(e.message(), QStringLiteral("List index out of bounds (%1)").arg(position));
        }
    }
}

TEST_F(ExprTest, DeepNestingIsRefused)
{
    const auto nested = [](int depth) { return QString(depth, u'(') + "1" + QString(depth, u')'); };
    const auto chain = [](int terms) {
        QStringList parts(terms, QStringLiteral("1"));
        return parts.join(" + ");
    };
    // 256 levels of parentheses evaluate and 257 do not. A 500-term chain and 200 NOTs also pass,
    // while 300 levels of any nesting form, or a 2000-term chain, all fail with the same message.
    EXPECT_EQ(Eval(nested(256)), Variant(1.0));
    EXPECT_EQ(Error(nested(257)), "Expression too deeply nested");
    EXPECT_EQ(Eval(chain(500)), Variant(500.0));
    EXPECT_EQ(Eval(QStringLiteral("NOT ").repeated(200) + "TRUE"), Variant(true));
    for (const QString& text : {nested(300), QStringLiteral("-").repeated(300) + "1",
                                QStringLiteral("NOT ").repeated(300) + "TRUE", QStringLiteral("ABS(").repeated(300) + "1" + QString(300, u')'),
                                chain(2000)})
        EXPECT_EQ(Error(text), "Expression too deeply nested") << text.left(20).toStdString();
}

TEST_F(ExprTest, IdentifierResolution)
{
    // A function name hides a variable of the same name.
    variables["Day"] = Variant(1.0);
    // Day resolves to the function DAY, so a '(' is required after it; abs shows that function
    // names ignore case.
    EXPECT_EQ(Error("Day + 1"), "Token >(< expected but >+< found in expression >Day + 1< at position 5.");
    EXPECT_EQ(Eval("abs(-2)"), Variant(2.0));

    // OnUnknownIdent supplies a value, which then stays as a variable.
    TdsRPNExpr expr(settings);
    QStringList asked;
    // Called once for each name that nothing else resolves. Leaving value unset makes the name
    // fail to compile, as 'Unknown' shows.
    expr.OnUnknownIdent = [&](TdsRPNExpr&, const QString& name, Variant& value) {
        asked << name;
        if (name == "Known")
            value = Variant(42.0);
    };
    expr.SetExpression("Known * 2");
    expr.Compile();
    EXPECT_EQ(expr.Evaluate(), Variant(84.0));
    // The supplied value is now the expression's only variable, named as written.
    ASSERT_EQ(expr.Variables().Count(), 1);
    EXPECT_EQ(expr.Variables().GetItem(0).Name, "Known");
    expr.SetExpression("Unknown");
    EXPECT_THROW(expr.Compile(), EExprException);
    EXPECT_EQ(asked, (QStringList{"Known", "Unknown"}));

    // Without an environment there are no functions and no data fields.
    TdsRPNExpr bare(settings);
    bare.SetExpression("ABS(1)");
    // With no environment, a function name fails at compile. A field reference still compiles and
    // fails only at evaluation.
    EXPECT_THROW(bare.Compile(), EExprException);
    bare.SetExpression("[Price]");
    bare.Compile();
    try {
        bare.Evaluate();
        FAIL();
    } catch (const EExprException& e) {
        EXPECT_EQ(e.message(), "Can't find DataField Price.");
    }
}

TEST_F(ExprTest, VariablesAreReadAtEachEvaluation)
{
    auto expr = Compile("a * 10");
    EXPECT_EQ(expr->Evaluate(), Variant(40.0));
    // Variables are read by name at each Evaluate, and the lookup ignores case, so 'A' finds a.
    expr->Variables().FindVariable("A").Value = Variant(qint64(5));
    EXPECT_EQ(expr->Evaluate(), Variant(50.0));
    // Once the variable is deleted, Evaluate fails instead of using the last value it read.
    expr->Variables().Delete(0);
    try {
        expr->Evaluate();
        FAIL();
    } catch (const EExprException& e) {
        EXPECT_EQ(e.message(), "Can't find Variable A.");
    }
    EXPECT_EQ(TRPNVariableItem().DisplayName(), "TRPNVariableItem");
}

// A number literal reads alike whatever the separator setting; the setting
// only shapes numbers turned into text.
TEST_F(ExprTest, NumberLiteralsReadWithEitherSeparator)
{
    // Both literal forms read as 12.5 under either setting, including inside IF arguments, which
    // are separated by ';'. Only turning a number into text ('x' + 2,5) uses the configured
    // separator. '1.2,3' is reported as 1.2.3 and refused.
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        settings.decimalSeparator = separator;
        settings.thousandSeparator = separator == u',' ? u'.' : u',';
        SCOPED_TRACE(QString(separator).toStdString());
        EXPECT_EQ(Eval("12.5"), Variant(12.5));
        EXPECT_EQ(Eval("12,5"), Variant(12.5));
        EXPECT_EQ(Eval("ROUND(2 * 1.25)"), Variant(2.5));
        EXPECT_EQ(Eval("ROUND(2 * 1,25)"), Variant(2.5));
        EXPECT_EQ(Eval("IF(1,5 > 1.4; 2,5; 0)"), Variant(2.5));
        EXPECT_EQ(Eval("'x' + 2,5"), Variant(separator == u',' ? "x2,5" : "x2.5"));
        EXPECT_EQ(Error("1.2,3"), "'1.2.3' is not a valid floating point value");
    }
}

TEST_F(ExprTest, IfEvaluatesOnlyTheChosenBranch)
{
    // The branch not chosen is never evaluated, so a division by zero there raises nothing, at any
    // depth of nested IFs.
    CheckValues(*this, {
                           {"IF([Qty] <> 0; [Sum] / [Qty]; 0)", Variant(0.0)},
                           {"IF(FALSE; 1 / 0; 2)", Variant(2.0)},
                           {"IF(TRUE; 'yes'; 1 / 0)", Variant("yes")},
                           {"1 + IF(TRUE; 2; 1 / 0) * 3", Variant(7.0)},
                           {"ABS(IF(a > b; IF(b > a; 1 / 0; -3); 1 / 0))", Variant(3.0)},
                           {"IF(1 = 1; 'a'; 'b') + IF(1 = 2; 'a'; 'b')", Variant("ab")},
                       });
    environment.fields["Qty"] = Variant(4.0);
    // With Qty 4 the division branch is taken: 10 / 4 = 2.5.
    EXPECT_EQ(Eval("IF([Qty] <> 0; [Sum] / [Qty]; 0)"), Variant(2.5));
    // An error in the chosen branch still raises.
    EXPECT_EQ(Error("IF(TRUE; 1 / 0; 2)"), "Can't calculate 1/0.\r\nFloating point division by zero.");
}

TEST_F(ExprTest, ACompiledListEvaluatesOncePerRow)
{
    // The compiled list is reused for each row with new field values.
    auto expr = Compile("[Sum] * 2 + IF([Qty] > 1; 1; 0)");
    double total = 0;
    for (int row = 0; row < 5; ++row) {
        environment.fields["Sum"] = Variant(double(row));
        environment.fields["Qty"] = Variant(double(row));
        total += expr->Evaluate().toDouble();
    }
    // Rows 0 to 4 give 2 × row each, plus 1 for rows 2, 3 and 4 where Qty > 1: 20 + 3.
    EXPECT_EQ(total, 2.0 * (0 + 1 + 2 + 3 + 4) + 3);
}

// Host functions that count their calls; only the second says that equal
// arguments give equal results.
class TTickFunction : public TRPNFunction {
public:
    explicit TTickFunction(TdsRPNExpr* expr) : TRPNFunction(expr) {}
    Variant Execute() override
    {
        // Counts under FunctionName, so calls made through the derived class are counted as
        // PURETICK.
        ++calls[FunctionName()];
        return Variant(args_[0].toDouble() + 1);
    }
    QString FunctionName() const override { return QStringLiteral("TICK"); }
    QString ParamTypes() const override { return QStringLiteral("N"); }
    QString Category() const override { return QStringLiteral("Test"); }
    // Shared by both classes and kept across tests, so it is cleared before each use.
    static inline std::map<QString, int> calls;
};

class TPureTickFunction final : public TTickFunction {
public:
    using TTickFunction::TTickFunction;
    QString FunctionName() const override { return QStringLiteral("PURETICK"); }
    // Allows a compile to compute a call ahead when its arguments are constants.
    bool IsPure() const override { return true; }
};

TEST_F(ExprTest, OnlyPureCallsOnConstantsAreComputedAhead)
{
    environment.RegisterFunction<TTickFunction>();
    environment.RegisterFunction<TPureTickFunction>();
    TTickFunction::calls.clear();
    environment.fields["Qty"] = Variant(2.0);
    // PURETICK(1 + 1) = 3 is computed once at compile. TICK(1) = 2 runs on every evaluation
    // because it is not pure, and PURETICK([Qty]) = 3 runs each time because it reads a field.
    // RANDOM(1) gives 0 and LEN(UPPER('ab')) gives 2, for 3 × 2 + 2 + 3 + 0 + 2 = 13.
    auto expr = Compile("PURETICK(1 + 1) * [Qty] + TICK(1) + PURETICK([Qty]) + RANDOM(1) + LEN(UPPER('ab'))");
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(expr->Evaluate(), Variant(3.0 * 2 + 2 + 3 + 0 + 2));
    EXPECT_EQ(TTickFunction::calls["TICK"], 3);
    // Once for the constant argument, three times for the field.
    EXPECT_EQ(TTickFunction::calls["PURETICK"], 1 + 3);

    // A constant part that fails still fails at each evaluation, not when compiling.
    auto failing = Compile("IF([Qty] > 5; 1 / 0; 1)");
    EXPECT_EQ(failing->Evaluate(), Variant(1.0));
    environment.fields["Qty"] = Variant(6.0);
    EXPECT_THROW(failing->Evaluate(), EExprException);
}

TEST_F(ExprTest, ChangesAfterCompilingAreSeen)
{
    // An operand of a part computed ahead.
    auto expr = Compile("2 * 3 + [Sum]");
    EXPECT_EQ(expr->Evaluate(), Variant(16.0));
    // Item 0 is the literal 2. Changing it after the compile gives 5 × 3 + 10 = 25, so the
    // constant part was not kept as 6.
    expr->Items()[0]->SetValue(Variant(5.0));
    EXPECT_EQ(expr->Evaluate(), Variant(25.0));

    // A field that goes away, comes back, or comes from another environment.
    auto fields = Compile("[Sum] * 2");
    EXPECT_EQ(fields->Evaluate(), Variant(20.0));
    // Fields are looked up by name at each evaluation. A field that is removed fails, one that
    // returns works again, and SetEnvironment switches the lookup to the other environment's
    // fields.
    environment.fields.erase("Sum");
    EXPECT_EQ(test::ErrorOf([&] { fields->Evaluate(); }), "Can't find DataField Sum.");
    environment.fields["Sum"] = Variant(1.5);
    EXPECT_EQ(fields->Evaluate(), Variant(3.0));
    FieldEnvironment other;
    other.fields["Sum"] = Variant(7.0);
    fields->SetEnvironment(&other);
    EXPECT_EQ(fields->Evaluate(), Variant(14.0));
}

TEST_F(ExprTest, TheLastOperandIsEvaluatedFirst)
{
    // Which of two failing operands raises decides the message.
    EXPECT_EQ(Error("[Missing] + 1 / 0"), "Can't calculate 1/0.\r\nFloating point division by zero.");
    EXPECT_EQ(Error("1 / 0 + [Missing]"), "Can't find DataField Missing.");
    // COPY evaluates its second argument before its first.
    EXPECT_EQ(Error("COPY([Missing]; 1 / 0; 1)"), "Can't calculate 1/0.\r\nFloating point division by zero.");
    // The branches are constants, so IF's condition is the only part that fails.
    EXPECT_EQ(Error("IF([Missing]; 1; 2)"), "Can't find DataField Missing.");
    // A number is not accepted where IF needs a Boolean.
    EXPECT_EQ(Error("IF(1; 1; 2)"), "Parameter 1 should be of type Boolean. Value of parameter is 1.");
}

} // namespace
} // namespace vornal
