// A GROUP BY (count, sum) over a 1,000,000-row CSV file through the text-file
// driver, from connecting to the last result row, against the sqlite3 shell
// importing the same file into memory and running the same query, in the same
// run; the results are compared. The shell is a new process each time, the
// driver a new connection. The first open in a fresh process ("first open
// ratio", what a user waits for) and the best of five warm turns ("ratio") are
// printed, each as the shell's time / ours (higher = ours is faster).
#include "BenchTiming.h"
#include "ChunkedFileWriter.h"
#include "OneCpu.h"
#include "TextTableBench.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>

using namespace vornal;

namespace {

constexpr int kRows = 1000000;
const QString kQuery = QStringLiteral("SELECT region, count(*), sum(amount) FROM sales GROUP BY region ORDER BY region");

void WriteCsv(const QString& path)
{
    bench::ChunkedFileWriter file(path, "id,region,amount,note\r\n");
    char line[128];
    for (int i = 0; i < kRows; ++i)
        file.Append(line, std::snprintf(line, sizeof line,
                                        i % 10 == 0 ? "%d,r%02d,%d.%02d,\"late, paid\"\r\n" : "%d,r%02d,%d.%02d,ok\r\n",
                                        i, i % 50, i % 1000, (i % 4) * 25));
    file.Finish();
}

using Totals = std::map<QString, std::pair<long long, double>>;

Totals ThroughDriver(const QString& folder)
{
    TConnectionTXT driver;
    bench::AddSalesTable(driver, folder);
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(kQuery, {});
    query->Open();
    Totals totals;
    for (query->First(); !query->Eof(); query->Next())
        totals[query->Fields()[0]->AsString()] = {query->Fields()[1]->AsLargeInt(), query->Fields()[2]->AsFloat()};
    return totals;
}

Totals ThroughShell(const QString& path)
{
    Totals totals;
    for (const QByteArray& line : bench::ImportWithShell(path, QStringLiteral("sales"), kQuery).split('\n')) {
        const QList<QByteArray> cells = line.trimmed().split(',');
        if (cells.size() == 3)
            totals[QString::fromLatin1(cells[0])] = {cells[1].toLongLong(), cells[2].toDouble()};
    }
    return totals;
}

bool Same(const Totals& a, const Totals& b)
{
    if (a.size() != b.size())
        return false;
    for (const auto& [region, value] : a) {
        const auto other = b.find(region);
        if (other == b.end() || other->second.first != value.first
            || std::abs(other->second.second - value.second) > 1e-6 * std::abs(value.second))
            return false;
    }
    return true;
}

} // namespace

int main()
{
    try {
        bench::StayOnOneCpu();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sales.csv"));
        WriteCsv(path);

        Totals shell, driver;
        const bench::AnchorAndOurs first =
            bench::FirstInFreshProcess([&] { ThroughShell(path); }, [&] { ThroughDriver(dir.path()); });
        const auto [shellTime, driverTime] = bench::FastestInTurn(
            5, [&] { shell = ThroughShell(path); }, [&] { driver = ThroughDriver(dir.path()); });

        if (shell.size() != 50 || !Same(shell, driver)) {
            std::fprintf(stderr, "results differ: shell %zu groups, driver %zu groups\n", shell.size(), driver.size());
            return 1;
        }
        std::printf("anchor: sqlite3 shell import + query\n");
        std::printf("ours: text driver connect to last row\n");
        bench::PrintFirstAndBest(first, {shellTime, driverTime});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
