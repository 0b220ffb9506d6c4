// The SQLite driver against real database files in a temporary folder.
#include "ConnectionSQLite.h"
#include "ServerDriverTest.h"

#include "DashboardProject.h"
#include "FieldKinds.h"
#include "MemDataSet.h"
#include "RegConnections.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <thread>

using namespace vornal;
using namespace vornal::test;

namespace {

// The people table has one column per declared type the driver maps. Row 1 fills every column, row
// 2 only id and name so the rest are null, and row 3 stores born and seen as bare numbers. The
// tests expect those numbers to read back as the same day and time as row 1. "order" checks
// quoting of a keyword and of an embedded quote, logs has no primary key, and AUTOINCREMENT in seq
// makes SQLite add its own sqlite_sequence table.
const char* kScript = R"(
CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(40), score REAL, born DATE, seen DATETIME, at TIME,
                     active BOOLEAN, photo BLOB, amount DECIMAL(10,2), note TEXT);
INSERT INTO people VALUES (1, 'Ann', 12.5, '2020-01-15', '2020-01-15 08:30:00', '08:30:00', 1, x'00FF10', 10.25, 'n1');
INSERT INTO people (id, name) VALUES (2, 'Bob');
INSERT INTO people (id, name, born, seen) VALUES (3, 'Cy', 2458863.5, 1579077000);
CREATE TABLE "order" ("select" INTEGER PRIMARY KEY, "a""b" TEXT);
INSERT INTO "order" VALUES (1, 'first');
CREATE TABLE logs (msg TEXT);
INSERT INTO logs VALUES ('one');
CREATE TABLE seq (id INTEGER PRIMARY KEY AUTOINCREMENT);
)";

// Each test gets a fresh temporary folder holding sales.db built from kScript, with the driver
// pointed at it but not connected, so every test chooses when to connect. Members are destroyed in
// reverse order, so the driver goes before the folder is removed.
class SQLiteDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fileName = dir.path() + QStringLiteral("/sales.db");
        CreateDatabaseFile(fileName, kScript);
        driver.DatabaseName = fileName;
    }

    // Returns a query the tests read straight away, without calling Open themselves.
    std::unique_ptr<TQueryDataSet> Open(const QString& sql, const TVornalParams& params = {})
    {
        return OpenedQuery(driver, sql, params);
    }
    int Count(const QString& table)
    {
        // The table name is pasted in unquoted, so only plain names are passed here.
        return Open(QStringLiteral("SELECT count(*) AS n FROM ") + table)->FieldByName("n").AsInteger();
    }

    QTemporaryDir dir;
    QString fileName;
    TConnectionSQLite driver;
};

// The file is checked at Connect, not at the first query, and every failure leaves the driver
// disconnected.
TEST_F(SQLiteDriverTest, ConnectsOnlyToAnExistingDatabaseFile)
{
    driver.Connect();
    EXPECT_TRUE(driver.IsConnected());
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());

    const QString missing = dir.path() + QStringLiteral("/missing.db");
    driver.DatabaseName = missing;
    // The missing-file message carries the full path that was tried.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), QStringLiteral("Database file %1 not found.").arg(missing));
    EXPECT_FALSE(QFileInfo::exists(missing)) << "connecting must not create an empty database";
    EXPECT_FALSE(driver.IsConnected());

    driver.DatabaseName.clear();
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "Missing database property");

    const QString text = dir.path() + QStringLiteral("/notes.db");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Plain text bytes with no SQLite header, so SQLite's own message comes back through the
    // driver unchanged.
    file.write(QByteArray(2048, 'x'));
    file.close();
    driver.DatabaseName = text;
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "file is not a database");
    EXPECT_FALSE(driver.IsConnected());
}

