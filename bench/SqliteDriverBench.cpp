// Opening and walking a dashboard item on a 100,000-row SQLite table: its query
// has a %Var% placeholder and a :Var parameter, and the item one calculated
// field; against a bare sqlite3 step loop over the same query (the placeholder
// written in, the parameter bound, the calculated value computed in C++) on the
// same file in the same run. Both sides open anew each time; the first open in a fresh process
// ("first open ratio", what a user waits for) and the best warm round ("ratio")
// are printed, each as bare time / ours (1 = as fast).
#include "BenchTiming.h"
#include "Field.h"
#include "OneCpu.h"
#include "QueryDataSet.h"
#include "SalesQueryBench.h"
#include "SqliteCheck.h"
#include "SqliteGridDashboard.h"

#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRows = 100000;
// As the item holds it, and as the bare loop runs it.
const char* kItemQuery = "SELECT id, name, amount, day FROM sales WHERE day >= '%FromDay%' AND id >= :MinId";
const char* kBareQuery = "SELECT id, name, amount, day FROM sales WHERE day >= '2024-01-01' AND id >= ?";
const char* kNetExpression = "[amount] * 0.8";

using bench::Check;

void CreateDatabase(const QString& fileName)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(fileName.toUtf8().constData(), &db), db);
    Check(sqlite3_exec(db, "CREATE TABLE sales(id INTEGER, name TEXT, amount REAL, day DATE); BEGIN;", nullptr,
                       nullptr, nullptr),
          db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO sales VALUES(?, ?, ?, ?)", -1, &insert, nullptr), db);
    char text[32];
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(insert, 1, i);
        const int nameLength = std::snprintf(text, sizeof text, "customer %d", i % 5000);
        sqlite3_bind_text(insert, 2, text, nameLength, SQLITE_TRANSIENT);
        if (i % 10 == 0)
            sqlite3_bind_null(insert, 3);
        else
            sqlite3_bind_double(insert, 3, i * 0.25);
        const int dayLength = std::snprintf(text, sizeof text, "2024-%02d-%02d", 1 + i % 12, 1 + i % 28);
        sqlite3_bind_text(insert, 4, text, dayLength, SQLITE_TRANSIENT);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

struct Totals : bench::SalesTotals {
    double net = 0;
    bool operator==(const Totals&) const = default;
};

Totals BareLoop(const QString& fileName)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, kBareQuery, -1, &stmt, nullptr), db);
    sqlite3_bind_int(stmt, 1, 0);
    Totals t;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        t.ids += sqlite3_column_int64(stmt, 0);
        sqlite3_column_text(stmt, 1);
        t.textLength += sqlite3_column_bytes(stmt, 1);
        if (sqlite3_column_type(stmt, 2) == SQLITE_NULL) {
            ++t.nulls;
        } else {
            const double amount = sqlite3_column_double(stmt, 2);
            t.amount += amount;
            t.net += amount * 0.8;
        }
        if (sqlite3_column_text(stmt, 3))
            ++t.days;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return t;
}

// The item with its calculated field, and the two variables it reads.
struct Dashboard : bench::SqliteGridDashboard {
    explicit Dashboard(const QString& fileName) : SqliteGridDashboard(fileName, "Sales", kItemQuery)
    {
        AddVariable("FromDay", vtString, "'2024-01-01'");
        AddVariable("MinId", vtInteger, "0");
        TCalculatedField* net = item->CalculatedFields()->Add();
        net->SetFieldName("net");
        net->SetDataType(ftFloat);
        net->SetExpression(kNetExpression);
    }

    void AddVariable(const QString& name, TVariableType type, const QString& defaultExpr)
    {
        TDashboardVariable* variable = project.Variables()->Add();
        variable->SetVarName(name);
        variable->SetVarType(type);
        variable->SetDefaultExpr(defaultExpr);
        variable->SetExpression(name);
    }
};

// A new dashboard each time, as the bare loop opens its database anew.
Totals ItemWalk(const QString& fileName)
{
    Dashboard dashboard(fileName);
    dashboard.item->Open();
    TDataSet& query = *dashboard.item->DataSet();
    TField& net = query.FieldByName("net");
    const Totals t = bench::WalkSales<Totals>(query, [&](Totals& totals) { totals.net += net.AsFloat(); });
    dashboard.item->Close();
    return t;
}

} // namespace

int main()
try {
    bench::StayOnOneCpu();
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/bench.db";
    CreateDatabase(fileName);
    bench::SqliteGridDashboard::RegisterClasses();
    Totals expected, got;
    const bench::AnchorAndOurs first =
        bench::FirstInFreshProcess([&] { BareLoop(fileName); }, [&] { ItemWalk(fileName); });
    const bench::AnchorAndOurs best =
        bench::FastestInTurn(3, [&] { expected = BareLoop(fileName); }, [&] { got = ItemWalk(fileName); });
    if (!(got == expected)) {
        std::printf("the item read other values than the bare loop\n");
        return 1;
    }
    bench::PrintAgainstBareLoop(kRows, "bare sqlite3 step loop (open, step, close)",
                                "new dashboard item (substitute, bind, open, calculate, walk)", first, best);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
