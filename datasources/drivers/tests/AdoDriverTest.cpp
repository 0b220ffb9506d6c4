// The ADO driver: connection strings translated for this platform, SQL
// Server providers on the ODBC fake, ODBC strings live through SQLite's ODBC
// driver, the login prompt, the enciphered string in project files and
// masked descriptions.
#include "ConnectionADO.h"
#include "ConnectionMSSQL.h"
#include "FakeOdbc.h"
#include "FakeConnection.h"
#include "OdbcTestSupport.h"

#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"
#include "DashboardText.h"
#include "ErrorOf.h"
#include "dsSimpleEncode.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vornal;
using namespace vornal::test;

namespace {

// Flattens a translated target into one line per kind for the table below. Empty fields still
// leave their slots between slashes, as in "sql server h /  /  /  / windows"; a kind outside the
// switch gives an empty text.
QString Describe(const TAdoTarget& t)
{
    switch (t.kind) {
    case TAdoTarget::SqlServer:
        return QStringLiteral("sql server %1 / %2 / %3 / %4%5")
            .arg(t.server, t.database, t.user, t.password, t.windowsLogin ? " / windows" : "");
    case TAdoTarget::Odbc: return "odbc " + t.odbcString;
    case TAdoTarget::Excel: return QStringLiteral("excel %1%2").arg(t.fileName, t.header ? "" : " / no header");
    case TAdoTarget::Access: return "access " + t.fileName;
    }
    return {};
}

// The cases show that keys are matched in any letter case with their spaces trimmed. Data Source,
// User ID and Password become DSN, UID and PWD, and a value in double or single quotes becomes a
// braced value, with a doubled quote read as one ("p;w""x" gives {p;w"x}). Extended Properties
// passes on as the ODBC string, and Persist Security Info is dropped. Jet and ACE pick Excel or
// Access by the file's extension, with HDR=No marking no header.
TEST(AdoConnectionString, TranslationTable)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=db,1433;Initial Catalog=sales;User ID=sa;Password=p w",
         "sql server db,1433 / sales / sa / p w"},
        {"Provider=SQLNCLI11;Server=db\\inst;Database=x;Integrated Security=SSPI", "sql server db\\inst / x /  /  / windows"},
        {"provider=msoledbsql19; data source = h ;Trusted_Connection=yes", "sql server h /  /  /  / windows"},
        {"Provider=MSDASQL.1;Data Source=My Dsn;User ID=u;Password=\"p;w\"\"x\";Persist Security Info=True",
         "odbc DSN=My Dsn;UID=u;PWD={p;w\"x}"},
        {"Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/d/a.db\"", "odbc DRIVER={SQLite3};Database=/d/a.db"},
        {"DSN=x;UID=u", "odbc DSN=x;UID=u"},
        {"Driver={SQLite3};Database='/d/a;b.db'", "odbc Driver={SQLite3};Database={/d/a;b.db}"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\a.xls;Extended Properties=\"Excel 8.0;HDR=No\"",
         "excel c:\\a.xls / no header"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source='/x/a;b.xlsx';Extended Properties='Excel 12.0 Xml;HDR=YES'",
         "excel /x/a;b.xlsx"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/db.MDB", "access /x/db.MDB"},
        {"Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/x/db.accdb", "access /x/db.accdb"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x/a.txt",
         "error The provider Microsoft.Jet.OLEDB.4.0 reads only Excel and Access files here, not /x/a.txt."},
        {"Provider=OraOLEDB.Oracle;Data Source=x", "error Provider OraOLEDB.Oracle is not supported on this platform."},
        {"Provider=SQLOLEDBX;Data Source=x", "error Provider SQLOLEDBX is not supported on this platform."},
        {"Data Source=x", "error The connection string names no provider."},
    };
    for (const auto& c : cases) {
        QString got;
        // ErrorOf gives "(no error)" when nothing is thrown, so each case compares either the
        // description or "error " followed by the message.
        const QString error = ErrorOf([&] { got = Describe(TranslateAdoString(TAdoConnectionString(c.text))); });
        EXPECT_EQ(error == "(no error)" ? got : "error " + error, c.expected) << c.text.toStdString();
    }
}

