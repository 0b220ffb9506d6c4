// The record filter language, run alike against the in-memory data set (through
// the installed evaluator) and the text data set (its own filter).
#include "DateTime.h"
#include "FieldKinds.h"
#include "MemDataSet.h"
#include "dsDBFilter.h"
#include "dsFilterParser.h"
#include "dsTxtDataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace vornal {
namespace {

// One fixture record; each empty optional member becomes a null value in the data set.
struct FilterRow {
    int id;
    std::optional<QString> name, code;
    std::optional<double> price;
    int qty, flags;
    std::optional<TDateTime> born;
    bool active;
    double cost;
};

// Seven rows for the filters to probe. They include nulls in Code (rows 2 and 6), Price (row 2)
// and Born (row 3), a lower-case name (row 3), and a name that literally contains ? (row 7). Row 1
// has a Cost of 0.1 + 0.2 to test currency rounding.
std::vector<FilterRow> FilterRows()
{
    return {
        {1, "Smith", "A1", 12.5, 1, 6, EncodeDate(2020, 1, 15), true, 0.1 + 0.2},
        {2, "Smyth", std::nullopt, std::nullopt, 2, 7, EncodeDate(2019, 6, 30), false, 1},
        {3, "smythe", "b2", 1234.5, 3, 14, std::nullopt, true, 1},
        {4, "Smiith", "A1", 7, 1, 2, EncodeDate(2021, 12, 1), false, 1},
        {5, "Brown", "c3", 0.25, 2, 0, EncodeDate(2018, 3, 9), true, 1},
        {6, "Anders", std::nullopt, 100, 3, 15, EncodeDate(2020, 1, 15), false, 1},
        {7, "Sm?th", "A9", 5, 1, 1, 0.0, true, 1}, // born on day 0, an ordinary date
    };
}

// The order must match the field order in MakeMem and MakeTxt: ID, Name, Code, Price, Qty, Flags,
// Born, Active, Cost.
std::vector<Variant> Values(const FilterRow& r)
{
    auto opt = [](const auto& v) { return v ? Variant(*v) : Variant::null(); };
    return {Variant(r.id), opt(r.name), opt(r.code), opt(r.price), Variant(r.qty), Variant(r.flags),
            r.born ? Variant::fromDateTime(*r.born) : Variant::null(), Variant(r.active), Variant(r.cost)};
}

// Field types pick the comparison kind: Price compares as Float, Cost as Currency and Born as
// DateTime.
std::unique_ptr<TDataSet> MakeMem()
{
    auto ds = std::make_unique<TMemDataSet>();
    TFieldDefs& defs = ds->FieldDefs();
    defs.Add("ID", ftInteger);
    defs.Add("Name", ftString, 20);
    defs.Add("Code", ftString, 10);
    defs.Add("Price", ftFloat);
    defs.Add("Qty", ftInteger);
    defs.Add("Flags", ftInteger);
    defs.Add("Born", ftDate);
    defs.Add("Active", ftBoolean);
    defs.Add("Cost", ftCurrency);
    return ds;
}

// The same nine fields in the same order as MakeMem, so one table of cases serves both data sets.
std::unique_ptr<TDataSet> MakeTxt()
{
    auto ds = std::make_unique<TdsTxtDataset>();
    ds->SetIsMemory(true);
    ds->SetDelimiter(u';');
    TTxtFields& f = ds->TxtFields();
    f.Add("ID", tdtInteger, 6);
    f.Add("Name", tdtString, 20);
    f.Add("Code", tdtString, 10);
    f.Add("Price", tdtFloat, 12);
    f.Add("Qty", tdtInteger, 4);
    f.Add("Flags", tdtInteger, 4);
    f.Add("Born", tdtDate, 10);
    f.Add("Active", tdtBool, 1);
    f.Add("Cost", tdtCurrency, 10);
    return ds;
}

// name labels the instantiation; create builds a fresh, unopened data set for each test.
struct DataSetKind {
    std::string name;
    std::function<std::unique_ptr<TDataSet>()> create;
};

class FilterTable : public ::testing::TestWithParam<DataSetKind> {
protected:
    void SetUp() override
    {
        // Installed before the data set is created, so the in-memory data set filters through
        // TdsDBFilter.
        InstallDBFilter();
        ds = GetParam().create();
        // Because of this name, error messages from Fail are prefixed "Tbl: ".
        ds->SetName("Tbl");
        FormatSettings fs; // mm/dd/yyyy and a decimal point, whatever the environment says
        ds->SetFormatSettings(fs);
        ds->Open();
        for (const FilterRow& row : FilterRows())
            ds->AppendRecord(Values(row));
    }

