// How the reading of a Paradox table grows with it: the desktop-table
// driver's reader over a table of 20,000 records and one of 200,000 (each
// record an id, a customer number, an amount and a 40-byte name, written by
// pxlib), in the same run. The anchor is ten times the small table's time:
// "growth ratio" is that / the large table's time (1 = time proportional to
// the file, lower = faster growth).
#include "BenchTiming.h"
#include "DesktopTables.h"
#include "OneCpu.h"

#include <QFile>
#include <QTemporaryDir>

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <stdexcept>

using namespace vornal;

namespace {

void WriteTable(const QString& path, int records)
{
    pxdoc_t* doc = PX_new();
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 4 * sizeof(pxfield_t), "fields"));
    fields[0] = {PX_strdup(doc, "ID"), pxfLong, 4, 0};
    fields[1] = {PX_strdup(doc, "Customer"), pxfShort, 2, 0};
    fields[2] = {PX_strdup(doc, "Amount"), pxfNumber, 8, 0};
    fields[3] = {PX_strdup(doc, "Name"), pxfAlpha, 40, 0};
    if (PX_create_file(doc, fields, 4, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("cannot write the Paradox table");
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int i = 0; i < records; ++i) {
        record.fill('\0');
        PX_put_data_long(doc, record.data(), 4, i + 1);
        PX_put_data_short(doc, record.data() + 4, 2, short(i % 500));
        PX_put_data_double(doc, record.data() + 6, 8, i * 0.25);
        QByteArray name = "customer with a long name " + QByteArray::number(i % 1000);
        PX_put_data_alpha(doc, record.data() + 14, 40, name.data());
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
}

// The best of three reads of the table, in seconds.
double ReadTime(const QString& path, int records)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round)
        best = std::min(best, bench::Seconds([&] {
            if (ReadDesktopTable(path)->RecordCount() != records)
                throw std::runtime_error("the table gave another number of records");
        }));
    return best;
}

} // namespace

int main()
{
    try {
        bench::StayOnOneCpu();
        QTemporaryDir dir;
        constexpr int kSmall = 20000;
        const QString small = dir.filePath(QStringLiteral("small.db"));
        const QString large = dir.filePath(QStringLiteral("large.db"));
        WriteTable(small, kSmall);
        WriteTable(large, 10 * kSmall);
        const double smallTime = ReadTime(small, kSmall);
        const double largeTime = ReadTime(large, 10 * kSmall);
        std::printf("%d records: %.3f s, %d records: %.3f s\n", kSmall, smallTime, 10 * kSmall, largeTime);
        std::printf("growth ratio: %.2f\n", 10 * smallTime / largeTime);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
