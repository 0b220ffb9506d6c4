// The Oracle driver over the fake ODBC: its connection string, the prompt
// that changes UserName, tables, parameters bound like every driver's, the
// statement count it reports and its transactions.
#include "ConnectionOracle2.h"
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "ServerDriverTest.h"

using namespace vornal;
using namespace vornal::test;

namespace {

class OracleDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The variable is cleared so the connection string names the default {Oracle} driver.
        qunsetenv("VORNAL_ORACLE_ODBC_DRIVER");
        driver.Server = "ORCL";
        driver.UserName = "scott";
        driver.Password.Plain = "tiger";
        driver.Password.Save = true;
    }

    TFakeOdbc odbc;
    TConnectionOracle driver;
};

TEST_F(OracleDriver, ConnectsWithTheSettingsUnexpanded)
{
    // The handler would turn any text into "expanded". The %Net% in the connection string shows
    // that the Oracle settings bypass macro expansion.
    driver.OnExpandMacros = [](TConnection*, QString& text) { text = "expanded"; };
    driver.Server = "%Net%";
    driver.Connect();
    EXPECT_EQ(odbc.connectionStrings, QStringList{"Driver={Oracle};DBQ=%Net%;UID=scott;PWD=tiger"});
    // Autocommit is switched off right after connecting, so every statement stays open until
    // Commit.
    EXPECT_EQ(odbc.calls, QStringList{"autocommit off"}) << "statements wait for Commit";
}

TEST_F(OracleDriver, ThePromptsAnswerBecomesTheSettings)
{
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    prompt.answer = std::pair{QStringLiteral("hr"), QStringLiteral("secret")};
    // With the password not saved, Connect asks the prompt. The prompt receives the stored user
    // name and an empty password, and the answer it gives replaces both settings.
    driver.Password.Save = false;
    driver.Connect();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].userName, "scott");
    EXPECT_EQ(prompt.calls[0].password, "");
    EXPECT_EQ(driver.UserName, "hr");
    EXPECT_EQ(driver.Password.Plain, "secret");
    EXPECT_EQ(odbc.connectionStrings.last(), "Driver={Oracle};DBQ=ORCL;UID=hr;PWD=secret");

    // With no answer, the prompt acts as cancelled, so Connect throws EAbort and stays
    // disconnected.
    prompt.answer.reset();
    EXPECT_THROW(driver.Connect(), EAbort);
    EXPECT_FALSE(driver.IsConnected());
}

TEST_F(OracleDriver, TablesComeFromUserTables)
{
    odbc.Answer("user_tables", {{{"TABLE_NAME", ftWideString, 128}},
                                {{Variant(QStringLiteral("EMP"))}, {Variant(QStringLiteral("DEPT"))}}});
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({"EMP", "DEPT"}));
    EXPECT_EQ(odbc.statements.back().sql, "SELECT table_name FROM user_tables");
    // Names in the preview are double-quoted and limited with ROWNUM; table scripts are not
    // available for Oracle.
    EXPECT_EQ(driver.GetPreviewSQL("EMP"), "SELECT * FROM \"EMP\" WHERE ROWNUM <= 100");
    EXPECT_EQ(driver.GetTableScript("EMP"), "Unable to retrieve struct");
}

TEST_F(OracleDriver, ParametersAreListedAndBoundEverywhere)
{
    odbc.Answer("FROM emp", {{{"ENAME", ftWideString, 10}, {"SAL", ftFloat}},
                             {{Variant(QStringLiteral("KING")), Variant(5000.0)}}});
    driver.Connect();
    const QString sql = "SELECT ename, sal FROM emp WHERE deptno = :Dept AND note <> q'[:none]'";
    // Text inside Oracle's q'[...]' quoting is left alone, so :none is neither listed nor replaced
    // with a ?.
    EXPECT_EQ(SqlParamNames(driver, sql), QStringList{"Dept"}) << "q'[...]' holds no parameter";

    auto query = driver.OpenQuery(sql, {{"Dept", Variant(qint64(10))}});
    query->Open();
    EXPECT_EQ(odbc.statements.back().sql, "SELECT ename, sal FROM emp WHERE deptno = ? AND note <> q'[:none]'");
    ASSERT_EQ(odbc.statements.back().values.size(), 1u);
    EXPECT_EQ(odbc.statements.back().values[0].value.toInt64(), 10);

    // The filter on ENAME adds a second bound value after the Dept parameter, in that order.
    driver.ReopenQuery(*query, sql, {{"Dept", Variant(qint64(20))}},
                       {{"ENAME", fltLike, ftString, Variant(QStringLiteral("K*")), Variant()}});
    const auto& filtered = odbc.statements.back().values;
    ASSERT_EQ(filtered.size(), 2u);
    EXPECT_EQ(filtered[0].value.toInt64(), 20);
    EXPECT_EQ(filtered[1].value.toString(), "K%%") << "the filter value is bound too";

    // The key value of the lookup is bound as a parameter, just like the query parameters above.
    EXPECT_EQ(driver.LookupValue("SELECT ename, sal FROM emp", "ENAME", "SAL", {{"ENAME", Variant(QStringLiteral("KING"))}})
                  .toDouble(),
              5000.0);
    EXPECT_EQ(odbc.statements.back().values.at(0).value.toString(), "KING") << "the lookup key is bound";
}

TEST_F(OracleDriver, StatementsReportNoCountAndWaitForCommit)
{
    // The prepared answer reports 5 rows, yet ExecSQL returns -1 because the Oracle driver reports
    // no count.
    odbc.Answer("UPDATE emp", {{}, {}, 5});
    driver.Connect();
    EXPECT_FALSE(driver.InTransaction());
    // With autocommit off, a statement alone puts the connection in a transaction. The
    // StartTransaction after it adds no call, so only one commit and one rollback are recorded.
    EXPECT_EQ(driver.ExecSQL("UPDATE emp SET sal = sal * :f", {{"f", Variant(1.1)}}), -1);
    EXPECT_TRUE(driver.InTransaction());
    driver.StartTransaction();
    driver.Commit();
    EXPECT_FALSE(driver.InTransaction());
    driver.ExecSQL("UPDATE emp SET sal = 0", {});
    driver.Rollback();
    EXPECT_EQ(odbc.calls, QStringList({"autocommit off", "commit", "rollback"}));
}

TEST_F(OracleDriver, TablesAreReadOnlyThroughQueriesAndNothingIsImported)
{
    driver.Connect();
    // Table data sets and imports fail with fixed messages. The description shows the password
    // only as asterisks.
    EXPECT_EQ(ErrorOf([&] { driver.CreateTableDataSet("EMP"); }), "Oracle tables can only be read through queries.");
    auto source = driver.OpenQuery("SELECT 1 FROM dual", {});
    EXPECT_EQ(ErrorOf([&] { driver.ImportTable(*source, "EMP", "", "", ""); }), "Importing not supported.");
    QStringList lines;
    driver.GetDescription(lines);
    EXPECT_EQ(lines, QStringList({"Server: ORCL", "UserName: scott", "Password: ********"}));
    EXPECT_EQ(driver.GetLocationText(), "ORCL");
}

} // namespace
