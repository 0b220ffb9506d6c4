// A walk in key order (Get First, then Get Next to the end) through 1,000,000
// records against the same walk through 100,000, with the engine's default
// page cache: "walk ratio" is ten times the smaller walk / the larger walk's
// time, 1.0 where the walk grows linearly; a cache that thrashes on the
// larger file shows as a fraction of that. Records are inserted in random key
// order, so the walk visits them in random order, and the larger file (about
// 130 MB) outgrows the CPU caches where the smaller nearly fits; no walk in
// key order grows linearly then. The anchor: SQLite with the same records
// inserted in the same order into a table indexed on the key, walked through
// the index ("sqlite walk ratio"); "walk ratio against sqlite" is the
// engine's walk ratio / SQLite's.
#include "BTRVAPI32.h"
#include "BenchTiming.h"
#include "BtrvBenchFiles.h"
#include "SqliteCheck.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

using namespace vornal;

namespace {

constexpr std::uint16_t kWalkRecordLength = 100;
constexpr std::size_t kInsertsPerTransaction = 20000;

// Keys 1 to count in the random order both sides insert them in.
std::vector<std::int32_t> InsertOrder(std::int32_t count)
{
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(count));
    return order;
}

// The record of a key: the key, then a letter repeated to the record length.
void FillRecord(char (&record)[kWalkRecordLength], std::int32_t id)
{
    std::memset(record, 'a' + id % 26, sizeof record);
    std::memcpy(record, &id, 4);
}

// A file of records 1 to count inserted in random key order.
void MakeFile(const QString& path, std::int32_t count)
{
    const std::vector<std::int32_t> order = InsertOrder(count);
    bench::EngineFile file(path, 'W', 'K');
    bench::Expect(file.CreateWithIntegerKey(kWalkRecordLength, false), "create");
    bench::Expect(file.Open(), "open");
    char record[kWalkRecordLength];
    // In transactions, so that making the files takes seconds.
    char none[1] = {};
    std::uint16_t noLength = 0;
    for (std::size_t done = 0; done < order.size(); ++done) {
        const std::int32_t id = order[done];
        if (done % kInsertsPerTransaction == 0) {
            if (done > 0)
                bench::Expect(file.Call(B_END_TRAN, none, noLength, 0), "end transaction");
            bench::Expect(file.Call(B_BEGIN_TRAN, none, noLength, 0), "begin transaction");
        }
        FillRecord(record, id);
        std::uint16_t length = kWalkRecordLength;
        bench::Expect(file.Call(B_INSERT, record, length, 0), "insert");
    }
    bench::Expect(file.Call(B_END_TRAN, none, noLength, 0), "end transaction");
    bench::Expect(file.Close(), "close");
}

// Seconds of a walk in key order through the file, opened afresh; throws
// unless it meets every record once, in order.
double Walk(const QString& path, std::int32_t count)
{
    bench::EngineFile file(path, 'W', 'K');
    bench::Expect(file.Open(), "open");
    char record[kWalkRecordLength];
    std::int32_t expected = 1;
    const double seconds = bench::Seconds([&] {
        std::uint16_t length = kWalkRecordLength;
        std::int16_t status = file.Call(B_GET_FIRST, record, length, 0);
        while (status == 0) {
            std::int32_t id;
            std::memcpy(&id, record, 4);
            if (id != expected++)
                throw std::runtime_error("the walk left the key order");
            length = kWalkRecordLength;
            status = file.Call(B_GET_NEXT, record, length, 0);
        }
        bench::Expect(status == B_END_OF_FILE ? 0 : status, "get next");
    });
    if (expected != count + 1)
        throw std::runtime_error("the walk missed records");
    bench::Expect(file.Close(), "close");
    return seconds;
}

