/*
 * Tests the built-in function library of the expression engine through ExprHarness. Each check
 * compiles text against the harness's environment and compares the result of Eval, Error,
 * CheckValues or CheckErrors with an exact value or message. The first test fixes the registered
 * count, categories and metadata; later tests cover dates, conversions, text, code-page decoding
 * and math. AggregateTest drives a compiled expression in a fixed order: AggregateReset, then one
 * AggregateStep per row after setting the Amount field, then Evaluate. Some tests change the
 * shared settings or environment fields partway through, and later checks in the same test see the
 * new values.
 */
#include "ExprTestSupport.h"

#include "Format.h"

#include <QSet>

namespace vornal {
namespace {

class ExprFunctionsTest : public ::testing::Test, public ExprHarness {
protected:
    // Wraps EncodeDate's day number in a date-typed Variant, so expected values match the type
    // that ENCODEDATE and STRTODATE return and not only the number.
    static Variant Day(int y, int m, int d) { return Variant::fromDateTime(EncodeDate(y, m, d)); }
};

// The count of 42 is exact, so adding a built-in also changes the 43 expected in the hook test
// below.
TEST_F(ExprFunctionsTest, RegistersTheFortyTwoFunctionsWithTheirDescriptions)
{
    ASSERT_EQ(environment.Count(), 42);
    QSet<QString> categories;
    for (int i = 0; i < environment.Count(); ++i)
        categories << environment.Item(i).Info().Category();
    // QSet equality checks both ways: each function's category must be one of these six, and each
    // of the six must be used by at least one function.
    EXPECT_EQ(categories, (QSet<QString>{"Logical", "Date & Time", "String", "Convert", "Math", "System"}));

    // types is compared with ParamTypes, so each string must hold one letter per declared
    // parameter, such as the three letters for IF. The description texts, misspellings included,
    // are matched character for character.
    struct Info {
        const char* name;
        const char* types;
        const char* category;
        const char* paramNames;
        const char* description;
    };
    const Info samples[] = {
        {"IF", "BAA", "Logical", "logicaltest; value if true; value if false",
         "Returns one value if a condition you specify evaluates to TRUE and another value if it evaluates to FALSE."},
        {"DATE", "", "Date & Time", "", "Returns current date."},
        {"CHR", "N", "String", "ascii code", "Returns charecter with given ascii code."},
        {"POS", "SS", "String", "substring; string",
         "Returns the position of the given substring in the given string. If not found function retuns 0."},
        {"STRINGOFCHAR", "SN", "String", "characted; length", "Returns string of the given length with given characters."},
        {"FORMAT", "SV", "Convert", "format; value", "Formats given value with given format."},
        {"DAYOFWEEK", "D", "Date & Time", "date", "Returs which day of week is given date."},
        {"LASTWEEKDAY", "N", "Date & Time", "week day (0-Monday, 1-Tuesday,...6-Sunday", "Returns date of the last given week day"},
        {"COUNT", "N", "Math", "", "Counts given values"},
        {"ENVVAR", "S", "System", "", "Returns the value of the given environment variable name."},
    };
    for (const Info& s : samples) {
        // The name is lower-cased before the lookup, so CreateFunction must match names without
        // regard to case, while FunctionName and GetText still give the upper-case name.
        auto function = environment.CreateFunction(nullptr, QString::fromLatin1(s.name).toLower());
        // ASSERT ends the test before a null function would be dereferenced below.
        ASSERT_TRUE(function) << s.name;
        EXPECT_EQ(function->FunctionName(), s.name);
        EXPECT_EQ(function->GetText(), s.name);
        EXPECT_EQ(function->ParamTypes(), s.types) << s.name;
        EXPECT_EQ(function->Category(), s.category) << s.name;
        EXPECT_EQ(function->ParamNames(), s.paramNames) << s.name;
        EXPECT_EQ(function->Description(), s.description) << s.name;
    }
}

// Reuses the built-in name UPPER. If the hook could replace a built-in, UPPER('a') would give
// 'shout' and the hook test would fail.
class TShoutFunction : public TRPNFunction {
public:
    using TRPNFunction::TRPNFunction;
    QString FunctionName() const override { return QStringLiteral("UPPER"); }
    QString ParamTypes() const override { return QStringLiteral("S"); }
    QString Category() const override { return QStringLiteral("Test"); }
    Variant Execute() override { return Variant("shout"); }
};

// A new name with no parameters; its 42 reaches the text result through NUMTOSTR.
class TAnswerFunction : public TRPNFunction {
public:
    using TRPNFunction::TRPNFunction;
    QString FunctionName() const override { return QStringLiteral("ANSWER"); }
    QString ParamTypes() const override { return QString(); }
    QString Category() const override { return QStringLiteral("Test"); }
    Variant Execute() override { return Variant(42.0); }
};

TEST_F(ExprFunctionsTest, HookAddsFunctionsButCannotReplaceBuiltIns)
{
    // The hook is a global that RegisterStandardFunctions reads, so it is cleared right after use
    // to keep other environments at 42 functions.
    RegisterFunctionsHook = [](TdsExprEnvironment& env) {
        env.RegisterFunction<TShoutFunction>();
        env.RegisterFunction<TAnswerFunction>();
    };
    FieldEnvironment hooked;
    RegisterStandardFunctions(hooked);
    RegisterFunctionsHook = nullptr;
    // 43 and not 44: ANSWER is added, but the second UPPER does not add a function.
    EXPECT_EQ(hooked.Count(), 43);
    TdsRPNExpr expr(settings);
    expr.SetEnvironment(&hooked);
    expr.SetExpression("UPPER('a') + NUMTOSTR(ANSWER())");
    expr.Compile();
    // 'A' from the built-in UPPER plus '42' from ANSWER gives A42.
    EXPECT_EQ(expr.Evaluate(), Variant("A42"));
}

TEST_F(ExprFunctionsTest, DateAndTimeFunctions)
{
    // Text in double quotes is a date literal, and subtracting 1 steps back one day. A month of
    // 2.5 is taken as month 2. DAYOFWEEK counts from 0 for Monday: 2024-03-18 is a Monday and
    // 2024-03-24 the Sunday after it. 2100 is no leap year, so its February has 28 days.
    CheckValues(*this, {
                           {"DAY(\"2024-03-15\")", Variant(15)},
                           {"MONTH(\"2024-03-15\")", Variant(3)},
                           {"YEAR(\"2024-03-15\")", Variant(2024)},
                           {"DAY(\"2024-03-15\" - 1)", Variant(14)},
                           {"DAY(45366.75)", Variant(15)},
                           {"ENCODEDATE(2024; 2; 29)", Day(2024, 2, 29)},
                           {"ENCODEDATE(2024; 2.5; 29)", Day(2024, 2, 29)},
                           {"ENCODETIME(12; 30; 0)", Variant::fromDateTime(12.5 / 24)},
                           {"DAYOFWEEK(\"2024-03-18\")", Variant(0)},
                           {"DAYOFWEEK(\"2024-03-24\")", Variant(6)},
                           {"DAYSINMONTH(2024; 2)", Variant(29)},
                           {"DAYSINMONTH(2100; 2)", Variant(28)},
                           {"DAYSINMONTH(2023; 12)", Variant(31)},
                           {"DAYSINMONTH(2023; 4)", Variant(30)},
                       });
    // A year too large for the year parameter fails with a range error before the date check.
    // Dates outside years 1 to 9999 are refused whether they come from ENCODEDATE, from adding to
    // a date literal, or from converting a huge number.
    CheckErrors(*this, {
        {"ENCODEDATE(2023; 2; 29)", "Invalid argument to date encode"},
        {"ENCODETIME(24; 0; 0)", "Invalid argument to time encode"},
        {"DAYSINMONTH(2024; 13)", "Invalid month 13: month must be between 1 and 12."},
        {"DAYSINMONTH(2024; 0)", "Invalid month 0: month must be between 1 and 12."},
        {"LASTWEEKDAY(7)", "Week day must be between 0 and 6."},
        {"LASTWEEKDAY(-1)", "Week day must be between 0 and 6."},
        {"ENCODEDATE(3000000000; 1; 1)", "Range check error"},
        // Days outside the years 1 to 9999, whichever routine makes the date.
        {"ENCODEDATE(10000; 1; 1)", "Invalid argument to date encode"},
        {"ENCODEDATE(0; 12; 31)", "Invalid argument to date encode"},
        {"YEAR(\"9999-12-31\" + 1)", "Can't calculate 9999-12-31+1.\r\nInvalid date."},
        {"DAY(\"0001-01-01\" - 1)", "Can't calculate 0001-01-01-1.\r\nInvalid date."},
        {"DAY(-100000000000000000000)", "Invalid date"},
        {"MONTH(3000000)", "Invalid date"},
        {"DAYOFWEEK(-700000)", "Invalid date"},
        {"DATETOSTR(1000000000)", "Invalid date"},
        {"FORMAT('yyyy'; ENCODEDATE(9999; 12; 31) + 1)", "Can't calculate 9999-12-31+1.\r\nInvalid date."},
        {"\"2024-03-15\" + 10000000", "Can't calculate 2024-03-15+10000000.\r\nInvalid date."},
    });
    // The limits themselves still work, as does a half day added to the first day.
    CheckValues(*this, {
                           {"YEAR(\"9999-12-31\")", Variant(9999)},
                           {"DAY(\"0001-01-01\")", Variant(1)},
                           {"YEAR(ENCODEDATE(1; 1; 1) + 0.5)", Variant(1)},
                       });

    // Read before evaluating, so DATE() must match it exactly; the check assumes the clock does
    // not pass midnight in between.
    const double today = Date();
    EXPECT_EQ(Eval("DATE()"), Variant::fromDateTime(today));
    const Variant time = Eval("TIME()");
    EXPECT_EQ(time.type(), VarType::Date);
    // TIME() is date-typed and holds only a fraction of a day, in the range 0 to below 1.
    EXPECT_TRUE(time.toDouble() >= 0 && time.toDouble() < 1);
    EXPECT_GE(Eval("NOW()").toDouble(), today);
    // For each week day from 0 (Monday) to 6, the result must be a whole day within the seven days
    // that end today.
    for (int weekDay = 0; weekDay <= 6; ++weekDay) {
        const Variant last = Eval(QStringLiteral("LASTWEEKDAY(%1)").arg(weekDay));
        ASSERT_EQ(last.type(), VarType::Date);
        EXPECT_LE(last.toDouble(), today);
        EXPECT_GT(last.toDouble(), today - 7);
        EXPECT_EQ(last.toDouble(), std::floor(last.toDouble()));
        // DayOfWeek numbers days differently from LASTWEEKDAY's argument; adding 5 modulo 7 maps
        // them, for example (2 + 5) % 7 = 0 for Monday.
        EXPECT_EQ((DayOfWeek(last.toDouble()) + 5) % 7, weekDay);
    }
}

TEST_F(ExprFunctionsTest, ConversionFunctions)
{
    // Under the default settings the comma in '1,234.5' is read as a thousand separator.
    // NUMTOSTR(1 / 3) gives 15 significant digits. FORMAT returns a text or Boolean value
    // unchanged, with its type kept.
    CheckValues(*this, {
                           {"STRTONUM('1,234.5')", Variant(1234.5)},
                           {"STRTONUM('12')", Variant(12.0)},
                           {"STRTODATE('2024-03-15')", Day(2024, 3, 15)},
                           {"STRTOTIME('12:30:00')", Variant::fromDateTime(12.5 / 24)},
                           {"NUMTOSTR(2.5)", Variant("2.5")},
                           {"NUMTOSTR(1 / 3)", Variant("0.333333333333333")},
                           {"DATETOSTR(\"2024-03-15 10:00\")", Variant("2024-03-15")},
                           {"TIMETOSTR(ENCODETIME(13; 5; 9))", Variant("13:05:09")},
                           {"FORMAT('0.00'; 3.14159)", Variant("3.14")},
                           {"FORMAT('#,##0'; 1234567)", Variant("1,234,567")},
                           {"FORMAT('dd.mm.yyyy'; \"2024-03-15\")", Variant("15.03.2024")},
                           {"FORMAT('x'; 'abc')", Variant("abc")},
                           {"FORMAT('x'; TRUE)", Variant(true)},
                       });
    // Compared with FormatDateTime under the same settings, so the check holds on any day.
    EXPECT_EQ(Eval("FORMAT('yyyy'; DATE())"), Variant(FormatDateTime("yyyy", Date(), settings)));
    // '1,5' is refused under the default settings even though '1,234.5' was accepted above.
    CheckErrors(*this, {
        {"STRTONUM('x')", "Invalid number x."},
        {"STRTONUM('1,5')", "Invalid number 1,5."},
        {"STRTODATE('x')", "'x' is not a valid date"},
    });

    // The locale's own separators: either may serve as decimal point.
    settings.decimalSeparator = u',';
    // These settings hold for the rest of the test. STRTONUM then accepts both separator orders,
    // and NUMTOSTR(2,5) shows the literal read as 2.5 and printed back with a comma.
    settings.thousandSeparator = u'.';
    CheckValues(*this, {
                           {"STRTONUM('1.234,5')", Variant(1234.5)},
                           {"STRTONUM('1,234.5')", Variant(1234.5)},
                           {"NUMTOSTR(2,5)", Variant("2,5")},
                           {"FORMAT('0.00'; 3,14159)", Variant("3,14")},
                       });
}

TEST_F(ExprFunctionsTest, TextFunctions)
{
    // CHR takes its code modulo 256 (321 - 256 = 65, 'A'). COPY's start counts from 1, a start of
    // 0 acts like 1, and a length past the end stops at the end. POS is case-sensitive and gives 0
    // for an empty substring. STRINGOFCHAR repeats only the first character. TRIM also removes
    // line breaks and tabs. REPLACE ignores case ('aAa' becomes 'xxx') and does nothing for an
    // empty pattern.
    CheckValues(*this, {
                           {"CHR(65)", Variant("A")},
                           {"CHR(321)", Variant("A")},
                           {"UPPER('abc')", Variant("ABC")},
                           {"LOWER('AbC')", Variant("abc")},
                           {"COPY('abcdef'; 0; 2)", Variant("ab")},
                           {"COPY('abcdef'; 2.5; 2)", Variant("bc")},
                           {"COPY('abcdef'; 5; 10)", Variant("ef")},
                           {"COPY('abc'; 5; 1)", Variant("")},
                           {"COPY('abc'; 2; -1)", Variant("")},
                           {"POS('b'; 'abc')", Variant(qint64(2))},
                           {"POS('B'; 'abc')", Variant(qint64(0))},
                           {"POS(''; 'abc')", Variant(qint64(0))},
                           {"STRINGOFCHAR('xy'; 3)", Variant("xxx")},
                           {"STRINGOFCHAR('x'; 0)", Variant("")},
                           {"STRINGOFCHAR(''; 3)", Variant("")},
                           {"TRIM(NEWLINE() + ' a b ' + CHR(9))", Variant("a b")},
                           {"TRIM('   ')", Variant("")},
                           {"LEN('abc')", Variant(qint64(3))},
                           {"LEN('')", Variant(qint64(0))},
                           {"REPLACE('aAa'; 'a'; 'x')", Variant("xxx")},
                           {"REPLACE('abc'; 'B'; '')", Variant("ac")},
                           {"REPLACE('abc'; ''; 'x')", Variant("abc")},
                           {"NEWLINE()", Variant("\r\n")},
                           {"ENVVAR('VORNAL_EXPR_TEST_UNSET')", Variant("")},
                       });
    // The variable is unset right after the check so it cannot reach other tests.
    qputenv("VORNAL_EXPR_TEST_VALUE", "value 1");
    EXPECT_EQ(Eval("ENVVAR('VORNAL_EXPR_TEST_VALUE')"), Variant("value 1"));
    qunsetenv("VORNAL_EXPR_TEST_VALUE");
    // The texts would be 5,000,000 characters long here, 4,000 × 2,000 = 8,000,000 in the REPLACE
    // case, and 4,400,000 for the concatenation; each is refused.
    EXPECT_EQ(Error("STRINGOFCHAR('x'; 5000000)"), "Text too long.");
    EXPECT_EQ(Error("REPLACE(STRINGOFCHAR('a'; 4000); 'a'; STRINGOFCHAR('b'; 2000))"), "Text too long.");
    EXPECT_EQ(Error("STRINGOFCHAR('x'; 4000000) + STRINGOFCHAR('x'; 400000)"), "Text too long.");
    // Every function that builds text keeps to the same cap, however it grows.
    CheckErrors(*this, {
        {"FORMAT(REPLACE(STRINGOFCHAR('x'; 2000000); 'x'; 'c '); DATE())", "Text too long."},
        {"FORMAT(REPLACE(STRINGOFCHAR('x'; 800000); 'x'; 'dddd '); DATE())", "Text too long."},
        {"UPPER(STRINGOFCHAR('ß'; 2200000))", "Text too long."},
        {"LOWER(STRINGOFCHAR('İ'; 2200000))", "Text too long."},
        {"INCSTRING(STRINGOFCHAR('z'; 4194304))", "Text too long."},
    });
    // Case changes that grow a character keep the rest in place.
    CheckValues(*this, {
                           {"UPPER('straße')", Variant("STRASSE")},
                           {"LEN(UPPER(STRINGOFCHAR('ß'; 100000)))", Variant(qint64(200000))},
                           {"LOWER('ÀB' + STRINGOFCHAR('İ'; 2))", Variant(QString::fromUtf16(u"àbi̇i̇"))},
                           {"UPPER(STRINGOFCHAR('a'; 31) + '𐐨')",
                            Variant(QString(31, u'A') + QString::fromUtf16(u"𐐀"))},
                       });
}

TEST_F(ExprFunctionsTest, IncStringCountsUpLikeAnOdometer)
{
    // Digits carry like an odometer ('99' to '100', '9-' to '10-'), and characters that are
    // neither letters nor digits are skipped during the carry ('ab-9' to 'ac-0'). The other cases
    // fix the less obvious results: a run of z's grows as 'zz' to 'zaa', text with no letter or
    // digit gets a leading 'A', and empty text becomes '00001'.
    const std::pair<const char*, const char*> cases[] = {
        {"A9", "B0"}, {"99", "100"}, {"ab-9", "ac-0"}, {"Z", "ZA"}, {"-", "A-"},
        {"", "00001"}, {"az9", "ba0"}, {"zz", "zaa"}, {"9-", "10-"}, {"x1", "x2"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Eval(QStringLiteral("INCSTRING('%1')").arg(input)), Variant(expected)) << input;
}

TEST_F(ExprFunctionsTest, Utf8DecodeGivesAWideStringAndReplacesMalformedBytes)
{
    // The bytes 195 and 169 form one two-byte sequence, and the result is compared with a wide
    // Variant, not a plain string.
    const Variant decoded = Eval("UTF8DECODE(CHR(195) + CHR(169) + 'x')");
    EXPECT_EQ(decoded, Variant::wide(QStringLiteral(u"\u00e9x")));
    // Each truncated sequence or invalid byte becomes one U+FFFD. The two bytes 226 and 130 give
    // two replacement characters, while the full three bytes give one character. Once the wide
    // result goes through + or UPPER, it is compared with plain strings.
    CheckValues(*this, {
                           {"UTF8DECODE(CHR(195))", Variant::wide(QStringLiteral(u"\ufffd"))},
                           {"UTF8DECODE('a' + CHR(255) + 'b')", Variant::wide(QStringLiteral(u"a\ufffdb"))},
                           {"UTF8DECODE(CHR(226) + CHR(130))", Variant::wide(QStringLiteral(u"\ufffd\ufffd"))},
                           {"UTF8DECODE('x') + 'y'", Variant("xy")},
                           {"UPPER(UTF8DECODE('x'))", Variant("X")},
                           {"LEN(UTF8DECODE(CHR(226) + CHR(130) + CHR(172)))", Variant(qint64(1))},
                       });
    // A wide text's characters that the code page lacks are kept as they are.
    environment.fields["Wide"] = Variant::wide(QStringLiteral(u"\u03a9 ") + QChar(0xC3) + QChar(0xA9));
    EXPECT_EQ(Eval("UTF8DECODE([Wide])"), Variant::wide(QStringLiteral(u"\u03a9 \u00e9")));
}

// Texts hold the bytes of the windows-1252 code page: its characters 0x80 to
// 0x9F are not the code points of the same number.
TEST_F(ExprFunctionsTest, ChrAndUtf8DecodeGoThroughTheCodePage)
{
    // CHR goes through the code page: 128 and 150 give characters above 0xFF, 129 gives 0x81
    // unchanged, and 233 maps to itself. The literal strings hold the code-page characters for the
    // bytes 226, 130 and 172, so decoding them matches decoding the CHR bytes. A lone byte 128
    // decodes to U+FFFD.
    CheckValues(*this, {
                           {"CHR(128)", Variant(QStringLiteral(u"\u20ac"))},
                           {"CHR(150)", Variant(QStringLiteral(u"\u2013"))},
                           {"CHR(129)", Variant(QString(QChar(0x81)))},
                           {"CHR(233)", Variant(QStringLiteral(u"\u00e9"))},
                           {"CHR(128 + 256)", Variant(QStringLiteral(u"\u20ac"))},
                           {"UTF8DECODE('\u00e2\u201a\u00ac')", Variant::wide(QStringLiteral(u"\u20ac"))},
                           {"UTF8DECODE(CHR(226) + CHR(130) + CHR(172))", Variant::wide(QStringLiteral(u"\u20ac"))},
                           {"UTF8DECODE('\u00c5\u201a\u00c3\u00b3d\u00c5\u00ba')",
                            Variant::wide(QStringLiteral(u"\u0142\u00f3d\u017a"))},
                           {"UTF8DECODE(CHR(128))", Variant::wide(QStringLiteral(u"\ufffd"))},
                       });
}

TEST_F(ExprFunctionsTest, MathFunctions)
{
    // DIV truncates toward zero, and MOD takes the dividend's sign (-7 mod 2 = -1). DIV(7.5; 2)
    // gives 4, not the 3 that truncating 3.75 would give. ROUND keeps two decimals, and both exact
    // halves here go to the even hundredth (0.12, 0.38). RANDOM of 1 or less gives 0.
    CheckValues(*this, {
                           {"ABS(-2.5)", Variant(2.5)},
                           {"ABS(3)", Variant(3.0)},
                           {"DIV(7; 2)", Variant(qint64(3))},
                           {"DIV(-7; 2)", Variant(qint64(-3))},
                           {"DIV(7; -2)", Variant(qint64(-3))},
                           {"MOD(7; 2)", Variant(qint64(1))},
                           {"MOD(-7; 2)", Variant(qint64(-1))},
                           {"DIV(7.5; 2)", Variant(qint64(4))},
                           {"ROUND(0.125)", Variant(0.12)},
                           {"ROUND(0.375)", Variant(0.38)},
                           {"RANDOM(0)", Variant(0)},
                           {"RANDOM(-5)", Variant(0)},
                           {"RANDOM(1)", Variant(0)},
                       });
    // A divisor of 0.4 is refused as division by zero, like 0 itself.
    CheckErrors(*this, {
        {"DIV(1; 0)", "Division by zero"},
        {"MOD(1; 0.4)", "Division by zero"},
        {"ABS('1')", "Parameter 1 should be of type Number. Value of parameter is 1."},
    });
    // 200 draws must stay within 0 to 3 and hit all four values. Missing one by chance has a
    // probability of at most 4 × 0.75^200, which is negligible.
    QSet<int> drawn;
    for (int i = 0; i < 200; ++i) {
        const int value = Eval("RANDOM(4)").toInt();
        ASSERT_TRUE(value >= 0 && value < 4) << value;
        drawn << value;
    }
    EXPECT_EQ(drawn.size(), 4);
}

// Rows stepped through the aggregate driver.
class AggregateTest : public ExprFunctionsTest {
protected:
    // Compiles afresh on each call and resets the accumulators. Before each step it stores that
    // row's value in the Amount field, and Evaluate then reads the totals. An empty vector gives
    // the no-row result.
    Variant Run(const QString& text, const std::vector<Variant>& amounts)
    {
        auto expr = Compile(text);
        expr->AggregateReset();
        for (const Variant& amount : amounts) {
            environment.fields["Amount"] = amount;
            expr->AggregateStep();
        }
        return expr->Evaluate();
    }
};

TEST_F(AggregateTest, AggregatesOverSteppedRows)
{
    // SUM, AVERAGE, MAX and MIN skip the null row (7 over three values gives 7 / 3), but COUNT
    // includes it and gives 4 as a double. SUM([Amount] * 2) + 1 gives 2 + 4 + 8 + 1 = 15. With no
    // rows every aggregate except COUNT is null.
    const std::vector<Variant> rows = {Variant(1.0), Variant(qint64(2)), Variant::null(), Variant(4.0)};
    const struct {
        const char* text;
        Variant overRows;
        Variant overNoRow;
    } cases[] = {
        {"SUM([Amount])", Variant(7.0), Variant::null()},
        {"AVERAGE([Amount])", Variant(7.0 / 3), Variant::null()},
        {"MAX([Amount])", Variant(4.0), Variant::null()},
        {"MIN([Amount])", Variant(1.0), Variant::null()},
        {"COUNT([Amount])", Variant(4.0), Variant(0.0)},
        {"SUM([Amount]) / COUNT([Amount])", Variant(1.75), Variant::null()},
        // A null left operand of "+" leaves the right one.
        {"SUM([Amount] * 2) + 1", Variant(15.0), Variant(1.0)},
    };
    for (const auto& c : cases) {
        // Run is called a second time only to print the value it gave when the check fails.
        EXPECT_TRUE(SameValue(c.overRows, Run(c.text, rows))) << c.text << " gave " << ::testing::PrintToString(Run(c.text, rows));
        EXPECT_TRUE(SameValue(c.overNoRow, Run(c.text, {}))) << c.text;
    }
    // All-negative and all-positive rows show that MAX and MIN do not start from 0, which would
    // give 0 here.
    EXPECT_TRUE(SameValue(Variant(-3.0), Run("MAX([Amount])", {Variant(-5.0), Variant(-3.0), Variant(-4.0)})));
    EXPECT_TRUE(SameValue(Variant(3.0), Run("MIN([Amount])", {Variant(5.0), Variant(3.0), Variant(4.0)})));
}

TEST_F(AggregateTest, ResetStartsAgainAndWrongValuesFail)
{
    auto expr = Compile("SUM([Amount])");
    ASSERT_TRUE(expr->UsesAggregates());
    environment.fields["Amount"] = Variant(5.0);
    expr->AggregateReset();
    expr->AggregateStep();
    expr->AggregateStep();
    // Two steps with the same field value sum to 10; the reset clears the total, so one further
    // step gives 5.
    EXPECT_EQ(expr->Evaluate(), Variant(10.0));
    expr->AggregateReset();
    expr->AggregateStep();
    EXPECT_EQ(expr->Evaluate(), Variant(5.0));

    // A row that is not a number fails at the step itself, with the same parameter message as a
    // built-in argument check.
    environment.fields["Amount"] = Variant("x");
    try {
        expr->AggregateStep();
        FAIL();
    } catch (const EExprException& e) {
        EXPECT_EQ(e.message(), "Parameter 1 should be of type Number. Value of parameter is x.");
    }
}

// Without the stepping driver, SUM is refused even inside a larger expression. An aggregate nested
// in another is refused, and the message names the outer one. An expression with no aggregate
// reports false.
TEST_F(AggregateTest, RefusedWithoutTheDriverOrWhenNested)
{
    environment.fields["Amount"] = Variant(1.0);
    EXPECT_EQ(Error("1 + SUM([Amount])"),
              "Aggregate function SUM can only be evaluated over the rows of a data set.");
    EXPECT_EQ(Error("SUM(MAX([Amount]))"),
              "Aggregate function SUM cannot take another aggregate function in expression >SUM(MAX([Amount]))<.");
    EXPECT_FALSE(Compile("ABS([Amount])")->UsesAggregates());
}

} // namespace
} // namespace vornal