TEST(AdoConnectionString, PasswordsAreMaskedWhereTheyStand)
{
    // Each non-empty value under PWD or Password, quoted or braced, becomes eight stars. Every
    // other key and the order stay as written, and an empty password stays empty.
    const TAdoConnectionString text("Provider=MSDASQL;PWD={x};User ID=sa;Password=\"a;b\";Data Source=d");
    EXPECT_EQ(text.Masked(), "Provider=MSDASQL;PWD=********;User ID=sa;Password=********;Data Source=d");
    EXPECT_EQ(TAdoConnectionString("Password=;User ID=sa").Masked(), "Password=;User ID=sa");
}

class AdoDriver : public ::testing::Test {
protected:
    void SetUp() override { RegisterForProjectTests(); }

    TConnectionADO driver;
};

TEST_F(AdoDriver, SqlServerProvidersConnectLikeTheSqlServerDriver)
{
    // The fake records each connection string it is given, in order: index 0 comes from the SQL
    // Server driver and index 1 from the ADO driver, and the two must be equal.
    TFakeOdbc odbc;
    TConnectionMSSQL mssql;
    mssql.Server = "db1.local,1533";
    mssql.Database = "Sales";
    mssql.UserName = "sa";
    mssql.Password.Plain = "p;w";
    mssql.Password.Save = true;
    mssql.Connect();
    driver.SetPlainConnectionString("Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=\"p;w\";"
                                    "Initial Catalog=Sales;Data Source=db1.local,1533");
    driver.Connect();
    ASSERT_EQ(odbc.connectionStrings.size(), 2);
    EXPECT_EQ(odbc.connectionStrings[1], odbc.connectionStrings[0]);

    // A Windows login is tried the same way through both drivers, and the ADO driver's string, the
    // last one recorded, must equal the SQL Server driver's, index 2.
    mssql.Authentication = auWindows;
    mssql.Connect();
    driver.SetPlainConnectionString("Provider=SQLNCLI11;Integrated Security=SSPI;Persist Security Info=False;"
                                    "Initial Catalog=Sales;Data Source=db1.local,1533");
    driver.Connect(); // Windows logins never prompt, here as there
    EXPECT_EQ(odbc.connectionStrings.last(), odbc.connectionStrings[2]);

    // The fake reports "dbo" as the default schema, so its tables are named bare, other schemas
    // prefix their names, and the sys table is left out.
    odbc.tables = {{"dbo", "Orders"}, {"sales", "Leads"}, {"sys", "trace_xe_action_map"}};
    odbc.Answer("SCHEMA_NAME()", {{{"s", ftWideString}}, {{Variant(QStringLiteral("dbo"))}}});
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({"Orders", "sales.Leads"}));
    EXPECT_EQ(driver.GetSQLLexicalRules().bracketNames, true);
}

TEST_F(AdoDriver, WithoutPersistSecurityInfoTheLoginIsAskedFor)
{
    TFakeOdbc odbc;
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    // The typed user replaces bob, and its password is braced because it holds a ";".
    prompt.answer = std::pair{QStringLiteral("carol"), QStringLiteral("typed;")};
    driver.SetPlainConnectionString("Provider=MSDASQL;Data Source=Sales;User ID=bob");
    driver.Connect();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, "Sales");
    EXPECT_EQ(prompt.calls[0].userName, "bob");
    EXPECT_EQ(odbc.connectionStrings.last(), "DSN=Sales;UID=carol;PWD={typed;}");
    // The typed login goes only into the string sent; the stored string stays as set.
    EXPECT_EQ(driver.PlainConnectionString(), "Provider=MSDASQL;Data Source=Sales;User ID=bob")
        << "the typed login is not kept";

    // UID instead of User ID and a lower-case "true" still count as a saved login, so the prompt
    // is not called a second time.
    driver.SetPlainConnectionString("Provider=MSDASQL;Data Source=Sales;UID=bob;Persist Security Info=true");
    driver.Connect();
    EXPECT_EQ(prompt.calls.size(), 1u) << "true in any letter case saves the prompt";

    // With no answer the prompt counts as cancelled: Connect throws and the driver stays
    // unconnected.
    prompt.answer.reset();
    driver.SetPlainConnectionString("Provider=MSDASQL;Data Source=Sales;Persist Security Info=False");
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "Login cancelled.");
    EXPECT_FALSE(driver.IsConnected());
}