    std::vector<int> Ids(const QString& filter, TFilterOptions options = {})
    {
        // Filtering is switched off before the text and options change and back on afterwards, so
        // each call filters with the new settings from the first record.
        ds->SetFiltered(false);
        ds->SetFilter(filter);
        ds->SetFilterOptions(options);
        ds->SetFiltered(true);
        std::vector<int> ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids.push_back(ds->FieldByName("ID").AsInteger());
        return ids;
    }

    std::unique_ptr<TDataSet> ds;
};

// ids lists the records expected to pass, in table order.
struct FilterCase {
    const char* filter;
    TFilterOptions options;
    std::vector<int> ids;
};

// NOT scope worked through: in "Qty = 3 OR NOT Qty = 2 OR Active = FALSE", the NOT covers both
// later terms. Qty = 2 or inactive gives rows 2, 4, 5 and 6, and its negation gives 1, 3 and 7.
// Adding Qty = 3 gives 1, 3, 6 and 7.
TEST_P(FilterTable, KeepsTheRecordsThatSatisfyTheCondition)
{
    // 'Sm?th' keeps Smith, Smyth and row 7, whose literal ? matches the pattern's ?; with
    // foNoPartialCompare, only row 7 equals it. "Cost = 0.3" keeps row 1 because both sides round
    // to 3000 currency units. "Flags && 6" needs the bits 2 and 4, so flags 6, 7, 14 and 15 pass.
    // "NOT Qty = 1 AND Active = TRUE" negates the whole conjunction, which is true only for rows 1
    // and 7. "Qty = 2.0" stays an integer compare.
    const FilterCase cases[] = {
        {"", {}, {1, 2, 3, 4, 5, 6, 7}},
        // wildcards and letter case
        {"Name = 'Sm*'", {}, {1, 2, 4, 7}},
        {"Name = 'Sm?th'", {}, {1, 2, 7}},
        {"Name = 'Sm?th'", foNoPartialCompare, {7}},
        {"Name = 'Sm*'", foNoPartialCompare, {}},
        {"Name = 'SM*'", foCaseInsensitive, {1, 2, 3, 4, 7}},
        {"Name = 'sm*'", {}, {3}},
        {"Name = 'Smith'", {}, {1}},
        {"Name <> 'Sm*'", {}, {3, 5, 6}},
        {"Name < 'B'", {}, {6}},
        {"Name <= 'Br*'", {}, {6}},
        {"Name >= 'Br*'", {}, {1, 2, 3, 4, 5, 7}},
        // null
        {"Code = NULL", {}, {2, 6}},
        {"Code <> NULL", {}, {2, 6}},
        {"NOT Code = NULL", {}, {1, 3, 4, 5, 7}},
        {"Born = NULL", {}, {3}},
        // numbers, bits, currency, Booleans, dates
        {"Price > 10", {}, {1, 3, 6}},
        {"Price >= 7 AND Price <= 100", {}, {1, 4, 6}},
        {"Flags && 6", {}, {1, 2, 3, 6}},
        {"Cost = 0.3", {}, {1}},
        {"Active = TRUE", {}, {1, 3, 5, 7}},
        {"active <> false", {}, {1, 3, 5, 7}},
        {"Born > \"01/01/2020\"", {}, {1, 4, 6}},
        {"Born < \"01/01/2000\"", {}, {7}},
        {"Born = \"\"", {}, {7}},
        // an integer field against a fraction compares as floating point
        {"Qty < 2.5", {}, {1, 2, 4, 5, 7}},
        {"Qty >= 2.5", {}, {3, 6}},
        {"Qty > 1.5", {}, {2, 3, 5, 6}},
        {"Qty = 1.5", {}, {}},
        {"Qty <> 2.5", {}, {1, 2, 3, 4, 5, 6, 7}},
        {"Qty = 2.0", {}, {2, 5}},
        // a field on the right; a null one fails every comparison
        {"Qty < Flags", {}, {1, 2, 3, 4, 6}},
        {"Qty < Price", {}, {1, 3, 4, 6, 7}},
        // precedence and NOT's scope
        {"name = 'Brown' or ID = 1", {}, {1, 5}},
        {"Qty = 1 OR Qty = 2 AND Active = TRUE", {}, {1, 4, 5, 7}},
        {"NOT Qty = 1 AND Active = TRUE", {}, {2, 3, 4, 5, 6}},
        {"(NOT Qty = 1) AND Active = TRUE", {}, {3, 5}},
        {"Qty = 3 OR NOT Qty = 2 OR Active = FALSE", {}, {1, 3, 6, 7}},
        {"Code = 'A*' AND NOT Name = 'Sm?th'", {}, {4}},
        {"((ID = 7) OR (Code = 'c?'))", {}, {5, 7}},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(Ids(c.filter, c.options), c.ids) << c.filter << " options " << int(c.options);
}

// Parse errors carry the "Tbl: " prefix that Fail adds. "String not terminated." and "Date not
// terminated." come straight from the tokenizer, and "Undefined operator." comes from evaluation,
// so they have no prefix.
TEST_P(FilterTable, ReportsErrorsAndKeepsNoPartialFilter)
{
    // 'AND ' keeps the space that Token(" ") adds. In "Name = 'O'Brien'", the string ends at the
    // second quote and Brien is left as a stray identifier. "Qty => 1" compiles with the code of
    // '=' and fails only when a record is compared.
    const std::pair<const char*, const char*> cases[] = {
        {"Nope = 1", "Tbl: Field 'Nope' not found."},
        {"ID = Nope", "Tbl: Field 'Nope' not found."},
        {"AND Qty = 1", "Tbl: NOT operator expected but 'AND ' found."},
        {"(Qty = 1", "Tbl: ) expected but end of filter found."},
        {"(Qty = 1 Price", "Tbl: ) expected but 'Price ' found."},
        {"   ", "Tbl: Unexpected end of filter"},
        {"Qty", "Tbl: Compare operator expected but end of filter found."},
        {"Qty <", "Tbl: NULL, FieldName, string, number, date, time or bool expected but end of filter found."},
        {"Qty 1", "Tbl: Compare operator expected but '1' found."},
        {"Qty = )", "Tbl: NULL, FieldName, string, number, date, time or bool expected but ')' found."},
        {"Qty = 1 AND", "Tbl: Unexpected end of filter"},
        {"Qty = 1 )", "Tbl: Unexpected token ')'"},
        {"Qty = 1 Price < 5", "Tbl: Unexpected token 'Price'"},
        {"Name = 'O'Brien'", "Tbl: Unexpected token 'Brien'"},
        {"Qty = 1 ; ", "Tbl: Unexpected token ';'"},
        {"Qty = 1 XOR Qty = 2", "Tbl: Unexpected token 'XOR'"},
        {"Name = 'abc", "String not terminated."},
        {"Born = \"1/1/2020", "Date not terminated."},
        {"Name && 6", "Undefined operator."},
        {"Qty => 1", "Undefined operator."},
    };
    for (const auto& [filter, message] : cases) {
        ds->SetFiltered(false);
        ds->SetFilter(filter);
        for (int attempt = 0; attempt < 2; ++attempt) { // the error repeats: nothing half-compiled stays
            try {
                // Compile cleared the items on the first failure, so the second attempt compiles
                // again from the text.
                ds->SetFiltered(true);
                ds->First();
                ADD_FAILURE() << filter << " was accepted";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), message) << filter;
            }
        }
    }
    ds->SetFiltered(false);
    // A string constant compiles against the Float field; the test expects EVariantError once
    // filtering starts.
    ds->SetFilter("Price = 'cheap'");
    EXPECT_THROW(ds->SetFiltered(true), EVariantError) << "a constant that does not convert to the field's type";
    ds->SetFiltered(false);
    EXPECT_EQ(Ids("Qty = 2"), (std::vector<int>{2, 5})) << "usable again after errors";
}

