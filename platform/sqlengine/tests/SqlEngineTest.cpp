// The local SQL engine over in-memory data sets: tables load when a statement
// first uses them, queries run in SQLite's dialect, changes reach editable
// data sets only, and everything that could reach a file or the schema is
// refused.
#include "DateTime.h"
#include "MemDataSet.h"
#include "EngineRows.h"
#include "SqlEngine.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace vornal {
namespace {

// A provider over an in-memory data set that counts how often its rows are asked for.
class CountingProvider : public ISqlTableProvider {
public:
    // Keeps copies of the fields and rows; no data set exists until the engine first calls
    // DataSet, so `opens` stays 0 after registration alone.
    CountingProvider(std::vector<TFieldDef> fields, std::vector<std::vector<Variant>> rows, bool editable = false)
        : fields_(std::move(fields)), rows_(std::move(rows)), editable_(editable)
    {
    }

    std::vector<TFieldDef> Fields() override { return fields_; }
    // Counts every call, including ones that then throw `failure` and ones that return the already
    // built data set. The same shared data set comes back until DiscardChanges clears `data`, so
    // an edit the engine posts stays visible in `data` for the test to inspect.
    std::shared_ptr<TDataSet> DataSet() override
    {
        ++opens;
        if (failure)
            throw Exception(*failure);
        if (!data)
            data = MemRows(fields_, rows_);
        return data;
    }
    bool Editable() const override { return editable_; }
    QString ShareKey() override { return key; }
    // Checks that the engine saves the very data set this provider handed out. A save is counted
    // before `saveFailure` is thrown, so a failed save still raises `saves`.
    void SaveChanges(TDataSet& saved) override
    {
        EXPECT_EQ(&saved, data.get());
        ++saves;
        if (saveFailure)
            throw Exception(*saveFailure);
    }
    // Dropping `data` makes the next DataSet rebuild from the unchanged `rows_`. Any edit, saved
    // or not, is lost, which is how the tests see the original rows come back after a discard.
    void DiscardChanges() override
    {
        ++discards;
        data.reset();
    }

    // Public counters and switches that the tests read and set directly between statements.
    int opens = 0;
    int saves = 0;
    int discards = 0;
    std::optional<QString> saveFailure;
    std::optional<QString> failure;
    std::shared_ptr<TMemDataSet> data;
    // Returned by ShareKey; the sharing tests give several providers one key so that their engines
    // can share a single read.
    QString key;

private:
    std::vector<TFieldDef> fields_;
    std::vector<std::vector<Variant>> rows_;
    bool editable_;
};

// Builds a field definition; size matters only for strings, as the callers pass it only there.
TFieldDef Def(const QString& name, TFieldType type, int size = 0)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    return def;
}

// Wraps the encoded date in a date-time Variant, the form a date field's value takes here.
Variant Date(int y, int m, int d)
{
    return Variant::fromDateTime(EncodeDate(y, m, d));
}

// Three orders. Amounts total 10.5 + 4 + 2.5 = 17, and Ann's rows 1 and 3 make 13. `editable` only
// decides what Editable reports, which gates whether the engine may change the table.
std::shared_ptr<CountingProvider> Orders(bool editable = false)
{
    return std::make_shared<CountingProvider>(
        std::vector<TFieldDef>{Def("Id", ftInteger), Def("Customer", ftString, 20), Def("Amount", ftFloat),
                               Def("Day", ftDate), Def("Paid", ftBoolean)},
        std::vector<std::vector<Variant>>{{Variant(1), Variant("Ann"), Variant(10.5), Date(2024, 1, 2), Variant(true)},
                                          {Variant(2), Variant("Bob"), Variant(4.0), Date(2024, 1, 3), Variant(false)},
                                          {Variant(3), Variant("Ann"), Variant(2.5), Date(2024, 2, 1), Variant(true)}},
        editable);
}

// Ann lives in Oslo and Bob in Rome, so the join of orders to cities gives Oslo 13 and Rome 4.
std::shared_ptr<CountingProvider> Customers()
{
    return std::make_shared<CountingProvider>(
        std::vector<TFieldDef>{Def("Name", ftString, 20), Def("City", ftString, 20)},
        std::vector<std::vector<Variant>>{{Variant("Ann"), Variant("Oslo")}, {Variant("Bob"), Variant("Rome")}});
}