TEST_F(AdoDriver, TheLoginNamesTheDatabaseWhereverTheStringNamesIt)
{
    TFakeOdbc odbc;
    struct Case {
        const char* text;
        const char* database;
    };
    // The database named in the message comes from Data Source, from DSN or Database inside
    // Extended Properties, or from Server when the string names no database.
    for (const Case& c : {Case{"Provider=MSDASQL;Data Source=Sales", "Sales"},
                          Case{"Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DSN=Shop;UID=x\"",
                               "Shop"},
                          Case{"Provider=MSDASQL;Extended Properties=\"Driver={MariaDB};Server=db;Database=stock\"",
                               "stock"},
                          Case{"Driver={MariaDB};Server=db1", "db1"}}) {
        driver.SetPlainConnectionString(QString::fromLatin1(c.text));
        // No prompt installed: the server's refusing one.
        EXPECT_EQ(ErrorOf([&] { driver.Connect(); }),
                  QStringLiteral("Password of database %1 is not saved in the project.").arg(QLatin1String(c.database)))
            << c.text;
    }
}

// The test returns quietly when the SQLite ODBC driver is not installed.
TEST_F(AdoDriver, OdbcStringsPassToUnixOdbc)
{
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return;
    UseTestOdbcIni();
    QTemporaryDir dir;
    const QString file = dir.filePath("sales.db");
    CreateDatabaseFile(file, "CREATE TABLE orders (id INTEGER PRIMARY KEY, customer TEXT, amount REAL);"
                             "INSERT INTO orders VALUES (1, 'Ann', 10.5), (2, 'Bob', 4)");
    // The same database is reached by a bare ODBC string and by MSDASQL with Extended Properties;
    // Persist Security Info=True means no login is asked for.
    for (const QString& text : {"Driver={" + kSQLiteOdbc + "};Database=" + file + ";Persist Security Info=True",
                                "Provider=MSDASQL.1;Persist Security Info=True;Extended Properties=\"Driver={"
                                    + kSQLiteOdbc + "};Database=" + file + "\""}) {
        driver.SetPlainConnectionString(text);
        driver.Connect();
        QStringList tables;
        driver.GetTableNames(tables);
        EXPECT_EQ(tables, QStringList{"orders"}) << text.toStdString();
        // The named parameter sets Bob's amount to 5, so one row is changed, and afterwards only
        // Ann's 10.5 is above 10.
        EXPECT_EQ(driver.ExecSQL("UPDATE orders SET amount = amount + 1 WHERE id = :id", {{"id", Variant(2)}}), 1);
        std::unique_ptr<TQueryDataSet> q = driver.OpenQuery("SELECT customer, amount FROM orders WHERE amount > :a",
                                                            {{"a", Variant(10)}});
        q->Open();
        EXPECT_EQ(q->RecordCount(), 1);
        EXPECT_EQ(q->FieldByName("customer").AsString(), "Ann");
        // Disconnecting lets the next string connect afresh.
        driver.Disconnect();
    }
}

