// 1,000,000 records (integer, 20-character text, float, date, Boolean) walked
// from first to last through TBTRVTable, every field of every record read,
// against the engine's bare Step Next loop over the same file in the same run
// (each record decoded by hand into the same values), each the fastest of
// three turns. Prints both times and the ratio of the bare loop's time to the
// table's (1 = as fast).
#include "BTRVAPI32.h"
#include "BTRVTables.h"
#include "BenchTiming.h"
#include "BtrvBenchFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRecords = 1000000;
constexpr std::uint16_t kRecordLength = 37;

// ID int @0 (the key), Name string(20) @4, Price double @24, Born date @32, Active @36.
void MakeFile(const QString& path)
{
    bench::EngineFile file(path, 'B', 'T', 1);
    bench::WriteIntegerKeyedFile(file, kRecordLength, false, kRecords, [](char* record, std::int32_t id) {
        char name[24];
        const int n = std::snprintf(name, sizeof name, "customer %d", id % 5000);
        std::memcpy(record + 4, name, std::size_t(n));
        const double price = id * 0.25;
        std::memcpy(record + 24, &price, 8);
        record[32] = char(1 + id % 28);
        record[33] = char(1 + id % 12);
        const std::uint16_t year = std::uint16_t(2000 + id % 25);
        std::memcpy(record + 34, &year, 2);
        record[36] = char(id % 2);
    });
}

// The bare loop: Step First and Step Next, every field decoded.
double BareWalk(const QString& path, double& checksum)
{
    bench::EngineFile file(path, 'B', 'T', 2);
    bench::Expect(file.Open(), "open");
    const auto start = bench::Clock::now();
    char record[kRecordLength];
    std::uint16_t length = kRecordLength;
    std::int16_t status = file.Call(B_STEP_FIRST, record, length, -1);
    while (status == 0) {
        std::int32_t id;
        std::memcpy(&id, record, 4);
        int n = 20;
        while (n > 0 && record[4 + n - 1] == ' ')
            --n;
        const QString text = QString::fromLatin1(record + 4, n);
        double price;
        std::memcpy(&price, record + 24, 8);
        std::uint16_t year;
        std::memcpy(&year, record + 34, 2);
        const TDateTime born = EncodeDate(year, record[33], record[32]);
        checksum += id + text.size() + price + born + (record[36] != 0);
        length = kRecordLength;
        status = file.Call(B_STEP_NEXT, record, length, -1);
    }
    const double seconds = bench::Seconds(start);
    file.Close();
    if (status != B_END_OF_FILE)
        throw std::runtime_error("the bare walk ended with status " + std::to_string(status));
    return seconds;
}

double TableWalk(const QString& path, double& checksum)
{
    TBTRVTable table;
    table.SetName("Bench");
    table.SetTableName(path);
    table.BTRVFields().AddField("ID", btInteger);
    table.BTRVFields().AddField("Name", btString, 20);
    table.BTRVFields().AddField("Price", btDouble);
    table.BTRVFields().AddField("Born", btDate);
    table.BTRVFields().AddField("Active", btSmallBool);
    const auto start = bench::Clock::now();
    table.Open();
    const TField& id = table.FieldByName("ID");
    const TField& name = table.FieldByName("Name");
    const TField& price = table.FieldByName("Price");
    const TField& born = table.FieldByName("Born");
    const TField& active = table.FieldByName("Active");
    for (; !table.Eof(); table.Next())
        checksum += id.AsInteger() + name.AsString().size() + price.AsFloat() + born.AsDateTime() +
                    (active.AsBoolean() ? 1 : 0);
    return bench::Seconds(start);
}

} // namespace

int main()
{
    return bench::RunOnEngineFile("walk.btr", MakeFile, [](const QString& path) {
        double bare = 1e9, table = 1e9, bareSum = 0, tableSum = 0;
        for (int round = 0; round < 3; ++round) {
            bareSum = tableSum = 0;
            bare = std::min(bare, BareWalk(path, bareSum));
            table = std::min(table, TableWalk(path, tableSum));
        }
        if (bareSum != tableSum) {
            std::printf("the table read other values than the bare loop\n");
            return 1;
        }
        std::printf("records: %d\n", kRecords);
        std::printf("bare Step Next loop: %.3f s\n", bare);
        std::printf("TBTRVTable walk:     %.3f s\n", table);
        std::printf("ratio: %.2f\n", bare / table);
        return 0;
    });
}
