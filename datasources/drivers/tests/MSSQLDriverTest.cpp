// The SQL Server driver over the fake ODBC: the connection strings it
// composes, when it prompts, its table list, script, preview and description.
#include "ConnectionMSSQL.h"
#include "ConnectionOracle2.h"
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "OdbcConnect.h"
#include "ServerDriverTest.h"

#include <QFile>

using namespace vornal;
using namespace vornal::test;

namespace {

// Fixture that pairs a fake ODBC layer with one SQL Server connection. The fake records every
// connection string, executed statement and transaction call, so each test can inspect what the
// driver sent. The fixture members are constructed in declaration order, so the fake exists before
// the connection and outlives it.
class MSSQLDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clearing the driver-name override keeps the default driver name in every expected
        // string, whatever the test environment sets.
        qunsetenv("VORNAL_MSSQL_ODBC_DRIVER");
        driver.Server = "db1.local";
        driver.Database = "Sales";
        driver.UserName = "sa";
        driver.Password.Plain = "pw";
        // With a saved password, Connect uses the stored text and never reaches the login prompt;
        // the prompt test turns this off.
        driver.Password.Save = true;
    }

    TFakeOdbc odbc;
    TConnectionMSSQL driver;
};

TEST_F(MSSQLDriver, ConnectionStringFollowsAuthenticationPortAndInstance)
{
    // The cases show how the connection string is built. A "host, port" server is split into
    // Server and Port, and the space after the comma is dropped. A backslash instance name stays
    // inside Server. Windows authentication replaces UID and PWD with Trusted_Connection=Yes.
    const struct {
        QString server;
        TMSAuthentication authentication;
        QString expected;
    } cases[] = {
        {"db1.local", auServer,
         "Driver={FreeTDS};Server=db1.local;Database=Sales;UID=sa;PWD=pw;TDS_Version=7.4;ClientCharset=UTF-8"},
        {"db1.local, 1533", auServer,
         "Driver={FreeTDS};Server=db1.local;Port=1533;Database=Sales;UID=sa;PWD=pw;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {"db1\\SQLEXPRESS", auWindows,
         "Driver={FreeTDS};Server=db1\\SQLEXPRESS;Database=Sales;Trusted_Connection=Yes;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
    };
    for (const auto& c : cases) {
        driver.Server = c.server;
        driver.Authentication = c.authentication;
        driver.Connect();
        EXPECT_TRUE(driver.IsConnected());
        // Only the newest connection string is compared, so each pass checks the string from its
        // own Connect.
        EXPECT_EQ(odbc.connectionStrings.last(), c.expected);
    }
}

TEST_F(MSSQLDriver, TheFourTextsAreExpandedAndAPasswordIsBraced)
{
    // The hook replaces %Site% in whatever text it receives. The expected string shows that
    // server, database, user name and password all pass through it.
    driver.OnExpandMacros = [](TConnection*, QString& text) { text.replace("%Site%", "north"); };
    driver.Server = "%Site%.db";
    driver.Database = "%Site%_sales";
    driver.UserName = "%Site%_user";
    driver.Password.Plain = "%Site%;}";
    driver.Connect();
    // The expanded password "north;}" holds a semicolon and a closing brace, so it is wrapped in
    // braces and its brace is doubled: {north;}}}.
    EXPECT_EQ(odbc.connectionStrings.last(), "Driver={FreeTDS};Server=north.db;Database=north_sales;UID=north_user;"
                                             "PWD={north;}}};TDS_Version=7.4;ClientCharset=UTF-8");
    EXPECT_EQ(driver.Server, "%Site%.db") << "the settings keep their text";
}

TEST_F(MSSQLDriver, OnlySqlServerLoginWithoutSavedPasswordPrompts)
{
    // The scripted prompt records each call it receives and returns its answer; an empty answer
    // stands for a cancelled dialog.
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    prompt.answer = std::pair{QStringLiteral("clerk"), QStringLiteral("typed")};
    // Turning off the saved password is what makes SQL Server authentication ask, even though a
    // plain password is still set.
    driver.Password.Save = false;
    driver.Connect();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, "Sales");
    EXPECT_EQ(prompt.calls[0].userName, "sa");
    // The prompt receives the database and user name from the settings, but an unsaved password is
    // offered as empty rather than as "pw".
    EXPECT_EQ(prompt.calls[0].password, "");
    // The typed user and password are used for this connection only.
    EXPECT_TRUE(odbc.connectionStrings.last().contains(";UID=clerk;PWD=typed;"));
    EXPECT_EQ(driver.UserName, "sa") << "the settings are not changed";

    driver.Authentication = auWindows;
    driver.Connect();
    EXPECT_EQ(prompt.calls.size(), 1u) << "Windows authentication never prompts";

    driver.Authentication = auServer;
    prompt.answer.reset();
    // With the answer reset, the prompt reports a cancel, and Connect throws EAbort instead of
    // trying to connect.
    EXPECT_THROW(driver.Connect(), EAbort);
    EXPECT_FALSE(driver.IsConnected());
    // The two strings are the prompted connect and the Windows connect; the cancelled attempt
    // added none.
    EXPECT_EQ(odbc.connectionStrings.size(), 2) << "a cancelled prompt connects nothing";
}

