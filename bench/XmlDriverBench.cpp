// A GROUP BY through the XML driver over a generated 100 MB file of indented
// records (an attribute and five typed elements each). Prints the peak
// resident growth while the query runs (the peak reset through
// /proc/self/clear_refs) against the file's size: memory ratio = growth /
// size (a document tree would take several times the file), and the ratio of
// a bare QXmlStreamReader scan's time over the same file to the query's, each
// side's fastest of five rounds in turn in the same process. Both sides run
// on one CPU.
#include "BenchTiming.h"
#include "ChunkedFileWriter.h"
#include "ConnectionXML.h"
#include "OneCpu.h"
#include "ProcessMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <cstdio>

using namespace vornal;

namespace {

constexpr qint64 kFileSize = 100LL * 1024 * 1024;

// Records until the file reaches kFileSize; the number of records.
int WriteXml(const QString& path)
{
    bench::ChunkedFileWriter file(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sales>\n");
    char record[512];
    int count = 0;
    for (; file.Size() < kFileSize; ++count)
        file.Append(record, std::snprintf(record, sizeof record,
                                          "  <sale id=\"%d\">\n"
                                          "    <region>r%02d</region>\n"
                                          "    <amount>%d.%02d</amount>\n"
                                          "    <quantity>%d</quantity>\n"
                                          "    <day>2024-%02d-%02d</day>\n"
                                          "    <note>order number %d</note>\n"
                                          "  </sale>\n",
                                          count, count % 50, count % 1000, (count % 4) * 25, count % 7,
                                          count % 12 + 1, count % 28 + 1, count));
    const char end[] = "</sales>\n";
    file.Append(end, sizeof end - 1);
    file.Finish();
    return count;
}

// The bare reader over the file: the number of sale elements.
int Scan(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the XML file");
    QXmlStreamReader xml(&file);
    int sales = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sale")
            ++sales;
    if (xml.hasError())
        throw std::runtime_error(xml.errorString().toStdString());
    return sales;
}

// The query's GROUP BY through a new connection: the records it counts.
long long QueryThroughDriver(const QString& folder)
{
    TConnectionXML driver;
    driver.Database = folder;
    TXmlTable& table = *driver.Tables()->Add();
    table.FileName = QStringLiteral("sales.xml");
    table.Root = QStringLiteral("/sales");
    table.RecordNode = QStringLiteral("/sales/sale");
    table.AttributesAsFields = true;
    table.DateFormat = QStringLiteral("yyyy-mm-dd");
    table.Fields()->Add(QStringLiteral("id"), tdtInteger, 9);
    table.Fields()->Add(QStringLiteral("region"), tdtString, 3);
    table.Fields()->Add(QStringLiteral("amount"), tdtFloat, 8);
    table.Fields()->Add(QStringLiteral("quantity"), tdtInteger, 2);
    table.Fields()->Add(QStringLiteral("day"), tdtDate, 10);
    table.Fields()->Add(QStringLiteral("note"), tdtString, 30);
    driver.Connect();
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(
        QStringLiteral("SELECT region, count(*), sum(amount), max(day) FROM sales GROUP BY region ORDER BY region"), {});
    query->Open();
    long long total = 0;
    for (query->First(); !query->Eof(); query->Next())
        total += query->Fields()[1]->AsLargeInt();
    return total;
}

} // namespace

int main()
{
    try {
        bench::StayOnOneCpu();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sales.xml"));
        const int records = WriteXml(path);
        const qint64 size = QFile(path).size();

        const qint64 before = qint64(bench::ResidentBytes());
        bench::ResetPeakResident();
        long long total = QueryThroughDriver(dir.path());
        const qint64 growth = qint64(bench::PeakResidentBytes()) - before;

        int scanned = 0;
        const auto [scanTime, driverTime] = bench::FastestInTurn(
            5, [&] { scanned = Scan(path); }, [&] { total = QueryThroughDriver(dir.path()); });

        if (scanned != records || total != records) {
            std::fprintf(stderr, "counts differ: %d written, %d scanned, %lld through the driver\n", records, scanned,
                         total);
            return 1;
        }
        std::printf("file: %.1f MB, %d records\n", size / 1048576.0, records);
        std::printf("peak resident growth during the query: %.1f MB\n", growth / 1048576.0);
        std::printf("bare QXmlStreamReader scan, fastest: %.3f s\n", scanTime);
        std::printf("driver query, open to last row, fastest: %.3f s (%.1f x the scan)\n", driverTime,
                    driverTime / scanTime);
        std::printf("memory ratio: %.2f\n", double(growth) / double(size));
        std::printf("ratio: %.2f\n", scanTime / driverTime);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