// Each test gets a fresh fixture, so new providers are built by the member initializers before
// SetUp registers them on a new engine.
class SqlEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_shared<TSqlEngine>();
        engine->RegisterTable("Sheet1$", orders);
        engine->RegisterTable("Customers", customers);
    }

    // Opens the query and gives its rows as text, one line per row, values joined by "|".
    QStringList Rows(const QString& sql, const std::function<void(TQueryDataSet&)>& bind = {})
    {
        // RowsOf appends to the list it is given, so clearing first leaves only this query's
        // column types in lastTypes.
        lastTypes.clear();
        return RowsOf(engine, sql, bind, &lastTypes);
    }

    // Only an Exception is caught, so any other exception type still fails the test. The "(no
    // error)" text lets a caller assert that a statement failed without matching a message.
    QString ErrorOf(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const Exception& e) {
            return e.message();
        }
        return "(no error)";
    }

    std::shared_ptr<CountingProvider> orders = Orders();
    std::shared_ptr<CountingProvider> customers = Customers();
    std::shared_ptr<TSqlEngine> engine;
    QList<TFieldType> lastTypes;
};

// Names come back in registration order. The lookups with "sheet1$" and "[SHEET1$]" show that
// table names match regardless of case.
TEST_F(SqlEngineTest, TablesLoadOnlyWhenAStatementUsesThemAndStayUntilReset)
{
    EXPECT_EQ(engine->TableNames(), QStringList({"Sheet1$", "Customers"}));
    EXPECT_EQ(engine->FieldNames("sheet1$"), QStringList({"Id", "Customer", "Amount", "Day", "Paid"}));
    EXPECT_EQ(orders->opens, 0) << "registering reads no rows";

    EXPECT_EQ(Rows("SELECT count(*) FROM [SHEET1$]"), QStringList{"3"});
    EXPECT_EQ(orders->opens, 1);
    EXPECT_EQ(customers->opens, 0) << "a table no statement used stays unread";
    Rows("SELECT Id FROM [Sheet1$] WHERE Id > 1");
    EXPECT_EQ(orders->opens, 1) << "the rows are kept";
    // A count of 2 means the engine keeps the registered provider and no other copy remains after
    // the loads.
    EXPECT_EQ(orders.use_count(), 2) << "only the engine and the test hold the provider";
    // After the load only the provider's own `data` member still refers to the data set.
    EXPECT_EQ(orders->data.use_count(), 1) << "a read-only table's data set is released once loaded";

    engine->Reset();
    EXPECT_TRUE(engine->TableNames().isEmpty());
    // Reset forgets the registrations as well as the loaded rows, so the table name no longer
    // resolves.
    EXPECT_EQ(ErrorOf([&] { Rows("SELECT * FROM [Sheet1$]"); }), "no such table: Sheet1$");
}

TEST_F(SqlEngineTest, QueriesInSQLitesDialect)
{
    // Joins, aggregates and ORDER BY over bracketed names.
    EXPECT_EQ(Rows("SELECT c.City, sum(o.Amount) AS Total, count(*) FROM [Sheet1$] o "
                   "JOIN Customers c ON c.Name = o.Customer GROUP BY c.City ORDER BY Total DESC"),
              QStringList({"Oslo|13|2", "Rome|4|1"}));
    // count(*) comes back as ftLargeint, while sum over a float column comes back as ftFloat.
    EXPECT_EQ(lastTypes, QList<TFieldType>({ftString, ftFloat, ftLargeint}))
        << "a plain column takes its field's type, an expression its values'";

    // Paid is used directly as iif's condition, and true rows pick 'yes'.
    EXPECT_EQ(Rows("SELECT Id, iif(Paid, 'yes', 'no') FROM [Sheet1$] ORDER BY Id DESC"),
              QStringList({"3|yes", "2|no", "1|yes"}));

    // Parameters bound by name, a repeated one included.
    EXPECT_EQ(Rows("SELECT Id FROM [Sheet1$] WHERE Customer = :who AND Amount > :least OR Id = :least",
                   [](TQueryDataSet& q) {
                       // AND binds tighter than OR. Row 1 (Ann, 10.5 > 3) passes, row 2 (Bob, Id
                       // 2) fails, and row 3 fails on amount (2.5) but passes because Id 3 equals
                       // the float 3, so the result is 1 and 3.
                       q.ParamByName("who").SetAsString("Ann");
                       q.ParamByName("least").SetAsFloat(3);
                   }),
              QStringList({"1", "3"}));

    // Dates are kept as dates: compared and returned as such.
    EXPECT_EQ(Rows("SELECT Day, Paid FROM [Sheet1$] WHERE Day >= :from ORDER BY Day",
                   [](TQueryDataSet& q) { q.ParamByName("from").SetAsDateTime(EncodeDate(2024, 1, 3)); }),
              QStringList({Variant::fromDateTime(EncodeDate(2024, 1, 3)).toString() + "|False",
                           Variant::fromDateTime(EncodeDate(2024, 2, 1)).toString() + "|True"}));
    // Date and Boolean fields keep their types through a query, not just through table loads.
    EXPECT_EQ(lastTypes, QList<TFieldType>({ftDate, ftBoolean}));
}