// Each FilterTable test runs twice, named Mem and Txt after DataSetKind::name.
INSTANTIATE_TEST_SUITE_P(DataSets, FilterTable,
                         ::testing::Values(DataSetKind{"Mem", MakeMem}, DataSetKind{"Txt", MakeTxt}),
                         [](const auto& info) { return info.param.name; });

// CompareOf has no case for ftMemo, so compiling stops at Body. The catch in Compile also drops
// the ID comparison already emitted.
TEST(DBFilter, RefusesFieldsOfOtherTypesWhenCompiling)
{
    TMemDataSet ds;
    ds.SetName("Notes");
    ds.FieldDefs().Add("ID", ftInteger);
    ds.FieldDefs().Add("Body", ftMemo);
    ds.Open();
    ds.AppendRecord({Variant(1), Variant("text")});
    TdsDBFilter filter(ds);
    filter.SetFilterText("ID = 1 OR Body = 'text'");
    try {
        filter.Compile();
        FAIL() << "a memo field was compiled";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Notes: Field 'Body' of type ftMemo cannot be compared in a filter.");
    }
    EXPECT_TRUE(filter.IsEmpty()) << "the comparison compiled before the error is dropped";
}

// Postfix order: comparisons as written, AND and OR after their right operand,
// NOT after the whole expression it negates.
TEST(DBFilter, CompilesIntoPostfixOrder)
{
    // No records are needed, since Compile only looks up fields.
    TMemDataSet ds;
    for (const char* name : {"A", "B", "C"})
        ds.FieldDefs().Add(name, ftInteger);
    ds.SetFormatSettings(FormatSettings());
    ds.Open();
    TdsDBFilter filter(ds);
    // Renders the postfix list: field names for comparisons, & for AND, | for OR and ! for any
    // other logical item.
    auto shape = [&](const QString& text) {
        filter.SetFilterText(text);
        filter.Compile();
        QString out;
        for (const TCustomExpr& item : filter.Items()) {
            if (item.Kind == TCustomExpr::ekCompare)
                out += item.Field->FieldName();
            else
                out += item.Operator == opAnd ? "&" : item.Operator == opOr ? "|" : "!";
        }
        return out.toStdString();
    };
    // AND binds tighter, so it is emitted before the OR that joins A to it.
    EXPECT_EQ(shape("A = 1 OR B = 2 AND C = 3"), "ABC&|");
    EXPECT_EQ(shape("NOT A = 1 AND B = 2"), "AB&!");
    // NOT spans "B = 2 OR C = 3", so its ! follows their |.
    EXPECT_EQ(shape("A = 1 OR NOT B = 2 OR C = 3"), "ABC|!|");
    EXPECT_EQ(shape("(A = 1 OR B = 2) AND C = 3"), "AB|C&");
    // A field on the right adds no item of its own; it sits in Field2 of A's comparison.
    EXPECT_EQ(shape("A = B"), "A");
    EXPECT_EQ(filter.Items()[0].Field2, ds.FindField("B"));

    filter.SetFilterText("A = NULL");
    filter.Compile();
    // The written = is replaced by opIsNull.
    EXPECT_EQ(filter.Items()[0].Operator, opIsNull);
    filter.SetFilterText("A >= 1.5");
    filter.Compile();
    // The fraction keeps the written operator and the value 1.5; only the comparison kind changes
    // to Float.
    EXPECT_EQ(filter.Items()[0].Operator, opGreaterOrEqual);
    EXPECT_EQ(filter.Items()[0].Value, Variant(1.5));
}

