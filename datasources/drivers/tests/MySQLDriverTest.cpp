// The MySQL driver against the MariaDB server named by VORNAL_MYSQL_*.
#include "ConnectionMySQL.h"
#include "SqlServerScenarios.h"

#include "DashboardServerSettings.h"
#include "IniFile.h"
#include "MemDataSet.h"

using namespace vornal;
using namespace vornal::test;

namespace {

// Fixture from ServerDriverTest that runs against a live MySQL server; SetUpTable gives every test
// a freshly named table with three known rows.
class MySQLDriverTest : public ServerDriverTest<TConnectionMySQL, MySqlServer> {
protected:
    void SetUpTable() override
    {
        // One column for each type that the reading tests check, in a table whose name is made
        // unique by UniqueName.
        CreateTable(UniqueName("people"), R"( (
            id INT PRIMARY KEY, name VARCHAR(40), score DOUBLE, born DATE, seen DATETIME(3), at TIME,
            active BOOLEAN, photo BLOB, amount DECIMAL(12,2), note TEXT, big BIGINT UNSIGNED, flags BIT(8),
            small SMALLINT, yr YEAR) ENGINE=InnoDB)");
        // Row 1 holds ordinary values, plus the largest BIGINT UNSIGNED and the bit pattern
        // 00000101. Row 2 is null in every column except id and name. Row 3 holds edge values:
        // doubled quotes, the date 1899-12-30, a negative time, an empty blob and a negative
        // decimal.
        Exec("INSERT INTO " + table + R"( VALUES
            (1, 'Ann', 12.5, '2020-01-15', '2020-01-15 08:30:00.250', '08:30:00', TRUE, x'00FF10', 10.25, 'n1',
             18446744073709551615, b'00000101', -5, 2021),
            (2, 'Bob', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
            (3, 'O''Brien', 1.5, '1899-12-30', '1999-12-31 23:59:59', '-01:30:00', FALSE, '', -0.5, 'it''s',
             7, b'0', 7, 1999))");
    }
};

TEST_F(MySQLDriverTest, ConnectsWithTheSavedPasswordAndDescribesItself)
{
    // Expected description lines, then the location text in the form "database on host:port".
    ExpectConnectedAndDescribed(driver,
                                {"Host: " + server->host, "Port: " + QString::number(server->port),
                                 "Database name: " + server->database, "User name: " + server->user,
                                 "Password: ********"},
                                server->database + " on " + server->host + ":" + QString::number(server->port));
}

TEST_F(MySQLDriverTest, AnUnsavedPasswordIsAskedForAtEveryConnect)
{
    TConnectionMySQL c;
    Configure(c);
    ExpectAnUnsavedPasswordIsAskedForAtEveryConnect(c, *server);
}

TEST_F(MySQLDriverTest, WithoutADialogAnUnsavedPasswordIsRefusedAtOnce)
{
    TConnectionMySQL c;
    Configure(c);
    // No login dialog is installed in this test, so an unsaved password fails at once with a
    // message naming the database.
    c.Password.Save = false;
    EXPECT_EQ(ErrorOf([&] { c.Connect(); }),
              "Password of database " + server->database + " is not saved in the project.");
    EXPECT_FALSE(c.IsConnected());
}

TEST_F(MySQLDriverTest, AWrongPasswordReportsTheServerMessage)
{
    TConnectionMySQL c;
    Configure(c);
    c.Password.Plain = "not-the-password";
    // Only the prefix is compared, since the rest of the message is the server's own text.
    const QString message = ErrorOf([&] { c.Connect(); });
    EXPECT_TRUE(message.startsWith("Access denied for user '" + server->user + "'")) << message.toStdString();
    EXPECT_FALSE(c.IsConnected());
}

TEST_F(MySQLDriverTest, SettingsPassThroughTheMacroExpansion)
{
    TConnectionMySQL c;
    Configure(c);
    c.Host = "%Server%";
    c.DatabaseName = "%Db%";
    QStringList expanded;
    // The hook records every text it receives, in order, then replaces the two macros. The
    // expected list shows that host, user, password and database all pass through it.
    c.OnExpandMacros = [&](TConnection* sender, QString& text) {
        EXPECT_EQ(sender, &c);
        expanded << text;
        text.replace("%Server%", server->host).replace("%Db%", server->database);
    };
    c.Connect();
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(expanded, (QStringList{"%Server%", server->user, server->password, "%Db%"}));
    // Expansion works on a copy, so the setting keeps its macro text.
    EXPECT_EQ(c.Host, "%Server%");
}

TEST_F(MySQLDriverTest, ListsTablesFieldsAndTheTableScript)
{
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_TRUE(tables.contains(table));
    QStringList fields;
    driver.GetFieldNames(table, fields);
    EXPECT_EQ(fields, (QStringList{"id", "name", "score", "born", "seen", "at", "active", "photo", "amount", "note",
                                   "big", "flags", "small", "yr"}));

    const QStringList script = driver.GetTableScript(table).split("\r\n");
    // Sixteen lines: the header, the fourteen columns and the closing parenthesis.
    ASSERT_EQ(script.size(), 16);
    EXPECT_EQ(script[0], "CREATE TABLE `" + table + "`(");
    // Types appear as the server reports them, display widths included, as in int(11) and year(4);
    // the last column has no comma.
    EXPECT_EQ(script[1], " `id` int(11),");
    EXPECT_EQ(script[2], " `name` varchar(40),");
    EXPECT_EQ(script[14], " `yr` year(4)");
    EXPECT_EQ(script[15], ")");
    // An unknown table gives only the header and the closing parenthesis, with no "(" after the
    // name.
    EXPECT_EQ(driver.GetTableScript("no_such_table"), "CREATE TABLE `no_such_table`\r\n)");
    EXPECT_TRUE(driver.SupportsTableScript());

    TConnectionMySQL idle;
    // A driver that never connected throws instead of returning a script.
    EXPECT_EQ(ErrorOf([&] { idle.GetTableScript(table); }), "Not connected.");
}

TEST_F(MySQLDriverTest, BindsParametersOfEveryKindByName)
{
    const TDateTime born = EncodeDate(2020, 1, 15);
    // Both values match row 1: 2020-01-15 and 08:30:00.250.
    const TDateTime seen = ComposeDateTime(born, EncodeTime(8, 30, 0, 250));
    const QString sql = "SELECT name FROM " + table
        + " WHERE id = :id AND score = :score AND name = :name AND born = :born AND at = :at AND seen = :seen"
          " AND active = :active";
    // Each placeholder is bound by name, with one value per kind: integer, double, string, date,
    // time, datetime and boolean. All of them match row 1 only.
    auto query = Open(sql, {{"id", Variant(1)},
                            {"score", Variant(12.5)},
                            {"name", Variant("Ann")},
                            {"born", Variant::fromDateTime(born)},
                            {"at", Variant::fromDateTime(EncodeTime(8, 30, 0, 0))},
                            {"seen", Variant::fromDateTime(seen)},
                            {"active", Variant(true)}});
    EXPECT_EQ(Column(*query, "name"), QStringList{"Ann"});
    // SQL() returns the text with its names, not any rewritten form.
    EXPECT_EQ(query->SQL(), sql);

    // A value with quotes, a backslash and a semicolon comes back unchanged, which shows that it
    // travels as data.
    const QString tricky = "it's a \\ back'slash\"; DROP TABLE x";
    auto echo = Open("SELECT :v AS v, :n AS n", {{"v", Variant(tricky)}, {"n", Variant::null()}});
    EXPECT_EQ(echo->FieldByName("v").AsString(), tricky);
    EXPECT_TRUE(echo->FieldByName("n").IsNull());
    EXPECT_EQ(Column(*Open("SELECT id FROM " + table + " WHERE name = :n", {{"n", Variant("O'Brien")}}), "id"),
              QStringList{"3"});
}

TEST_F(MySQLDriverTest, ReadsTypedColumnsNullsAndDates)
{
    auto query = Open("SELECT * FROM " + table + " ORDER BY id");
    // DECIMAL and BIGINT UNSIGNED both map to ftFMTBcd, BIT(8) maps to ftLargeint, YEAR to
    // ftSmallint and TEXT to ftMemo.
    const TColumnTypes types{
        {"id", ftInteger},   {"name", ftString},    {"score", ftFloat}, {"born", ftDate},    {"seen", ftDateTime},
        {"at", ftTime},      {"active", ftBoolean}, {"photo", ftBlob},  {"amount", ftFMTBcd}, {"note", ftMemo},
        {"big", ftFMTBcd},   {"flags", ftLargeint}, {"small", ftSmallint}, {"yr", ftSmallint}};
    ExpectColumnTypes(*query, types);
    ExpectTheFirstRowsValues(*query);
    // 18446744073709551615 is 2^64 - 1, above the signed 64-bit maximum, so it is kept as decimal
    // digits.
    EXPECT_EQ(query->FieldByName("big").AsString(), "18446744073709551615")
        << "an unsigned value beyond the signed range keeps its digits";
    // The bit pattern 00000101 reads as the integer 5.
    EXPECT_EQ(query->FieldByName("flags").AsInteger(), 5);
    EXPECT_EQ(query->FieldByName("small").AsInteger(), -5);
    EXPECT_EQ(query->FieldByName("yr").AsInteger(), 2021);

    query->Next();
    ExpectNullButIdAndName(*query, types);

    query->Next();
    // 1899-12-30 reads as 0.0 and is not null, so a zero date value is a real date.
    EXPECT_EQ(query->FieldByName("born").AsDateTime(), 0.0) << "the day count's own origin";
    EXPECT_FALSE(query->FieldByName("born").IsNull());
    // '-01:30:00' becomes minus one and a half hours as a fraction of a day: -1.5 / 24 = -0.0625.
    EXPECT_DOUBLE_EQ(query->FieldByName("at").AsDateTime(), -1.5 / 24);
    EXPECT_FALSE(query->FieldByName("active").AsBoolean());
    EXPECT_FALSE(query->FieldByName("photo").IsNull()) << "an empty blob is not null";
    EXPECT_DOUBLE_EQ(query->FieldByName("amount").AsFloat(), -0.5);
    // The unsigned 7 in row 3 also reads as a plain integer.
    EXPECT_EQ(query->FieldByName("big").AsInteger(), 7);
}

TEST_F(MySQLDriverTest, DescribesColumnsWithoutRunningTheQuery)
{
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT id, born, count(*) AS n FROM " + table, {});
    // Update fills the field definitions by describing the statement; born maps to ftDate and
    // count(*) to ftLargeint.
    query->FieldDefs().Update();
    ASSERT_EQ(query->FieldDefs().Count(), 3);
    EXPECT_EQ(query->FieldDefs()[1].DataType, ftDate);
    EXPECT_EQ(query->FieldDefs()[2].DataType, ftLargeint);
}

TEST_F(MySQLDriverTest, RefusesChangesAndSecondStatements)
{
    const QString message = ExpectOnlyOneStatementRuns(driver, table);
    // Here the refusal surfaces as the server's syntax error.
    EXPECT_TRUE(message.contains("SQL syntax")) << message.toStdString();
    // A quote escaped by a backslash ends no string, so the ";" inside is text.
    EXPECT_EQ(Column(*Open("SELECT 'a\\';' AS s FROM " + table + " WHERE id = 1; # done"), "s"), QStringList{"a';"});
}

TEST_F(MySQLDriverTest, RunsStatementsAndReportsAffectedRows)
{
    ExpectStatementsReportTheirAffectedRows(driver, table, "note");
    // The preview quotes the table with backticks and adds LIMIT 100; running it returns every
    // remaining row, two in this case.
    EXPECT_EQ(driver.GetPreviewSQL(table), "SELECT * FROM `" + table + "` LIMIT 100");
    EXPECT_EQ(Open(driver.GetPreviewSQL(table))->RecordCount(), 2);
    // LookupValue runs the query, finds the row whose id equals the key and returns its name; a
    // key that matches no row gives null.
    EXPECT_EQ(driver.LookupValue("SELECT name FROM " + table, "id", "name", {{"id", Variant(2)}}), Variant("Bob"));
    EXPECT_TRUE(driver.LookupValue("SELECT name FROM " + table, "id", "name", {{"id", Variant(9)}}).isNull());
}

TEST_F(MySQLDriverTest, RollsBackATransaction)
{
    ExpectRollbackUndoesAndCommitKeeps(driver, table, 3, 3);
}

TEST_F(MySQLDriverTest, TableDataSetWritesEachChangeThrough)
{
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(table);
    // The fatal-failure check stops the test before the stale-post scenario can run on a table
    // left broken by the first.
    ASSERT_NO_FATAL_FAILURE(ExpectATableDataSetWritesEachChangeThrough(driver, table, *data, "New"));
    ExpectAStalePostRefusedAndAnImportOverwrites(driver, table, *data, "New");
}

TEST_F(MySQLDriverTest, AnUpdateThatChangesNothingStillFindsItsRecord)
{
    // The added FLOAT column gives row 1 a value that does not read back exactly as 0.1.
    Exec("ALTER TABLE " + table + " ADD ratio FLOAT");
    Exec("UPDATE " + table + " SET ratio = 0.1 WHERE id = 1");
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(table);
    data->Open();
    ASSERT_TRUE(data->Locate("id", Variant(1)));
    data->Edit();
    // The FLOAT reads as 0.100000001490116; 0.1 stores the same single and the
    // DECIMAL rounds 10.251 to what it holds, so the server changes no row.
    data->FieldByName("ratio").SetAsFloat(0.1);
    data->FieldByName("amount").SetAsString("10.251");
    data->Post();
    // Setting the name to the same value still counts one row, which shows that matched rows are
    // counted.
    EXPECT_EQ(driver.ExecSQL("UPDATE " + table + " SET name = 'Ann' WHERE id = 1", {}), 1)
        << "matched rows are counted";
    // The DECIMAL(12,2) column keeps 10.25 from the 10.251 that was typed.
    EXPECT_EQ(Column(*Open("SELECT amount FROM " + table + " WHERE id = 1"), "amount"), QStringList{"10.25"});
}

TEST_F(MySQLDriverTest, ColumnsTheServerFillsAreNotRequired)
{
    const QString auto_ = UniqueName("filled");
    // Only name is NOT NULL without a default; id is filled by AUTO_INCREMENT and status and
    // created by their defaults.
    Exec("CREATE TABLE " + auto_ + R"( (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(20) NOT NULL,
         status INT NOT NULL DEFAULT 1, created TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, note TEXT))");
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(auto_);
    data->Open();
    const std::vector<std::pair<const char*, bool>> required{
        {"id", false}, {"name", true}, {"status", false}, {"created", false}, {"note", false}};
    for (const auto& [name, value] : required)
        EXPECT_EQ(data->FieldByName(name).Required(), value) << name;
    data->Append();
    data->FieldByName("name").SetAsString("first");
    data->Post();
    data->Append();
    // A record without a name is refused before it is written, and Cancel drops it.
    EXPECT_EQ(ErrorOf([&] { data->Post(); }), "Field 'name' must have a value");
    data->Cancel();

