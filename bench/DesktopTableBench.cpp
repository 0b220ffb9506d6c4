// A query with WHERE over a 100,000-row dBase file through the desktop-table
// driver (connecting, reading the file into the local SQL engine, the query,
// the last result row), against a bare shapelib loop reading and filtering
// the same file through the same buffered file hooks as the driver, in the
// same run. The results are compared; prints both
// times and the ratio of the loop's time to the driver's (1 = as fast,
// lower = the driver is slower).
#include "BenchTiming.h"
#include "ConnectionBDE.h"
#include "OneCpu.h"
#include "ShapelibReadHooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace vornal;

namespace {

constexpr int kRows = 100000;
const QString kQuery =
    QStringLiteral("SELECT ID, AMOUNT FROM sales WHERE REGION = 'r07' AND AMOUNT > 500 ORDER BY ID");

void WriteDbf(const QString& path)
{
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    if (!dbf)
        throw std::runtime_error("cannot write the dBase file");
    DBFAddField(dbf, "ID", FTInteger, 8, 0);
    DBFAddField(dbf, "REGION", FTString, 3, 0);
    DBFAddField(dbf, "AMOUNT", FTDouble, 10, 2);
    DBFAddField(dbf, "NOTE", FTString, 20, 0);
    char region[8];
    for (int i = 0; i < kRows; ++i) {
        std::snprintf(region, sizeof region, "r%02d", i % 50);
        DBFWriteIntegerAttribute(dbf, i, 0, i);
        DBFWriteStringAttribute(dbf, i, 1, region);
        DBFWriteDoubleAttribute(dbf, i, 2, (i % 1000) + (i % 4) * 0.25);
        DBFWriteStringAttribute(dbf, i, 3, i % 10 == 0 ? "late, paid" : "ok");
    }
    DBFClose(dbf);
}

struct Totals {
    long long count = 0;
    double sum = 0;
    long long lastId = -1;
};

Totals ThroughDriver(const QString& folder)
{
    TConnectionBDE driver;
    driver.DatabaseName = folder;
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(kQuery, {});
    query->Open();
    Totals totals;
    for (query->First(); !query->Eof(); query->Next()) {
        ++totals.count;
        totals.sum += query->Fields()[1]->AsFloat();
        totals.lastId = query->Fields()[0]->AsLargeInt();
    }
    return totals;
}

Totals ThroughShapelib(const QString& path)
{
    SAHooks hooks = BufferedReadHooks();
    DBFHandle dbf = DBFOpenLL(QFile::encodeName(path).constData(), "rb", &hooks);
    if (!dbf)
        throw std::runtime_error("cannot read the dBase file");
    Totals totals;
    const int records = DBFGetRecordCount(dbf);
    for (int r = 0; r < records; ++r) {
        if (DBFIsRecordDeleted(dbf, r) || std::strcmp(DBFReadStringAttribute(dbf, r, 1), "r07") != 0)
            continue;
        const double amount = DBFReadDoubleAttribute(dbf, r, 2);
        if (amount <= 500)
            continue;
        ++totals.count;
        totals.sum += amount;
        totals.lastId = DBFReadIntegerAttribute(dbf, r, 0);
    }
    DBFClose(dbf);
    return totals;
}

} // namespace

int main()
{
    try {
        bench::StayOnOneCpu();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sales.dbf"));
        WriteDbf(path);

        auto start = bench::Clock::now();
        const Totals loop = ThroughShapelib(path);
        const double loopTime = bench::Seconds(start);

        start = bench::Clock::now();
        const Totals driver = ThroughDriver(dir.path());
        const double driverTime = bench::Seconds(start);

        if (loop.count == 0 || loop.count != driver.count || loop.lastId != driver.lastId
            || std::abs(loop.sum - driver.sum) > 1e-6 * loop.sum) {
            std::fprintf(stderr, "results differ: %lld/%lld rows\n", loop.count, driver.count);
            return 1;
        }
        std::printf("rows: %d, matching: %lld\n", kRows, loop.count);
        std::printf("shapelib loop: %.3f s, driver: %.3f s\n", loopTime, driverTime);
        std::printf("ratio: %.3f\n", loopTime / driverTime);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