// The working directory is moved into a temporary directory so that a relative file name such as
// 'relative.db' would land there. The emptiness check afterwards then catches any file a refused
// statement managed to create.
TEST_F(SqlEngineTest, RefusesEverythingBeyondReadingAndFunctions)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString file = dir.filePath("out.db");
    const struct {
        QString sql;
        QString message;
    } cases[] = {
        {"ATTACH DATABASE '" + file + "' AS other", "Statement not allowed: ATTACH"},
        {"attach 'relative.db' as other", "Statement not allowed: ATTACH"},
        {"DETACH DATABASE other", "Statement not allowed: DETACH"},
        {"VACUUM", "Statement not allowed: VACUUM"},
        {"VACUUM INTO '" + file + "'", "Statement not allowed: VACUUM"},
        {"/* comment */ PRAGMA writable_schema = 1", "Statement not allowed: PRAGMA"},
        {"CREATE TABLE t (a)", "Statement not allowed: CREATE"},
        {"CREATE TEMP VIEW v AS SELECT 1", "Statement not allowed: CREATE"},
        {"DROP TABLE [Sheet1$]", "Statement not allowed: DROP"},
        {"ALTER TABLE Customers ADD COLUMN x", "Statement not allowed: ALTER"},
        {"BEGIN", "Statement not allowed: BEGIN"},
        {"COMMIT", "Statement not allowed: COMMIT"},
        {"ROLLBACK", "Statement not allowed: ROLLBACK"},
        {"SAVEPOINT s", "Statement not allowed: SAVEPOINT"},
        {"RELEASE s", "Statement not allowed: RELEASE"},
        {"SELECT load_extension('" + dir.filePath("x.so") + "')", "Statement not allowed: SELECT"},
        {"SELECT hex(fts3_tokenizer('simple'))", "Statement not allowed: SELECT"},
        {"SELECT FTS3_TOKENIZER('simple', x'4141414141414141')", "Statement not allowed: SELECT"},
        {"SELECT length(randomblob(1000000000))", "string or blob too big"},
        {"SELECT length(zeroblob(100000001))", "string or blob too big"},
        {"SELECT * FROM sqlite_master", "Statement not allowed: SELECT"},
        {"SELECT count(*) FROM sqlite_master", "Statement not allowed: SELECT"},
        {"SELECT count(*) FROM SQLITE_SCHEMA", "Statement not allowed: SELECT"},
        {"SELECT * FROM pragma_table_info('Customers')", "Statement not allowed: SELECT"},
        {"INSERT INTO Customers VALUES ('Cy', 'Kyiv')", "Statement not allowed: INSERT"},
        {"UPDATE [Sheet1$] SET Amount = 0", "Statement not allowed: UPDATE"},
        {"DELETE FROM Customers", "Statement not allowed: DELETE"},
        {"SELECT 1; DROP TABLE Customers", "Only one statement can be run at a time."},
        {"SELECT 1; ATTACH '" + file + "' AS x", "Only one statement can be run at a time."},
        {"SELECT 1; SELECT 2", "Only one statement can be run at a time."},
    };
    // Each statement is tried both through Execute and through a query data set, and both paths
    // must give the same message.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { engine->Execute(c.sql, TParams()); }), c.message) << c.sql.toStdString();
        EXPECT_EQ(ErrorOf([&] { Rows(c.sql); }), c.message) << c.sql.toStdString();
    }
    // Hidden entries are listed too, so even a dot file left by the engine would fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(Rows("SELECT count(*) FROM Customers"), QStringList{"2"}) << "nothing was changed or dropped";
    // Restores the directory the process had before, for the tests that follow.
    QDir::setCurrent(previous);
}

TEST_F(SqlEngineTest, RecursiveQueriesReadButChangeNothing)
{
    EXPECT_EQ(Rows("WITH RECURSIVE c(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM c WHERE t < 1000) "
                   "SELECT count(*) FROM c"),
              QStringList{"1000"});
    // Each of the two customers seeds n = 1 and recurses up to n = 3, so the count is 2 × 3 = 6.
    EXPECT_EQ(Rows("WITH RECURSIVE c(n, name) AS (SELECT 1, Name FROM Customers UNION ALL "
                   "SELECT n + 1, name FROM c WHERE n < 3) SELECT count(*) FROM c"),
              QStringList{"6"})
        << "reading a table from inside the recursion";
    // a gives 1, 2, 3, and b scales them to 10, 20, 30, so the sum is 60.
    EXPECT_EQ(Rows("WITH RECURSIVE a(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM a WHERE x < 3), "
                   "b(y) AS (SELECT x * 10 FROM a) SELECT sum(y) FROM b"),
              QStringList{"60"});
    // Neither a recursive name nor one of its columns reaches what the lock-down refuses.
    const struct {
        const char* sql;
        const char* message;
    } refused[] = {
        {"WITH RECURSIVE c(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM c WHERE t < 3) SELECT * FROM sqlite_master",
         "Statement not allowed: WITH"},
        {"WITH RECURSIVE sqlite_master(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM sqlite_master WHERE t < 3) "
         "SELECT * FROM main.sqlite_master",
         "Statement not allowed: WITH"},
        {"WITH RECURSIVE c(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM c WHERE t < 3) DELETE FROM Customers",
         "Statement not allowed: WITH"},
    };
    // These are run through Execute only, the path that would otherwise accept a WITH that leads
    // to a change.
    for (const auto& c : refused)
        EXPECT_EQ(ErrorOf([&] { engine->Execute(c.sql, TParams()); }), c.message) << c.sql;
    EXPECT_EQ(Rows("SELECT count(*) FROM Customers"), QStringList{"2"});
}

