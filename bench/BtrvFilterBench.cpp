// 1,000,000 Btrieve records of which 1 % match "Code = 7": the table's filtered
// walk with the engine-side filter against the record filter alone (every
// record read and the same filter evaluated on it), and a walk with block reads
// of 100 records against the plain walk, all in the same run. Prints the times
// and both ratios, anchor time / ours (above 1 = faster than its anchor).
#include "BTRVAPI32.h"
#include "BTRVFilter.h"
#include "BTRVTables.h"
#include "BenchTiming.h"
#include "BtrvBenchFiles.h"
#include "dsDBFilter.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRecords = 1000000;
constexpr std::uint16_t kRecordLength = 28;

// ID int @0 (the key), Code int @4, Name string(20) @8.
void MakeFile(const QString& path)
{
    bench::EngineFile file(path, 'F', 'B');
    bench::WriteIntegerKeyedFile(file, kRecordLength, true, kRecords, [](char* record, std::int32_t id) {
        const std::int32_t code = id % 100;
        std::memcpy(record + 4, &code, 4);
        const int n = std::snprintf(record + 8, 20, "customer %d", id % 5000);
        record[8 + n] = ' ';
    });
}

class BenchTable : public TBTRVTable {
public:
    explicit BenchTable(const QString& path)
    {
        SetName("Bench");
        SetTableName(path);
        BTRVFields().AddField("ID", btInteger);
        BTRVFields().AddField("Code", btInteger);
        BTRVFields().AddField("Name", btString, 20);
    }
    ~BenchTable() override { CloseOnDestroy(); }
};

// Every record read, the record filter asked about each.
double RecordFilterAlone(const QString& path, long& matched)
{
    BenchTable table(path);
    const auto start = bench::Clock::now();
    table.Open();
    TdsDBFilter filter(table);
    filter.Reset("Code = 7", {});
    const TField& id = table.FieldByName("ID");
    for (; !table.Eof(); table.Next())
        if (filter.Evaluate())
            matched += id.AsInteger();
    return bench::Seconds(start);
}

double EngineSideFilter(const QString& path, long& matched)
{
    BenchTable table(path);
    const auto start = bench::Clock::now();
    table.Open();
    table.SetFilter("Code = 7");
    table.SetFiltered(true);
    if (table.EngineFilter().Text().isEmpty())
        throw std::runtime_error("no engine-side filter was derived");
    const TField& id = table.FieldByName("ID");
    for (; !table.Eof(); table.Next())
        matched += id.AsInteger();
    return bench::Seconds(start);
}

double Walk(const QString& path, int blockReadSize, long& sum)
{
    BenchTable table(path);
    const auto start = bench::Clock::now();
    table.Open();
    table.SetBlockReadSize(blockReadSize);
    const TField& id = table.FieldByName("ID");
    for (; !table.Eof(); table.Next())
        sum += id.AsInteger();
    return bench::Seconds(start);
}

} // namespace

int main()
{
    return bench::RunOnEngineFile("filter.btr", MakeFile, [](const QString& path) {
        long alone = 0, engine = 0, plain = 0, blocks = 0;
        const double aloneSeconds = RecordFilterAlone(path, alone);
        const double engineSeconds = EngineSideFilter(path, engine);
        const double plainSeconds = Walk(path, 0, plain);
        const double blockSeconds = Walk(path, 100, blocks);
        if (alone != engine || plain != blocks || alone == 0) {
            std::printf("the walks read different records\n");
            return 1;
        }
        std::printf("records: %d, 1 %% matching\n", kRecords);
        std::printf("record filter alone:       %.3f s\n", aloneSeconds);
        std::printf("with the engine-side filter: %.3f s\n", engineSeconds);
        std::printf("filter ratio: %.3f\n", aloneSeconds / engineSeconds);
        std::printf("plain walk:                %.3f s\n", plainSeconds);
        std::printf("block reads of 100:        %.3f s\n", blockSeconds);
        std::printf("block read ratio: %.3f\n", plainSeconds / blockSeconds);
        std::printf("ratio: %.3f\n", aloneSeconds / engineSeconds);
        return 0;
    });
}
