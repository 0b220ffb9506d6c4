// The ODBC back end over the fake ODBC: connection strings, parameters sent
// by position, the one-statement rule, transactions and the messages for a
// driver that is missing or cannot be loaded.
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "MySQLDialect.h"
#include "MySQLRowSource.h"
#include "OdbcConnect.h"
#include "OdbcRowSource.h"
#include "ServerDriverTest.h"

using namespace vornal;
using namespace vornal::test;

namespace {

// Expected forms: values with ";" or "}", a leading "{", or leading or trailing spaces are wrapped
// in braces, with any "}" doubled. A value containing only "=" is left bare.
TEST(OdbcConnectionString, ValuesThatCouldAddAnAttributeAreBraced)
{
    const struct {
        QString value;
        QString attribute;
    } cases[] = {
        {"plain", "PWD=plain"},
        {"a;b}c", "PWD={a;b}}c}"},
        {"x;Driver={evil}", "PWD={x;Driver={evil}}}"},
        {"{open", "PWD={{open}"},
        {" padded ", "PWD={ padded }"},
        {"a=b", "PWD=a=b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OdbcAttribute("PWD", c.value), c.attribute) << c.value.toStdString();
        const QString whole = OdbcDriverConnectionString("Some Driver", {{"UID", "u"}, {"PWD", c.value}, {"X", "1"}});
        // Parsing the whole string back returns the original value, and the key lookup ignores
        // case ("pwd" finds PWD).
        EXPECT_EQ(OdbcStringValue(whole, "pwd"), c.value) << whole.toStdString();
        EXPECT_EQ(OdbcStringValue(whole, "X"), "1") << whole.toStdString();
        EXPECT_EQ(OdbcStringValue(whole, "Driver"), "Some Driver");
    }
    // A value that is empty drops its attribute from the string.
    EXPECT_EQ(OdbcDriverConnectionString("D", {{"UID", ""}, {"Database", "db"}}), "Driver={D};Database=db")
        << "an attribute without value is left out";
}

// Fixture with a session opened on the fake and a dialect using MySQL lexical rules and backtick
// quoting, so SQL is scanned as MySQL would scan it.
class OdbcBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        session->connection = odbc.Connect("DSN=fake");
        dialect.rules = MySQLLexicalRules(true);
        dialect.quoteName = QuoteMySQLName;
    }

    TFakeOdbc odbc;
    std::shared_ptr<TOdbcSession> session = std::make_shared<TOdbcSession>();
    TOdbcDialect dialect;
};

TEST_F(OdbcBackend, NamedParametersGoAsPlaceholdersBoundByPosition)
{
    TOdbcRowSource source(session, dialect);
    TParams params;
    params.Add("a").SetValue(Variant(qint64(7)));
    params.Add("b").SetValue(Variant(QStringLiteral("x")));
    // The quoted ':a' and the text after "#" stay untouched. Each remaining name becomes "?" in
    // order of appearance: b, a, then missing.
    source.Execute("UPDATE t SET s = ':a', u = :b WHERE id = :a OR id = :missing # :b", params);
    ASSERT_EQ(odbc.statements.size(), 1u);
    EXPECT_EQ(odbc.statements[0].sql, "UPDATE t SET s = ':a', u = ? WHERE id = ? OR id = ? # :b");
    const auto& values = odbc.statements[0].values;
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].value.toString(), "x");
    EXPECT_EQ(values[1].value.toInt64(), 7);
    EXPECT_TRUE(values[2].value.isNull()) << "a name without a parameter binds null";
}