TEST_F(SqlEngineTest, ChangesReachAnEditableTableOnlyWhereWritesAreAllowed)
{
    auto editable = Orders(true);
    engine->RegisterTable("Ledger", editable);
    // A table registered as editable is still refused until SetWritesAllowed is called.
    EXPECT_EQ(ErrorOf([&] { engine->Execute("DELETE FROM Ledger", TParams()); }), "Statement not allowed: DELETE")
        << "the owner has not allowed writes";
    engine->SetWritesAllowed(true);
    EXPECT_EQ(ErrorOf([&] { engine->Execute("DELETE FROM Customers", TParams()); }), "Statement not allowed: DELETE")
        << "a read-only table stays refused";

    TParams params;
    params.Add("amount").SetValue(Variant(7.25));
    // Only Bob's row matches, so the count of changed rows is 1. :amount is bound from the TParams
    // the same way a query binds its parameters.
    EXPECT_EQ(engine->Execute("UPDATE Ledger SET Amount = :amount, Paid = 1 WHERE Customer = 'Bob'", params), 1);
    // The SELECT yields only Bob, the Rome customer, so one row is inserted. Paid is not given and
    // comes out empty in the posted rows, and the text date becomes a real date.
    EXPECT_EQ(engine->Execute("INSERT INTO Ledger (Id, Customer, Amount, Day) "
                              "SELECT 4, Name, 1, '2024-03-04' FROM Customers WHERE City = 'Rome'",
                              TParams()),
              1);
    EXPECT_EQ(engine->Execute("DELETE FROM Ledger WHERE Id = 1", TParams()), 1);

    // The engine posted its changes into the provider's own data set, so reading it shows what a
    // save would write.
    TMemDataSet& data = *editable->data;
    QStringList posted;
    for (data.First(); !data.Eof(); data.Next())
        posted << QStringList{data.FieldByName("Id").AsString(), data.FieldByName("Customer").AsString(),
                              data.FieldByName("Amount").AsString(), data.FieldByName("Paid").AsString(),
                              QString::number(data.FieldByName("Day").AsDateTime())}
                      .join(u'|');
    // Row 1 is gone and Bob's row has the new amount and Paid. Dates are compared as their encoded
    // numbers so the check does not depend on any date format.
    EXPECT_EQ(posted, QStringList({"2|Bob|7.25|True|" + QString::number(EncodeDate(2024, 1, 3)),
                                   "3|Ann|2.5|True|" + QString::number(EncodeDate(2024, 2, 1)),
                                   "4|Bob|1||" + QString::number(EncodeDate(2024, 3, 4))}));
    EXPECT_EQ(Rows("SELECT Id FROM Ledger ORDER BY Id"), QStringList({"2", "3", "4"}));

    // Deleting every row goes row by row, so the data set sees each one.
    EXPECT_EQ(engine->Execute("DELETE FROM Ledger", TParams()), 3);
    // A count of 0 shows the data set saw each of the three deletions.
    EXPECT_EQ(data.RecordCount(), 0);
    // Changing rowid stays refused even where writes are allowed.
    EXPECT_EQ(ErrorOf([&] { engine->Execute("UPDATE Ledger SET rowid = 5", TParams()); }),
              "Statement not allowed: UPDATE");
}

TEST_F(SqlEngineTest, AChangeTheDataSetRefusesLeavesBothUnchanged)
{
    auto editable = Orders(true);
    engine->RegisterTable("Ledger", editable);
    engine->SetWritesAllowed(true);
    // Loads the table first so the read-only switch below hits a data set the engine already
    // holds.
    EXPECT_EQ(Rows("SELECT count(*) FROM Ledger"), QStringList{"3"});
    // The data set then refuses the posted update, so the statement must fail.
    editable->data->SetReadOnly(true);
    EXPECT_NE(ErrorOf([&] { engine->Execute("UPDATE Ledger SET Amount = 0", TParams()); }), "(no error)");
    EXPECT_EQ(editable->discards, 1) << "the refusing data set is given up";
    // The sum is back to 10.5 + 4 + 2.5 = 17, so the engine's copy did not keep the refused
    // update.
    EXPECT_EQ(Rows("SELECT sum(Amount) FROM Ledger"), QStringList{"17"});
    // One open for the first load and one to read the table again after the discard.
    EXPECT_EQ(editable->opens, 2) << "the table is read again from its data set";
}