// A database setting can name its file relative to the server folder through a macro that is
// expanded when the project connects.
TEST_F(SQLiteDriverTest, ExpandsTheDashboardsFolderThroughTheProject)
{
    TestFolders server;
    QDir().mkpath(server.ServerFolder() + "data");
    CreateDatabaseFile(server.ServerFolder() + "data/stock.db", "CREATE TABLE items (id INTEGER);");
    // Registration lets SetConnectionType create the driver from its class name, which the
    // static_cast below relies on.
    RegisterConnections();
    TDashboardProject project;
    TDashboardDatabase* database = project.Databases()->Add();
    database->SetDatabaseName("Stock");
    database->SetConnectionType("TConnectionSQLite");
    auto* sqlite = static_cast<TConnectionSQLite*>(database->Connection());
    // Backslashes are used as separators after the macro, and the test still expects the file to
    // be found.
    sqlite->DatabaseName = "%DashboardsFolder%data\\stock.db";
    database->Connect();
    EXPECT_TRUE(sqlite->IsConnected());
    EXPECT_EQ(sqlite->DatabaseName, "%DashboardsFolder%data\\stock.db") << "the setting keeps its macro";
    QStringList tables;
    sqlite->GetTableNames(tables);
    EXPECT_EQ(tables, QStringList{"items"});
}

// User tables and temporary tables come back in one sorted list.
TEST_F(SQLiteDriverTest, ListsTablesWithTemporaryOnesSortedAndTheirFields)
{
    QStringList tables;
    driver.GetTableNames(tables); // connects by itself
    EXPECT_EQ(tables, (QStringList{"logs", "order", "people", "seq"})) << "SQLite's own tables are left out";

    // A temporary table lives only on this connection, so the list must also read the connection's
    // temp schema.
    driver.ExecSQL("CREATE TEMP TABLE Audit (x INTEGER)", {});
    tables.clear();
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, (QStringList{"Audit", "logs", "order", "people", "seq"}));

    QStringList fields;
    driver.GetFieldNames("order", fields);
    // Names come back unquoted: the keyword as it is and the doubled quote as a single one.
    EXPECT_EQ(fields, (QStringList{"select", "a\"b"}));
    fields.clear();
    driver.GetFieldNames("Audit", fields);
    EXPECT_EQ(fields, QStringList{"x"});
    fields.clear();
    // An unknown table yields an empty list, not an error.
    driver.GetFieldNames("nope", fields);
    EXPECT_TRUE(fields.isEmpty());
}

TEST_F(SQLiteDriverTest, ListsParametersInOrderWithRepeats)
{
    TVornalParams params;
    // Every occurrence is listed, so :a appears twice. The ':c' inside a string literal and the :d
    // after the comment marker are skipped, which leaves three.
    driver.GetSQLParams("SELECT * FROM people WHERE id = :a OR id = :a OR name = :b AND note <> ':c' -- :d", params);
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0].Name, "a");
    EXPECT_EQ(params[1].Name, "a");
    EXPECT_EQ(params[2].Name, "b");
    EXPECT_TRUE(params[0].Value.isEmpty());
}

TEST_F(SQLiteDriverTest, BindsParametersOfEveryKindByName)
{
    driver.Connect();
    const TDateTime born = EncodeDate(2020, 1, 15);
    const TDateTime at = EncodeTime(8, 30, 0, 0);
    const QString sql = "SELECT name FROM people WHERE id = :id AND score = :score AND name = :name AND born = :born"
                        " AND at = :at AND seen = :seen AND active = :active";
    // Row 1 is found only if each value is bound in a form equal to what kScript stored: dates and
    // times as the same texts, true as 1 and 12.5 as a real.
    auto query = Open(sql, {{"id", Variant(1)},
                            {"score", Variant(12.5)},
                            {"name", Variant("Ann")},
                            {"born", Variant::fromDateTime(born)},
                            {"at", Variant::fromDateTime(at)},
                            {"seen", Variant::fromDateTime(ComposeDateTime(born, at))},
                            {"active", Variant(true)}});
    EXPECT_EQ(Column(*query, "name"), QStringList{"Ann"});
    EXPECT_EQ(query->SQL(), sql) << "values are bound, never pasted into the text";

    // IS compares with a bound null, so rows whose note is null match: Bob and Cy.
    EXPECT_EQ(Column(*Open("SELECT name FROM people WHERE note IS :n ORDER BY id", {{"n", Variant::null()}}), "name"),
              (QStringList{"Bob", "Cy"}));
    // The quote and semicolon stay inside one bound value, so logs survives and the text is found
    // again word for word.
    driver.ExecSQL("INSERT INTO logs VALUES (:m)", {{"m", Variant("O'Brien; DROP TABLE logs")}});
    EXPECT_EQ(Column(*Open("SELECT msg FROM logs WHERE msg = :m", {{"m", Variant("O'Brien; DROP TABLE logs")}}), "msg"),
              QStringList{"O'Brien; DROP TABLE logs"});
    EXPECT_TRUE(Open("SELECT name FROM people WHERE name = :missing")->IsEmpty()) << "an unbound name is null";
}

