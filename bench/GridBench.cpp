// A grid item over a 1,000,000-row, five-column SQLite query: the time from
// opening the item to the first painted screen of an 800 x 600 grid, against
// the bare sqlite3 prepare/step loop over every row of the same query on the
// same file in the same run, then the time to scroll the grid to its last row
// (the ratio: bare / scroll). The grid fetches its rows in steps as the view
// reaches the end of what it has, doubling the rows it holds up to 65,536 more
// a step, so the scroll reaches the end again and again: 21 times for these
// rows, the count it prints. At the last row it weighs what
// the grid and its data set hold against what the item's data set alone holds
// with every row read, in a fresh process (memory ratio: grid / data set).
#include "BenchTiming.h"
#include "FrmGrid.h"
#include "OneCpu.h"
#include "ProcessMemory.h"
#include "QueryDataSet.h"
#include "SqliteCheck.h"
#include "SqliteGridDashboard.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRows = 1000000;
const char* kQuery = "SELECT id, name, amount, day, code FROM big";

using bench::Check;

void CreateDatabase(const QString& fileName)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(fileName.toUtf8().constData(), &db), db);
    Check(sqlite3_exec(db,
                       "CREATE TABLE big(id INTEGER, name TEXT, amount REAL, day DATE, code TEXT);"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000)"
                       " INSERT INTO big SELECT x, 'customer ' || (x % 5000), x * 0.25,"
                       " date('2000-01-01', '+' || (x % 9000) || ' days'), 'c' || (x % 97) FROM n;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_close(db);
}

// Resident memory of the process in kB.
long ResidentKb()
{
    return long(bench::ResidentBytes() / 1024);
}

// The bare loop; heldKb is the resident growth at its last row, while it
// still holds its connection and statement, as the grid holds its own.
long long BareLoop(const QString& fileName, long& heldKb)
{
    const long before = ResidentKb();
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr), db);
    long long sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sum += sqlite3_column_int64(stmt, 0);
        sqlite3_column_text(stmt, 1);
        sqlite3_column_double(stmt, 2);
        sqlite3_column_text(stmt, 3);
        sum += sqlite3_column_bytes(stmt, 4);
    }
    heldKb = ResidentKb() - before;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sum;
}

} // namespace

int main(int argc, char** argv)
try {
    bench::StayOnOneCpu();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString fileName = dir.path() + "/bench.db";
    CreateDatabase(fileName);
    bench::SqliteGridDashboard::RegisterClasses();

    // The item's data set alone, every row read, in a process that has opened nothing.
    const long dataSetHeld = long(bench::InFreshProcess([&] {
        bench::SqliteGridDashboard alone(fileName, "Big", kQuery);
        const long before = ResidentKb();
        alone.item->Open();
        alone.item->DataSet()->Last();
        return double(ResidentKb() - before);
    }));

    long long sum = 0;
    long bareHeld = 0;
    const double bare = bench::Seconds([&] { sum = BareLoop(fileName, bareHeld); });
    bareHeld = std::max(bareHeld, 1L);

    bench::SqliteGridDashboard dashboard(fileName, "Big", kQuery);
    desktop::TGridFrame frame;
    frame.resize(800, 600);
    frame.show();
    QApplication::processEvents();
    const long gridBefore = ResidentKb();
    const double firstScreen = bench::Seconds([&] {
        dashboard.item->Open();
        frame.BindItem(dashboard.item);
        frame.DBGridEh1->viewport()->grab();
    });
    TDBGridEh* grid = frame.DBGridEh1;
    if (grid->model()->index(0, 0).data().toString() != QStringLiteral("1")) {
        std::printf("the grid shows other rows than the query\n");
        return 1;
    }
    int reaches = 0;
    const double scroll = bench::Seconds([&] {
        do {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
            QApplication::processEvents();
            ++reaches;
        } while (grid->model()->canFetchMore(QModelIndex()));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum()); // the last fetch's rows
        QApplication::processEvents();
        grid->viewport()->grab();
    });
    if (grid->model()->rowCount() != kRows || grid->rowAt(grid->viewport()->height() - 2) < kRows - 100) {
        std::printf("the grid scrolled to row %d of %d\n", grid->rowAt(grid->viewport()->height() - 2), kRows);
        return 1;
    }
    const long gridHeld = ResidentKb() - gridBefore;

    std::printf("rows: %d (checksum %lld)\n", kRows, sum);
    std::printf("bare sqlite3 prepare/step loop over all rows: %.3f s, memory growth %ld kB\n", bare, bareHeld);
    std::printf("grid item, open to first painted 800 x 600 screen: %.3f s\n", firstScreen);
    std::printf("scrolling the grid to its last row: %.3f s\n", scroll);
    std::printf("reaches of the end to arrive at the last row: %d\n", reaches);
    std::printf("grid at its last row, memory growth: %ld kB\n", gridHeld);
    std::printf("its data set alone with every row read, memory growth: %ld kB\n", dataSetHeld);
    std::printf("first screen ratio: %.2f\n", bare / firstScreen);
    std::printf("memory ratio: %.2f\n", double(gridHeld) / double(std::max(dataSetHeld, 1L)));
    std::printf("ratio: %.2f\n", bare / scroll);
    return 0;
} catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
}
