/*
 * Checks TQueryDataSet over test row sources. TableRowSource exposes counters and switches that
 * the tests read and set: fetches, delivered, lastSql, lastParams, canDescribe, failAfterRows and
 * batches. The first group covers describing without fetching, default and persistent fields,
 * parameters across new SQL text, running the query again on reopen, reading decimal text, and
 * failed opens. The second group sets a fetch batch size and checks which calls pull more rows.
 * Each test builds its own source, so every counter starts fresh.
 */
#include "QueryDataSet.h"
#include "TableRowSource.h"
#include <gtest/gtest.h>

#include <functional>

namespace vornal {
namespace {

std::shared_ptr<testing::TableRowSource> PeopleSource()
{
    auto source = std::make_shared<testing::TableRowSource>();
    // Name is declared with size 10, which the describe test reads back.
    source->columns = {{"ID", ftInteger, 0}, {"Name", ftString, 10}};
    source->rows = {{Variant(1), Variant("Ann")}, {Variant(2), Variant("Bob")}, {Variant(3), Variant("Cy")}};
    return source;
}

std::vector<QString> Names(TDataSet& ds)
{
    std::vector<QString> names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names.push_back(ds.FieldByName("Name").AsString());
    return names;
}

// Update describes the columns without fetching (fetches stays 0). Fields made from those
// definitions are persistent, and Open then fetches once; the last row "Cy" gives "CY".
TEST(QueryDataSet, FieldDefsUpdateDescribesWithoutFetching)
{
    auto source = PeopleSource();
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM people");
    query.FieldDefs().Update();
    ASSERT_EQ(query.FieldDefs().Count(), 2);
    EXPECT_EQ(query.FieldDefs()[1].Name, "Name");
    EXPECT_EQ(query.FieldDefs()[1].Size, 10);
    EXPECT_EQ(source->fetches, 0);

    // An item's way: persistent fields from the definitions, then a calculated one.
    for (const TFieldDef& def : query.FieldDefs())
        def.CreateField(query);
    query.AddField("Upper", ftString, 10, fkCalculated);
    query.OnCalcFields = [](TDataSet& d) {
        d.FieldByName("Upper").SetAsString(d.FieldByName("Name").AsString().toUpper());
    };
    query.Open();
    EXPECT_EQ(source->fetches, 1);
    query.Last();
    EXPECT_EQ(query.FieldByName("Upper").AsString(), "CY");
}

// When the source cannot describe, Update leaves nothing. Open makes default fields from the
// fetched columns, and Close removes them again while the definitions it learned stay.
TEST(QueryDataSet, EngineThatDescribesOnlyByRunningLeavesDefsEmpty)
{
    auto source = PeopleSource();
    source->canDescribe = false;
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM people");
    query.FieldDefs().Update();
    EXPECT_EQ(query.FieldDefs().Count(), 0);
    query.Open();
    EXPECT_EQ(query.FieldCount(), 2) << "default fields from the fetched columns";
    query.Close();
    EXPECT_EQ(query.FieldCount(), 0) << "default fields go with the close";
    EXPECT_EQ(query.FieldDefs().Count(), 2) << "the definitions stay";
}

// Parameters come from the names in the SQL, and lookups ignore case. The source gets the text
// unchanged, with its colons, and the values in order.
TEST(QueryDataSet, ParametersReachTheEngineAndSurviveNewText)
{
    auto source = PeopleSource();
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM people WHERE ID > :MinId AND Name <> :Skip");
    ASSERT_EQ(query.Params().Count(), 2);
    query.ParamByName("minid").SetAsInteger(1);
    query.ParamByName("Skip").SetAsString("Bob");
    query.Open();
    EXPECT_EQ(source->lastSql, "SELECT * FROM people WHERE ID > :MinId AND Name <> :Skip");
    ASSERT_EQ(source->lastParams.size(), size_t(2));
    EXPECT_EQ(source->lastParams[0].second, Variant(1));

    // New text closes the query. MinId keeps its value because MINID matches it without regard to
    // case, Skip is dropped, and Year is new and null.
    query.SetSQL("SELECT * FROM people WHERE ID > :MINID AND Year = :Year");
    EXPECT_FALSE(query.Active()) << "new text closes the query";
    EXPECT_EQ(query.ParamByName("MinId").AsInteger(), 1);
    EXPECT_EQ(query.FindParam("Skip"), nullptr);
    EXPECT_TRUE(query.ParamByName("Year").IsNull());
}

TEST(QueryDataSet, ReopeningRunsTheQueryAgain)
{
    auto source = PeopleSource();
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM people");
    query.Open();
    EXPECT_EQ(Names(query), (std::vector<QString>{"Ann", "Bob", "Cy"}));
    query.Close();
    source->rows.pop_back();
    // Each Open runs the source again, so the removed row is gone and fetches reaches 2.
    query.Open();
    EXPECT_EQ(Names(query), (std::vector<QString>{"Ann", "Bob"}));
    EXPECT_EQ(source->fetches, 2);
}

// Decimal texts as engines hand them over, read back through an exact decimal
// field: the canonical text with every digit, the nearest double, nulls.
TEST(QueryDataSet, DecimalTextsReadAsExactDecimals)
{
    // Declares one ftFMTBcd column and fills a row per text. Empty text gets no value, so that row
    // stays null. A text SetDecimal refuses is stored as a string. A sixth row holds "2.25" as a
    // wide string Variant.
    struct DecimalSource : TRowSource {
        void Fetch(const QString&, const TParams&, TFieldDefs& defs, TRowBuffer& rows) override
        {
            defs.Add("amount", ftFMTBcd, 0);
            for (const char* text : {" 0012.500", "-12345678901234567.89", "", "NaN"}) {
                rows.AppendRow();
                if (*text && !rows.SetDecimal(0, text, qsizetype(qstrlen(text))))
                    rows.SetValue(0, Variant(QString::fromLatin1(text))); // as an engine keeps what it cannot read
            }
            rows.AppendRow();
            rows.SetValue(0, Variant::wide(QStringLiteral("2.25")));
        }
    };
    TQueryDataSet query(std::make_shared<DecimalSource>());
    query.Open();
    TField& amount = query.FieldByName("amount");
    const struct {
        const char* text;
        double number;
        bool null;
    } rows[] = {{"12.5", 12.5, false},
                {"-12345678901234567.89", -12345678901234567.89, false},
                {"", 0, true},
                {"NaN", 0, false},
                {"2.25", 2.25, false}};
    for (const auto& row : rows) {
        // " 0012.500" reads back as "12.5", and the long value keeps every digit. "NaN" reads back
        // as text and is not null, and its AsFloat is not compared.
        EXPECT_EQ(amount.AsString(), row.text);
        EXPECT_EQ(amount.IsNull(), row.null) << row.text;
        if (qstrcmp(row.text, "NaN") != 0) {
            EXPECT_EQ(amount.AsFloat(), row.number) << row.text;
        }
        query.Next();
    }
    // Five Next calls pass the five rows.
    EXPECT_TRUE(query.Eof());
}

TEST(QueryDataSet, FailedFetchLeavesTheQueryClosed)
{
    auto source = PeopleSource();
    // The source fails after two rows, so the whole Open fails.
    source->failAfterRows = 2;
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM people");
    int afterOpen = 0;
    query.AfterOpen = [&](TDataSet&) { ++afterOpen; };
    try {
        query.Open();
        FAIL() << "a failed fetch opened the query";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "engine failed while fetching");
    }
    // The failed fetch leaves the query closed, with no default fields, and AfterOpen never ran.
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.FieldCount(), 0);
    EXPECT_EQ(afterOpen, 0);
    source->failAfterRows = -1;
    query.Open();
    // Reopening without the failure shows three rows, so none were kept from the failed attempt.
    EXPECT_EQ(Names(query).size(), size_t(3)) << "no rows left over from the failed fetch";
}