TEST(DBFilter, NumbersFollowTheDataSetsDecimalSeparator)
{
    TMemDataSet ds;
    ds.FieldDefs().Add("Price", ftFloat);
    FormatSettings fs = FormatSettings::defaults();
    fs.decimalSeparator = u',';
    ds.SetFormatSettings(fs);
    ds.Open();
    TdsDBFilter filter(ds);
    // With ',' as the separator, "2,5" is a single number token, read as 2.5.
    filter.SetFilterText("Price > 2,5");
    filter.Compile();
    EXPECT_EQ(filter.Items()[0].Value, Variant(2.5));
}

TEST(FilterParser, ReadsTokens)
{
    // Walks every token kind. "'O''x'" yields two strings, keywords keep their written case while
    // TRUE and NULL are upper-cased, and "=>" is one operator run. \x01 is skipped as a blank, #
    // is tkOther and ".5" is an identifier. tkEnd keeps the text of the token before it.
    TdsFilterParser parser("  Name>='O''x' and not $f.1-2 <> -1.5 \"1/2/2020\" (True) null && =>  \x01 # .5", u'.');
    const std::vector<std::pair<TTokenKind, QString>> expected = {
        {tkIdentifier, "Name"}, {tkOperator, ">="},   {tkString, "O"},      {tkString, "x"},
        {tkKeyword, "and"},     {tkKeyword, "not"},   {tkIdentifier, "$f.1-2"}, {tkOperator, "<>"},
        {tkNumber, "-1.5"},     {tkDate, "1/2/2020"}, {tkOpenParen, "("},   {tkBoolean, "TRUE"},
        {tkCloseParen, ")"},    {tkNull, "NULL"},     {tkOperator, "&&"},   {tkOperator, "=>"},
        {tkOther, "#"},         {tkIdentifier, ".5"}, {tkEnd, ".5"},
    };
    for (const auto& [kind, text] : expected) {
        parser.NextToken();
        EXPECT_EQ(parser.Kind(), kind) << text.toStdString();
        EXPECT_EQ(parser.Text(), text);
    }

    // Runs that are not among the seven operators carry their first character's code: '=' for "=>"
    // and '&' for a lone &.
    TdsFilterParser ops("= <> > < >= <= && => &", u'.');
    for (int code : std::initializer_list<int>{opEqual, opNotEqual, opGreater, opLess, opGreaterOrEqual,
                                               opLessOrEqual, opBitsSet, '=', '&'}) {
        ops.NextToken();
        EXPECT_EQ(ops.OperatorCode(), code) << ops.Text().toStdString();
    }
}