    // Three source records: the middle one has no name and the last one has no status.
    TMemDataSet source;
    source.FieldDefs().Add("Label", ftString, 20);
    source.FieldDefs().Add("Status", ftInteger);
    source.Open();
    source.AppendRecord({Variant("second"), Variant(2)});
    source.AppendRecord({Variant::null(), Variant(3)});
    source.AppendRecord({Variant("third"), Variant::null()});
    source.First();
    // With no error handler, the import throws after it finishes and reports how many of the
    // records failed.
    EXPECT_EQ(ErrorOf([&] { driver.ImportTable(source, auto_, "name, status", "", ""); }),
              "1 of 3 records could not be imported: Field 'name' must have a value");
    // The source is rewound so that the second import reads it from the start.
    source.First();
    QStringList failures;
    driver.OnImportError = [&](const QString& message) { failures << message; };
    // With a handler, each failure goes to the handler and the import goes on; the result counts
    // only the records written.
    EXPECT_EQ(driver.ImportTable(source, auto_, "name, status", "", ""), 2) << "only written records count";
    EXPECT_EQ(failures, QStringList{"Field 'name' must have a value"});
    // The failed import without a handler still wrote its two good rows, so "second2" and "third1"
    // appear twice. The null status took the default of 1.
    EXPECT_EQ(Column(*Open("SELECT concat(name, status) AS s FROM " + auto_ + " ORDER BY id"), "s"),
              (QStringList{"first1", "second2", "third1", "second2", "third1"}));
    Exec("DROP TABLE " + auto_);
}

