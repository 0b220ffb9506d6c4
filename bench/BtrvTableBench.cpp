// 1,000,000 records (integer, 20-character text, float, date, Boolean) walked
// from first to last through TBTRVTable, every field of every record read,
// against the engine's bare Step Next loop over the same file in the same run
// (each record decoded by hand into the same values). Prints both times and
// the ratio of the table's time to the bare loop's (1 = as fast).
#include "BTRVAPI32.h"
#include "BTRVTables.h"
#include "BenchTiming.h"

#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

using namespace vornal;

namespace {

constexpr int kRecords = 1000000;
constexpr std::uint16_t kRecordLength = 37;

void Expect(std::int16_t status, const char* what)
{
    if (status != 0)
        throw std::runtime_error(std::string(what) + ": status " + std::to_string(status));
}

struct EngineFile {
    std::array<char, 128> position{};
    std::array<std::uint8_t, 16> client{};
    char key[256] = {};

    std::int16_t Call(std::uint16_t op, void* data, std::uint16_t& length, std::int8_t keyNumber)
    {
        return BtrieveCallWithClient(op, position.data(), data, length, key, keyNumber, client.data());
    }
};

void MakeFile(const QString& path)
{
    EngineFile file;
    file.client[12] = 'B';
    file.client[13] = 'T';
    file.client[14] = 1;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(file.key, name.constData(), std::size_t(name.size()));
    unsigned char descriptor[32] = {};
    descriptor[0] = kRecordLength;
    descriptor[4] = 1;
    descriptor[16] = 1, descriptor[18] = 4, descriptor[20] = 0x00, descriptor[21] = 0x01, descriptor[26] = 1;
    std::uint16_t length = sizeof descriptor;
    Expect(file.Call(B_CREATE, descriptor, length, -1), "create");
    length = 1;
    char owner[1] = {};
    Expect(file.Call(B_OPEN, owner, length, 0), "open");
    char record[kRecordLength];
    for (std::int32_t id = 1; id <= kRecords; ++id) {
        std::memset(record, ' ', sizeof record);
        std::memcpy(record, &id, 4);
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
        length = kRecordLength;
        Expect(file.Call(B_INSERT, record, length, 0), "insert");
    }
    length = 0;
    Expect(file.Call(B_CLOSE, owner, length, 0), "close");
}

// The bare loop: Step First and Step Next, every field decoded.
double BareWalk(const QString& path, double& checksum)
{
    EngineFile file;
    file.client[12] = 'B';
    file.client[13] = 'T';
    file.client[14] = 2;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(file.key, name.constData(), std::size_t(name.size()));
    char owner[1] = {};
    std::uint16_t length = 1;
    Expect(file.Call(B_OPEN, owner, length, 0), "open");
    const auto start = bench::Clock::now();
    char record[kRecordLength];
    length = kRecordLength;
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
    length = 0;
    file.Call(B_CLOSE, owner, length, 0);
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
    try {
        if (LoadBtrieveLibrary() != 0) {
            std::printf("the engine library did not load\n");
            return 1;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("walk.btr");
        MakeFile(path);
        double bareSum = 0, tableSum = 0;
        const double bare = BareWalk(path, bareSum);
        const double table = TableWalk(path, tableSum);
        if (bareSum != tableSum) {
            std::printf("the table read other values than the bare loop\n");
            return 1;
        }
        std::printf("records: %d\n", kRecords);
        std::printf("bare Step Next loop: %.3f s\n", bare);
        std::printf("TBTRVTable walk:     %.3f s\n", table);
        std::printf("ratio: %.2f\n", table / bare);
        BtrvShutdown();
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
