// 1,000,000 records (integer key, float, 40-byte text, date) inserted, read by
// Get Equal in random key order and stepped through, each call through
// BtrieveCallWithClient on the loaded engine library, against SQLite doing the
// same work on the same rows in the same run: an index on the key, prepared
// statements, WAL with synchronous NORMAL, one statement per insert, the same
// page-cache budget. Prints the times and the ratios SQLite time / engine time.
#include "BTRVAPI32.h"
#include "BenchTiming.h"
#include "BtrvBenchFiles.h"
#include "OneCpu.h"
#include "SqliteCheck.h"

#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vornal;

namespace {

constexpr int kRecords = 1000000;
constexpr int kCachePages = 16384; // 64 MiB of 4 KiB pages, for both
// 4 + 8 + 40 + 1 + 1 + 2 bytes, laid out by ToRecord: id at 0, amount at 4, name at 12, day at 52,
// month at 53, year at 54.
constexpr std::uint16_t kRecordLength = 56;

// The in-memory form of a row, which SQLite binds field by field; the engine gets it packed by
// ToRecord, so the struct's own padding never reaches the file.
struct Row {
    std::int32_t id;
    double amount;
    char name[40];
    std::uint8_t day, month;
    std::uint16_t year;
};

// Every value derives from the id alone, so both sides store identical rows; id 30 gives amount
// 7.5, name "customer 30", day 3, month 7, year 2005.
Row MakeRow(std::int32_t id)
{
    Row r{};
    r.id = id;
    r.amount = id * 0.25;
    std::snprintf(r.name, sizeof r.name, "customer %d", id % 5000);
    r.day = std::uint8_t(1 + id % 28);
    r.month = std::uint8_t(1 + id % 12);
    r.year = std::uint16_t(2000 + id % 25);
    return r;
}

// p needs at least kRecordLength bytes; the memset zeroes any byte not copied, and the name keeps
// the zeros MakeRow's blank Row left after its text.
void ToRecord(const Row& r, char* p)
{
    std::memset(p, 0, kRecordLength);
    std::memcpy(p, &r.id, 4);
    std::memcpy(p + 4, &r.amount, 8);
    std::memcpy(p + 12, r.name, 40);
    p[52] = char(r.day);
    p[53] = char(r.month);
    std::memcpy(p + 54, &r.year, 2);
}

using bench::Check;

using bench::Expect;

// checksum adds id plus day for each record read, first by lookup, then by scan, so both sides can
// be compared at the end.
struct Times {
    double insert = 0, lookup = 0, scan = 0;
    long long checksum = 0;
};

Times Engine(const std::string& path, const std::vector<std::int32_t>& order)
{
    Times t;
    bench::EngineFile file(QString::fromStdString(path), 'B', 'B');
    // key 0: the integer id, unique
    Expect(file.CreateWithIntegerKey(kRecordLength, false), "create");
    Expect(file.Open(), "open");
    char data[256] = {};
    std::uint16_t length = 0;
    t.insert = bench::Seconds([&] {
        for (std::int32_t id = 0; id < kRecords; ++id) {
            ToRecord(MakeRow(id), data);
            // The length is passed by reference to every call, so it is set again before each one.
            length = kRecordLength;
            Expect(file.Call(B_INSERT, data, length, 0), "insert");
        }
    });
    long long sum = 0;
    t.lookup = bench::Seconds([&] {
        for (std::int32_t id : order) {
            // The key buffer held the path for Create and Open; Get Equal reads its searched id
            // from the first four bytes.
            std::memcpy(file.key, &id, 4);
            length = sizeof data;
            Expect(file.Call(B_GET_EQUAL, data, length, 0), "get equal");
            std::int32_t got;
            std::memcpy(&got, data, 4);
            // data[52] is the day byte, 1 to 28, the same value SQLite's column 3 adds.
            sum += got + data[52];
        }
    });
    t.scan = bench::Seconds([&] {
        length = sizeof data;
        std::int16_t s = file.Call(B_STEP_FIRST, data, length, -1);
        while (s == 0) {
            std::int32_t got;
            std::memcpy(&got, data, 4);
            sum += got + data[52];
            length = sizeof data;
            s = file.Call(B_STEP_NEXT, data, length, -1);
        }
        // End of file is how the step loop ends; any other nonzero status throws.
        Expect(s == B_END_OF_FILE ? 0 : s, "step");
    });
    // Each id appears once in order and once in the scan, so the sum counts every record twice, as
    // SQLite's does.
    t.checksum = sum;
    Expect(file.Close(), "close");
    return t;
}

Times Sqlite(const std::string& path, const std::vector<std::int32_t>& order)
{
    Times t;
    sqlite3* db = nullptr;
    Check(sqlite3_open(path.c_str(), &db), db);
    // The unique index on id serves the WHERE id = ? lookups, matching the engine's unique integer
    // key.
    const std::string setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-" +
                              std::to_string(kCachePages * 4) +
                              "; CREATE TABLE t(id INTEGER, amount REAL, name TEXT, day INTEGER, month INTEGER, "
                              "year INTEGER); CREATE UNIQUE INDEX t_id ON t(id);";
    Check(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?, ?, ?, ?, ?)", -1, &insert, nullptr), db);
    t.insert = bench::Seconds([&] {
        for (std::int32_t id = 0; id < kRecords; ++id) {
            const Row r = MakeRow(id);
            sqlite3_bind_int(insert, 1, r.id);
            sqlite3_bind_double(insert, 2, r.amount);
            // Length -1 binds the name up to its terminating zero; r lives until after the step
            // and reset that use it.
            sqlite3_bind_text(insert, 3, r.name, -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, r.day);
            sqlite3_bind_int(insert, 5, r.month);
            sqlite3_bind_int(insert, 6, r.year);
            Check(sqlite3_step(insert), db);
            // Resetting lets the same prepared statement run again with the next row's bindings.
            sqlite3_reset(insert);
        }
    });
    sqlite3_finalize(insert);
    sqlite3_stmt* lookup = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT id, amount, name, day, month, year FROM t WHERE id = ?", -1, &lookup,
                             nullptr),
          db);
    long long sum = 0;
    t.lookup = bench::Seconds([&] {
        for (std::int32_t id : order) {
            sqlite3_bind_int(lookup, 1, id);
            if (sqlite3_step(lookup) != SQLITE_ROW)
                throw std::runtime_error("sqlite lookup found nothing");
            sum += sqlite3_column_int(lookup, 0) + sqlite3_column_int(lookup, 3);
            // Read and dropped, so each row fetches every column, as the engine's record copy
            // does.
            sqlite3_column_double(lookup, 1);
            sqlite3_column_text(lookup, 2);
            sqlite3_reset(lookup);
        }
    });
    sqlite3_finalize(lookup);
    sqlite3_stmt* scan = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT id, amount, name, day, month, year FROM t", -1, &scan, nullptr), db);
    t.scan = bench::Seconds([&] {
        while (sqlite3_step(scan) == SQLITE_ROW) {
            sum += sqlite3_column_int(scan, 0) + sqlite3_column_int(scan, 3);
            sqlite3_column_double(scan, 1);
            sqlite3_column_text(scan, 2);
        }
    });
    sqlite3_finalize(scan);
    sqlite3_close(db);
    t.checksum = sum;
    return t;
}

} // namespace