TEST_F(SqlEngineTest, AStatementSavesEachChangedTableOnceAndAQueryChangesNothing)
{
    auto editable = Orders(true);
    engine->RegisterTable("Ledger", editable);
    engine->SetWritesAllowed(true);
    // All three rows change and the table is saved once. The amounts become 11.5 + 5 + 3.5 = 20.
    EXPECT_EQ(engine->Execute("UPDATE Ledger SET Amount = Amount + 1", TParams()), 3);
    EXPECT_EQ(editable->saves, 1);
    engine->Execute("SELECT count(*) FROM Ledger", TParams());
    EXPECT_EQ(editable->saves, 1) << "reading saves nothing";

    // A query never writes, whatever its first word.
    for (const QString& sql : {QStringLiteral("WITH x AS (SELECT 1) DELETE FROM Ledger"),
                               QStringLiteral("WITH x AS (SELECT 1) UPDATE Ledger SET Amount = 0")}) {
        // A query data set refuses these statements even though Execute, below, runs the same
        // form.
        EXPECT_EQ(ErrorOf([&] { Rows(sql); }), "Statement not allowed: WITH") << sql.toStdString();
    }
    EXPECT_EQ(Rows("SELECT sum(Amount) FROM Ledger"), QStringList{"20"});
    // Through Execute, the WITH prefix does not hide the DELETE: it runs, changes one row, and
    // triggers a second save.
    EXPECT_EQ(engine->Execute("WITH x AS (SELECT 1) DELETE FROM Ledger WHERE Id = 3", TParams()), 1);
    EXPECT_EQ(editable->saves, 2);

    // A failed save fails the statement: both sides go back to the rows before it.
    editable->saveFailure = "Cannot save file \"ledger.txt\"";
    // The provider's exception message reaches the caller unchanged, and the data set is
    // discarded.
    EXPECT_EQ(ErrorOf([&] { engine->Execute("DELETE FROM Ledger", TParams()); }), "Cannot save file \"ledger.txt\"");
    EXPECT_EQ(editable->discards, 1);
    editable->saveFailure.reset();
    // Three rows, not two: the fresh data set comes from the provider's unchanged rows, so even
    // the earlier saved deletion of Id 3 is not in it.
    EXPECT_EQ(Rows("SELECT count(*) FROM Ledger"), QStringList{"3"}) << "read again from a fresh data set";
    EXPECT_EQ(editable->opens, 2);
}

TEST_F(SqlEngineTest, ADamagedSourceFailsAtFirstUse)
{
    auto damaged = Customers();
    damaged->failure = "The file is damaged.";
    // Registering does not ask for the data set, so the failure cannot surface here.
    EXPECT_NO_THROW(engine->RegisterTable("Broken", damaged));
    EXPECT_EQ(Rows("SELECT count(*) FROM Customers"), QStringList{"2"}) << "other tables still work";
    EXPECT_EQ(ErrorOf([&] { Rows("SELECT * FROM Broken"); }), "The file is damaged.");
    // A join fails as a whole when one of its tables cannot load.
    EXPECT_EQ(ErrorOf([&] { Rows("SELECT * FROM Customers JOIN Broken ON 1 = 1"); }), "The file is damaged.");
    damaged->failure.reset();
    // A failed load is not remembered, so clearing `failure` is enough for the next statement to
    // succeed.
    EXPECT_EQ(Rows("SELECT Name FROM Broken ORDER BY Name DESC"), QStringList({"Bob", "Ann"}))
        << "a later use tries again";

    // The name differs from "Broken" only in case and is still refused as a duplicate.
    EXPECT_EQ(ErrorOf([&] { engine->RegisterTable("broken", Customers()); }), "Table broken is registered already.");
}

// A provider that hands its rows over in parts, each a data set of its own;
// the part named by failAt raises instead.
class PartsProvider : public CountingProvider {
public:
    // The whole-table data set holds a single "whole" row, unlike any part, so a test can tell
    // which way the rows were read.
    PartsProvider(std::vector<std::vector<std::vector<Variant>>> parts, bool editable = false)
        : CountingProvider({Def("Name", ftString, 20), Def("Amount", ftFloat), Def("Day", ftDate)},
                           {{Variant("whole"), Variant(0.0), Date(2024, 1, 1)}}, editable),
          parts_(std::move(parts))
    {
    }

    // Counts each read in parts and hands out a new cursor that starts again at part 0.
    std::unique_ptr<ISqlRowParts> RowParts() override
    {
        ++partReads;
        return std::make_unique<Parts>(*this);
    }