TEST_F(AdoDriver, AStringHoldingAPasswordIsWrittenEncipheredAndAPlainOneStillReads)
{
    headless::TDashboard root;
    auto& ado = AddDatabase<TConnectionADO>(*root.NewProject(), "Sales");
    const QString text = "Provider=SQLOLEDB;Data Source=db;User ID=sa;Password=tiger;Persist Security Info=True";
    ado.SetPlainConnectionString(text);
    const QStringList written = WriteComponentText(root);
    // Exactly two "Connection." lines must be written: first the Coded flag, then the enciphered
    // value, with the password nowhere in plain text.
    const QStringList lines = written.filter(QRegularExpression("^\\s*Connection\\."));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].trimmed(), "Connection.Coded = True");
    EXPECT_FALSE(written.join(u'\n').contains("tiger"));
    // The stored value, which a long text spreads over lines joined by "+".
    const qsizetype at = written.indexOf(lines[1]);
    QString stored;
    QStringList legacy = written;
    // Starting at the value line, each following line that begins with a quote continues the
    // value; the text between its first two quotes is appended.
    for (qsizetype i = at; i < written.size() && (i == at || written[i].trimmed().startsWith(u'\'')); ++i)
        stored += written[i].section(u'\'', 1, 1);
    EXPECT_EQ(DecryptString(stored), text);

    // Reads a written text into a fresh dashboard and returns the first database's plain string,
    // or "(no driver)" when that database is not an ADO connection.
    const auto readBack = [](const QStringList& file) {
        headless::TDashboard back;
        TComponentTextReader().ReadRoot(back, file);
        EXPECT_TRUE(back.AdoptProject());
        auto* read = dynamic_cast<TConnectionADO*>(back.Project()->Databases()->Items(0)->Connection());
        return read ? read->PlainConnectionString() : QString("(no driver)");
    };
    EXPECT_EQ(readBack(written), text);
    // A file from before: no Coded line, the string as typed on one line.
    while (legacy.size() > at + 1 && legacy[at + 1].trimmed().startsWith(u'\''))
        legacy.removeAt(at + 1);
    legacy[at] = "        Connection.ConnectionString = '" + text + "'";
    legacy.removeAt(written.indexOf(lines[0]));
    EXPECT_EQ(readBack(legacy), text) << "a file without Coded reads as typed";

    // A string without a password is written as typed, with no Coded line.
    ado.SetPlainConnectionString("Provider=MSDASQL;DSN=x");
    EXPECT_EQ(WriteComponentText(root).filter(QRegularExpression("^\\s*Connection\\.")).join(u'|').trimmed(),
              "Connection.ConnectionString = 'Provider=MSDASQL;DSN=x'")
        << "a string without a password stays readable";
}

TEST_F(AdoDriver, DescriptionsMaskPasswordsAndTheLocationNamesTheSource)
{
    // The macro is expanded in the description, where both passwords are masked. The location text
    // keeps "%Folder%" as written and names only Provider, Data Source and Initial Catalog.
    driver.OnExpandMacros = [](TConnection*, QString& t) { t.replace("%Folder%", "/data"); };
    driver.SetPlainConnectionString("Provider=SQLOLEDB;Data Source=%Folder%/db;Initial Catalog=Sales;User ID=sa;"
                                    "PWD=tiger;Password='tiger2'");
    QStringList lines;
    driver.GetDescription(lines);
    EXPECT_EQ(lines, QStringList({"Connection string:", "  Provider=SQLOLEDB;Data Source=/data/db;Initial Catalog=Sales;"
                                                        "User ID=sa;PWD=********;Password=********"}));
    EXPECT_EQ(driver.GetLocationText(), "Provider SQLOLEDB, Data Source %Folder%/db, Initial Catalog Sales");
    TConnectionADO copy;
    // Assign carries the plain connection string over to the copy.
    copy.Assign(&driver);
    EXPECT_EQ(copy.PlainConnectionString(), driver.PlainConnectionString());
}

} // namespace