TEST_F(SQLiteDriverTest, ReadsTypedColumnsNullsAndDates)
{
    driver.Connect();
    auto query = Open("SELECT * FROM people ORDER BY id");
    // Declared types decide the field kind. DECIMAL maps to ftFMTBcd and VARCHAR to ftString, with
    // its declared length kept as the size (checked just below).
    const std::vector<std::pair<const char*, TFieldType>> types{
        {"id", ftLargeint}, {"name", ftString},  {"score", ftFloat},  {"born", ftDate},    {"seen", ftDateTime},
        {"at", ftTime},     {"active", ftBoolean}, {"photo", ftBlob}, {"amount", ftFMTBcd}, {"note", ftString}};
    for (const auto& [name, type] : types)
        EXPECT_EQ(query->FieldByName(name).DataType(), type) << name;
    EXPECT_EQ(query->FieldByName("name").Size(), 40);

    const TDateTime day = EncodeDate(2020, 1, 15);
    const TDateTime morning = EncodeTime(8, 30, 0, 0);
    query->First();
    EXPECT_EQ(query->FieldByName("born").AsDateTime(), day);
    EXPECT_DOUBLE_EQ(query->FieldByName("seen").AsDateTime(), ComposeDateTime(day, morning));
    EXPECT_DOUBLE_EQ(query->FieldByName("at").AsDateTime(), morning);
    EXPECT_TRUE(query->FieldByName("active").AsBoolean());
    // Each blob byte comes back as one character, so toLatin1 recovers the three stored bytes.
    EXPECT_EQ(query->FieldByName("photo").AsString().toLatin1(), QByteArray("\x00\xFF\x10", 3));
    EXPECT_DOUBLE_EQ(query->FieldByName("amount").AsFloat(), 10.25);

    query->Next();
    for (const char* name : {"score", "born", "seen", "at", "active", "photo", "amount", "note"})
        EXPECT_TRUE(query->FieldByName(name).IsNull()) << name;

    query->Next(); // a Julian day number and Unix seconds
    EXPECT_EQ(query->FieldByName("born").AsDateTime(), day);
    EXPECT_DOUBLE_EQ(query->FieldByName("seen").AsDateTime(), ComposeDateTime(day, morning));

    // A text in a date column that does not parse as a date is returned as the text itself.
    driver.ExecSQL("UPDATE people SET born = 'soon' WHERE id = 2", {});
    auto odd = Open("SELECT born FROM people WHERE id = 2");
    EXPECT_EQ(odd->FieldByName("born").AsString(), "soon") << "a text that is no date is kept";

    // These columns have no declared type, so their kinds come from the values: count is an
    // integer, max(score) a real, the concatenation text and a bare NULL just null.
    auto expressions = Open("SELECT count(*) AS n, max(score) AS top, 'x' || name AS tag, NULL AS blank FROM people");
    EXPECT_EQ(expressions->FieldByName("n").DataType(), ftLargeint);
    EXPECT_EQ(expressions->FieldByName("n").AsInteger(), 3);
    EXPECT_EQ(expressions->FieldByName("top").DataType(), ftFloat);
    EXPECT_EQ(expressions->FieldByName("tag").DataType(), ftString);
    EXPECT_TRUE(expressions->FieldByName("blank").IsNull());
}