TEST(QueryDataSet, PersistentFieldMissingFromTheResultFailsTheOpen)
{
    auto source = PeopleSource();
    TQueryDataSet query(source);
    query.SetName("Query1");
    query.SetSQL("SELECT * FROM people");
    query.AddField("Salary", ftFloat);
    try {
        query.Open();
        FAIL() << "opened with a field the result lacks";
    } catch (const EDatabaseError& e) {
        // The missing persistent field fails the Open with a message that starts with the query's
        // name. Afterwards the count is 1, so Salary stays and no default fields were added.
        EXPECT_EQ(e.message(), "Query1: Field 'Salary' not found");
    }
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.FieldCount(), 1) << "persistent fields stay";
}

} // namespace
} // namespace vornal

namespace vornal {
namespace {

// Ten rows, IDs 1..10, delivered three at a time.
std::shared_ptr<testing::TableRowSource> TenRows()
{
    auto source = std::make_shared<testing::TableRowSource>();
    source->columns = {{"ID", ftInteger, 0}};
    for (int i = 1; i <= 10; ++i)
        source->rows.push_back({Variant(i)});
    // Batching needs a batch size set on the query; every test here sets one before Open.
    source->batches = true;
    return source;
}

// result is what action returns, and delivered is the count the source has handed over once the
// action has run.
struct BatchCase {
    const char* what;
    std::function<int(TQueryDataSet&)> action; // gives a value to check
    int result;
    int delivered; // rows the source handed over by then
};

TEST(QueryDataSetBatches, EachCallerFetchesWhatItNeeds)
{
    // Open reads one batch of 3. MoveBy(2) stays inside it, while MoveBy(3) needs row 4, so 6 are
    // read. ReadViewRow(6) is zero-based, so it needs ID 7 and 9 are read. FetchMore adds exactly
    // one batch. Locate stops at the batch holding 8. Lookup, RecordCount, Last and ViewCount read
    // all 10.
    const BatchCase cases[] = {
        {"open", [](TQueryDataSet& q) { return q.FieldByName("ID").AsInteger(); }, 1, 3},
        {"view rows fetched so far", [](TQueryDataSet& q) { return q.FetchedViewCount(); }, 3, 3},
        {"next within the batch", [](TQueryDataSet& q) { q.MoveBy(2); return q.FieldByName("ID").AsInteger(); }, 3, 3},
        {"next past it", [](TQueryDataSet& q) { q.MoveBy(3); return q.FieldByName("ID").AsInteger(); }, 4, 6},
        {"view row beyond", [](TQueryDataSet& q) { std::vector<Variant> v; q.ReadViewRow(6, v); return v[0].toInt(); }, 7, 9},
        {"fetch more", [](TQueryDataSet& q) { q.FetchMore(); return q.FetchedViewCount(); }, 6, 6},
        {"locate", [](TQueryDataSet& q) { return int(q.Locate("ID", Variant(8))); }, 1, 9},
        {"lookup", [](TQueryDataSet& q) { return q.Lookup("ID", Variant(10), "ID").toInt(); }, 10, 10},
        {"record count", [](TQueryDataSet& q) { return q.RecordCount(); }, 10, 10},
        {"last", [](TQueryDataSet& q) { q.Last(); return q.FieldByName("ID").AsInteger(); }, 10, 10},
        {"view count", [](TQueryDataSet& q) { return q.ViewCount(); }, 10, 10},
        {"filter", [](TQueryDataSet& q) {
             // Turning the filter on reads all ten rows, yet FetchedViewCount counts only the
             // visible 9 and 10.
             q.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() > 8; });
             q.SetFiltered(true);
             return q.FetchedViewCount();
         }, 2, 10},
    };
    // Each case gets a fresh source and query, so the counts start from one Open with a batch size
    // of 3. CanFetchMore must be true while fewer than all 10 rows have been handed over.
    for (const BatchCase& c : cases) {
        auto source = TenRows();
        TQueryDataSet query(source);
        query.SetSQL("SELECT * FROM ten");
        query.SetFetchBatchSize(3);
        query.Open();
        EXPECT_EQ(c.action(query), c.result) << c.what;
        EXPECT_EQ(source->delivered, c.delivered) << c.what;
        EXPECT_EQ(query.CanFetchMore(), c.delivered < 10) << c.what;
    }
}

