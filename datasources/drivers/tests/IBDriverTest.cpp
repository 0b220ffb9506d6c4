// The Firebird driver against the server named by VORNAL_FB_*.
#include "ConnectionIB.h"
#include "SqlServerScenarios.h"

#include "DateTime.h"

using namespace vornal;
using namespace vornal::test;

namespace {

// SetUpTable fills the table each test reads: row 1 has a value in every column, row 2 only ID and
// NAME, and row 3 edge values.
class IBDriverTest : public ServerDriverTest<TConnectionIB, FirebirdServer> {
protected:
    void SetUpTable() override
    {
        // Unquoted names are kept in capitals; the driver takes names as the catalogue holds them.
        CreateTable(UniqueName("PEOPLE").toUpper(), R"( (
            ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40) CHARACTER SET UTF8, SCORE DOUBLE PRECISION,
            BORN DATE, SEEN TIMESTAMP, AT_ TIME, ACTIVE BOOLEAN, PHOTO BLOB SUB_TYPE 0, AMOUNT NUMERIC(12,2),
            NOTE BLOB SUB_TYPE TEXT CHARACTER SET UTF8, BIG BIGINT, SMALL SMALLINT, CODE CHAR(3) CHARACTER SET UTF8,
            RATIO FLOAT))");
        // Row 1 sets every column; BIG is the largest 64-bit integer.
        Exec("INSERT INTO " + table + R"( VALUES (1, 'Ann', 12.5, '2020-01-15', '2020-01-15 08:30:00.250',
            '08:30:00', TRUE, x'00FF10', 10.25, 'n1', 9223372036854775807, -5, 'ab', 0.5))");
        // Row 2 leaves every column but ID and NAME null.
        Exec("INSERT INTO " + table + " (ID, NAME) VALUES (2, 'Bob')");
        // Row 3 holds quotes, non-Latin text, the day 1899-12-30 (which the driver reads as 0.0),
        // an empty blob, the smallest 64-bit integer and SMALLINT's largest value.
        Exec("INSERT INTO " + table + R"( VALUES (3, 'O''Brien Ωmega', 1.5, '1899-12-30', '1999-12-31 23:59:59',
            '23:59:59.999', FALSE, x'', -0.5, 'it''s €', -9223372036854775808, 32767, 'Ωé', -2))");
    }
};

TEST_F(IBDriverTest, ConnectsWithTheSavedPasswordAndDescribesItself)
{
    // After the description check, the fixture's driver is expected to be disconnected, so opening
    // a query fails.
    ExpectConnectedAndDescribed(
        driver, {"Database name: " + server->DatabaseName(), "User name: " + server->user, "Password: ********"},
        server->DatabaseName());
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery("SELECT 1 FROM RDB$DATABASE", {})->Open(); }), "Not connected.");
}

TEST_F(IBDriverTest, TheLoginPromptsAnswerBecomesTheDriversUserAndPassword)
{
    const QString user = UniqueName("PROMPTED").toUpper();
    Exec("CREATE USER " + user + " PASSWORD 'pw-of-second'");
    TConnectionIB c;
    Configure(c);
    // An empty password that is not saved makes Connect ask the installed prompt.
    c.Password = {QString(), false};

    TScriptedLoginPrompt prompt;
    // Installs the scripted prompt for this scope; it records each call it gets.
    TInstalledLoginPrompt installed(prompt);
    prompt.answer = std::pair(user, QStringLiteral("pw-of-second"));
    EXPECT_NO_THROW(c.Connect());
    EXPECT_TRUE(c.IsConnected());
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, server->DatabaseName());
    EXPECT_EQ(prompt.calls[0].userName, server->user) << "the current user name";
    EXPECT_EQ(prompt.calls[0].password, "");
    EXPECT_EQ(c.UserName, user) << "the entered user name becomes the driver's";
    EXPECT_EQ(c.Password.Plain, "pw-of-second");
    EXPECT_FALSE(c.Password.Save) << "still not stored";
    // CURRENT_USER shows the attachment runs as the entered user.
    std::unique_ptr<TQueryDataSet> who = c.OpenQuery("SELECT CURRENT_USER AS U FROM RDB$DATABASE", {});
    who->Open();
    EXPECT_EQ(Column(*who, "U"), QStringList{user});
    c.Disconnect();

    prompt.answer.reset(); // cancelled
    // A cancelled prompt aborts with EAbort and leaves the driver disconnected.
    EXPECT_THROW(c.Connect(), EAbort);
    EXPECT_FALSE(c.IsConnected());
    // Dropped once its connection was closed above.
    Exec("DROP USER " + user);
}