// Undeclared columns take their type from every row, not from the first one,
// also when the rows come in batches of one.
TEST_F(SQLiteDriverTest, TypesExpressionColumnsFromAllTheirValues)
{
    driver.Connect();
    // v has no declared type, so each row keeps the storage class of the value inserted.
    driver.ExecSQL("CREATE TABLE mixed (n INTEGER PRIMARY KEY, v)", {});
    driver.ExecSQL("INSERT INTO mixed VALUES (1, NULL), (2, 3), (3, 12.5), (4, 7.75), (5, 'x')", {});
    const struct {
        const char* sql;
        TFieldType type;
        QStringList texts;
    } cases[] = {
        {"SELECT v AS e FROM mixed WHERE n IN (2, 3, 4) ORDER BY n", ftFloat, {"3", "12.5", "7.75"}},
        {"SELECT v AS e FROM mixed WHERE n IN (1, 3, 4) ORDER BY n", ftFloat, {"", "12.5", "7.75"}},
        {"SELECT coalesce(v, 0) AS e FROM mixed WHERE n < 4 ORDER BY n", ftFloat, {"0", "3", "12.5"}},
        {"SELECT v + 0 AS e FROM mixed WHERE n IN (1, 2) ORDER BY n", ftLargeint, {"", "3"}},
        {"SELECT v AS e FROM mixed WHERE n IN (3, 5) ORDER BY n", ftString, {"12.5", "x"}},
        {"SELECT v AS e FROM mixed WHERE n = 1", ftString, {""}},
        {"SELECT sum(amount) AS e FROM people GROUP BY id ORDER BY id", ftFloat, {"10.25", "", ""}},
        {"SELECT total(score) + id AS e FROM people GROUP BY id ORDER BY id", ftFloat, {"13.5", "2", "3"}},
    };
    // Each case is checked three ways: read at once, read one row per batch (so the first batch
    // sees a single value), and described without fetching rows.
    for (const auto& c : cases) {
        auto query = Open(c.sql);
        EXPECT_EQ(query->FieldByName("e").DataType(), c.type) << c.sql;
        EXPECT_EQ(Column(*query, "e"), c.texts) << c.sql;
        std::unique_ptr<TQueryDataSet> batched = driver.OpenQuery(c.sql, {});
        // The batch size must be set before Open to take effect on the first fetch.
        batched->SetFetchBatchSize(1);
        batched->Open();
        EXPECT_EQ(batched->FieldByName("e").DataType(), c.type) << "in batches: " << c.sql;
        EXPECT_EQ(Column(*batched, "e"), c.texts) << "in batches: " << c.sql;
        std::unique_ptr<TQueryDataSet> described = driver.OpenQuery(c.sql, {});
        described->FieldDefs().Update();
        EXPECT_EQ(described->FieldDefs()[0].DataType, c.type) << "described: " << c.sql;
    }
}

// A number in a date column is a Julian day within the years 1 to 9999, else Unix seconds.
TEST_F(SQLiteDriverTest, ReadsDatesStoredAsTextJulianDaysOrUnixSeconds)
{
    driver.Connect();
    driver.ExecSQL("CREATE TABLE days (n INTEGER PRIMARY KEY, d DATETIME)", {});
    // Half a day is added to the date value to get noon.
    const TDateTime noon = EncodeDate(2020, 1, 15) + 0.5;
    const struct {
        const char* stored;
        TDateTime value;
    } cases[] = {
        {"'2020-01-15 12:00'", noon},
        {"julianday('2020-01-15 12:00')", noon},
        {"CAST(julianday('2020-01-15 12:00') AS INTEGER)", noon},
        {"unixepoch('2020-01-15 12:00')", noon},
        {"unixepoch('2020-01-15 12:00') + 0.0", noon},
        {"julianday('0001-01-01')", EncodeDate(1, 1, 1)},
        {"julianday('9999-12-31')", EncodeDate(9999, 12, 31)},
        {"86400", EncodeDate(1970, 1, 2)},
    };
    // Each case gets its own key, so each lookup reads only that case's value.
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        driver.ExecSQL(QStringLiteral("INSERT INTO days VALUES (%1, %2)").arg(n).arg(c.stored), {});
        auto query = Open(QStringLiteral("SELECT d FROM days WHERE n = %1").arg(n));
        // The tolerance is a millionth of a day, because the conversions go through doubles.
        EXPECT_NEAR(query->FieldByName("d").AsDateTime(), c.value, 1e-6) << c.stored;
    }
}

