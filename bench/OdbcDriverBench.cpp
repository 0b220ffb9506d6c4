// Opening and walking a 100,000-row query through the ODBC back end's query
// data set (MariaDB's ODBC driver), against a bare SQLFetch loop with bound
// columns over the same query on the same server in the same run.
// Both sides open anew each time; the first open in a fresh process
// ("first open ratio", what a user waits for) and the best warm round ("ratio")
// are printed, each as bare time / ours (1 = as fast).
// The server comes from VORNAL_MYSQL_HOST, _PORT, _USER, _PASSWORD and
// _DATABASE; the driver library is named by its path.
#include "BenchTiming.h"
#include "MySQLDialect.h"
#include "MySQLRowSource.h"
#include "OdbcConnect.h"
#include "OdbcRowSource.h"
#include "SalesQueryBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRows = 100000;

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

QString DriverLibrary()
{
    for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs))
        if (QFile::exists("/usr/lib/" + folder + "/odbc/libmaodbc.so"))
            return "/usr/lib/" + folder + "/odbc/libmaodbc.so";
    return QString();
}

QString ConnectionString()
{
    return OdbcDriverConnectionString(DriverLibrary(), {{"Server", Env("VORNAL_MYSQL_HOST")},
                                                        {"Port", Env("VORNAL_MYSQL_PORT")},
                                                        {"Database", Env("VORNAL_MYSQL_DATABASE")},
                                                        {"UID", Env("VORNAL_MYSQL_USER")},
                                                        {"PWD", Env("VORNAL_MYSQL_PASSWORD")},
                                                        {"CHARSET", "utf8mb4"}});
}

// This run's table, named once so that the processes it forks read it too.
QString Table()
{
    static const QString name = QStringLiteral("bench_odbc_%1").arg(QCoreApplication::applicationPid());
    return name;
}

QString Query()
{
    return "SELECT id, name, amount, day FROM " + Table();
}

using Totals = bench::SalesTotals;

void Check(SQLRETURN rc, const char* what)
{
    if (!SQL_SUCCEEDED(rc))
        throw std::runtime_error(what);
}

Totals BareLoop()
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLHSTMT stmt = nullptr;
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "environment");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "connection");
    const QByteArray connection = ConnectionString().toUtf8();
    Check(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.constData(), SQL_NTS, nullptr, 0, nullptr,
                           SQL_DRIVER_NOPROMPT),
          "connect");
    Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "statement");
    const QByteArray sql = Query().toUtf8();
    Check(SQLExecDirect(stmt, (SQLCHAR*)sql.constData(), SQL_NTS), "query");
    SQLBIGINT id = 0;
    char name[256];
    double amount = 0;
    DATE_STRUCT day{};
    SQLLEN idLength = 0, nameLength = 0, amountLength = 0, dayLength = 0;
    SQLBindCol(stmt, 1, SQL_C_SBIGINT, &id, 0, &idLength);
    SQLBindCol(stmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength);
    SQLBindCol(stmt, 3, SQL_C_DOUBLE, &amount, 0, &amountLength);
    SQLBindCol(stmt, 4, SQL_C_TYPE_DATE, &day, 0, &dayLength);
    Totals t;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        t.ids += id;
        t.textLength += nameLength;
        if (amountLength == SQL_NULL_DATA)
            ++t.nulls;
        else
            t.amount += amount;
        if (dayLength != SQL_NULL_DATA)
            ++t.days;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return t;
}

TOdbcDialect Dialect()
{
    return {MySQLLexicalRules(true), QuoteMySQLName, false};
}

Totals BackEndWalk()
{
    auto session = std::make_shared<TOdbcSession>();
    session->connection = Odbc().Connect(ConnectionString());
    TQueryDataSet query(std::make_shared<TOdbcRowSource>(session, Dialect()));
    query.SetSQL(Query());
    query.Open();
    return bench::WalkSales(query);
}

} // namespace

int main(int argc, char** argv)
try {
    QCoreApplication app(argc, argv);
    if (Env("VORNAL_MYSQL_HOST").isEmpty() || DriverLibrary().isEmpty()) {
        std::printf("skipped: no MariaDB server (VORNAL_MYSQL_HOST) or no MariaDB ODBC driver (odbc-mariadb)\n");
        return 0;
    }
    auto session = std::make_shared<TOdbcSession>();
    session->connection = Odbc().Connect(ConnectionString());
    TOdbcRowSource setup(session, Dialect());
    setup.Execute("DROP TABLE IF EXISTS " + Table(), {});
    setup.Execute("CREATE TABLE " + Table() + " (id INT, name VARCHAR(40), amount DOUBLE, day DATE)", {});
    setup.Execute("INSERT INTO " + Table()
                      + " SELECT seq, CONCAT('customer ', seq % 5000), IF(seq % 10 = 0, NULL, seq * 0.25),"
                        " DATE '2024-01-01' + INTERVAL (seq % 365) DAY FROM seq_0_to_99999",
                  {});
    Totals expected, got;
    const bench::AnchorAndOurs first = bench::FirstInFreshProcess([] { BareLoop(); }, [] { BackEndWalk(); });
    const bench::AnchorAndOurs best =
        bench::FastestInTurn(3, [&] { expected = BareLoop(); }, [&] { got = BackEndWalk(); });
    setup.Execute("DROP TABLE " + Table(), {});
    if (!(got == expected)) {
        std::printf("the back end read other values than the bare loop\n");
        return 1;
    }
    bench::PrintAgainstBareLoop(kRows, "bare SQLFetch loop (connect, query, fetch bound columns)",
                                "ODBC back end query data set (connect, open, walk)", first, best);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