TEST_F(IBDriverTest, BadSettingsGiveTheClientsMessageAndStayDisconnected)
{
    TConnectionIB wrong;
    Configure(wrong);
    // Only the password is wrong, and the client's own message is passed on.
    wrong.Password.Plain = "not-the-password";
    EXPECT_TRUE(ErrorOf([&] { wrong.Connect(); }).contains("user name and password are not defined"));
    EXPECT_FALSE(wrong.IsConnected());

    // No macro expansion: the literal name reaches the client.
    TConnectionIB literal;
    Configure(literal);
    // The name holds a %...% macro that must reach the client unexpanded.
    literal.DatabaseName = server->host + "/" + QString::number(server->port) + ":%DashboardsFolder%/none.fdb";
    bool expanded = false;
    // Records any call to the expansion hook.
    literal.OnExpandMacros = [&](TConnection*, QString&) { expanded = true; };
    const QString message = ErrorOf([&] { literal.Connect(); });
    EXPECT_TRUE(message.contains("%DashboardsFolder%/none.fdb")) << message.toStdString();
    EXPECT_FALSE(expanded);
    EXPECT_FALSE(literal.IsConnected());
}

TEST_F(IBDriverTest, ListsUserTablesFieldsAndTheTableScript)
{
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_TRUE(tables.contains(table));
    // Only user tables are listed.
    EXPECT_FALSE(tables.contains("RDB$RELATIONS")) << "no system tables";
    // Every listed name comes back without surrounding spaces.
    for (const QString& name : tables)
        EXPECT_EQ(name, name.trimmed());
    QStringList fields;
    driver.GetFieldNames(table, fields);
    // Fields come back in their declared order.
    EXPECT_EQ(fields, (QStringList{"ID", "NAME", "SCORE", "BORN", "SEEN", "AT_", "ACTIVE", "PHOTO", "AMOUNT", "NOTE",
                                   "BIG", "SMALL", "CODE", "RATIO"}));

    const QString scripted = UniqueName("SCRIPTED").toUpper();
    Exec("CREATE TABLE " + scripted + " (NAME VARCHAR(40) CHARACTER SET UTF8, ID INTEGER, FLAG BOOLEAN)");
    // The script lists columns sorted by name (FLAG, ID, NAME), not in declared order, each on its
    // own CRLF line.
    EXPECT_EQ(driver.GetTableScript(scripted),
              "CREATE TABLE " + scripted + "(\r\n FLAG boolean,\r\n ID integer,\r\n NAME varchar(40)\r\n)");
    Exec("DROP TABLE " + scripted);
    EXPECT_TRUE(driver.SupportsTableScript());
    // An unknown name, an over-long name and a name carrying a quote all give this same text
    // instead of an error.
    EXPECT_EQ(driver.GetTableScript("NO_SUCH_TABLE"), "Unable to retrieve struct");
    EXPECT_EQ(driver.GetTableScript(QString(40, u'X')), "Unable to retrieve struct") << "longer than any name";
    EXPECT_EQ(driver.GetTableScript(table + "' OR 1=1 OR 'a'='"), "Unable to retrieve struct")
        << "a quote in the name changes nothing in the catalogue query";
}