TEST_F(MySQLDriverTest, DecimalsKeepEveryDigit)
{
    const QString money = UniqueName("money");
    // These values have more digits than a double can hold.
    Exec("CREATE TABLE " + money + " (id INT PRIMARY KEY, v DECIMAL(30,2), w NUMERIC(38,10))");
    Exec("INSERT INTO " + money + R"( VALUES (1, 12345678901234567.89, 0.0000000001),
         (2, -98765432109876543210.10, 123456789012345678.9012345678), (3, 0, NULL))");
    // The expected texts drop the trailing zero of -...10.10, and a null w reads as an empty
    // string.
    const struct {
        int id;
        const char* v;
        const char* w;
    } cases[] = {
        {1, "12345678901234567.89", "0.0000000001"},
        {2, "-98765432109876543210.1", "123456789012345678.9012345678"},
        {3, "0", ""},
    };
    auto query = Open("SELECT v, w, v + 1 AS e FROM " + money + " ORDER BY id");
    EXPECT_EQ(query->FieldByName("v").DataType(), ftFMTBcd);
    EXPECT_EQ(query->FieldByName("e").DataType(), ftFMTBcd);
    for (const auto& c : cases) {
        // Each row is found by the double nearest its value; the texts are then checked for every
        // digit.
        ASSERT_TRUE(query->Locate("v", Variant(QString(c.v).toDouble()))) << c.v;
        EXPECT_EQ(query->FieldByName("v").DisplayText(), c.v);
        EXPECT_EQ(query->FieldByName("v").Text(), c.v);
        EXPECT_EQ(query->FieldByName("w").AsString(), c.w);
        EXPECT_EQ(query->FieldByName("w").IsNull(), !*c.w);
        EXPECT_DOUBLE_EQ(query->FieldByName("v").AsFloat(), QString(c.v).toDouble());
    }
    query->First();
    // The server adds 1 to 12345678901234567.89 in decimal and returns 12345678901234568.89
    // exactly.
    EXPECT_EQ(query->FieldByName("e").AsString(), "12345678901234568.89");

    // Written back exactly through a table data set.
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(money);
    data->Open();
    ASSERT_TRUE(data->Locate("id", Variant(3)));
    data->Edit();
    // Twenty integer digits and two decimals, written and read back without rounding.
    data->FieldByName("v").SetAsString("99999999999999999999.99");
    data->Post();
    EXPECT_EQ(Column(*Open("SELECT v FROM " + money + " WHERE id = 3"), "v"), QStringList{"99999999999999999999.99"});
    Exec("DROP TABLE " + money);
}