TEST_F(MSSQLDriver, TablesOutsideTheDefaultSchemaCarryIt)
{
    // The list mixes the default schema, another schema, a system schema and an upper-case DBO.
    odbc.tables = {{"dbo", "Orders"}, {"sales", "Leads"}, {"sys", "trace_xe_action_map"}, {"DBO", "Items"}};
    // Answer registers a result for any statement whose text contains the given fragment; here it
    // makes the default-schema query return "dbo".
    odbc.Answer("SCHEMA_NAME()", {{{"s", ftWideString}}, {{Variant(QStringLiteral("dbo"))}}});
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    // Names in the default schema lose their prefix, and DBO matches dbo regardless of case. Other
    // schemas keep "schema.", and the sys table is left out.
    EXPECT_EQ(tables, QStringList({"Orders", "sales.Leads", "Items"}));
}

TEST_F(MSSQLDriver, ScriptListsEachColumnOnceWithItsLengthInCharacters)
{
    // The rows cover a varchar with length 50, an int with a null length, an nvarchar of 40, and
    // an nvarchar whose length is -1.
    FakeOdbcResult columns{{{"COLUMN_NAME", ftWideString}, {"DATA_TYPE", ftWideString},
                            {"CHARACTER_MAXIMUM_LENGTH", ftInteger}, {"IS_NULLABLE", ftWideString}},
                           {{Variant(QStringLiteral("Name")), Variant(QStringLiteral("varchar")), Variant(qint64(50)),
                             Variant(QStringLiteral("NO"))},
                            {Variant(QStringLiteral("Qty")), Variant(QStringLiteral("int")), Variant::null(),
                             Variant(QStringLiteral("YES"))},
                            {Variant(QStringLiteral("Title")), Variant(QStringLiteral("nvarchar")), Variant(qint64(40)),
                             Variant(QStringLiteral("YES"))},
                            {Variant(QStringLiteral("Notes")), Variant(QStringLiteral("nvarchar")), Variant(qint64(-1)),
                             Variant(QStringLiteral("YES"))}}};
    odbc.Answer("INFORMATION_SCHEMA.COLUMNS", columns);
    driver.Connect();
    // The expected script shows the rules. NOT NULL is added only where IS_NULLABLE is "NO". A
    // length is added only when it is not null, and -1 becomes "max". Lines end in CRLF, and every
    // column but the last takes a comma.
    EXPECT_EQ(driver.GetTableScript("dbo.Orders"), "CREATE TABLE dbo.Orders(\r\n Name varchar(50) NOT NULL,\r\n Qty "
                                                   "int,\r\n Title nvarchar(40),\r\n Notes nvarchar(max)\r\n)");
    const FakeOdbcStatement& asked = odbc.statements.back();
    // The table and schema names travel as bound parameters in that order, not spliced into the
    // SQL text.
    EXPECT_TRUE(asked.sql.contains("TABLE_NAME = ? AND TABLE_SCHEMA = ?")) << asked.sql.toStdString();
    ASSERT_EQ(asked.values.size(), 2u);
    EXPECT_EQ(asked.values[0].value.toString(), "Orders");
    EXPECT_EQ(asked.values[1].value.toString(), "dbo");

    driver.GetTableScript("Orders");
    // A name without a dot binds only the table name and adds no schema condition.
    EXPECT_EQ(odbc.statements.back().values.size(), 1u) << "no schema, no schema filter";
}

TEST_F(MSSQLDriver, ScriptOfATableWithoutColumnsCannotBeRetrieved)
{
    odbc.Answer("INFORMATION_SCHEMA.COLUMNS", {{{"COLUMN_NAME", ftWideString}, {"DATA_TYPE", ftWideString},
                                                {"CHARACTER_MAXIMUM_LENGTH", ftInteger}, {"IS_NULLABLE", ftWideString}},
                                               {}});
    driver.Connect();
    // An empty column result yields this fixed text instead of a CREATE TABLE with no columns.
    EXPECT_EQ(driver.GetTableScript("dbo.Missing"), "Unable to retrieve struct");
}