TEST_F(SQLiteDriverTest, DescribesColumnsBeforeRunningAsTheOpenQueryDoes)
{
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT id, born, count(*) AS n FROM people", {});
    // Update describes the columns without Open. born gets its kind from the declaration and
    // count(*) from the value in the first row.
    query->FieldDefs().Update();
    ASSERT_EQ(query->FieldDefs().Count(), 3);
    EXPECT_EQ(query->FieldDefs()[1].DataType, ftDate);
    EXPECT_EQ(query->FieldDefs()[2].DataType, ftLargeint) << "typed from the first row";
}

TEST_F(SQLiteDriverTest, RefusesChangesAndSecondStatements)
{
    driver.Connect();
    // Leading whitespace and lower case do not hide a change statement.
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery("  \r\n update people set name = 'x'", {}); }),
              "Only SELECT can be used in OpenQuery");
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery("SELECT 1; DELETE FROM people", {}); }),
              "Only one statement can be used in OpenQuery");
    // Paths that do not pass the text check: the engine refuses the tail itself.
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("DELETE FROM logs; DELETE FROM people", {}); }),
              "Only one statement can be run at a time.");
    EXPECT_EQ(ErrorOf([&] { driver.LookupValue("SELECT name FROM people; DELETE FROM people", "id", "name", {}); }),
              "Only one statement can be run at a time.");
    // The counts prove that none of the refused DELETEs ran.
    EXPECT_EQ(Count("people"), 3);
    EXPECT_EQ(Count("logs"), 1);

    // A semicolon inside a literal and a comment after the final semicolon still make one
    // statement.
    EXPECT_EQ(Column(*Open("SELECT ';' AS s FROM logs; -- done"), "s"), QStringList{";"});
}

TEST_F(SQLiteDriverTest, RunsStatementsWithoutReportingRows)
{
    driver.Connect();
    // ExecSQL reports -1 rather than a row count. Deleting ids 2 and 3 leaves one row.
    EXPECT_EQ(driver.ExecSQL("DELETE FROM people WHERE id > :id", {{"id", Variant(1)}}), -1);
    EXPECT_EQ(Count("people"), 1);

    // With SelectOnly off, OpenQuery accepts an INSERT, which ExecQuery then runs with its
    // parameters.
    driver.SelectOnly = false;
    std::unique_ptr<TQueryDataSet> insert = driver.OpenQuery("INSERT INTO logs VALUES (:m)", {});
    EXPECT_EQ(driver.ExecQuery(*insert, {{"m", Variant("two")}}), -1);
    EXPECT_EQ(Column(*Open("SELECT msg FROM logs ORDER BY msg"), "msg"), (QStringList{"one", "two"}));

    // A row source that the connection did not create, so ExecQuery must refuse it before running
    // its SQL.
    struct OtherEngine : TRowSource {
        void Fetch(const QString&, const TParams&, TFieldDefs&, TRowBuffer&) override {}
    };
    TQueryDataSet foreign(std::make_shared<OtherEngine>());
    foreign.SetSQL("DELETE FROM people");
    EXPECT_EQ(ErrorOf([&] { driver.ExecQuery(foreign, {}); }), "The query does not belong to this connection.");
    EXPECT_EQ(Count("people"), 1);
}

