// Aggregating 1,000,000 facts over two dimensions (50 and 200 members) with
// Sum and Count: the pivot over the cube file (rows, columns and all totals)
// against SQLite's GROUP BY on the same rows in the same run. Prints the
// cube's build and load times apart and the ratio of SQLite's time to the
// pivot's (above 1: the pivot is faster).
#include "BenchTiming.h"
#include "CubeFile.h"
#include "EtlFile.h"
#include "Pivot.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>

using namespace vornal::olap;
namespace bench = vornal::bench;

namespace {

// One million rows; every 97th one gets a null amount (indices 0, 97, …, 999,973, so 10,310
// nulls), which leaves 989,690 amounts for Count.
constexpr int kFacts = 1000000;

// Runs one or more semicolon-separated statements. On failure it copies SQLite's message, or "?"
// when there is none, frees it, then throws so the try in main prints it.
void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// The seed is fixed, so every run writes the same rows. The customer comes from the seed's bits 8
// and up modulo 50, the item from bits 16 and up modulo 200, and the amount from the low digits
// divided by 100.
void WriteFacts(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // Turning off the journal and syncing, and opening one transaction that is committed only
    // after the last insert, keeps the million inserts out of the timed parts.
    Exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
             "CREATE TABLE facts (customer TEXT, item TEXT, amount REAL); BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO facts VALUES (?, ?, ?)", -1, &insert, nullptr);
    unsigned seed = 12345;
    char customer[32], item[32];
    for (int i = 0; i < kFacts; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so this linear congruential step is well defined.
        seed = seed * 1103515245u + 12345u;
        std::snprintf(customer, sizeof customer, "customer %02u", (seed >> 8) % 50);
        std::snprintf(item, sizeof item, "item %03u", (seed >> 16) % 200);
        sqlite3_bind_text(insert, 1, customer, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, item, -1, SQLITE_TRANSIENT);
        // Null amounts are skipped by SUM and COUNT(amount) alike, which is what the pivot's Sum
        // and Count measures must match.
        if (i % 97 == 0)
            sqlite3_bind_null(insert, 3);
        else
            sqlite3_bind_double(insert, 3, (seed % 100000) / 100.0);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

struct GroupTotals {
    double sum = 0;
    long long count = 0;
    long long groups = 0;
};

// Opens the file read-only and adds up every group's SUM and COUNT, so the totals compare with the
// pivot's corner cell. Groups counts the distinct customer and item pairs present, at most 50 ×
// 200 = 10,000.
GroupTotals GroupBy(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT customer, item, SUM(amount), COUNT(amount) FROM facts GROUP BY customer, item",
                       -1, &stmt, nullptr);
    GroupTotals t;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        t.sum += sqlite3_column_double(stmt, 2);
        t.count += sqlite3_column_int64(stmt, 3);
        ++t.groups;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return t;
}

} // namespace

int main()
{
    try {
        QTemporaryDir dir;
        const QString database = dir.filePath("facts.db");
        WriteFacts(database);
        QFile etl(dir.filePath("facts.volap"));
        etl.open(QIODevice::WriteOnly);
        // Amount and Count both read the amount column, with Sum and Count, mirroring the SELECT
        // in GroupBy.
        etl.write("[Cube]\nName=Facts\nFile=facts.cube\nRows=Customer\nColumns=Item\n"
                  "[Source]\nDatabase=facts.db\nSQL=SELECT customer, item, amount FROM facts\n"
                  "[Dimensions]\nCustomer=customer\nItem=item\n[Measures]\nAmount=amount,Sum\nCount=amount,Count\n");
        etl.close();

        auto start = bench::Clock::now();
        const QString cubeFile = RunEtlFile(etl.fileName());
        const double buildTime = bench::Seconds(start);

        start = bench::Clock::now();
        const OlapCube cube = ReadCubeFile(cubeFile);
        const double loadTime = bench::Seconds(start);

        start = bench::Clock::now();
        const GroupTotals sql = GroupBy(database);
        const double sqlTime = bench::Seconds(start);

        PivotLayout layout;
        layout.rows = {"Customer"};
        layout.columns = {"Item"};
        layout.measures = {"Amount", "Count"};
        start = bench::Clock::now();
        const PivotResult result = ComputePivot(cube, layout);
        const double pivotTime = bench::Seconds(start);

        // The cell at the last row and last column is read as the grand total. Measure 0 is Amount
        // and 1 is Count, in layout order; an empty cell counts as 0.
        const size_t last = result.rows.size() - 1, lastColumn = result.columns.size() - 1;
        const double sum = result.value(last, lastColumn, 0).value_or(0);
        const double count = result.value(last, lastColumn, 1).value_or(0);
        // The sum gets a relative tolerance of 1e-6 because the two sides add in different orders.
        // The count must match exactly.
        if (std::abs(sum - sql.sum) > 1e-6 * std::abs(sql.sum) || count != double(sql.count)) {
            std::fprintf(stderr, "totals differ: pivot %.2f/%.0f, SQLite %.2f/%lld\n", sum, count, sql.sum, sql.count);
            return 1;
        }
        std::printf("cube build (tool):   %.3f s\n", buildTime);
        std::printf("cube file load:      %.3f s\n", loadTime);
        std::printf("SQLite GROUP BY:     %.3f s (%lld groups)\n", sqlTime, sql.groups);
        std::printf("pivot with totals:   %.3f s (%zu rows, %zu columns)\n", pivotTime, result.rows.size(),
                    result.columns.size());
        // Only the pivot's computation is set against SQLite. Building and loading the cube are
        // printed apart and left out of the ratio.
        std::printf("ratio: %.2f\n", sqlTime / pivotTime);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