    int partReads = 0;
    std::optional<size_t> failAt;

private:
    struct Parts : ISqlRowParts {
        explicit Parts(PartsProvider& provider) : provider(provider) {}
        // Returns null past the last part. A part named by failAt throws before its data set is
        // built; an unset failAt never equals an index. Each call replaces `data`, so only the
        // pointer from the latest call stays valid.
        TDataSet* Next() override
        {
            if (next == provider.parts_.size())
                return nullptr;
            if (provider.failAt == next)
                throw Exception(QStringLiteral("Part %1 is damaged.").arg(next));
            data = MemRows(provider.Fields(), provider.parts_[next]);
            ++next;
            return data.get();
        }
        PartsProvider& provider;
        size_t next = 0;
        std::unique_ptr<TMemDataSet> data;
    };

    std::vector<std::vector<std::vector<Variant>>> parts_;
};

// A read-only table whose provider reads its rows in parts gets every part's
// rows, in order; a part that fails fails the statement with nothing loaded,
// and the next statement reads again. An editable table reads them whole.
TEST_F(SqlEngineTest, RowsInPartsLoadInOrderOrNotAtAll)
{
    // The middle part is empty. With failAt at 2, parts 0 and 1 are read before the third part
    // throws.
    auto parts = std::make_shared<PartsProvider>(std::vector<std::vector<std::vector<Variant>>>{
        {{Variant("Ann"), Variant(1.5), Date(2024, 1, 2)}, {Variant("é ü"), Variant(2), Variant::null()}},
        {},
        {{Variant("Cy"), Variant::null(), Date(2024, 3, 4)}}});
    parts->failAt = 2;
    engine->RegisterTable("Parts", parts);
    // Appending '' turns Day into text, which shows the date as the table stores it. rowid shows
    // that row numbers run on across parts, with the empty part adding none.
    const QString sql = "SELECT rowid, Name, Amount, Day || '' FROM Parts";
    EXPECT_EQ(ErrorOf([&] { Rows(sql); }), "Part 2 is damaged.");
    parts->failAt.reset();
    EXPECT_EQ(Rows(sql), QStringList({"1|Ann|1.5|2024-01-02", "2|é ü|2|", "3|Cy||2024-03-04"}))
        << "the rows of the failed read are gone";
    // Two reads in parts, the failed one and the good one, and the whole data set was never asked
    // for.
    EXPECT_EQ(parts->partReads, 2);
    EXPECT_EQ(parts->opens, 0);

    auto editable = std::make_shared<PartsProvider>(std::vector<std::vector<std::vector<Variant>>>{}, true);
    engine->RegisterTable("Editable", editable);
    EXPECT_EQ(Rows("SELECT Name FROM Editable"), QStringList{"whole"});
    // An editable provider is read through DataSet, giving the "whole" row, and never in parts.
    EXPECT_EQ(editable->partReads, 0);
}

// Engines whose providers give one key share one read of the rows, even
// when they ask at once; a new key reads again, and rows no engine holds any
// more are read again too. A change works on the engine's own copy.
TEST_F(SqlEngineTest, EnginesShareOneReadOfTheRowsUnderOneKey)
{
    const QString sql = "SELECT count(*), sum(Amount), group_concat(Customer), max(Day), min(Paid) FROM [Sheet1$]";
    const QStringList expected = Rows(sql);
    // count 3, sum 17, the names in row order, the latest date shown as ISO text, and 0 as the
    // smallest Paid value, which gives false as 0.
    ASSERT_EQ(expected, QStringList{"3|17|Ann,Bob,Ann|2024-02-01|0"});
    std::vector<std::shared_ptr<CountingProvider>> providers;
    std::vector<std::shared_ptr<TSqlEngine>> engines;
    // Each added engine gets its own editable provider carrying the given key, with writes
    // allowed.
    const auto addEngine = [&](const QString& key) {
        providers.push_back(Orders(true));
        providers.back()->key = key;
        engines.push_back(std::make_shared<TSqlEngine>());
        engines.back()->RegisterTable("Sheet1$", providers.back());
        engines.back()->SetWritesAllowed(true);
    };
    // Totals the opens across all providers, whichever engine asked.
    const auto reads = [&] {
        int opens = 0;
        for (const auto& provider : providers)
            opens += provider->opens;
        return opens;
    };
    // Four engines under one key query at the same time from separate threads, yet only one of
    // their providers reads the rows.
    for (int i = 0; i < 4; ++i)
        addEngine("orders 1");
    std::vector<QStringList> results(engines.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < engines.size(); ++i)
        threads.emplace_back([&, i] { results[i] = RowsOf(engines[i], sql); });
    for (std::thread& t : threads)
        t.join();
    for (const QStringList& result : results)
        EXPECT_EQ(result, expected);
    EXPECT_EQ(reads(), 1);
    QList<TFieldType> ownTypes, sharedTypes;
    // The shared rows must give the same values and column types as a read made by an engine of
    // its own.
    EXPECT_EQ(RowsOf(engines[0], "SELECT * FROM [Sheet1$]", {}, &sharedTypes),
              RowsOf(engine, "SELECT * FROM [Sheet1$]", {}, &ownTypes));
    EXPECT_EQ(sharedTypes, ownTypes);
    // The shared read is not left in any provider's `data` member.
    for (const auto& provider : providers)
        EXPECT_EQ(provider->data, nullptr) << "no provider keeps its own rows";

    addEngine("orders 2");
    EXPECT_EQ(RowsOf(engines.back(), sql), expected);
    EXPECT_EQ(reads(), 2) << "another key is another read";

    // Row 1's amount goes from 10.5 to 1, giving 1 + 4 + 2.5 = 7.5 on this engine, which saves
    // through its own provider only.
    EXPECT_EQ(engines[0]->Execute("UPDATE [Sheet1$] SET Amount = 1 WHERE Id = 1", TParams()), 1);
    EXPECT_EQ(RowsOf(engines[0], "SELECT sum(Amount) FROM [Sheet1$]"), QStringList{"7.5"});
    EXPECT_EQ(providers[0]->saves, 1);
    EXPECT_EQ(RowsOf(engines[1], "SELECT sum(Amount) FROM [Sheet1$]"), QStringList{"17"})
        << "the shared rows stay as read";

    // After every engine is reset, nothing holds the "orders 1" rows, so a new engine under that
    // key must read them again.
    const int before = reads();
    for (const auto& e : engines)
        e->Reset();
    addEngine("orders 1");
    EXPECT_EQ(RowsOf(engines.back(), sql), expected);
    EXPECT_EQ(reads(), before + 1) << "rows no engine held were dropped";
}