TEST_F(IBDriverTest, BindsParametersOfEveryKindByName)
{
    const TDateTime born = EncodeDate(2020, 1, 15);
    const TDateTime seen = ComposeDateTime(born, EncodeTime(8, 30, 0, 250));
    struct Case {
        const char* column;
        Variant value;
    };
    // Each value matches only row 1: one parameter kind per column, including a date, a time, a
    // timestamp with milliseconds and the largest BIGINT.
    const std::vector<Case> cases{
        {"ID", Variant(1)},
        {"SCORE", Variant(12.5)},
        {"NAME", Variant("Ann")},
        {"BORN", Variant::fromDateTime(born)},
        {"AT_", Variant::fromDateTime(EncodeTime(8, 30, 0, 0))},
        {"SEEN", Variant::fromDateTime(seen)},
        {"ACTIVE", Variant(true)},
        {"AMOUNT", Variant(10.25)},
        {"BIG", Variant(qint64(9223372036854775807LL))},
        {"NOTE", Variant("n1")},
    };
    for (const Case& c : cases) {
        const QString sql = "SELECT ID FROM " + table + " WHERE " + c.column + " = :v";
        EXPECT_EQ(Column(*Open(sql, {{"v", c.value}}), "ID"), QStringList{"1"}) << c.column;
    }

    // Quotes, a backslash and SQL-like text must pass through as plain parameter data.
    const QString tricky = "it's a \\ back'slash\"; DROP TABLE x -- Ωmega";
    auto echo = Open("SELECT CAST(:v AS VARCHAR(100) CHARACTER SET UTF8) AS V, CAST(:n AS INTEGER) AS N, "
                     "CAST(:v AS VARCHAR(100) CHARACTER SET UTF8) AS W FROM RDB$DATABASE",
                     {{"v", Variant(tricky)}, {"n", Variant::null()}});
    EXPECT_EQ(echo->FieldByName("V").AsString(), tricky);
    EXPECT_EQ(echo->FieldByName("W").AsString(), tricky) << "a repeated name takes the same value";
    EXPECT_TRUE(echo->FieldByName("N").IsNull());
    // Only the :a occurrences outside quotes, double-quoted names, q'{...}' quotes and the --
    // comment count as parameters, once per occurrence.
    EXPECT_EQ(SqlParamNames(driver, "SELECT :a, ':b', :a, \"x:c\", q'{:d}' FROM t -- :e"), (QStringList{"a", "a"}));
}

