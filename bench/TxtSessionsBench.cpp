// A large CSV file opened by three sessions at once, each through its own
// text-file connection reading every row of "SELECT * FROM sales", against the
// sqlite3 shell importing the same file into an in-memory database, in the
// same run. Prints the time to the three sessions' last rows, the server's
// peak resident growth meanwhile, the shell's time and peak memory, and the
// ratios: time shell / ours, memory ours / shell's.
//
// TxtSessionsBench [megabytes]   (default 64; a user's file may be 1,000 MB,
// which takes minutes and many GB here)
#include "BenchTiming.h"
#include "ChunkedFileWriter.h"
#include "OneCpu.h"
#include "ProcessMemory.h"
#include "TextTableBench.h"

#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace vornal;

namespace {

constexpr int kSessions = 3;

// Rows of about 60 bytes until the file holds the megabytes; answers the rows.
long long WriteCsv(const QString& path, long long megabytes)
{
    bench::ChunkedFileWriter file(path, "id,region,amount,note\r\n");
    char line[128];
    long long rows = 0;
    for (const long long size = megabytes * 1000000; file.Size() < size; ++rows)
        file.Append(line, std::snprintf(line, sizeof line, "%lld,r%02lld,%lld.%02lld,\"order %lld, paid late\"\r\n",
                                        rows, rows % 50, rows % 1000, (rows % 4) * 25, rows % 100000));
    file.Finish();
    return rows;
}

// One session: its own connection, every row of the table read.
long long ReadAll(const QString& folder)
{
    TConnectionTXT driver;
    bench::AddSalesTable(driver, folder);
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(QStringLiteral("SELECT * FROM sales"), {});
    query->Open();
    long long ids = 0;
    TField& id = *query->Fields()[0];
    for (query->First(); !query->Eof(); query->Next())
        ids += id.AsLargeInt();
    return ids;
}


} // namespace

int main(int argc, char** argv)
try {
    bench::StayOnOneCpu();
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 64;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    const long long rows = WriteCsv(path, megabytes);

    long long imported = 0;
    const double shellTime = bench::Seconds([&] { imported = bench::ImportWithShell(path, QStringLiteral("t"), QStringLiteral("SELECT count(*) FROM t")).trimmed().toLongLong();
    });
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const double shellMb = double(children.ru_maxrss) / 1024;

    const double before = double(bench::ResidentBytes());
    bench::ResetPeakResident();
    std::vector<long long> sums(kSessions);
    const double ourTime = bench::Seconds([&] {
        std::vector<std::thread> sessions;
        for (int s = 0; s < kSessions; ++s)
            sessions.emplace_back([&, s] {
                try {
                    sums[size_t(s)] = ReadAll(dir.path());
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "a session failed: %s\n", e.what());
                    sums[size_t(s)] = -1;
                }
            });
        for (std::thread& t : sessions)
            t.join();
    });
    const double ourMb = (double(bench::PeakResidentBytes()) - before) / 1048576;

    const long long expected = rows * (rows - 1) / 2;
    for (long long sum : sums)
        if (sum != expected) {
            std::printf("a session read other rows than the file holds\n");
            return 1;
        }
    if (imported != rows) {
        std::printf("the shell imported %lld rows of %lld\n", imported, rows);
        return 1;
    }
    std::printf("file: %lld MB, %lld rows\n", megabytes, rows);
    std::printf("sqlite3 .import into memory: %.2f s\n", shellTime);
    std::printf("sqlite3 .import peak memory: %.0f MB\n", shellMb);
    std::printf("%d sessions, every row read: %.2f s\n", kSessions, ourTime);
    std::printf("%d sessions, server peak memory growth: %.0f MB\n", kSessions, ourMb);
    std::printf("ratio: %.2f\n", shellTime / ourTime);
    std::printf("memory ratio: %.2f\n", ourMb / shellMb);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