// A provider whose rows are those of its key's version: "v1" three rows, else two.
class VersionedProvider : public CountingProvider {
public:
    // Has the order fields but no rows of its own; DataSet makes the rows from the current key.
    VersionedProvider() : CountingProvider(Orders()->Fields(), {}) { key = "v1"; }
    // Builds a new data set on every call and never keeps it in `data`. It gives 3 copies of kRow
    // for "v1" and 2 otherwise.
    std::shared_ptr<TDataSet> DataSet() override
    {
        ++opens;
        return MemRows(Fields(), std::vector<std::vector<Variant>>(key == "v1" ? 3 : 2, kRow));
    }

private:
    const std::vector<Variant> kRow{Variant(1), Variant("Ann"), Variant(1.0), Date(2024, 5, 6), Variant(true)};
};

// An engine holding shared rows moves to the rows of the provider's new key
// at its next query; rows no engine holds any more are dropped.
TEST_F(SqlEngineTest, EnginesMoveToTheRowsOfANewKeyAtTheirNextQuery)
{
    std::vector<std::shared_ptr<VersionedProvider>> providers;
    std::vector<std::shared_ptr<TSqlEngine>> engines;
    for (int i = 0; i < 3; ++i) {
        providers.push_back(std::make_shared<VersionedProvider>());
        engines.push_back(std::make_shared<TSqlEngine>());
        engines.back()->RegisterTable("Orders", providers.back());
    }
    const auto reads = [&] {
        int opens = 0;
        for (const auto& provider : providers)
            opens += provider->opens;
        return opens;
    };
    const QString sql = "SELECT count(*) FROM Orders";
    for (const auto& e : engines)
        EXPECT_EQ(RowsOf(e, sql), QStringList{"3"});
    // Three engines under key "v1" share one read.
    ASSERT_EQ(reads(), 1);

    // The file changes.
    for (const auto& provider : providers)
        provider->key = "v2";
    for (const auto& e : engines)
        EXPECT_EQ(RowsOf(e, sql), QStringList{"2"});
    // All engines move to the "v2" rows with a single read between them.
    EXPECT_EQ(reads(), 2) << "one read of the new rows";

    // No engine holds the old rows any more: their key is read again.
    providers[0]->key = "v1";
    // A third read, since the "v1" rows were dropped once no engine held them.
    EXPECT_EQ(RowsOf(engines[0], sql), QStringList{"3"});
    EXPECT_EQ(reads(), 3);
}

// The rows a query holds: the store of its first record (it keeps its rows in one).
const TColumnStore* StoreOf(TQueryDataSet& query)
{
    // StoredCell reports the first field's cell of the current record, so equal pointers mean two
    // queries hold one stored result.
    int row = 0, column = 0;
    query.First();
    return query.StoredCell(*query.Fields()[0], row, column);
}