int main()
try {
    bench::StayOnOneCpu();
    // Set before the library loads, giving the engine the same page budget SQLite gets.
    qputenv("VORNAL_BTRV_CACHE_PAGES", QByteArray::number(kCachePages));
    if (LoadBtrieveLibrary() != 0) {
        std::printf("the engine library did not load\n");
        return 1;
    }
    QTemporaryDir dir;
    std::vector<std::int32_t> order(kRecords);
    std::iota(order.begin(), order.end(), 0);
    // A fixed seed makes every run look up the same sequence, and the shuffled permutation visits
    // each key exactly once.
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    const Times engine = Engine(dir.filePath("bench.btr").toStdString(), order);
    const Times sqlite = Sqlite(dir.filePath("bench.db").toStdString(), order);
    // Equal sums mean both sides read the same ids and days; a wrong record from either shows up
    // here.
    if (engine.checksum != sqlite.checksum) {
        std::printf("the engine read other values than SQLite\n");
        return 1;
    }
    std::printf("records: %d\n", kRecords);
    std::printf("%-26s %10s %10s %8s\n", "", "engine s", "SQLite s", "ratio");
    std::printf("%-26s %10.3f %10.3f %8.2f\n", "insert (one call each)", engine.insert, sqlite.insert,
                sqlite.insert / engine.insert);
    std::printf("%-26s %10.3f %10.3f %8.2f\n", "Get Equal, random order", engine.lookup, sqlite.lookup,
                sqlite.lookup / engine.lookup);
    std::printf("%-26s %10.3f %10.3f %8.2f\n", "step through", engine.scan, sqlite.scan, sqlite.scan / engine.scan);
    std::printf("insert ratio: %.2f\n", sqlite.insert / engine.insert);
    std::printf("lookup ratio: %.2f\n", sqlite.lookup / engine.lookup);
    // Lookup and scan only, insert left out; SQLite taking 3.0 s against the engine's 1.5 s prints
    // 2.00.
    std::printf("ratio: %.2f\n", (sqlite.lookup + sqlite.scan) / (engine.lookup + engine.scan));
    char scratch[256] = {};
    char position[128] = {};
    std::uint16_t length = 0;
    // Stops the engine through a bare call before its library is unloaded.
    BtrieveCall(B_STOP, position, scratch, length, scratch, 0);
    UnloadBtrieveLibrary();
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