TEST_F(OdbcBackend, ASecondStatementIsRefusedOnEveryPath)
{
    TOdbcRowSource source(session, dialect);
    const QString batch = "SELECT 1; DROP TABLE t";
    // Both Execute and a query data set's Open refuse the batch before anything is sent.
    EXPECT_EQ(ErrorOf([&] { source.Execute(batch, {}); }), "Only one statement can be run at a time.");
    TQueryDataSet query(std::make_shared<TOdbcRowSource>(session, dialect));
    query.SetSQL(batch);
    EXPECT_FALSE(ErrorOf([&] { query.Open(); }).isEmpty());
    EXPECT_TRUE(odbc.statements.empty()) << "nothing reached the driver";

    // The semicolons inside ';' and `x;y` are quoted, and the last one is followed only by a
    // comment.
    source.Execute("SELECT ';' AS a, `x;y` FROM t; -- done", {});
    EXPECT_EQ(odbc.statements.size(), 1u) << "quoted and trailing semicolons are no second statement";
}

TEST_F(OdbcBackend, RowsAndNullsArriveInTheQuery)
{
    odbc.Answer("FROM t", {{{"id", ftInteger}, {"name", ftWideString, 10}},
                           {{Variant(qint64(1)), Variant(QStringLiteral("one"))}, {Variant(qint64(2)), Variant::null()}}});
    TQueryDataSet query(std::make_shared<TOdbcRowSource>(session, dialect));
    query.SetSQL("SELECT id, name FROM t");
    query.Open();
    // Column shows the null as empty text, while the field still reports null.
    EXPECT_EQ(Column(query, "name"), QStringList({"one", ""}));
    query.Last();
    EXPECT_TRUE(query.FieldByName("name").IsNull());
}

TEST_F(OdbcBackend, TransactionsRunWithoutAutocommitUntilTheyEnd)
{
    session->StartTransaction();
    EXPECT_TRUE(session->inTransaction);
    session->Commit();
    session->StartTransaction();
    session->Rollback();
    EXPECT_FALSE(session->inTransaction);
    // Every transaction turns autocommit off at its start and back on after its commit or
    // rollback.
    EXPECT_EQ(odbc.calls, QStringList({"autocommit off", "commit", "autocommit on", "autocommit off", "rollback",
                                       "autocommit on"}));
    session->Close();
    // After Close, starting a transaction throws "Not connected.".
    EXPECT_EQ(ErrorOf([&] { session->StartTransaction(); }), "Not connected.");
}

TEST(OdbcConnect, MissingAndUnloadableDriversHaveTheirOwnMessages)
{
    TFakeOdbc odbc;
    odbc.drivers = {"FreeTDS"};
    // A name that is not installed fails with the caller's template, %1 taking the name, and no
    // connection is attempted.
    EXPECT_EQ(ErrorOf([] { ConnectOdbcDriver("Other", {}, "Driver %1 is not installed."); }),
              "Driver Other is not installed.");
    EXPECT_TRUE(odbc.connectionStrings.isEmpty()) << "an unknown name is not tried";

    // State 01000, with the driver manager's load error, is wrapped with the driver name.
    // "freetds" passes the installed check against "FreeTDS", so names match without regard to
    // case.
    odbc.connectError = EOdbcError("[unixODBC][Driver Manager]Can't open lib '/x.so' : file not found", "01000");
    EXPECT_EQ(ErrorOf([] { ConnectOdbcDriver("freetds", {}, "%1"); }),
              "The ODBC driver \"freetds\" cannot be loaded: [unixODBC][Driver Manager]Can't open lib '/x.so' : file "
              "not found");

    // A login failure, state 28000, passes through with its message unchanged.
    odbc.connectError = EOdbcError("[FreeTDS][SQL Server]Login failed", "28000");
    EXPECT_EQ(ErrorOf([] { ConnectOdbcDriver("FreeTDS", {}, "%1"); }), "[FreeTDS][SQL Server]Login failed");

    // State IM002 names the DSN or Driver value taken from the connection string.
    odbc.connectError = EOdbcError("[unixODBC][Driver Manager]Data source name not found", "IM002");
    EXPECT_EQ(ErrorOf([] { ConnectOdbcString("DSN=Sales;UID=u"); }),
              "ODBC data source or driver \"Sales\" is not defined.");
    EXPECT_EQ(ErrorOf([] { ConnectOdbcString("Driver={Gone};Server=s"); }),
              "ODBC data source or driver \"Gone\" is not defined.");
}

} // namespace