TEST_F(SQLiteDriverTest, PreviewsDescribesAndLooksUp)
{
    driver.Connect();
    // The table name is quoted and the preview is capped at 100 rows.
    EXPECT_EQ(driver.GetPreviewSQL("order"), "SELECT * FROM \"order\" LIMIT 100");
    EXPECT_EQ(Column(*Open(driver.GetPreviewSQL("order")), "a\"b"), QStringList{"first"});
    EXPECT_EQ(driver.GetTableScript("people"), "");
    QStringList lines;
    driver.GetDescription(lines);
    EXPECT_EQ(lines, QStringList{"Database name: " + fileName});
    EXPECT_EQ(driver.GetLocationText(), fileName);

    // The value of the name field is looked up for the row whose id matches the given parameter.
    // An absent key gives a null variant, not an error.
    EXPECT_EQ(driver.LookupValue("SELECT name FROM people", "id", "name", {{"id", Variant(2)}}), Variant("Bob"));
    EXPECT_TRUE(driver.LookupValue("SELECT name FROM people", "id", "name", {{"id", Variant(9)}}).isNull());
}

TEST_F(SQLiteDriverTest, ReopenQueryFiltersWithBoundValues)
{
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT name FROM people ORDER BY id", {});
    // The star is a wildcard, so "*y" keeps only names ending in y.
    TFilterEntry like{"name", fltLike, ftString, Variant("*y"), Variant()};
    driver.ReopenQuery(*query, "SELECT name FROM people", {}, {like});
    EXPECT_EQ(Column(*query, "name"), QStringList{"Cy"});
    TFilterEntry range{"id", fltBetween, ftInteger, Variant(1), Variant(2)};
    // The range is inclusive and is combined with the query's own WHERE, leaving ids 1 and 2.
    driver.ReopenQuery(*query, "SELECT name FROM people WHERE id > 0", {}, {range});
    EXPECT_EQ(Column(*query, "name"), (QStringList{"Ann", "Bob"}));
}

TEST_F(SQLiteDriverTest, TableDataSetWritesEachChangeThrough)
{
    driver.Connect();
    // Each Post and Delete is written to the file at once, as the separate query below shows.
    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("people");
    table->Open();
    ASSERT_TRUE(table->Locate("id", Variant(2)));
    table->Edit();
    table->FieldByName("name").SetAsString("Bobby");
    table->FieldByName("born").SetAsDateTime(EncodeDate(1999, 12, 31));
    table->Post();
    table->Append();
    table->FieldByName("id").SetAsInteger(10);
    table->FieldByName("name").SetAsString("New");
    table->Post();
    ASSERT_TRUE(table->Locate("id", Variant(3)));
    table->Delete();

    auto check = Open("SELECT id, name, born FROM people ORDER BY id");
    EXPECT_EQ(Column(*check, "name"), (QStringList{"Ann", "Bobby", "New"}));
    ASSERT_TRUE(check->Locate("id", Variant(2)));
    EXPECT_EQ(check->FieldByName("born").AsDateTime(), EncodeDate(1999, 12, 31));

    // A record that vanished underneath is not written silently.
    driver.ExecSQL("DELETE FROM people WHERE id = 1", {});
    ASSERT_TRUE(table->Locate("id", Variant(1)));
    table->Edit();
    table->FieldByName("name").SetAsString("Annie");
    // The update is made by key, finds no row and fails, leaving the record in edit state until
    // Cancel.
    EXPECT_EQ(ErrorOf([&] { table->Post(); }), "Record not found or changed by another user");
    table->Cancel();

    // Both the table name and the column name must be quoted in the written update.
    std::unique_ptr<TDataSet> quoted = driver.CreateTableDataSet("order");
    quoted->Open();
    quoted->Edit();
    quoted->FieldByName("a\"b").SetAsString("changed");
    quoted->Post();
    EXPECT_EQ(Column(*Open("SELECT \"a\"\"b\" AS v FROM \"order\""), "v"), QStringList{"changed"});

    std::unique_ptr<TDataSet> logs = driver.CreateTableDataSet("logs");
    logs->Open();
    // Inserting needs no key; only changes to existing records do.
    logs->AppendRecord({Variant("two")});
    EXPECT_EQ(Count("logs"), 2) << "a table without key takes new records";
    logs->First();
    logs->Edit();
    logs->FieldByName("msg").SetAsString("uno");
    EXPECT_EQ(ErrorOf([&] { logs->Post(); }), "Table logs has no primary key; its records cannot be changed.");
}