TEST_F(MySQLDriverTest, AQueryOutlivingItsConnectionReportsIt)
{
    ExpectAQueryFollowsItsDriversConnection(driver, table);
}

} // namespace

TEST_F(MySQLDriverTest, RaisingTheStopFlagOfItsConnectionEndsARunningStatementOnTheServer)
{
    // Skipped when no server is configured.
    if (!server)
        GTEST_SKIP();
    ExpectTheStopFlagEndsAStatementOnAnotherDriver("SELECT SLEEP(120) AS s");
}

TEST_F(MySQLDriverTest, AStatementThatOutlastsTheReadTimeoutEndsWithAnError)
{
    if (!server)
        GTEST_SKIP();
    TestFolders folders;
    // A timeout of one second is written to the server settings file, and the connection made
    // after it reads that value.
    IniFile(GetServerSettingsFileName()).writeString("Settings", "MySQLTimeoutSeconds", "1");
    TConnectionMySQL timed;
    Configure(timed);
    timed.Connect();
    // SLEEP(5) outlasts the one-second timeout, so the read fails with a lost-connection error.
    const QString error = ErrorOf([&] {
        std::unique_ptr<TQueryDataSet> query = timed.OpenQuery("SELECT SLEEP(5) AS s", {});
        query->Open();
    });
    EXPECT_TRUE(error.contains("Lost connection", Qt::CaseInsensitive)) << error.toStdString();
    // The connection of the fixture, opened with the default of 300 seconds, waits.
    EXPECT_EQ(Open("SELECT SLEEP(2) AS s")->FieldByName("s").AsInteger(), 0);
}