TEST(DBFilter, MatchesWildcards)
{
    // "" against "**" and "a" against "a**" fail because only a final * may match nothing at the
    // value's end. "a*c" matches itself because * also takes a literal *.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Smith", "Sm*", true},   {"Sm", "Sm*", true},      {"Smith", "Sm?th", true},  {"Smiith", "Sm?th", false},
        {"Smith", "*th", true},   {"Smith", "S*i*h", true}, {"Smith", "Smith", true},  {"Smith", "Smit", false},
        {"Smit", "Smith", false}, {"", "", true},           {"", "*", true},           {"", "**", false},
        {"a", "a**", false},      {"ab", "a*?", true},      {"abc", "*", true},        {"abc", "", false},
        {"a*c", "a*c", true},     {"abcabc", "*bc*bc", true},
    };
    for (const auto& [value, pattern, match] : cases)
        EXPECT_EQ(TdsDBFilter::MatchWildcard(QString(value), QString(pattern)), match) << value << " ~ " << pattern;
    // Many stars against a long value stay quick.
    const QString longValue(5000, u'a');
    // Row by row, the match costs 5000 × 18 steps, so many stars do not blow up.
    EXPECT_FALSE(TdsDBFilter::MatchWildcard(longValue, QString("*a*a*a*a*a*a*a*a*b")));
}

