// A walk in key order (Get First, then Get Next to the end) through 1,000,000
// records against the same walk through 100,000, with the engine's default
// page cache. Records are inserted in random key order, so the walk jumps
// between data pages, and the larger file (about 130 MB) outgrows the cache's
// starting size. The anchor is ten times the smaller walk: "walk ratio" is
// that / the larger walk's time, 1.0 where the walk grows linearly.
#include "BTRVAPI32.h"
#include "BenchTiming.h"
#include "BtrvBenchFiles.h"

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

// A file of records 1 to count inserted in random key order.
void MakeFile(const QString& path, std::int32_t count)
{
    std::vector<std::int32_t> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 1);
    std::shuffle(order.begin(), order.end(), std::mt19937(count));
    bench::EngineFile file(path, 'W', 'K');
    bench::Expect(file.CreateWithIntegerKey(kWalkRecordLength, false), "create");
    bench::Expect(file.Open(), "open");
    char record[kWalkRecordLength];
    // In transactions of 20,000 inserts, so that making the files takes seconds.
    char none[1] = {};
    std::uint16_t noLength = 0;
    for (std::size_t done = 0; done < order.size(); ++done) {
        const std::int32_t id = order[done];
        if (done % 20000 == 0) {
            if (done > 0)
                bench::Expect(file.Call(B_END_TRAN, none, noLength, 0), "end transaction");
            bench::Expect(file.Call(B_BEGIN_TRAN, none, noLength, 0), "begin transaction");
        }
        std::memset(record, 'a' + id % 26, sizeof record);
        std::memcpy(record, &id, 4);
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

} // namespace

int main()
{
    qunsetenv("VORNAL_BTRV_CACHE_PAGES");
    return bench::RunOnEngineFile(
        "small.btr", [](const QString& path) { MakeFile(path, 100000); },
        [](const QString& small) {
            const QString large = QFileInfo(small).dir().filePath("large.btr");
            MakeFile(large, 1000000);
            // Each walk's fastest of two, as on a shared machine one disturbed
            // round decides nothing.
            double smallWalk = 1e9, largeWalk = 1e9;
            for (int round = 0; round < 2; ++round) {
                smallWalk = std::min(smallWalk, Walk(small, 100000));
                largeWalk = std::min(largeWalk, Walk(large, 1000000));
            }
            std::printf("%-34s %10s\n", "walk in key order", "seconds");
            std::printf("%-34s %10.3f\n", "100,000 records", smallWalk);
            std::printf("%-34s %10.3f\n", "1,000,000 records", largeWalk);
            std::printf("%-34s %10.1f\n", "file size, MB", double(QFileInfo(large).size()) / 1e6);
            std::printf("walk ratio: %.2f\n", 10 * smallWalk / largeWalk);
            return 0;
        });
}