TEST_F(IBDriverTest, ReadsTypedColumnsNullsAndDates)
{
    auto query = Open("SELECT * FROM " + table + " ORDER BY ID");
    // Expected field types: NUMERIC maps to ftFMTBcd, and a text BLOB to ftMemo.
    const TColumnTypes types{
        {"ID", ftInteger},   {"NAME", ftString},    {"SCORE", ftFloat},     {"BORN", ftDate},
        {"SEEN", ftDateTime}, {"AT_", ftTime},       {"ACTIVE", ftBoolean},  {"PHOTO", ftBlob},
        {"AMOUNT", ftFMTBcd}, {"NOTE", ftMemo},      {"BIG", ftLargeint},    {"SMALL", ftSmallint},
        {"CODE", ftString},  {"RATIO", ftFloat}};
    ExpectColumnTypes(*query, types);
    EXPECT_TRUE(query->FieldByName("ID").Required());
    // Checks row 1's common values, with 1e-9 as the tolerance for the time column AT_.
    ExpectTheFirstRowsValues(*query, "AT_", 1e-9);
    EXPECT_EQ(query->FieldByName("BIG").AsLargeInt(), 9223372036854775807LL);
    EXPECT_EQ(query->FieldByName("SMALL").AsInteger(), -5);
    EXPECT_EQ(query->FieldByName("CODE").AsString(), "ab ") << "CHAR keeps its padding to the declared length";
    EXPECT_DOUBLE_EQ(query->FieldByName("RATIO").AsFloat(), 0.5);

    query->Next();
    // Row 2 is null in every column but ID and NAME.
    ExpectNullButIdAndName(*query, types);

    query->Next();
    EXPECT_EQ(query->FieldByName("NAME").AsString(), "O'Brien Ωmega");
    EXPECT_EQ(query->FieldByName("BORN").AsDateTime(), 0.0) << "the day count's own origin";
    EXPECT_FALSE(query->FieldByName("BORN").IsNull());
    // The time keeps its milliseconds, within 1e-9 of a day.
    EXPECT_NEAR(query->FieldByName("AT_").AsDateTime(), EncodeTime(23, 59, 59, 999), 1e-9);
    EXPECT_FALSE(query->FieldByName("ACTIVE").AsBoolean());
    EXPECT_FALSE(query->FieldByName("PHOTO").IsNull()) << "an empty blob is not null";
    EXPECT_DOUBLE_EQ(query->FieldByName("AMOUNT").AsFloat(), -0.5);
    EXPECT_EQ(query->FieldByName("NOTE").AsString(), "it's €");
    EXPECT_EQ(query->FieldByName("BIG").AsLargeInt(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(query->FieldByName("SMALL").AsInteger(), 32767);
    EXPECT_EQ(query->FieldByName("CODE").AsString(), "Ωé ");
}

TEST_F(IBDriverTest, NumericsKeepEveryDigit)
{
    auto query = Open("SELECT CAST(12345678901234.5678 AS NUMERIC(18,4)) AS A, CAST(-0.05 AS NUMERIC(9,2)) AS B, "
                      "CAST(-9223372036854775808 AS NUMERIC(18,0)) AS C, CAST(1.50 AS NUMERIC(4,2)) AS D "
                      "FROM RDB$DATABASE");
    // AsString keeps every digit of the numeric, but D shows that a trailing zero of the scale is
    // dropped: 1.50 reads as 1.5.
    EXPECT_EQ(query->FieldByName("A").AsString(), "12345678901234.5678");
    EXPECT_EQ(query->FieldByName("B").AsString(), "-0.05");
    EXPECT_EQ(query->FieldByName("C").AsString(), "-9223372036854775808");
    EXPECT_EQ(query->FieldByName("D").AsString(), "1.5");
    EXPECT_DOUBLE_EQ(query->FieldByName("B").AsFloat(), -0.05);
}

TEST_F(IBDriverTest, BinaryValuesGoBackAsTheBytesTheyWereReadAs)
{
    // The blob's bytes 00 FF 10 are read as a three-character string whose Latin-1 codes are those
    // bytes.
    const QString photo = Open("SELECT PHOTO FROM " + table + " WHERE ID = 1")->FieldByName("PHOTO").AsString();
    // A second byte column, of another kind: VARCHAR in the OCTETS character set.
    Exec("ALTER TABLE " + table + " ADD TAG VARCHAR(8) CHARACTER SET OCTETS");
    // The same string written back to both columns must store the same three bytes.
    driver.ExecSQL("UPDATE " + table + " SET PHOTO = :p, TAG = :p WHERE ID = 2", {{"p", Variant(photo)}});
    auto copy = Open("SELECT PHOTO, TAG FROM " + table + " WHERE ID = 2");
    EXPECT_EQ(copy->FieldByName("PHOTO").AsString().toLatin1(), QByteArray("\x00\xFF\x10", 3));
    EXPECT_EQ(copy->FieldByName("TAG").AsString().toLatin1(), QByteArray("\x00\xFF\x10", 3));
    // A character beyond one byte would be stored as "?".
    for (const char* column : {"PHOTO", "TAG"})
        EXPECT_EQ(ErrorOf([&] {
                      // A character wider than one byte is refused with this error for both
                      // columns.
                      driver.ExecSQL("UPDATE " + table + " SET " + column + " = :p WHERE ID = 2",
                                     {{"p", Variant(QStringLiteral("a\u2019b"))}});
                  }),
                  "The value of parameter p holds a character that is no byte.")
            << column;
}

TEST_F(IBDriverTest, AStatementTooLongForItsCountIsNotCutShortAtANul)
{
    const QString nul(QChar(0));
    // 70000 spaces take the statement past 65535 bytes, where a NUL is refused.
    EXPECT_EQ(ErrorOf([&] { Exec("DELETE FROM " + table + nul + QString(70000, u' ') + " WHERE ID = 1"); }),
              "A statement longer than 65535 bytes cannot hold the character NUL.");
    // The refused DELETE removed no row.
    EXPECT_EQ(Count(), 3);
    // Shorter statements carry their length: a NUL is text like any other.
    EXPECT_EQ(Column(*Open("SELECT CHAR_LENGTH('a" + nul + "b') AS L FROM RDB$DATABASE"), "L"), QStringList{"3"});
}

TEST_F(IBDriverTest, DescribesColumnsWithoutRunningTheQuery)
{
    // FieldDefs().Update describes the result without opening the query; count(*) comes back as a
    // 64-bit integer.
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT ID, BORN, count(*) AS N FROM " + table
                                                                + " GROUP BY ID, BORN",
                                                            {});
    query->FieldDefs().Update();
    ASSERT_EQ(query->FieldDefs().Count(), 3);
    EXPECT_EQ(query->FieldDefs()[1].DataType, ftDate);
    EXPECT_EQ(query->FieldDefs()[2].DataType, ftLargeint);
}

TEST_F(IBDriverTest, RefusesChangesAndSecondStatements)
{
    // Any error text counts as a refusal; "(no error)" would mean the second statement ran.
    EXPECT_NE(ExpectOnlyOneStatementRuns(driver, table, "SELECT 1 FROM RDB$DATABASE"), "(no error)");
    // Quotes of the q'{...}' form hold a ";" as text.
    EXPECT_EQ(Column(*Open("SELECT q'{a';}' AS S FROM " + table + " WHERE ID = 1; -- done"), "S"),
              QStringList{"a';"});
}

TEST_F(IBDriverTest, RunsStatementsAndReportsAffectedRows)
{
    ExpectStatementsReportTheirAffectedRows(driver, table, "NAME");
    // Previews are limited with FIRST 100, and the table name is quoted.
    EXPECT_EQ(driver.GetPreviewSQL(table), "SELECT FIRST 100 * FROM \"" + table + "\"");
    EXPECT_EQ(Open(driver.GetPreviewSQL(table))->RecordCount(), 2);
    // Expects ID 2's NAME to be x after the statements above.
    EXPECT_EQ(driver.LookupValue("SELECT ID, NAME FROM " + table, "ID", "NAME", {{"ID", Variant(2)}}), Variant("x"));
}

TEST_F(IBDriverTest, QueriesSeeCommittedRowsAndTransactionsCoverStatements)
{
    auto item = Open("SELECT ID FROM " + table + " ORDER BY ID");
    EXPECT_EQ(item->RecordCount(), 3);
    TConnectionIB other;
    Configure(other);
    other.Connect();
    // A second attachment inserts row 4, retrying on update conflicts.
    ExecRetryingConflicts(other, "INSERT INTO " + table + " (ID, NAME) VALUES (4, 'Dora')");
    item->Close();
    // Reopening runs the query again.
    item->Open();
    EXPECT_EQ(item->RecordCount(), 4) << "a new open sees what another attachment committed";

    ExpectRollbackUndoesAndCommitKeeps(driver, table, 4, 4);
}

TEST_F(IBDriverTest, TableDataSetWritesEachChangeThrough)
{
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(table);
    ASSERT_NO_FATAL_FAILURE(ExpectATableDataSetWritesEachChangeThrough(driver, table, *data, "New", {}, 1e-9));
    // Importing is refused with its own message.
    EXPECT_EQ(ErrorOf([&] { driver.ImportTable(*data, table, "ID", "ID", "APPEND"); }), "Importing not supported.");
}

TEST_F(IBDriverTest, RaisingTheStopFlagOfItsConnectionCancelsARunningStatement)
{
    // Skipped without a server.
    if (!server)
        GTEST_SKIP();
    // Firebird has no sleep: a count over some 650 million joined rows runs
    // for minutes.
    ExpectTheStopFlagEndsAStatementOnAnotherDriver("SELECT COUNT(*) AS n FROM rdb$types a, rdb$types b, rdb$types c, "
                                                   "(SELECT FIRST 40 1 AS x FROM rdb$types) d");
}

} // namespace
