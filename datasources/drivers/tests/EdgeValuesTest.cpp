// Values at the edges read through each driver that can hold them, on the
// real servers and ODBC drivers: the text the server's own client prints, and
// the text the field shows. Sub-millisecond digits are dropped (never rounded
// into the next second or day), a time outside the day is a duration with its
// sign and hours, single-precision floats show their shortest text, and dates
// no day count holds stay the server's text.
#include "ConnectionADO.h"
#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DashboardHeadless.h"
#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "DriverTestSupport.h"
#include "OdbcTestSupport.h"

using namespace vornal;
using namespace vornal::test;

namespace {

struct EdgeValue {
    const char* what;
    QString sql;         // one column, one or more rows
    QStringList printed; // what the server's client prints (documentation)
    QStringList shown;   // what the field shows, row by row
};

void ExpectShown(TConnection& driver, const std::vector<EdgeValue>& values)
{
    ASSERT_TRUE(driver.IsConnected());
    for (const EdgeValue& v : values) {
        SCOPED_TRACE(std::string(v.what) + ": " + v.sql.toStdString());
        QStringList shown;
        const QString error = ErrorOf([&] {
            std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(v.sql, {});
            query->Open();
            for (query->First(); !query->Eof(); query->Next())
                shown << query->Fields()[0]->DisplayText();
        });
        EXPECT_EQ(error, "(no error)");
        EXPECT_EQ(shown, v.shown) << "the client prints " << v.printed.join(", ").toStdString();
    }
}

// MariaDB's values, natively and over its ODBC driver alike.
std::vector<EdgeValue> MariaDBValues()
{
    return {
        {"end of a day", "SELECT CAST('2024-12-31 23:59:59.9999' AS DATETIME(4))", {"2024-12-31 23:59:59.9999"},
         {"12/31/2024 23:59:59"}},
        {"end of a day, time", "SELECT CAST('23:59:59.9999' AS TIME(4))", {"23:59:59.9999"}, {"23:59:59"}},
        {"negative duration", "SELECT TIMEDIFF('2024-01-01 10:00:00', '2024-01-01 11:30:00')", {"-01:30:00"},
         {"-01:30:00"}},
        {"duration over a day", "SELECT CAST('50:00:00' AS TIME)", {"50:00:00"}, {"50:00:00"}},
        {"seconds as a time", "SELECT SEC_TO_TIME(90000)", {"25:00:00"}, {"25:00:00"}},
        {"single precision", "SELECT CAST(0.1 AS FLOAT)", {"0.1"}, {"0.1"}},
    };
}

TEST(EdgeValues, MariaDB)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server)
        return;
    TConnectionMySQL driver;
    UseServer(driver, *server);
    driver.Connect();
    ExpectShown(driver, MariaDBValues());
}

TEST(EdgeValues, MariaDBOverOdbc)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return;
    UseTestOdbcIni();
    TConnectionADO driver;
    driver.SetPlainConnectionString(MariaDBOdbcString(*server) + ";Persist Security Info=True");
    driver.Connect();
    ExpectShown(driver, MariaDBValues());
}

TEST(EdgeValues, PostgreSQL)
{
    std::optional<PgServer> server;
    CheckServer(server);
    if (!server)
        return;
    TConnectionPostgre driver;
    UseServer(driver, *server);
    driver.Connect();
    ExpectShown(driver, {
        {"end of a day", "SELECT TIMESTAMP '2024-12-31 23:59:59.9999'", {"2024-12-31 23:59:59.9999"},
         {"12/31/2024 23:59:59"}},
        {"end of a day, time", "SELECT TIME '23:59:59.9999'", {"23:59:59.9999"}, {"23:59:59"}},
        {"the day's end", "SELECT TIME '24:00:00'", {"24:00:00"}, {"24:00:00"}},
        {"single precision", "SELECT CAST(0.1 AS REAL)", {"0.1"}, {"0.1"}},
        {"infinite time stamps", "SELECT v FROM (VALUES ('infinity'::timestamp), ('-infinity'::timestamp)) t(v)",
         {"infinity", "-infinity"}, {"infinity", "-infinity"}},
        {"infinite date", "SELECT DATE '-infinity'", {"-infinity"}, {"-infinity"}},
        {"date BC", "SELECT DATE '0044-03-15 BC'", {"0044-03-15 BC"}, {"0044-03-15 BC"}},
    });
}

TEST(EdgeValues, Firebird)
{
    std::optional<FirebirdServer> server;
    CheckServer(server);
    if (!server)
        return;
    TConnectionIB driver;
    UseServer(driver, *server);
    driver.Connect();
    ExpectShown(driver, {
        {"end of a day", "SELECT CAST('2024-12-31 23:59:59.9999' AS TIMESTAMP) FROM RDB$DATABASE",
         {"2024-12-31 23:59:59.9999"}, {"12/31/2024 23:59:59"}},
        {"end of a day, time", "SELECT CAST('23:59:59.9999' AS TIME) FROM RDB$DATABASE", {"23:59:59.9999"},
         {"23:59:59"}},
        {"single precision", "SELECT CAST(0.1 AS FLOAT) FROM RDB$DATABASE", {"0.1"}, {"0.1"}},
        {"single precision, large", "SELECT CAST(16777217 AS FLOAT) FROM RDB$DATABASE", {"16777216"}, {"16777216"}},
    });
}

// A column without a declared type, its first value an integer: the native
// driver and the SQLite ODBC driver (through ADO) widen it alike.
const char* kUntyped = "CREATE TABLE t (v); INSERT INTO t VALUES (1), (2.5), ('text'), (NULL), (-3)";
const EdgeValue kUntypedValues{"untyped column", "SELECT v FROM t ORDER BY rowid", {"1", "2.5", "text", "", "-3"},
                               {"1", "2.5", "text", "", "-3"}};

TEST(EdgeValues, SQLite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("edge.db");
    CreateDatabaseFile(file, kUntyped);
    TConnectionSQLite driver;
    driver.DatabaseName = file;
    driver.Connect();
    ExpectShown(driver, {kUntypedValues});
}

TEST(EdgeValues, SQLiteOverOdbc)
{
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return;
    UseTestOdbcIni();
    QTemporaryDir dir;
    const QString file = dir.filePath("edge.db");
    CreateDatabaseFile(file, kUntyped);
    TConnectionADO driver;
    driver.SetPlainConnectionString(SQLiteOdbcString(file) + ";Persist Security Info=True");
    driver.Connect();
    ExpectShown(driver, {kUntypedValues});
}

// A text item names a binary value's type, as the grid shows it: the bytes
// (a NUL, control characters) never reach the page.
TEST(EdgeValues, TextItemsShowBinaryValuesByTheirTypeName)
{
    RegisterForProjectTests();
    QTemporaryDir dir;
    const QString file = dir.filePath("bin.db");
    CreateDatabaseFile(file, "CREATE TABLE t (bin BLOB, name TEXT); INSERT INTO t VALUES (x'00FF10', 'first')");
    headless::TDashboard root;
    TDashboardProject* project = root.NewProject();
    auto& driver = AddDatabase<TConnectionSQLite>(*project, "Files");
    driver.DatabaseName = file;
    driver.Connect();
    auto* text = new TDashboardText(&root);
    text->SetDatabase("Files");
    text->SQL()->SetText("SELECT bin, name FROM t");
    text->SetText("%bin% of %name%");
    text->SetProject(project);
    text->Open();
    EXPECT_EQ(text->GetDisplayText(), "(BLOB) of first");
    EXPECT_EQ(TextItemHtml(*text), "(BLOB) of first");
}

} // namespace
