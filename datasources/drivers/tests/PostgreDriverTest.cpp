// The PostgreSQL driver against the server named by VORNAL_PG_*.
#include "ConnectionPostgre.h"
#include "SqlServerScenarios.h"

using namespace vornal;
using namespace vornal::test;

namespace {

// Tests run against the live server described by server, through the fixture's driver, its table
// and helpers such as Exec, Open, Count and ErrorOf; this class only supplies the table those
// tests share.
class PostgreDriverTest : public ServerDriverTest<TConnectionPostgre, PgServer> {
protected:
    // Each column stands for one PostgreSQL type the driver maps, in the order GetFieldNames must
    // return them. Row 1 fills every column, row 2 leaves all but id and name null, and row 3
    // carries edge values: a non-ASCII name, an empty bytea, the smallest bigint, a time with half
    // a second and a quote inside note. Tests below count on exactly these three rows.
    void SetUpTable() override
    {
        CreateTable(UniqueName("people"), R"( (
            id INT PRIMARY KEY, name VARCHAR(40), score DOUBLE PRECISION, born DATE, seen TIMESTAMP(3),
            at TIME, active BOOLEAN, photo BYTEA, amount NUMERIC(12,2), note TEXT, big BIGINT, small SMALLINT,
            code CHAR(3), stamp TIMESTAMPTZ, ref UUID, ratio REAL, span INTERVAL))");
        // Row 1's seen keeps its .250 because the column is TIMESTAMP(3); row 3's born is the date
        // that later reads back as 0.0.
        Exec("INSERT INTO " + table + R"( VALUES
            (1, 'Ann', 12.5, '2020-01-15', '2020-01-15 08:30:00.250', '08:30:00', TRUE, '\x00ff10', 10.25, 'n1',
             9007199254740993, -5, 'ab', '2020-01-15 08:30:00+00', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', 0.5,
             '1 day'),
            (2, 'Bob', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
            (3, 'Zoë ßtraße 東京', 1.5, '1899-12-30', '1999-12-31 23:59:59', '23:59:59.5', FALSE, '', -0.5,
             'it''s', -9223372036854775808, 7, 'xyz', '2000-01-01 00:00:00+00', NULL, NULL, NULL))");
    }
};

TEST_F(PostgreDriverTest, ConnectsWithTheSavedPasswordAndDescribesItself)
{
    EXPECT_EQ(driver.GetTableScript(table), "Unable to retrieve struct");
    EXPECT_TRUE(driver.SupportsTableScript());
    // The password shows only as asterisks in the description; the last argument is the short
    // caption, database on host.
    ExpectConnectedAndDescribed(driver,
                                {"Server: " + server->host, "Port: " + QString::number(server->port),
                                 "UserName: " + server->user, "Password: ********", "Database: " + server->database},
                                server->database + " on " + server->host);
}

TEST_F(PostgreDriverTest, AnUnsavedPasswordIsAskedForAtEveryConnect)
{
    // A separate connection set up like the fixture's, so asking for the password leaves driver
    // untouched.
    TConnectionPostgre c;
    Configure(c);
    ExpectAnUnsavedPasswordIsAskedForAtEveryConnect(c, *server);
}

// Each case changes one setting on a fresh connection and checks only that the error contains a
// fragment, since libpq and the server add text around it.
TEST_F(PostgreDriverTest, BadSettingsGiveTheMessageOfLibpqOrTheServerAndStayDisconnected)
{
    struct Case {
        const char* what;
        std::function<void(TConnectionPostgre&)> change;
        QString message;
    };
    // A port of 70000 is only checked for its number in the message. The last case shows that a
    // database value shaped like key=value pairs is sent as a database name, not read as further
    // connection settings.
    const std::vector<Case> cases{
        {"wrong password", [](TConnectionPostgre& c) { c.Password.Plain = "not-the-password"; },
         "password authentication failed for user \"" + server->user + "\""},
        {"unknown database", [](TConnectionPostgre& c) { c.Database = "no_such_db"; },
         "database \"no_such_db\" does not exist"},
        {"unknown schema", [](TConnectionPostgre& c) { c.Schema = "no_such_schema"; },
         "schema \"no_such_schema\" does not exist"},
        {"port out of range", [](TConnectionPostgre& c) { c.Port = 70000; }, "70000"},
        {"nothing listening", [](TConnectionPostgre& c) { c.Port = 1; }, "Connection refused"},
        {"database name that is a connection string", [](TConnectionPostgre& c) { c.Database = "host=nowhere dbname=x"; },
         "database \"host=nowhere dbname=x\" does not exist"},
    };
    for (const Case& k : cases) {
        TConnectionPostgre c;
        Configure(c);
        k.change(c);
        // ErrorOf gives the message the lambda failed with; a failed Connect must also leave the
        // connection reporting itself disconnected.
        const QString message = ErrorOf([&] { c.Connect(); });
        EXPECT_TRUE(message.contains(k.message)) << k.what << ": " << message.toStdString();
        EXPECT_FALSE(c.IsConnected()) << k.what;
    }
}

TEST_F(PostgreDriverTest, ASchemaFromAMacroSelectsTheTablesAndResolvesUnqualifiedNames)
{
    // The space in the schema name forces quoting wherever it appears, in the DDL here and
    // wherever the driver uses Schema.
    const QString schema = UniqueName("Sales Dept");
    Exec("CREATE SCHEMA \"" + schema + "\"");
    Exec("CREATE TABLE \"" + schema + "\".orders (id INT PRIMARY KEY, total INT)");
    Exec("CREATE VIEW \"" + schema + "\".big_orders AS SELECT * FROM \"" + schema + "\".orders WHERE total > 10");
    Exec("INSERT INTO \"" + schema + "\".orders VALUES (1, 5), (2, 50)");

    TConnectionPostgre c;
    Configure(c);
    // The schema is given as a macro, so the test passes only if Connect expands it before using
    // it.
    c.Schema = "%Schema%";
    QStringList expanded;
    // The handler records each text it is given, then substitutes the schema. The expected list
    // shows Connect passes host, user, password, database and schema, in that order, with the
    // schema still holding the macro when it arrives.
    c.OnExpandMacros = [&](TConnection*, QString& text) {
        expanded << text;
        text.replace("%Schema%", schema);
    };
    c.Connect();
    EXPECT_EQ(expanded, (QStringList{server->host, server->user, server->password, server->database, "%Schema%"}));
    QStringList tables;
    c.GetTableNames(tables);
    // Only objects of the chosen schema are listed, views included, sorted by name.
    EXPECT_EQ(tables, (QStringList{"big_orders", "orders"}));
    // big_orders is named without a schema, so it must resolve in the chosen one; of totals 5 and
    // 50 only id 2 passes total > 10.
    std::unique_ptr<TQueryDataSet> query = c.OpenQuery("SELECT id FROM big_orders", {});
    query->Open();
    EXPECT_EQ(Column(*query, "id"), QStringList{"2"});
    // The query is freed before its connection disconnects; CASCADE then drops the table and view
    // along with the schema.
    query.reset();
    c.Disconnect();
    Exec("DROP SCHEMA \"" + schema + "\" CASCADE");
}

TEST_F(PostgreDriverTest, ListsTablesAndFieldsAndQuotesTableNames)
{
    QStringList tables;
    // The list must be sorted and must leave out system catalogs such as pg_class.
    driver.GetTableNames(tables);
    EXPECT_TRUE(tables.contains(table));
    QStringList sorted = tables;
    sorted.sort();
    EXPECT_EQ(tables, sorted);
    EXPECT_FALSE(tables.contains("pg_class"));
    QStringList fields;
    driver.GetFieldNames(table, fields);
    EXPECT_EQ(fields, (QStringList{"id", "name", "score", "born", "seen", "at", "active", "photo", "amount", "note",
                                   "big", "small", "code", "stamp", "ref", "ratio", "span"}));

    // A name holding double quotes; in SQL each one is doubled inside the quoted identifier, as
    // the expected preview text shows too.
    const QString odd = UniqueName("Odd \"Name\"");
    Exec("CREATE TABLE \"" + QString(odd).replace("\"", "\"\"") + "\" (\"Key\" INT PRIMARY KEY)");
    Exec("INSERT INTO \"" + QString(odd).replace("\"", "\"\"") + "\" VALUES (1), (2)");
    fields.clear();
    driver.GetFieldNames(odd, fields);
    EXPECT_EQ(fields, QStringList{"Key"});
    // The preview wraps the name in double quotes with inner quotes doubled, and caps the rows at
    // 100.
    EXPECT_EQ(driver.GetPreviewSQL(odd), "SELECT * FROM \"" + QString(odd).replace("\"", "\"\"") + "\" LIMIT 100");
    EXPECT_EQ(Open(driver.GetPreviewSQL(odd))->RecordCount(), 2);
    // The whole text is taken as one relation name, so the error names it and the DROP never runs;
    // Count still sees 3 rows.
    EXPECT_EQ(ErrorOf([&] { driver.GetFieldNames("x\"; DROP TABLE " + table + "; --", fields); }),
              "relation \"x\"; DROP TABLE " + table + "; --\" does not exist");
    EXPECT_EQ(Count(), 3);
    Exec("DROP TABLE \"" + QString(odd).replace("\"", "\"\"") + "\"");
}

TEST_F(PostgreDriverTest, FindsParametersByTheServersRulesAndRewritesThem)
{
    // Only a, A and g h count as parameters: the scanner skips dollar-quoted text, an E string
    // with an escaped quote, nested block comments and single-quoted strings, and :: is a cast.
    const QString sql = "SELECT :a::int + :A::int AS twice, $$x :b$$ AS dollar, E'it\\'s :c' AS e, "
                        "/* :d /* nested */ :e */ ':f' AS s, :\"g h\"::text AS quoted";
    EXPECT_EQ(SqlParamNames(driver, sql), (QStringList{"a", "A", "g h"}));

    // The E string here differs from the one scanned above: in SQL it reads E'it\\s', which the
    // server turns into it\s.
    auto query = Open("SELECT :a::int + :A::int AS twice, $$x :b$$ AS dollar, E'it\\\\s' AS e, "
                      "/* :d /* nested */ :e */ ':f' AS s, :\"g h\"::text AS quoted",
                      {{"a", Variant(20)}, {"g h", Variant("gh")}});
    // Only a is bound, yet the sum is 40 (20 + 20): :a and :A end up on one placeholder, as the
    // message says.
    EXPECT_EQ(query->FieldByName("twice").AsInteger(), 40) << "one number for a name used twice";
    EXPECT_EQ(query->FieldByName("dollar").AsString(), "x :b");
    EXPECT_EQ(query->FieldByName("e").AsString(), "it\\s");
    EXPECT_EQ(query->FieldByName("s").AsString(), ":f");
    EXPECT_EQ(query->FieldByName("quoted").AsString(), "gh");
}

TEST_F(PostgreDriverTest, BindsAValueOfEveryKind)
{
    const TDateTime born = EncodeDate(2020, 1, 15);
    struct Case {
        const char* column;
        Variant value;
        TFieldType declared;
        QStringList ids;
    };
    // Each case filters one column by :v and expects the matching ids. ftUnknown leaves the type
    // to the value; ftDate, ftTime, ftBlob and ftString declare it first. The null case expects no
    // row, since = NULL matches nothing in SQL.
    const std::vector<Case> cases{
        {"name", Variant("Ann"), ftUnknown, {"1"}},
        {"name", Variant::wide("Zoë ßtraße 東京"), ftUnknown, {"3"}},
        {"note", Variant("it's"), ftUnknown, {"3"}},
        {"id", Variant(3), ftUnknown, {"3"}},
        {"big", Variant(qint64(9007199254740993)), ftUnknown, {"1"}},
        {"small", Variant(-5), ftUnknown, {"1"}},
        {"score", Variant(12.5), ftUnknown, {"1"}},
        {"amount", Variant(10.25), ftUnknown, {"1"}},
        {"ratio", Variant(0.5), ftUnknown, {"1"}},
        {"active", Variant(false), ftUnknown, {"3"}},
        {"born", Variant::fromDateTime(born), ftUnknown, {"1"}},
        {"born", Variant::fromDateTime(born), ftDate, {"1"}},
        {"seen", Variant::fromDateTime(ComposeDateTime(born, EncodeTime(8, 30, 0, 250))), ftUnknown, {"1"}},
        {"at", Variant::fromDateTime(EncodeTime(8, 30, 0, 0)), ftUnknown, {"1"}},
        {"at", Variant::fromDateTime(EncodeTime(23, 59, 59, 500)), ftTime, {"3"}},
        {"stamp", Variant::fromDateTime(EncodeDate(2000, 1, 1)), ftUnknown, {"3"}},
        {"code", Variant("ab"), ftUnknown, {"1"}},
        {"ref", Variant("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), ftUnknown, {"1"}},
        {"photo", Variant(QString::fromLatin1(QByteArray("\x00\xff\x10", 3))), ftBlob, {"1"}},
        {"name", Variant::null(), ftString, {}},
    };
    for (const Case& k : cases) {
        std::unique_ptr<TQueryDataSet> query =
            driver.OpenQuery("SELECT id FROM " + table + " WHERE " + k.column + " = :v ORDER BY id", {});
        // The declared type is set before the value in every case.
        query->ParamByName("v").SetDataType(k.declared);
        query->ParamByName("v").SetValue(k.value);
        query->Open();
        EXPECT_EQ(Column(*query, "id"), k.ids) << k.column << " = " << k.value.toString().toStdString();
    }

    // Numbers are typed as the same number written in the text would be.
    auto echo = Open("SELECT :i + 1 AS i, :f * 2 AS f, NOT :b AS b, :s AS s, :n AS n, DATE '2020-01-01' + :i AS d,"
                     " round(:f, 1) AS r",
                     {{"i", Variant(41)}, {"f", Variant(1.25)}, {"b", Variant(true)},
                      {"s", Variant("a'b\\c\"; --")}, {"n", Variant::null()}});
    // i is 41, so 41 + 1 gives 42 and DATE '2020-01-01' + 41 gives 2020-02-11 (31 days reach
    // February 1, ten more reach the 11th); adding to a date this way needs i sent as an integer.
    EXPECT_EQ(echo->FieldByName("i").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(echo->FieldByName("f").AsFloat(), 2.5);
    EXPECT_FALSE(echo->FieldByName("b").AsBoolean());
    // The quote, backslash, double quote and comment marker all come back unchanged.
    EXPECT_EQ(echo->FieldByName("s").AsString(), "a'b\\c\"; --");
    EXPECT_TRUE(echo->FieldByName("n").IsNull());
    EXPECT_EQ(echo->FieldByName("d").AsDateTime(), EncodeDate(2020, 2, 11));
    // round(value, 1) takes a numeric, and 1.25 rounds half away from zero to 1.3, so f arrives as
    // a numeric.
    EXPECT_DOUBLE_EQ(echo->FieldByName("r").AsFloat(), 1.3);
    // A NUL inside a string parameter is refused with the server's encoding error.
    EXPECT_EQ(ErrorOf([&] { Open("SELECT :s AS s", {{"s", Variant(QString("a") + QChar(0) + "b")}}); }),
              "invalid byte sequence for encoding \"UTF8\": 0x00");
}

TEST_F(PostgreDriverTest, ReadsTypedColumnsNullsAndDates)
{
    auto query = Open("SELECT * FROM " + table + " ORDER BY id");
    // Text and varchar map to wide strings, numeric to a BCD field, uuid to a GUID, and interval
    // falls back to a wide string.
    const TColumnTypes types{
        {"id", ftInteger},    {"name", ftWideString},   {"score", ftFloat},     {"born", ftDate},
        {"seen", ftDateTime}, {"at", ftTime},           {"active", ftBoolean},  {"photo", ftBlob},
        {"amount", ftFMTBcd}, {"note", ftWideMemo},     {"big", ftLargeint},    {"small", ftSmallint},
        {"code", ftFixedWideChar}, {"stamp", ftDateTime}, {"ref", ftGuid},      {"ratio", ftFloat},
        {"span", ftWideString}};
    ExpectColumnTypes(*query, types);
    // CHAR(3) keeps its declared length, and its value comes back padded: 'ab ' for 'ab'.
    EXPECT_EQ(query->FieldByName("code").Size(), 3);
    ExpectTheFirstRowsValues(*query);
    // A numeric wider than a double's precision keeps every digit.
    EXPECT_EQ(Open("SELECT 12345678901234567.89::numeric AS n")->FieldByName("n").AsString(),
              "12345678901234567.89")
        << "every digit kept";
    EXPECT_EQ(query->FieldByName("note").Value().type(), VarType::WideString);
    // The value needs more bits than a double's mantissa holds, so only a direct 64-bit read keeps
    // it exact.
    EXPECT_EQ(query->FieldByName("big").Value().toInt64(), 9007199254740993) << "no trip through a double";
    EXPECT_EQ(query->FieldByName("small").AsInteger(), -5);
    EXPECT_EQ(query->FieldByName("code").AsString(), "ab ");
    EXPECT_EQ(query->FieldByName("ref").AsString(), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
    EXPECT_EQ(query->FieldByName("span").AsString(), "1 day");

    query->Next();
    // Row 2: every column null except id and name.
    ExpectNullButIdAndName(*query, types);

    query->Next();
    EXPECT_EQ(query->FieldByName("name").AsString(), "Zoë ßtraße 東京");
    EXPECT_EQ(query->FieldByName("name").Value().type(), VarType::WideString);
    // Row 3's born, 1899-12-30, is day 0 of the count AsDateTime uses, yet the field is not null.
    EXPECT_EQ(query->FieldByName("born").AsDateTime(), 0.0) << "the day count's own origin";
    EXPECT_FALSE(query->FieldByName("born").IsNull());
    // seen has no fraction in this row, so it equals the whole second.
    EXPECT_DOUBLE_EQ(query->FieldByName("seen").AsDateTime(),
                     ComposeDateTime(EncodeDate(1999, 12, 31), EncodeTime(23, 59, 59, 0)));
    EXPECT_DOUBLE_EQ(query->FieldByName("at").AsDateTime(), EncodeTime(23, 59, 59, 500));
    EXPECT_FALSE(query->FieldByName("active").AsBoolean());
    EXPECT_FALSE(query->FieldByName("photo").IsNull()) << "an empty byte string is not null";
    EXPECT_DOUBLE_EQ(query->FieldByName("amount").AsFloat(), -0.5);
    // The smallest bigint arrives intact.
    EXPECT_EQ(query->FieldByName("big").Value().toInt64(), std::numeric_limits<qint64>::min());

    auto odd = Open("SELECT 'infinity'::date AS d, '0044-03-15 BC'::date AS bc, 'NaN'::numeric AS nan");
    // No day count holds them: they keep the server's text.
    EXPECT_EQ(odd->FieldByName("d").DisplayText(), "infinity");
    EXPECT_EQ(odd->FieldByName("bc").DisplayText(), "0044-03-15 BC");
    EXPECT_EQ(odd->FieldByName("nan").DisplayText(), "NaN");
}

TEST_F(PostgreDriverTest, DescribesColumnsWithoutRunningTheQuery)
{
    // 1 / (id - id) fails on any row, so the field definitions must come from describing the
    // statement, not running it; the id parameter is still unbound when Update runs.
    std::unique_ptr<TQueryDataSet> query =
        driver.OpenQuery("SELECT id, born, 1 / (id - id) AS boom FROM " + table + " WHERE id = :id", {});
    query->FieldDefs().Update();
    ASSERT_EQ(query->FieldDefs().Count(), 3);
    EXPECT_EQ(query->FieldDefs()[1].DataType, ftDate);
    // Dividing two ints gives an int, hence ftInteger for boom.
    EXPECT_EQ(query->FieldDefs()[2].DataType, ftInteger);
    query->ParamByName("id").SetValue(Variant(1));
    EXPECT_EQ(ErrorOf([&] { query->Open(); }), "division by zero") << "run only when opened";
}

TEST_F(PostgreDriverTest, RefusesChangesAndSecondStatements)
{
    // The error text comes from the server, which refuses more than one command in a prepared
    // statement.
    EXPECT_EQ(ExpectOnlyOneStatementRuns(driver, table), "cannot insert multiple commands into a prepared statement");
    // A ";" inside a dollar quote or a nested comment ends nothing.
    EXPECT_EQ(Column(*Open("SELECT $q$a;b$q$ AS s /* x /* ; */ ; */ FROM " + table + " WHERE id = 1;"), "s"),
              QStringList{"a;b"});
}

TEST_F(PostgreDriverTest, RunsStatementsAndReportsAffectedRows)
{
    ExpectStatementsReportTheirAffectedRows(driver, table, "note");
    // DDL affects no rows, so ExecSQL reports -1.
    EXPECT_EQ(driver.ExecSQL("CREATE TEMP TABLE t_" + table + " (x INT)", {}), -1) << "no rows to report";
    // LookupValue filters by the id key: 2 finds Bob as a wide string, 9 finds nothing and gives
    // null.
    EXPECT_EQ(driver.LookupValue("SELECT name FROM " + table, "id", "name", {{"id", Variant(2)}}), Variant::wide("Bob"));
    EXPECT_TRUE(driver.LookupValue("SELECT name FROM " + table, "id", "name", {{"id", Variant(9)}}).isNull());
}

TEST_F(PostgreDriverTest, ATextWithANulIsRefusedNotCutShort)
{
    const QString nul(QChar(0));
    const QString refused = "invalid byte sequence for encoding \"UTF8\": 0x00";
    // libpq would send the statement up to the NUL: a DELETE of every row.
    EXPECT_EQ(ErrorOf([&] { Exec("DELETE FROM " + table + nul + " WHERE id = 1"); }), refused);
    // Quoting a text as a literal refuses a NUL the same way.
    EXPECT_EQ(ErrorOf([&] { driver.GetSQLLiteralText("a" + nul + "b"); }), refused);
    // The table still has 3 rows, so neither statement reached the server cut short.
    EXPECT_EQ(Count(), 3);
}

TEST_F(PostgreDriverTest, ATransactionRolledBackLeavesNoRow)
{
    EXPECT_FALSE(driver.InTransaction());
    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    // Inside the transaction the new row is already visible to Count.
    Exec("INSERT INTO " + table + " (id, name) VALUES (10, 'Temp')");
    EXPECT_EQ(Count(), 4);
    driver.Rollback();
    EXPECT_FALSE(driver.InTransaction());
    EXPECT_EQ(Count(), 3);

    driver.StartTransaction();
    // id 1 exists, so the insert fails on the key; the transaction stays open, which is why
    // Rollback runs before the next StartTransaction.
    EXPECT_FALSE(ErrorOf([&] { Exec("INSERT INTO " + table + " (id) VALUES (1)"); }).isEmpty());
    EXPECT_TRUE(driver.InTransaction()) << "a failed transaction is still open";
    driver.Rollback();
    driver.StartTransaction();
    Exec("DELETE FROM " + table + " WHERE id = 3");
    driver.Commit();
    // The committed delete of row 3 leaves 2 rows.
    EXPECT_EQ(Count(), 2);
}

TEST_F(PostgreDriverTest, TableDataSetWritesEachChangeThroughByItsPrimaryKey)
{
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet(table);
    // The shared scenario writes changes through the table data set with Néw as text; this lambda
    // adds values for the time and numeric columns, checked below on id 2.
    ASSERT_NO_FATAL_FAILURE(ExpectATableDataSetWritesEachChangeThrough(driver, table, *data, "Néw", [](TDataSet& d) {
        d.FieldByName("at").SetAsDateTime(EncodeTime(4, 5, 6, 0));
        d.FieldByName("amount").SetAsFloat(3.75);
    }));
    auto check = Open("SELECT at, amount FROM " + table + " WHERE id = 2");
    EXPECT_DOUBLE_EQ(check->FieldByName("at").AsDateTime(), EncodeTime(4, 5, 6, 0));
    EXPECT_DOUBLE_EQ(check->FieldByName("amount").AsFloat(), 3.75);
    // The same data set must then refuse a stale post, and an import must overwrite.
    ExpectAStalePostRefusedAndAnImportOverwrites(driver, table, *data, "Néw");
}

TEST_F(PostgreDriverTest, RaisingTheStopFlagOfItsConnectionCancelsARunningStatement)
{
    // Without a configured server there is nothing to cancel.
    if (!server)
        GTEST_SKIP();
    // pg_sleep(120) runs long enough that only a cancel can end it within the test.
    ExpectTheStopFlagEndsAStatementOnAnotherDriver("SELECT pg_sleep(120) AS s");
}

TEST_F(PostgreDriverTest, AQueryOutlivingItsConnectionReportsIt)
{
    ExpectAQueryFollowsItsDriversConnection(driver, table);
}

} // namespace
