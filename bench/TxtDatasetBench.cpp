// Loading a 1,000,000-row CSV file through the text data set (open, then
// every field of every record read), against the sqlite3 shell importing the
// same file into an in-memory database in the same run. The shell is a new
// process each time, the data set a new one. The first open in a fresh process
// ("first open ratio", what a user waits for) and the best of three warm rounds
// ("ratio") are printed, each as the shell's time / ours (higher = ours is faster).
#include "BenchTiming.h"
#include "ChunkedFileWriter.h"
#include "OneCpu.h"
#include "TextTableBench.h"
#include "dsTxtDataset.h"

#include <QTemporaryDir>

#include <cstdio>

using namespace vornal;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 3;

void WriteCsv(const QString& path)
{
    bench::ChunkedFileWriter file(path, "id,name,price,born,active\n");
    char line[128];
    for (int i = 0; i < kRows; ++i)
        file.Append(line, std::snprintf(line, sizeof line,
                                        i % 10 == 0 ? "%d,\"Smith, customer %d\",%d.%02d,%02d.%02d.%d,%c\n"
                                                    : "%d,customer %d,%d.%02d,%02d.%02d.%d,%c\n",
                                        i, i % 5000, i / 4, (i % 4) * 25, i % 28 + 1, i % 12 + 1, 1990 + i % 30,
                                        i % 3 == 0 ? 'T' : 'F'));
    file.Finish();
}

struct Totals {
    long long ids = 0, nameLength = 0, active = 0;
    double price = 0, born = 0;
};

Totals LoadThroughDataSet(const QString& path)
{
    TdsTxtDataset ds;
    ds.SetFileName(path);
    ds.SetDelimiter(u',');
    ds.SetCsvFormat(true);
    ds.SetOptions({tfoHeader});
    ds.SetDecimalSeparator(u'.');
    ds.SetThousandSeparator(u' ');
    ds.TxtFields().Add("id", tdtInteger, 8);
    ds.TxtFields().Add("name", tdtString, 40);
    ds.TxtFields().Add("price", tdtFloat, 12);
    ds.TxtFields().Add("born", tdtDate, 10);
    ds.TxtFields().Add("active", tdtBool, 1);
    ds.Open();
    TField& id = ds.FieldByName("id");
    TField& name = ds.FieldByName("name");
    TField& price = ds.FieldByName("price");
    TField& born = ds.FieldByName("born");
    TField& active = ds.FieldByName("active");
    Totals t;
    for (; !ds.Eof(); ds.Next()) {
        t.ids += id.AsInteger();
        t.nameLength += name.AsString().size();
        t.price += price.AsFloat();
        t.born += born.AsDateTime();
        t.active += active.AsBoolean();
    }
    return t;
}

long long ImportWithShell(const QString& path)
{
    return bench::ImportWithShell(path, QStringLiteral("t"), QStringLiteral("SELECT count(*) FROM t")).trimmed().toLongLong();
}

} // namespace

int main()
{
    bench::StayOnOneCpu();
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath("rows.csv");
        WriteCsv(path);

        long long imported = 0;
        Totals t;
        const bench::AnchorAndOurs first =
            bench::FirstInFreshProcess([&] { ImportWithShell(path); }, [&] { LoadThroughDataSet(path); });
        const auto [shellTime, dataSetTime] = bench::FastestInTurn(
            kRounds, [&] { imported = ImportWithShell(path); }, [&] { t = LoadThroughDataSet(path); });

        if (imported != kRows || t.ids != (long long)kRows * (kRows - 1) / 2) {
            std::fprintf(stderr, "row counts differ: shell %lld, data set id sum %lld\n", imported, t.ids);
            return 1;
        }
        std::printf("anchor: sqlite3 .import into memory\n");
        std::printf("ours: text data set, open and read every field (names %lld chars, active %lld)\n", t.nameLength,
                    t.active);
        bench::PrintFirstAndBest(first, {shellTime, dataSetTime});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