TEST_F(SQLiteDriverTest, ImportsIntoATableByKey)
{
    driver.Connect();
    // Key 2 already exists and key 7 does not.
    const auto source = KeyLabelSource({{2, "Bobby"}, {7, "Gus"}});
    source->First();
    // SKIP leaves Bob alone and inserts Gus, so one row counts.
    EXPECT_EQ(driver.ImportTable(*source, "people", "id, name", "id", "SKIP"), 1);
    EXPECT_EQ(Column(*Open("SELECT name FROM people ORDER BY id"), "name"), (QStringList{"Ann", "Bob", "Cy", "Gus"}));
    // The source is rewound before each import so both passes see both rows.
    source->First();
    // OVERWRITE now updates both keys, since 7 was added by the first pass, so two rows count.
    EXPECT_EQ(driver.ImportTable(*source, "people", "id, name", "id", "OVERWRITE"), 2);
    EXPECT_EQ(Column(*Open("SELECT name FROM people ORDER BY id"), "name"),
              (QStringList{"Ann", "Bobby", "Cy", "Gus"}));
}

TEST_F(SQLiteDriverTest, RollsBackATransaction)
{
    driver.Connect();
    EXPECT_FALSE(driver.InTransaction());
    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    driver.ExecSQL("DELETE FROM people", {});
    // Count runs on the same connection, so it already sees the uncommitted delete.
    EXPECT_EQ(Count("people"), 0);
    driver.Rollback();
    EXPECT_FALSE(driver.InTransaction());
    EXPECT_EQ(Count("people"), 3);
    driver.StartTransaction();
    driver.ExecSQL("DELETE FROM logs", {});
    driver.Commit();
    EXPECT_EQ(Count("logs"), 0);
}

TEST_F(SQLiteDriverTest, KeepsTextsInTheChosenEncoding)
{
    const auto storedBytes = [&] {
        // Casting to BLOB makes length count bytes, not characters.
        return Open("SELECT length(CAST(msg AS BLOB)) AS n FROM logs WHERE msg <> 'one'")->FieldByName("n").AsInteger();
    };
    driver.Connect();
    driver.ExecSQL("INSERT INTO logs VALUES (:m)", {{"m", Variant(QString::fromUtf8("Café"))}});
    // In UTF-8, é takes two bytes, so "Café" takes 5.
    EXPECT_EQ(storedBytes(), 5) << "UTF-8";
    driver.ExecSQL("DELETE FROM logs WHERE msg <> 'one'", {});

    driver.Encoding = "ANSI";
    // Connect is called again after the setting changes, and the next insert is stored in the new
    // encoding.
    driver.Connect();
    driver.ExecSQL("INSERT INTO logs VALUES (:m)", {{"m", Variant(QString::fromUtf8("Café"))}});
    EXPECT_EQ(storedBytes(), 4) << "one byte per character in the code page";
    // The text read back is decoded to the same string.
    EXPECT_EQ(Column(*Open("SELECT msg FROM logs WHERE msg <> 'one'"), "msg"), QStringList{QString::fromUtf8("Café")});
}

TEST_F(SQLiteDriverTest, AQueryOutlivingItsConnectionReportsIt)
{
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT * FROM people", {});
    // The query keeps its SQL after the connection closes but cannot run it.
    driver.Disconnect();
    EXPECT_EQ(ErrorOf([&] { query->Open(); }), "Not connected.");
    {
        // The query outlives the connection object that made it, and opening it reports the closed
        // connection.
        TConnectionSQLite temporary;
        temporary.DatabaseName = fileName;
        temporary.Connect();
        query = temporary.OpenQuery("SELECT * FROM people", {});
    }
    EXPECT_EQ(ErrorOf([&] { query->Open(); }), "Not connected.");
}

