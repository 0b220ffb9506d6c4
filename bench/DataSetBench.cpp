// Opening and walking a 1,000,000-row SQLite result through the query data set
// (fetched by the SQLite statement layer), against a bare sqlite3 step loop
// over the same query in the same run.
// Prints both times, the memory the data set holds per row (what the open
// adds to the process's resident memory) against the row's value bytes
// (memory ratio), and the ratio of the data set's speed to the bare loop's
// (1 = as fast).
#include "BenchTiming.h"
#include "LargeBuffer.h"
#include "OneCpu.h"
#include "ProcessMemory.h"
#include "QueryDataSet.h"
#include "SQLiteStatement.h"
#include "SqliteCheck.h"
#include <sqlite3.h>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRows = 1000000;
const char* kQuery = "SELECT id, name, price, qty FROM t";

using bench::Check;

void CreateTable(sqlite3* db)
{
    Check(sqlite3_exec(db, "CREATE TABLE t(id INTEGER, name TEXT, price REAL, qty INTEGER);"
                           "BEGIN;", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?)", -1, &insert, nullptr), db);
    char name[32];
    for (int i = 0; i < kRows; ++i) {
        const int length = std::snprintf(name, sizeof name, "customer %d", i % 5000);
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_text(insert, 2, name, length, SQLITE_TRANSIENT);
        if (i % 10 == 0)
            sqlite3_bind_null(insert, 3);
        else
            sqlite3_bind_double(insert, 3, i * 0.25);
        sqlite3_bind_int(insert, 4, i % 97);
        Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
}

struct Totals {
    long long ids = 0, qty = 0, textLength = 0, nulls = 0;
    double price = 0;
};

Totals BareLoop(sqlite3* db)
{
    Totals t;
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr), db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        t.ids += sqlite3_column_int64(stmt, 0);
        sqlite3_column_text(stmt, 1);
        t.textLength += sqlite3_column_bytes(stmt, 1);
        if (sqlite3_column_type(stmt, 2) == SQLITE_NULL)
            ++t.nulls;
        else
            t.price += sqlite3_column_double(stmt, 2);
        t.qty += sqlite3_column_int64(stmt, 3);
    }
    sqlite3_finalize(stmt);
    return t;
}

// The SQLite statement layer that the SQLite driver and the local SQL engine
// fetch with; declared types give the field types.
struct SqliteRowSource : TRowSource {
    sqlite3* db;
    explicit SqliteRowSource(sqlite3* connection) : db(connection) {}

    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override
    {
        TSQLiteStatement(*db, sql).Fetch(params, defs, rows);
    }
};

Totals DataSetWalk(TQueryDataSet& query, size_t& heldBytes, double& openSeconds)
{
    const size_t before = bench::ResidentBytes();
    openSeconds = bench::Seconds([&] { query.Open(); });
    heldBytes = bench::ResidentBytes() - before;
    Totals t;
    TField& id = query.FieldByName("id");
    TField& name = query.FieldByName("name");
    TField& price = query.FieldByName("price");
    TField& qty = query.FieldByName("qty");
    for (query.First(); !query.Eof(); query.Next()) {
        t.ids += id.AsLargeInt();
        t.textLength += name.AsString().size(); // ASCII names: characters = bytes
        if (price.IsNull())
            ++t.nulls;
        else
            t.price += price.AsFloat();
        t.qty += qty.AsLargeInt();
    }
    query.Close();
    return t;
}

// What writing the same amount of fresh memory costs on this machine: the data
// set's rows are new memory at every open, the bare loop keeps nothing. The
// memory is asked for as the column store asks for its own.
double FreshMemorySeconds(size_t bytes)
{
    return bench::Seconds([bytes] {
        char* block = static_cast<char*>(AllocateLargePages(bytes));
        for (size_t i = 0; i < bytes; i += 4096)
            block[i] = char(i);
        volatile char sink = block[bytes / 2];
        (void)sink;
        FreeLargePages(block, bytes);
    });
}

} // namespace

int main()
try {
    bench::StayOnOneCpu();
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 1;
    CreateTable(db);
    TQueryDataSet query(std::make_shared<SqliteRowSource>(db));
    query.SetSQL(kQuery);

    double bare = 1e9, ours = 1e9, open = 1e9;
    Totals expected, got;
    size_t heldBytes = 0;
    for (int run = 0; run < 3; ++run) {
        bare = std::min(bare, bench::Seconds([&] { expected = BareLoop(db); }));
        double openSeconds = 0;
        size_t held = 0;
        const double total = bench::Seconds([&] { got = DataSetWalk(query, held, openSeconds); });
        heldBytes = std::max(heldBytes, held); // a later open may reuse memory the first one left
        if (total < ours)
            ours = total, open = openSeconds;
    }
    sqlite3_close(db);
    if (got.ids != expected.ids || got.qty != expected.qty || got.nulls != expected.nulls ||
        got.textLength != expected.textLength || got.price != expected.price) {
        std::printf("the data set read other values than the bare loop\n");
        return 1;
    }
    std::printf("rows: %d\n", kRows);
    std::printf("bare sqlite3 step loop: %.3f s\n", bare);
    std::printf("query data set open + walk: %.3f s (open %.3f s, walk %.3f s)\n", ours, open, ours - open);
    // The values themselves: 8 bytes per number that is there, the name's characters.
    const double rawBytes = (8.0 * (3 * kRows - got.nulls) + double(got.textLength)) / kRows;
    std::printf("memory held per row: %.1f bytes (the row's values: %.1f bytes)\n", double(heldBytes) / kRows, rawBytes);
    std::printf("memory ratio: %.2f\n", double(heldBytes) / kRows / rawBytes);
    std::printf("writing as much fresh memory alone: %.3f s\n", FreshMemorySeconds(heldBytes));
    std::printf("ratio: %.2f\n", bare / ours);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
