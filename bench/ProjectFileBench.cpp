// Writes a project of 1,000 panels as component text and reads it back. The
// read's floor is reading the same bytes line by line; the write's is saving
// the same bytes, already made, as a project is saved (a new file synced to
// the disk, then renamed over the old), so that both sides of the write meet
// the same disk. Prints MB/s and the speed of reading and of writing as ratios
// to their floors' (1 = as fast).
#include "BenchTiming.h"
#include "DashboardBar.h"
#include "DashboardFile.h"
#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"
#include "OneCpu.h"
#include "SaveFile.h"
#include "dsDfmUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using namespace vornal;

namespace {

void BuildProject(TDashboardBase& root, int panels)
{
    root.NewProject();
    for (int i = 0; i < panels; ++i) {
        auto* panel = new headless::TDashboardPanel(&root);
        panel->SetName(root.NewPanelName());
        panel->SetLeft(10 + (i % 4) * 310);
        panel->SetTop(10 + (i / 4) * 210);
        panel->SetWidth(300);
        panel->SetHeight(200);
        TDashboardDataset* item = nullptr;
        if (i % 2 == 0) {
            auto* grid = new TDashboardGrid(&root);
            for (int c = 0; c < 4; ++c)
                grid->Columns()->Add();
            item = grid;
        } else {
            item = new TDashboardBar(&root);
        }
        item->SetName(QStringLiteral("Item%1").arg(i + 1));
        item->SetCaption(QStringLiteral("Revenue of region %1 by month, with targets").arg(i + 1));
        item->SetDatabase("Sales");
        item->SQL()->SetStrings({"SELECT region, month, SUM(amount) AS amount, SUM(target) AS target",
                                 "FROM sales WHERE year = %SalesYear% AND region = '%Region%'",
                                 "GROUP BY region, month ORDER BY month"});
        panel->SetItem(item);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::StayOnOneCpu();
    QCoreApplication app(argc, argv);
    RegisterDashboardItemKinds();
    headless::RegisterHeadlessDashboardClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath("Big.vdash");
    // The machine is shared: each figure is the fastest of its rounds, the
    // one least disturbed by other work, for the floor as for the rest.
    const int rounds = 9;
    double writeSeconds = 1e9;
    double readSeconds = 1e9;
    double floorSeconds = 1e9;
    double writeFloorSeconds = 1e9;

    headless::TDashboard source;
    BuildProject(source, 1000);

    WriteDashboardFile(source, file);
    QFile written(file);
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    written.close();
    const QString copy = dir.filePath("Copy.vdash");
    // In turn, so that both sides meet the disk in the same state.
    for (int r = 0; r < rounds; ++r) {
        auto start = bench::Clock::now();
        if (!SaveFileBytes(copy, bytes)) {
            std::fprintf(stderr, "cannot save the floor's copy\n");
            return 1;
        }
        writeFloorSeconds = std::min(writeFloorSeconds, bench::Seconds(start));
        start = bench::Clock::now();
        WriteDashboardFile(source, file);
        writeSeconds = std::min(writeSeconds, bench::Seconds(start));
    }
    const double megabytes = bytes.size() / 1e6;

    int panelsRead = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = bench::Clock::now();
        {
            headless::TDashboard copy;
            ReadDashboardFile(copy, file, TProjectReading::Strict);
            panelsRead = int(copy.Panels().size());
        }
        readSeconds = std::min(readSeconds, bench::Seconds(start));
    }

    qint64 lines = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = bench::Clock::now();
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        QTextStream stream(&in);
        stream.setEncoding(QStringConverter::Latin1);
        QString line;
        lines = 0;
        while (stream.readLineInto(&line))
            ++lines;
        floorSeconds = std::min(floorSeconds, bench::Seconds(start));
    }

    if (panelsRead != 1000) {
        std::fprintf(stderr, "read back %d panels instead of 1000\n", panelsRead);
        return 1;
    }
    std::printf("project text: %.2f MB, %lld lines (fastest of %d rounds)\n", megabytes, lines, rounds);
    std::printf("write: %.1f ms (%.1f MB/s)\n", writeSeconds * 1e3, megabytes / writeSeconds);
    std::printf("read:  %.1f ms (%.1f MB/s)\n", readSeconds * 1e3, megabytes / readSeconds);
    std::printf("line-by-line read floor: %.1f ms (%.1f MB/s)\n", floorSeconds * 1e3, megabytes / floorSeconds);
    std::printf("saving the same bytes, write floor: %.1f ms (%.1f MB/s)\n", writeFloorSeconds * 1e3,
                megabytes / writeFloorSeconds);
    std::printf("read ratio: %.3f\n", floorSeconds / readSeconds);
    std::printf("write ratio: %.3f\n", writeFloorSeconds / writeSeconds);
    return 0;
}
