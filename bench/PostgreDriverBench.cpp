// Opening and walking a 100,000-row query through the PostgreSQL driver's
// query data set, against a bare libpq loop over the same query on the same
// server in the same run. Both sides open anew each time; the first open in a fresh process
// ("first open ratio", what a user waits for) and the best warm round ("ratio")
// are printed, each as bare time / ours (1 = as fast).
// The server comes from VORNAL_PG_HOST, _PORT, _USER, _PASSWORD and _DATABASE.
#include "BenchTiming.h"
#include "ConnectionPostgre.h"
#include "SalesQueryBench.h"

#include <QCoreApplication>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRows = 100000;

QString Env(const char* name)
{
    return qEnvironmentVariable(name);
}

// This run's table, named once so that the processes it forks read it too.
QString Table()
{
    static const QString name = QStringLiteral("bench_sales_%1").arg(QCoreApplication::applicationPid());
    return name;
}

QString Query()
{
    return "SELECT id, name, amount, day FROM " + Table();
}

void Configure(TConnectionPostgre& driver)
{
    driver.Server = Env("VORNAL_PG_HOST");
    driver.Port = Env("VORNAL_PG_PORT").toInt() ? Env("VORNAL_PG_PORT").toInt() : 5432;
    driver.UserName = Env("VORNAL_PG_USER");
    driver.Password = {Env("VORNAL_PG_PASSWORD"), true};
    driver.Database = Env("VORNAL_PG_DATABASE");
}

using Totals = bench::SalesTotals;

Totals BareLoop()
{
    const QByteArray values[] = {Env("VORNAL_PG_HOST").toUtf8(), Env("VORNAL_PG_PORT").toUtf8(),
                                 Env("VORNAL_PG_USER").toUtf8(), Env("VORNAL_PG_PASSWORD").toUtf8(),
                                 Env("VORNAL_PG_DATABASE").toUtf8()};
    const char* const keywords[] = {"host", "port", "user", "password", "dbname", nullptr};
    const char* const pointers[] = {values[0].constData(), values[1].constData(), values[2].constData(),
                                    values[3].constData(), values[4].constData(), nullptr};
    PGconn* conn = PQconnectdbParams(keywords, pointers, 0);
    if (PQstatus(conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(conn));
    const QByteArray sql = Query().toUtf8();
    PGresult* result = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(result));
    Totals t;
    for (int r = 0, n = PQntuples(result); r < n; ++r) {
        t.ids += std::atoll(PQgetvalue(result, r, 0));
        t.textLength += PQgetlength(result, r, 1);
        if (PQgetisnull(result, r, 2))
            ++t.nulls;
        else
            t.amount += std::strtod(PQgetvalue(result, r, 2), nullptr);
        if (!PQgetisnull(result, r, 3))
            ++t.days;
    }
    PQclear(result);
    PQfinish(conn);
    return t;
}

Totals DriverWalk()
{
    TConnectionPostgre driver;
    Configure(driver);
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(Query(), {});
    query->Open();
    return bench::WalkSales(*query);
}

} // namespace

int main(int argc, char** argv)
try {
    QCoreApplication app(argc, argv);
    if (Env("VORNAL_PG_HOST").isEmpty()) {
        std::printf("skipped: no PostgreSQL server (VORNAL_PG_HOST is not set)\n");
        return 0;
    }
    TConnectionPostgre setup;
    Configure(setup);
    setup.Connect();
    setup.ExecSQL("DROP TABLE IF EXISTS " + Table(), {});
    setup.ExecSQL("CREATE TABLE " + Table() + " (id INT, name VARCHAR(40), amount NUMERIC(12,2), day DATE)", {});
    setup.ExecSQL("INSERT INTO " + Table()
                      + " SELECT i, 'customer ' || (i % 5000), CASE WHEN i % 10 = 0 THEN NULL ELSE i * 0.25 END,"
                        " DATE '2024-01-01' + (i % 365) FROM generate_series(0, :n - 1) AS i",
                  {{"n", Variant(kRows)}});
    Totals expected, got;
    const bench::AnchorAndOurs first = bench::FirstInFreshProcess([] { BareLoop(); }, [] { DriverWalk(); });
    const bench::AnchorAndOurs best =
        bench::FastestInTurn(3, [&] { expected = BareLoop(); }, [&] { got = DriverWalk(); });
    setup.ExecSQL("DROP TABLE " + Table(), {});
    if (!(got == expected)) {
        std::printf("the driver read other values than the bare loop\n");
        return 1;
    }
    bench::PrintAgainstBareLoop(kRows, "bare libpq loop (connect, query, walk)",
                                "PostgreSQL driver query data set (connect, open, walk)", first, best);
    return 0;
} catch (const vornal::Exception& e) {
    std::printf("failed: %s\n", e.message().toUtf8().constData());
    return 1;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