TEST(DBFilter, OrdersAgainstAConstantCutAtItsStar)
{
    struct Case {
        const char* value;
        const char* constant;
        bool greater, less, greaterOrEqual, lessOrEqual;
    };
    // "" <= 'a' is false because the empty value ends before any character compares equal. 'abz'
    // is ordered against 'ab', and in 'a?c' the ? accepts the z.
    const Case cases[] = {
        {"b", "a", true, false, true, false},     {"a", "b", false, true, false, true},
        {"abc", "abc", false, false, true, true}, {"abcd", "abc", true, false, true, false},
        {"ab", "abc", false, true, false, true},  {"", "a", false, true, false, false},
        {"abz", "ab*", true, false, true, false}, {"azc", "a?c", false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TdsDBFilter::CompareWildcardOrdered(QString(c.value), QString(c.constant), opGreater), c.greater)
            << c.value << " > " << c.constant;
        EXPECT_EQ(TdsDBFilter::CompareWildcardOrdered(QString(c.value), QString(c.constant), opLess), c.less)
            << c.value << " < " << c.constant;
        EXPECT_EQ(TdsDBFilter::CompareWildcardOrdered(QString(c.value), QString(c.constant), opGreaterOrEqual),
                  c.greaterOrEqual)
            << c.value << " >= " << c.constant;
        EXPECT_EQ(TdsDBFilter::CompareWildcardOrdered(QString(c.value), QString(c.constant), opLessOrEqual),
                  c.lessOrEqual)
            << c.value << " <= " << c.constant;
    }
}

TEST(DBFilter, BooleanStackRefusesToGoPastItsBounds)
{
    TdsBooleanStack stack;
    // Capacity 2: the third Push raises, values come back last in first out, a Pop on empty
    // raises, and SetCapacity empties the stack.
    stack.SetCapacity(2);
    stack.Push(true);
    stack.Push(false);
    EXPECT_THROW(stack.Push(true), Exception);
    EXPECT_FALSE(stack.Pop());
    EXPECT_TRUE(stack.Pop());
    EXPECT_THROW(stack.Pop(), Exception);
    stack.Push(true);
    stack.SetCapacity(1);
    EXPECT_EQ(stack.Count(), 0) << "a new capacity empties the stack";
}


TEST(DBFilter, NestingIsReadToTheLimitAndRefusedOneLevelPastWithItsLine)
{
    InstallDBFilter();
    auto ds = MakeMem();
    ds->SetName("Tbl");
    ds->Open();
    ds->AppendRecord(Values(FilterRows()[0]));
    // Each opener on a line of its own: the error names the line of the first one too many.
    const auto nots = [](int n) { return QStringLiteral("NOT\n").repeated(n) + "Qty = 1"; };
    const auto parens = [](int n) { return QStringLiteral("(\n").repeated(n) + "Qty = 1" + QString(n, u')'); };
    struct Case {
        const char* what;
        QString filter;
        QString message; // empty: accepted
    };
    // 256 openers are accepted and the 257th fails. With 100,000 openers on one line, the parse
    // stops at level 257, so recursion goes no deeper, and the reported line is 1.
    const Case cases[] = {
        {"NOT at the limit", nots(256), ""},
        {"NOT past the limit", nots(257), "Tbl: Nesting too deep on line 257"},
        {"( at the limit", parens(256), ""},
        {"( past the limit", parens(257), "Tbl: Nesting too deep on line 257"},
        {"100,000 NOT", QStringLiteral("NOT ").repeated(100000) + "Qty = 1", "Tbl: Nesting too deep on line 1"},
        {"100,000 (", QString(100000, u'(') + "Qty = 1", "Tbl: Nesting too deep on line 1"},
    };
    // An accepted filter evaluates without throwing; a refused one must give exactly the expected
    // message.
    for (const Case& c : cases) {
        ds->SetFiltered(false);
        ds->SetFilter(c.filter);
        try {
            ds->SetFiltered(true);
            ds->First();
            EXPECT_TRUE(c.message.isEmpty()) << c.what;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

} // namespace
} // namespace vornal