// Kept calculated values: the handler runs once per row, whichever way the
// row is reached, and again after the rows are fetched anew.
TEST(QueryDataSetBatches, KeptCalculatedValuesAreComputedOncePerRow)
{
    auto source = TenRows();
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM ten");
    query.SetFetchBatchSize(3);
    query.FieldDefs().Update();
    for (const TFieldDef& def : query.FieldDefs())
        def.CreateField(query);
    query.AddField("Plus", ftInteger, 0, fkCalculated);
    int calls = 0, offset = 100;
    query.OnCalcFields = [&](TDataSet& d) {
        ++calls;
        d.FieldByName("Plus").SetAsInteger(d.FieldByName("ID").AsInteger() + offset);
    };
    // Keeping is switched on before Open, so each row's Plus value is stored the first time the
    // row is loaded.
    query.SetKeepCalculatedRows(true);
    query.Open();
    const auto walk = [&] {
        std::vector<int> values;
        for (query.First(); !query.Eof(); query.Next())
            values.push_back(query.FieldByName("Plus").AsInteger());
        return values;
    };
    const std::vector<int> expected = {101, 102, 103, 104, 105, 106, 107, 108, 109, 110};
    EXPECT_EQ(walk(), expected);
    offset = 200; // a kept row does not ask again
    EXPECT_EQ(walk(), expected);
    std::vector<Variant> row;
    query.ReadViewRow(4, row);
    // View row 4 is ID 5, so its kept Plus is 105 even though offset is now 200.
    EXPECT_EQ(row.at(1).toInt(), 105);
    query.Last();
    query.Prior();
    EXPECT_EQ(query.FieldByName("Plus").AsInteger(), 109);
    // Two walks, a view read and Last then Prior still made only ten calls, one for each row.
    EXPECT_EQ(calls, 10);

    query.Close();
    query.Open();
    // The reopen reads the rows again, so ID 1 gets the current offset: 1 + 200.
    EXPECT_EQ(query.FieldByName("Plus").AsInteger(), 201) << "a reopen computes anew";
    query.SetKeepCalculatedRows(false);
    offset = 300;
    query.Next();
    query.Prior();
    // With keeping off, moving back to ID 1 computes again: 1 + 300.
    EXPECT_EQ(query.FieldByName("Plus").AsInteger(), 301) << "without keeping, every load computes";
}

TEST(QueryDataSetBatches, ClosingDropsTheRestAndAFailedBatchKeepsTheRowsHeld)
{
    auto source = TenRows();
    TQueryDataSet query(source);
    query.SetSQL("SELECT * FROM ten");
    // With a batch size of 4, each Open reads one batch, so two opens hand over 8 rows;
    // RecordCount then pulls the rest.
    query.SetFetchBatchSize(4);
    query.Open();
    query.Close();
    query.Open();
    EXPECT_EQ(source->fetches, 2);
    EXPECT_EQ(source->delivered, 8) << "each open fetched one batch";
    EXPECT_EQ(query.RecordCount(), 10);

    source->delivered = 0;
    // The source now fails after five rows: the first batch of 4 arrives, and the second fails at
    // row 5.
    source->failAfterRows = 5;
    query.Close();
    query.Open();
    EXPECT_THROW(query.Last(), Exception);
    EXPECT_EQ(query.FetchedViewCount(), 5) << "the rows read before the failure stay";
    // The failed Last leaves the five rows read so far and the cursor on ID 1.
    EXPECT_EQ(query.FieldByName("ID").AsInteger(), 1);
}

} // namespace
} // namespace vornal