// Engines that run one statement with the same values on the same shared rows
// hold one result; other values, a function whose value changes from run to
// run, or other rows give a result of its own. A held result is still bound
// by the setting of the moment.
TEST_F(SqlEngineTest, EnginesHoldOneResultOfOneStatementOnTheSameSharedRows)
{
    std::vector<std::shared_ptr<VersionedProvider>> providers;
    std::vector<std::unique_ptr<TQueryDataSet>> queries;
    // A query on an engine of its own, on rows of the first provider's key.
    const auto query = [&](const QString& sql, const Variant& min = Variant::null()) {
        providers.push_back(std::make_shared<VersionedProvider>());
        providers.back()->key = providers.front()->key;
        auto e = std::make_shared<TSqlEngine>();
        e->RegisterTable("Orders", providers.back());
        queries.push_back(std::make_unique<TQueryDataSet>(std::make_shared<TSqlEngineRowSource>(e)));
        queries.back()->SetSQL(sql);
        if (TParam* param = queries.back()->FindParam("min"))
            param->SetValue(min);
        return queries.back().get();
    };
    const auto open = [&](const QString& sql, const Variant& min = Variant::null()) {
        TQueryDataSet* opened = query(sql, min);
        opened->Open();
        return opened;
    };
    // With min = 1 each kRow gives Id 1 + 1 = 2, and the sum comes back as ftLargeint.
    const QString sql = "SELECT Id + :min AS Id, Customer, Day FROM Orders";
    std::vector<TQueryDataSet*> same;
    for (int i = 0; i < 3; ++i)
        same.push_back(query(sql, Variant(1)));
    std::vector<std::thread> threads;
    for (TQueryDataSet* q : same)
        threads.emplace_back([q] { q->Open(); });
    for (std::thread& t : threads)
        t.join();
    for (TQueryDataSet* q : same) {
        ASSERT_NE(StoreOf(*q), nullptr);
        EXPECT_EQ(StoreOf(*q), StoreOf(*same[0])) << "one copy of the result";
        EXPECT_EQ(RowLines(*q), QStringList({"2|Ann|05/06/2024", "2|Ann|05/06/2024", "2|Ann|05/06/2024"}));
        EXPECT_EQ(q->FieldDefs()[0].DataType, ftLargeint);
        EXPECT_EQ(q->FieldDefs()[2].DataType, ftDate);
    }

    // min = 5 gives Id 1 + 5 = 6 and a store of its own.
    TQueryDataSet* other = open(sql, Variant(5));
    EXPECT_NE(StoreOf(*other), StoreOf(*same[0])) << "another value";
    EXPECT_EQ(RowLines(*other).first(), "6|Ann|05/06/2024");
    // The text "1" gives a separate result from the integer 1.
    TQueryDataSet* otherText = open(sql, Variant("1"));
    EXPECT_NE(StoreOf(*otherText), StoreOf(*same[0])) << "a value of another type";
    // Two opens of the same statement must not share a result when it calls random() or
    // date('now').
    for (const QString unsteady : {"SELECT Id, random() FROM Orders", "SELECT Id, date('now') FROM Orders"})
        EXPECT_NE(StoreOf(*open(unsteady)), StoreOf(*open(unsteady))) << unsteady.toStdString();

    // Queries built from here on copy "v2" and see only two rows.
    providers.front()->key = "v2"; // the file changed
    TQueryDataSet* changed = open(sql, Variant(1));
    EXPECT_NE(StoreOf(*changed), StoreOf(*same[0]));
    EXPECT_EQ(RowLines(*changed).size(), 2);
    EXPECT_EQ(RowLines(*same[1]).size(), 3) << "a held result stays as it was read";

    // Three rows of 400,000 bytes each come to about 1.2 million bytes, past a 1 MB bound. The
    // first open runs without a bound and leaves a result that a later identical query could
    // share.
    const QString wide = "SELECT Customer, zeroblob(400000) FROM Orders";
    providers.front()->key = "v1";
    open(wide);
    SetResultLimitMB(1);
    // Even with that result held, the open is refused under the new 1 MB bound.
    const QString error = ErrorOf([&] { open(wide); });
    // The bound is turned off again before checking, so a failed expectation cannot leave it set
    // for later tests.
    SetResultLimitMB(0);
    EXPECT_EQ(error, "The result of the query is larger than 1 MB, the most one result may hold (setting MaxResultMB): "
                     "ask for fewer rows or columns.");
}

// One query's result is bounded by the program's setting.
TEST_F(SqlEngineTest, AResultPastTheBoundStopsWithItsMessage)
{
    SetResultLimitMB(1);
    const QString error = ErrorOf([&] { Rows("SELECT Customer, zeroblob(400000) FROM [Sheet1$]"); });
    SetResultLimitMB(0);
    EXPECT_EQ(error, "The result of the query is larger than 1 MB, the most one result may hold (setting MaxResultMB): "
                     "ask for fewer rows or columns.");
    // length() reduces each blob to a number, so this result stays small and passes.
    EXPECT_EQ(Rows("SELECT length(zeroblob(400000)) FROM [Sheet1$]"), QStringList({"400000", "400000", "400000"}));
    // The same wide query that failed above returns all three rows once the bound is off.
    EXPECT_EQ(Rows("SELECT Customer, zeroblob(400000) FROM [Sheet1$]").size(), 3) << "no bound once it is off";
}

} // namespace
} // namespace vornal