// A result read in batches: the statement stays open between batches, beside
// other statements of the connection, and is finalised when the connection
// closes, so that the file's lock goes with it.
class SQLiteBatchTest : public SQLiteDriverTest {
protected:
    // Adds 100 numbered rows through a recursive CTE, so batches of 10 leave most of the result
    // unread.
    void SetUp() override
    {
        SQLiteDriverTest::SetUp();
        driver.Connect();
        driver.ExecSQL("CREATE TABLE numbers (n INTEGER PRIMARY KEY)", {});
        driver.ExecSQL("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100) "
                       "INSERT INTO numbers SELECT x FROM c",
                       {});
    }
    std::unique_ptr<TQueryDataSet> HalfRead()
    {
        std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT n FROM numbers ORDER BY n", {});
        query->SetFetchBatchSize(10);
        query->Open();
        // From row 1, moving 14 lands on n=15, inside rows 11–20, so two batches have been
        // fetched.
        query->MoveBy(14); // the second batch
        return query;
    }
    // Whether another connection can write the file at once.
    bool OthersCanWrite()
    {
        // A separate handle with no busy timeout set, so a held lock makes the insert fail at once
        // instead of waiting.
        sqlite3* db = nullptr;
        sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(db, "INSERT INTO logs VALUES ('other')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK;
    }
};

TEST_F(SQLiteBatchTest, ASecondQueryRunsWhileTheFirstIsHalfRead)
{
    std::unique_ptr<TQueryDataSet> first = HalfRead();
    EXPECT_EQ(first->FetchedViewCount(), 20);
    EXPECT_EQ(first->FieldByName("n").AsInteger(), 15);
    std::unique_ptr<TQueryDataSet> second = Open("SELECT n FROM numbers WHERE n > 95 ORDER BY n");
    EXPECT_EQ(Column(*second, "n"), (QStringList{"96", "97", "98", "99", "100"}));
    // After the second query finished, the first goes on reading its remaining batches up to all
    // 100 rows.
    EXPECT_EQ(first->RecordCount(), 100);
    QStringList all = Column(*first, "n");
    EXPECT_EQ(all.size(), 100);
    EXPECT_EQ(all.first(), "1");
    EXPECT_EQ(all.last(), "100");
}

TEST_F(SQLiteBatchTest, DisconnectingFinalisesAHalfReadResult)
{
    std::unique_ptr<TQueryDataSet> query = HalfRead();
    EXPECT_FALSE(OthersCanWrite()) << "the open statement holds the file's read lock";
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_TRUE(OthersCanWrite()) << "the connection closed with its statement";
    // Last would need more batches, which cannot be read without the connection.
    EXPECT_EQ(ErrorOf([&] { query->Last(); }), "Not connected.");
    EXPECT_EQ(query->FetchedViewCount(), 20) << "the rows read so far stay";
    EXPECT_EQ(query->FieldByName("n").AsInteger(), 15);
    query->Close();
    query.reset();

    // Closing a half-read query lets go of the lock as well.
    driver.Connect();
    query = HalfRead();
    // Closing a half-read query finalises its statement, as the next check shows.
    query->Close();
    EXPECT_TRUE(OthersCanWrite());
}

} // namespace

TEST_F(SQLiteDriverTest, AStatementEndsOnceTheStopFlagOfItsConnectionIsRaised)
{
    // The flag is shared between the raiser thread and the connection, so it lives in a
    // shared_ptr.
    const StopFlag stop = std::make_shared<StopState>();
    {
        ScopedStopFlag work(stop);
        driver.Connect(); // keeps the flag of the work that opened it
    }
    // About a minute of rows; the flag cuts it short.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 4000000000) SELECT count(*) AS c FROM n");
    // The flag is raised after 100 ms, while the count over the recursive rows is still running.
    std::thread raiser([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop->raise();
    });
    // The statement stops with the stopped-query error instead of running to the end.
    EXPECT_EQ(ErrorOf([&] { Open(endless); }), kQueryStopped);
    raiser.join();

    // A connection opened outside such work runs to the end.
    TConnectionSQLite plain;
    plain.DatabaseName = fileName;
    plain.Connect();
    std::unique_ptr<TQueryDataSet> count = plain.OpenQuery("SELECT count(*) AS c FROM people", {});
    count->Open();
    EXPECT_EQ(count->FieldByName("c").AsInteger(), 3);
}
