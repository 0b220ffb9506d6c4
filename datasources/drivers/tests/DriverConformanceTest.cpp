// The shared data-set conformance table on the drivers' query data sets and
// table data sets, each over a real database.
#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DataSetConformance.h"
#include "DriverTestSupport.h"

namespace vornal {
namespace {

using test::CheckMySqlServer;
using test::MySqlServer;

const QString kColumns = QStringLiteral("SELECT ID, Name, Price, Born, Active FROM ");

// Fills the fixture table through the driver's own parameter binding.
void Fill(TConnection& driver, const QString& table, const std::vector<conformance::Row>& rows)
{
    for (const auto& row : rows) {
        const std::vector<Variant> values = conformance::RowValues(row);
        driver.ExecSQL("INSERT INTO " + table + " VALUES (:ID, :Name, :Price, :Born, :Active)",
                       {{"ID", values[0]}, {"Name", values[1]}, {"Price", values[2]}, {"Born", values[3]},
                        {"Active", values[4]}});
    }
}

// One SQLite file for the whole run; every data set starts from a new table.
TConnectionSQLite& SQLite(const std::vector<conformance::Row>& rows)
{
    static QTemporaryDir dir;
    static TConnectionSQLite driver;
    if (!driver.IsConnected()) {
        test::CreateDatabaseFile(dir.path() + "/conformance.db", "");
        driver.DatabaseName = dir.path() + "/conformance.db";
        driver.Connect();
    }
    driver.ExecSQL("DROP TABLE IF EXISTS fixture", {});
    driver.ExecSQL("CREATE TABLE fixture (ID INTEGER PRIMARY KEY, Name VARCHAR(20), Price REAL, Born DATE, "
                   "Active BOOLEAN)",
                   {});
    Fill(driver, "fixture", rows);
    return driver;
}

std::unique_ptr<TDataSet> SQLiteQuery(const std::vector<conformance::Row>& rows)
{
    return SQLite(rows).OpenQuery(kColumns + "fixture ORDER BY ID", {});
}

std::unique_ptr<TDataSet> SQLiteTable(const std::vector<conformance::Row>& rows)
{
    return SQLite(rows).CreateTableDataSet("fixture");
}

struct MySQLFixture {
    TConnectionMySQL* driver;
    QString table;
};

// One connection to the server for the whole run; none without a server.
std::optional<MySQLFixture> MySQL(const std::vector<conformance::Row>& rows)
{
    std::optional<MySqlServer> server;
    CheckMySqlServer(server);
    if (!server)
        return std::nullopt;
    static TConnectionMySQL driver;
    static const QString table = test::UniqueName("fixture");
    if (!driver.IsConnected()) {
        driver.Host = server->host;
        driver.Port = server->port;
        driver.UserName = server->user;
        driver.Password = {server->password, true};
        driver.DatabaseName = server->database;
        driver.Connect();
        std::atexit([] {
            if (driver.IsConnected())
                driver.ExecSQL("DROP TABLE IF EXISTS " + table, {});
        });
    }
    driver.ExecSQL("DROP TABLE IF EXISTS " + table, {});
    driver.ExecSQL("CREATE TABLE " + table
                       + " (ID INT PRIMARY KEY, Name VARCHAR(20), Price DOUBLE, Born DATE, Active BOOLEAN)",
                   {});
    Fill(driver, table, rows);
    return MySQLFixture{&driver, table};
}

std::unique_ptr<TDataSet> MySQLQuery(const std::vector<conformance::Row>& rows)
{
    const std::optional<MySQLFixture> fixture = MySQL(rows);
    return fixture ? fixture->driver->OpenQuery(kColumns + fixture->table + " ORDER BY ID", {}) : nullptr;
}

std::unique_ptr<TDataSet> MySQLTable(const std::vector<conformance::Row>& rows)
{
    const std::optional<MySQLFixture> fixture = MySQL(rows);
    return fixture ? fixture->driver->CreateTableDataSet(fixture->table) : nullptr;
}

struct IBFixture {
    TConnectionIB* driver;
    QString table;
};

// One attachment for the whole run; none without a server.
std::optional<IBFixture> Firebird(const std::vector<conformance::Row>& rows)
{
    std::optional<test::FirebirdServer> server;
    test::CheckFirebirdServer(server);
    if (!server)
        return std::nullopt;
    static TConnectionIB driver;
    static const QString table = test::UniqueName("FIXTURE").toUpper();
    static bool created = false;
    if (!driver.IsConnected()) {
        driver.DatabaseName = server->DatabaseName();
        driver.UserName = server->user;
        driver.Password = {server->password, true};
        driver.Connect();
        std::atexit([] {
            if (driver.IsConnected() && created)
                test::ExecRetryingConflicts(driver, "DROP TABLE " + table);
        });
    }
    if (created)
        test::ExecRetryingConflicts(driver, "DROP TABLE " + table);
    test::ExecRetryingConflicts(driver, "CREATE TABLE " + table
                                            + R"( ("ID" INTEGER NOT NULL PRIMARY KEY, "Name" VARCHAR(20) CHARACTER SET UTF8,)"
                                              R"( "Price" DOUBLE PRECISION, "Born" DATE, "Active" BOOLEAN))");
    created = true;
    Fill(driver, table, rows);
    return IBFixture{&driver, table};
}

std::unique_ptr<TDataSet> FirebirdQuery(const std::vector<conformance::Row>& rows)
{
    const std::optional<IBFixture> fixture = Firebird(rows);
    // Names in quotes keep their case.
    return fixture ? fixture->driver->OpenQuery(R"(SELECT "ID", "Name", "Price", "Born", "Active" FROM )"
                                                    + fixture->table + R"( ORDER BY "ID")",
                                                {})
                   : nullptr;
}

std::unique_ptr<TDataSet> FirebirdTable(const std::vector<conformance::Row>& rows)
{
    const std::optional<IBFixture> fixture = Firebird(rows);
    return fixture ? fixture->driver->CreateTableDataSet(fixture->table) : nullptr;
}

struct PostgreFixture {
    TConnectionPostgre* driver;
    QString table;
};

// One connection to the server for the whole run; none without a server.
std::optional<PostgreFixture> Postgre(const std::vector<conformance::Row>& rows)
{
    std::optional<test::PgServer> server;
    test::CheckPgServer(server);
    if (!server)
        return std::nullopt;
    static TConnectionPostgre driver;
    static const QString table = test::UniqueName("fixture");
    if (!driver.IsConnected()) {
        driver.Server = server->host;
        driver.Port = server->port;
        driver.UserName = server->user;
        driver.Password = {server->password, true};
        driver.Database = server->database;
        driver.Connect();
        std::atexit([] {
            if (driver.IsConnected())
                driver.ExecSQL("DROP TABLE IF EXISTS " + table, {});
        });
    }
    driver.ExecSQL("DROP TABLE IF EXISTS " + table, {});
    // Quoted names keep the fixture's letter case.
    driver.ExecSQL("CREATE TABLE " + table
                       + R"( ("ID" INT PRIMARY KEY, "Name" VARCHAR(20), "Price" DOUBLE PRECISION, "Born" DATE,)"
                         R"( "Active" BOOLEAN))",
                   {});
    Fill(driver, table, rows);
    return PostgreFixture{&driver, table};
}

std::unique_ptr<TDataSet> PostgreQuery(const std::vector<conformance::Row>& rows)
{
    const std::optional<PostgreFixture> fixture = Postgre(rows);
    return fixture ? fixture->driver->OpenQuery(R"(SELECT "ID", "Name", "Price", "Born", "Active" FROM )"
                                                    + fixture->table + R"( ORDER BY "ID")",
                                                {})
                   : nullptr;
}

std::unique_ptr<TDataSet> PostgreTable(const std::vector<conformance::Row>& rows)
{
    const std::optional<PostgreFixture> fixture = Postgre(rows);
    return fixture ? fixture->driver->CreateTableDataSet(fixture->table) : nullptr;
}

INSTANTIATE_TEST_SUITE_P(Drivers, DataSetConformance,
                         ::testing::Values(conformance::Factory{"SQLiteQuery", SQLiteQuery, false},
                                           conformance::Factory{"SQLiteTable", SQLiteTable, true},
                                           conformance::Factory{"MySQLQuery", MySQLQuery, false},
                                           conformance::Factory{"MySQLTable", MySQLTable, true},
                                           conformance::Factory{"FirebirdQuery", FirebirdQuery, false},
                                           conformance::Factory{"FirebirdTable", FirebirdTable, true},
                                           conformance::Factory{"PostgreQuery", PostgreQuery, false},
                                           conformance::Factory{"PostgreTable", PostgreTable, true}),
                         conformance::FactoryName);

} // namespace
} // namespace vornal