// The same records in a SQLite table indexed on the key, inserted in the same
// order and in transactions of the same size.
void MakeSqlite(const std::string& path, std::int32_t count)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(path.c_str(), &db), db);
    bench::Check(sqlite3_exec(db, "CREATE TABLE t(id INTEGER, rest BLOB); CREATE UNIQUE INDEX t_id ON t(id);",
                              nullptr, nullptr, nullptr),
                 db);
    sqlite3_stmt* insert = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?, ?)", -1, &insert, nullptr), db);
    const std::vector<std::int32_t> order = InsertOrder(count);
    char record[kWalkRecordLength];
    for (std::size_t done = 0; done < order.size(); ++done) {
        if (done % kInsertsPerTransaction == 0)
            bench::Check(sqlite3_exec(db, done > 0 ? "COMMIT; BEGIN" : "BEGIN", nullptr, nullptr, nullptr), db);
        FillRecord(record, order[done]);
        sqlite3_bind_int(insert, 1, order[done]);
        sqlite3_bind_blob(insert, 2, record + 4, kWalkRecordLength - 4, SQLITE_STATIC);
        bench::Check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Seconds of SQLite's walk through the index on a fresh connection, with the
// same checks as the engine's walk.
double WalkSqlite(const std::string& path, std::int32_t count)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(path.c_str(), &db), db);
    sqlite3_stmt* walk = nullptr;
    char record[kWalkRecordLength];
    std::int32_t expected = 1;
    const double seconds = bench::Seconds([&] {
        bench::Check(sqlite3_prepare_v2(db, "SELECT id, rest FROM t INDEXED BY t_id ORDER BY id", -1, &walk, nullptr),
                     db);
        int rc;
        while ((rc = sqlite3_step(walk)) == SQLITE_ROW) {
            const std::int32_t id = sqlite3_column_int(walk, 0);
            if (id != expected++ || sqlite3_column_bytes(walk, 1) != kWalkRecordLength - 4)
                throw std::runtime_error("the SQLite walk left the key order");
            std::memcpy(record, &id, 4);
            std::memcpy(record + 4, sqlite3_column_blob(walk, 1), kWalkRecordLength - 4);
        }
        bench::Check(rc, db);
    });
    sqlite3_finalize(walk);
    sqlite3_close(db);
    if (expected != count + 1)
        throw std::runtime_error("the SQLite walk missed records");
    return seconds;
}

} // namespace

int main()
{
    qunsetenv("VORNAL_BTRV_CACHE_PAGES");
    return bench::RunOnEngineFile(
        "small.btr", [](const QString& path) { MakeFile(path, 100000); },
        [](const QString& small) {
            const QDir dir = QFileInfo(small).dir();
            const QString large = dir.filePath("large.btr");
            const std::string smallDb = dir.filePath("small.db").toStdString();
            const std::string largeDb = dir.filePath("large.db").toStdString();
            MakeFile(large, 1000000);
            MakeSqlite(smallDb, 100000);
            MakeSqlite(largeDb, 1000000);
            // Each walk's fastest of two, as on a shared machine one disturbed
            // round decides nothing.
            double smallWalk = 1e9, largeWalk = 1e9, smallSqlite = 1e9, largeSqlite = 1e9;
            for (int round = 0; round < 2; ++round) {
                smallWalk = std::min(smallWalk, Walk(small, 100000));
                largeWalk = std::min(largeWalk, Walk(large, 1000000));
                smallSqlite = std::min(smallSqlite, WalkSqlite(smallDb, 100000));
                largeSqlite = std::min(largeSqlite, WalkSqlite(largeDb, 1000000));
            }
            const double ratio = 10 * smallWalk / largeWalk;
            const double sqliteRatio = 10 * smallSqlite / largeSqlite;
            std::printf("engine walk, 100,000 records: %.3f s\n", smallWalk);
            std::printf("engine walk, 1,000,000 records: %.3f s\n", largeWalk);
            std::printf("SQLite walk, 100,000 records: %.3f s\n", smallSqlite);
            std::printf("SQLite walk, 1,000,000 records: %.3f s\n", largeSqlite);
            std::printf("engine file, 1,000,000 records: %.1f MB\n", double(QFileInfo(large).size()) / 1e6);
            std::printf("SQLite file, 1,000,000 records: %.1f MB\n",
                        double(QFileInfo(QString::fromStdString(largeDb)).size()) / 1e6);
            std::printf("walk ratio: %.2f\n", ratio);
            std::printf("sqlite walk ratio: %.2f\n", sqliteRatio);
            std::printf("walk ratio against sqlite: %.2f\n", ratio / sqliteRatio);
            return 0;
        });
}
