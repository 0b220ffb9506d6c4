// The shared data-set conformance table on the drivers' query data sets and
// table data sets, each over a real database.
#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "TxtDriverTestSupport.h"
#include "DataSetConformance.h"
#include "DriverTestSupport.h"
#include "OdbcTestSupport.h"

#include <QFile>

namespace vornal {
namespace {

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

std::unique_ptr<TDataSet> SQLiteQueryInBatches(const std::vector<conformance::Row>& rows)
{
    std::unique_ptr<TQueryDataSet> query = SQLite(rows).OpenQuery(kColumns + "fixture ORDER BY ID", {});
    query->SetFetchBatchSize(2);
    return query;
}

std::unique_ptr<TDataSet> SQLiteTable(const std::vector<conformance::Row>& rows)
{
    return SQLite(rows).CreateTableDataSet("fixture");
}

// One text file for the whole run, emptied and filled through the driver's
// statements for every data set.
TConnectionTXT& Text(const std::vector<conformance::Row>& rows)
{
    static QTemporaryDir dir;
    static TConnectionTXT driver;
    if (driver.Tables()->Count() == 0) {
        driver.Database = dir.path();
        TTxtTable& table = test::DefineTxtTable(driver, "fixture.csv", u',', true,
                                                {{"ID", tdtInteger, 10}, {"Name", tdtString, 20}, {"Price", tdtFloat, 20},
                                                 {"Born", tdtDate, 10}, {"Active", tdtBool, 1}});
        table.FloatFormat = "#0.00##";
        table.CsvFormat = true;
    }
    driver.Disconnect();
    QFile file(dir.filePath("fixture.csv"));
    if (!file.open(QIODevice::WriteOnly) || file.write("ID,Name,Price,Born,Active\r\n") < 0)
        throw Exception("Cannot write the text fixture.");
    file.close();
    Fill(driver, "fixture", rows);
    return driver;
}

std::unique_ptr<TDataSet> TextQuery(const std::vector<conformance::Row>& rows)
{
    return Text(rows).OpenQuery(kColumns + "fixture ORDER BY ID", {});
}

std::unique_ptr<TDataSet> TextTable(const std::vector<conformance::Row>& rows)
{
    return Text(rows).CreateTableDataSet("fixture");
}

// A server's table in the engine's SQL: the stem of its name, its column list
// and the query of its rows, with names as the engine keeps their letter case
// (PostgreSQL folds unquoted names to small letters, Firebird to capitals).
struct ServerSchema {
    const char* stem;
    const char* columns;
    const char* select;
};

// Quoted names keep the fixture's letter case.
constexpr const char* kQuotedSelect = R"(SELECT "ID", "Name", "Price", "Born", "Active" FROM %1 ORDER BY "ID")";
constexpr ServerSchema kMySQLSchema{
    "fixture", "ID INT NOT NULL PRIMARY KEY, Name VARCHAR(20), Price DOUBLE, Born DATE, Active BOOLEAN",
    "SELECT ID, Name, Price, Born, Active FROM %1 ORDER BY ID"};
constexpr ServerSchema kPostgreSchema{"fixture", R"("ID" INT NOT NULL PRIMARY KEY, "Name" VARCHAR(20), "Price" DOUBLE PRECISION,)"
                                      R"( "Born" DATE, "Active" BOOLEAN)",
                                      kQuotedSelect};
constexpr ServerSchema kFirebirdSchema{"FIXTURE", R"("ID" INTEGER NOT NULL PRIMARY KEY, "Name" VARCHAR(20) CHARACTER SET UTF8,)"
                                       R"( "Price" DOUBLE PRECISION, "Born" DATE, "Active" BOOLEAN)",
                                       kQuotedSelect};

// The driver, connected to its server for the whole run, with the table made
// anew from the rows; null without a server.
template <class Driver, class Server>
TConnection* OnServer(const std::vector<conformance::Row>& rows, const ServerSchema& schema, QString& table)
{
    std::optional<Server> server;
    test::CheckServer(server);
    if (!server)
        return nullptr;
    static Driver driver;
    static const QString name = test::UniqueName(schema.stem);
    static bool created = false;
    if (!driver.IsConnected()) {
        test::UseServer(driver, *server);
        driver.Connect();
        std::atexit([] {
            if (driver.IsConnected() && created)
                test::ExecRetryingConflicts(driver, "DROP TABLE " + name);
        });
    }
    if (created)
        test::ExecRetryingConflicts(driver, "DROP TABLE " + name);
    test::ExecRetryingConflicts(driver, "CREATE TABLE " + name + " (" + schema.columns + ")");
    created = true;
    Fill(driver, name, rows);
    table = name;
    return &driver;
}

// The query and the table data set over a server's table.
template <class Driver, class Server>
std::pair<conformance::Factory, conformance::Factory> ServerFactories(const std::string& engine,
                                                                      const ServerSchema& schema)
{
    const auto query = [schema](const std::vector<conformance::Row>& rows) -> std::unique_ptr<TDataSet> {
        QString table;
        TConnection* driver = OnServer<Driver, Server>(rows, schema, table);
        return driver ? driver->OpenQuery(QString::fromLatin1(schema.select).arg(table), {}) : nullptr;
    };
    const auto tableDataSet = [schema](const std::vector<conformance::Row>& rows) -> std::unique_ptr<TDataSet> {
        QString table;
        TConnection* driver = OnServer<Driver, Server>(rows, schema, table);
        return driver ? driver->CreateTableDataSet(table) : nullptr;
    };
    return {{engine + "Query", query, false}, {engine + "Table", tableDataSet, true}};
}

const auto kMySQL = ServerFactories<TConnectionMySQL, test::MySqlServer>("MySQL", kMySQLSchema);
const auto kFirebird = ServerFactories<TConnectionIB, test::FirebirdServer>("Firebird", kFirebirdSchema);
const auto kPostgre = ServerFactories<TConnectionPostgre, test::PgServer>("Postgre", kPostgreSchema);

// The fixture table of the ODBC runs, one name for the whole run.
const QString& OdbcFixtureName()
{
    static const QString name = test::UniqueName("odbcfixture");
    return name;
}

// The ODBC back end's test connection, connected for the whole run, with the
// table made anew from the rows; null without the driver or its server.
TConnection* OverOdbc(const std::vector<conformance::Row>& rows, test::OdbcTestDialect dialect)
{
    static QTemporaryDir dir;
    static test::TOdbcTestConnection mariadb;
    static test::TOdbcTestConnection sqlite;
    const QString& name = OdbcFixtureName();
    test::TOdbcTestConnection& driver = dialect == test::OdbcTestDialect::MariaDB ? mariadb : sqlite;
    if (!driver.IsConnected()) {
        if (dialect == test::OdbcTestDialect::MariaDB) {
            std::optional<test::MySqlServer> server;
            test::CheckServer(server);
            if (!server || !test::CheckOdbcDriver("libmaodbc.so"))
                return nullptr;
            driver.ConnectionString = test::MariaDBOdbcString(*server);
            std::atexit([] {
                if (mariadb.IsConnected())
                    mariadb.ExecSQL("DROP TABLE IF EXISTS " + OdbcFixtureName(), {});
            });
        } else {
            if (!test::CheckOdbcDriver("libsqlite3odbc.so"))
                return nullptr;
            test::CreateDatabaseFile(dir.path() + "/odbc.db", "");
            driver.ConnectionString = test::SQLiteOdbcString(dir.path() + "/odbc.db");
        }
        driver.Dialect = dialect;
        driver.Connect();
    }
    driver.ExecSQL("DROP TABLE IF EXISTS " + name, {});
    // MariaDB's ODBC driver reports BOOLEAN (TINYINT(1)) as a small integer and BIT(1) as a Boolean.
    QString columns = QString::fromLatin1(kMySQLSchema.columns);
    if (dialect == test::OdbcTestDialect::MariaDB)
        columns.replace("BOOLEAN", "BIT(1)");
    driver.ExecSQL("CREATE TABLE " + name + " (" + columns + ")", {});
    Fill(driver, name, rows);
    return &driver;
}

std::pair<conformance::Factory, conformance::Factory> OdbcFactories(const std::string& engine,
                                                                    test::OdbcTestDialect dialect)
{
    const auto query = [dialect](const std::vector<conformance::Row>& rows) -> std::unique_ptr<TDataSet> {
        TConnection* driver = OverOdbc(rows, dialect);
        return driver ? driver->OpenQuery(QString::fromLatin1(kMySQLSchema.select).arg(OdbcFixtureName()), {})
                      : nullptr;
    };
    const auto table = [dialect](const std::vector<conformance::Row>& rows) -> std::unique_ptr<TDataSet> {
        TConnection* driver = OverOdbc(rows, dialect);
        return driver ? driver->CreateTableDataSet(OdbcFixtureName()) : nullptr;
    };
    return {{engine + "Query", query, false}, {engine + "Table", table, true}};
}

const auto kOdbcMariaDB = OdbcFactories("OdbcMariaDB", test::OdbcTestDialect::MariaDB);
const auto kOdbcSQLite = OdbcFactories("OdbcSQLite", test::OdbcTestDialect::SQLite);

INSTANTIATE_TEST_SUITE_P(Drivers, DataSetConformance,
                         ::testing::Values(conformance::Factory{"SQLiteQuery", SQLiteQuery, false},
                                           conformance::Factory{"SQLiteQueryInBatches", SQLiteQueryInBatches, false},
                                           conformance::Factory{"SQLiteTable", SQLiteTable, true},
                                           conformance::Factory{"TextQuery", TextQuery, false},
                                           conformance::Factory{"TextTable", TextTable, true}, kMySQL.first,
                                           kMySQL.second, kFirebird.first, kFirebird.second, kPostgre.first,
                                           kPostgre.second, kOdbcMariaDB.first, kOdbcMariaDB.second,
                                           kOdbcSQLite.first, kOdbcSQLite.second),
                         conformance::FactoryName);

} // namespace
} // namespace vornal