TEST_F(MSSQLDriver, PreviewAndProbeBracketEachPart)
{
    EXPECT_EQ(driver.GetPreviewSQL("dbo.Orders"), "SELECT TOP 100 * FROM [dbo].[Orders]");
    // Each dotted part is bracketed separately, and a closing bracket inside a name is doubled.
    EXPECT_EQ(driver.GetPreviewSQL("Odd]Name"), "SELECT TOP 100 * FROM [Odd]]Name]");
    // Field names come from a probe whose WHERE 1 = -1 matches no row; the fake answers it with
    // column metadata only.
    odbc.Answer("WHERE 1 = -1", {{{"ID", ftInteger}, {"Name", ftWideString, 20}}, {}});
    driver.Connect();
    QStringList fields;
    driver.GetFieldNames("sales.Leads", fields);
    EXPECT_EQ(fields, QStringList({"ID", "Name"}));
    // No statement was recorded as executed, so the names came from describing the prepared probe.
    EXPECT_TRUE(odbc.statements.empty()) << "the probe is described, not run";
}

TEST_F(MSSQLDriver, DescriptionMasksThePasswordInBothModes)
{
    QStringList lines;
    driver.GetDescription(lines);
    // The password shows as a fixed eight-character mask, whatever its length ("pw" has two
    // characters).
    EXPECT_EQ(lines, QStringList({"Server: db1.local", "Authentication: Server", "UserName: sa", "Password: ********",
                                  "Database: Sales"}));
    driver.Authentication = auWindows;
    lines.clear();
    driver.GetDescription(lines);
    // Windows mode has no user name or password lines at all.
    EXPECT_EQ(lines, QStringList({"Server: db1.local", "Authentication: Windows", "Database: Sales"}));
    EXPECT_EQ(driver.GetLocationText(), "Sales on db1.local");
}

TEST_F(MSSQLDriver, DatabasesTransactionsAndTableDataSetGoThroughTheConnection)
{
    odbc.Answer("sys.databases", {{{"name", ftWideString}}, {{Variant(QStringLiteral("master"))},
                                                             {Variant(QStringLiteral("Sales"))}}});
    odbc.Answer("FROM [dbo].[Orders]", {{{"ID", ftInteger}, {"Name", ftWideString, 20}}, {}});
    // The primary key for dbo.Orders is what the table data set needs to write its rows.
    odbc.primaryKeys["dbo.Orders"] = {"ID"};
    driver.Connect();
    EXPECT_EQ(driver.GetDatabaseNames(), QStringList({"master", "Sales"}));
    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    auto table = driver.CreateTableDataSet("dbo.Orders");
    table->Open();
    table->Append();
    table->FieldByName("ID").SetValue(Variant(qint64(1)));
    table->Post();
    driver.Commit();
    // The insert lists only the field that was set, bracket-quoted, with its value bound as a
    // parameter.
    EXPECT_EQ(odbc.statements.back().sql, "INSERT INTO [dbo].[Orders] ([ID]) VALUES (?)");
    // StartTransaction turns autocommit off. Commit commits and then turns it back on, and the
    // posted insert ran between the two.
    EXPECT_EQ(odbc.calls, QStringList({"autocommit off", "commit", "autocommit on"}));
}

TEST(OdbcDriverNames, TheEnvironmentThenTheSettingsFileThenTheDefault)
{
    TestFolders folders;
    TFakeOdbc odbc;
    // The installed list holds the names that the settings file and the environment will select.
    odbc.drivers << "Site TDS" << "Env TDS" << "Site Oracle";
    // Connects the given driver and returns the Driver attribute of the string it used.
    const auto connectedThrough = [&odbc](TConnection& driver) {
        driver.Connect();
        return OdbcStringValue(odbc.connectionStrings.last(), "Driver");
    };
    TConnectionMSSQL mssql;
    mssql.Password.Save = true;
    TConnectionOracle oracle;
    oracle.Password.Save = true;
    // Both variables are set empty, and the defaults that follow show that an empty value counts
    // as no override.
    ScopedEnv noMssql("VORNAL_MSSQL_ODBC_DRIVER", QByteArray());
    ScopedEnv noOracle("VORNAL_ORACLE_ODBC_DRIVER", QByteArray());
    EXPECT_EQ(connectedThrough(mssql), "FreeTDS");
    EXPECT_EQ(connectedThrough(oracle), "Oracle");

    // The settings file in the product folder names a driver for each back end, and that name
    // replaces the built-in default.
    QFile ini(folders.ProductFolder() + "VornalDashboard.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\r\nMSSQLOdbcDriver=Site TDS\r\nOracleOdbcDriver=Site Oracle\r\n");
    ini.close();
    EXPECT_EQ(connectedThrough(mssql), "Site TDS");
    EXPECT_EQ(connectedThrough(oracle), "Site Oracle");

    // The environment variable wins over the settings file for SQL Server.
    ScopedEnv fromEnvironment("VORNAL_MSSQL_ODBC_DRIVER", "Env TDS");
    EXPECT_EQ(connectedThrough(mssql), "Env TDS");
}

} // namespace
