// The engine through the binding and the built library: opening, keys,
// changes, gets and Stat on small files.
#include "BtrvFixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <random>

using namespace btrvtest;
using namespace vornal;

namespace {

// Checks basic file handling through the Client binding: create with good and bad descriptors,
// open modes and owner names, unique, duplicate and modifiable keys, autoincrement, short data
// buffers, Stat, deleted positions and physical steps. The EngineFile fixture makes files in a
// temporary directory, by default with key 0 on a 4-byte id and key 1 on a 10-byte name. Walk
// collects ids along any key, and IdOf reads the id from a record's first four bytes.
std::int32_t IdOf(const Bytes& record)
{
    return std::int32_t(Get32(record, 0));
}

class EngineFile : public ::testing::Test {
protected:
    std::string Path(const char* name = "file.btr") const { return dir.filePath(name).toStdString(); }
    // key 0: unique id; key 1: name, duplicates, modifiable
    std::string MakeFile(std::uint16_t key0Flags = 0x0100, std::uint16_t key1Flags = 0x0103)
    {
        const std::string path = Path();
        Client c;
        EXPECT_EQ(c.Create(path, CreateSpec(kRecord, 0, 2, {{1, 4, key0Flags, 1}, {5, 10, key1Flags, 0}})), 0);
        return path;
    }
    QTemporaryDir dir;
};

// Collects ids along key in the given direction; ending on any status but end of file fails the
// test.
std::vector<std::int32_t> Walk(Client& c, std::int8_t key, bool forward = true)
{
    std::vector<std::int32_t> ids;
    std::int16_t s = c.Get(forward ? B_GET_FIRST : B_GET_LAST, key);
    while (s == 0) {
        ids.push_back(IdOf(c.last));
        s = c.Get(forward ? B_GET_NEXT : B_GET_PREVIOUS, key);
    }
    EXPECT_EQ(s, B_END_OF_FILE);
    return ids;
}

} // namespace

TEST_F(EngineFile, CreateRefusesAnExistingFileAndBadDescriptors)
{
    const std::string path = MakeFile();
    Client c;
    // The file MakeFile just created blocks a second Create on the same path.
    EXPECT_EQ(c.Create(path, CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 1}})), B_FILE_ALREADY_EXISTS);
    struct Bad {
        const char* what;
        Bytes spec;
    };
    const std::vector<Bad> bad = {
        {"segment past the record", CreateSpec(kRecord, 0, 1, {{14, 4, 0x0100, 1}})},
        {"note key", CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 12}})},
        {"lvar key", CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 13}})},
        {"bit key", CreateSpec(kRecord, 0, 1, {{1, 1, 0x0100, 16}})},
        {"blob key", CreateSpec(kRecord, 0, 1, {{1, 8, 0x0100, 21}})},
        {"alternate collating sequence", CreateSpec(kRecord, 0, 1, {{5, 4, 0x0120, 0}})},
        {"integer of 3 bytes", CreateSpec(kRecord, 0, 1, {{1, 3, 0x0100, 1}})},
        {"more keys than segments", CreateSpec(kRecord, 0, 2, {{1, 4, 0x0100, 1}})},
        {"record length 0", CreateSpec(0, 0, 0, {})},
        {"short descriptor", Bytes(8, '\0')},
    };
    // Each bad spec goes to its own new path, so the 109 comes from the spec and not from an
    // existing file.
    for (std::size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(c.Create(Path(("bad" + std::to_string(i)).c_str()), bad[i].spec), 109) << bad[i].what;
}

TEST_F(EngineFile, OpenModesAndOwnerAgainstASecondClient)
{
    const std::string owned = Path("owned.btr");
    Client a(1), b(2);
    ASSERT_EQ(a.Create(owned, CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 1}}, "Secret1")), 0);
    struct OpenCase {
        const char* what;
        std::int8_t mode;
        std::string owner;
        std::int16_t status;
    };
    // Owner names compare with case, so "secret1" is refused like no owner; the missing-file case
    // swaps in a path never made.
    const std::vector<OpenCase> cases = {
        {"no owner", 0, "", 104},
        {"wrong owner", 0, "secret1", 104},
        {"right owner", 0, "Secret1", 0},
        {"missing file", 0, "", 101},
    };
    for (const OpenCase& c : cases) {
        Client x(9);
        EXPECT_EQ(x.Open(c.status == 101 ? Path("missing.btr") : owned, c.mode, c.owner), c.status) << c.what;
        if (c.status == 0)
            x.Close();
    }
    // the owner name is not in the file in clear
    QFile file(QString::fromStdString(owned));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Secret1"));

    const std::string path = MakeFile();
    // An exclusive open keeps b out; after a reopens read-only its insert is refused while b opens
    // and inserts, and a then reads b's record.
    ASSERT_EQ(a.Open(path, B_OPEN_EXCLUSIVE), 0);
    EXPECT_EQ(b.Open(path), 107) << "exclusive holder keeps others out";
    ASSERT_EQ(a.Close(), 0);
    ASSERT_EQ(a.Open(path, B_OPEN_READONLY), 0);
    EXPECT_EQ(a.Insert(Row(1, "A", 1)), 114) << "read-only";
    ASSERT_EQ(b.Open(path), 0);
    EXPECT_EQ(b.Insert(Row(1, "A", 1)), 0);
    EXPECT_EQ(a.Get(B_GET_FIRST, 0), 0) << "the read-only client sees the other's record";
    Client c3(3);
    EXPECT_EQ(c3.Open(path, B_OPEN_EXCLUSIVE), 107) << "exclusive while others have it open";
    Bytes scratch(4, '\0');
    Client never(4);
    EXPECT_EQ(never.Get(B_GET_FIRST, 0), B_FILE_NOT_OPEN) << "a position block the engine did not fill";
    EXPECT_EQ(a.Close(), 0);
    EXPECT_EQ(a.Close(), B_FILE_NOT_OPEN);
}

TEST_F(EngineFile, UniqueDuplicateAndNonModifiableKeys)
{
    // Key 0 is unique and not modifiable as well, so only the amount at offset 14 can change.
    const std::string path = MakeFile(0x0100, 0x0101); // name: duplicates, not modifiable
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Insert(Row(1, "SMITH", 10)), 0);
    ASSERT_EQ(c.Insert(Row(2, "JONES", 20)), 0);
    EXPECT_EQ(c.Insert(Row(1, "OTHER", 30)), 105) << "unique key";
    ASSERT_EQ(c.Insert(Row(3, "SMITH", 30)), 0) << "duplicates allowed";
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4)), 0);
    EXPECT_EQ(c.Update(Row(2, "BROWN", 20)), 106) << "key 1 is not modifiable";
    EXPECT_EQ(c.Update(Row(2, "JONES", 99)), 0) << "a change outside the keys";
    EXPECT_EQ(c.Update(Row(1, "JONES", 99)), 106) << "key 0 not modifiable either";
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4)), 0);
    EXPECT_EQ(Get16(c.last, 14), 99);
    // JONES, record 2, sorts before SMITH, and the two SMITH rows keep insertion order, 1 then 3.
    EXPECT_EQ(Walk(c, 1), (std::vector<std::int32_t>{2, 1, 3})) << "duplicates in insertion order";
    EXPECT_EQ(Walk(c, 1, false), (std::vector<std::int32_t>{3, 1, 2}));
    ASSERT_EQ(c.Get(B_GET_FIRST, 0), 0);
    EXPECT_EQ(c.Insert(Row(1, "X", 1)), 105);
    EXPECT_EQ(c.Get(B_GET_EQUAL, 0, Little(7, 4)), B_KEY_VALUE_NOT_FOUND);
    EXPECT_EQ(c.Get(B_GET_GREATER, 0, Little(3, 4)), B_END_OF_FILE);
}

TEST_F(EngineFile, ModifiableKeyMovesAndUniqueKeyRefusesOnUpdate)
{
    const std::string path = Path();
    Client c;
    ASSERT_EQ(c.Create(path, CreateSpec(kRecord, 0, 2, {{1, 4, 0x0102 | 0x0100, 1}, {5, 10, 0x0103, 0}})), 0);
    ASSERT_EQ(c.Open(path), 0);
    for (int id : {5, 1, 3})
        ASSERT_EQ(c.Insert(Row(id, "N" + std::to_string(id), 0)), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(5, 4)), 0);
    // Moving record 5 to id 3 collides with the unique key; id 2 is free and the walk shows the
    // record moved between 1 and 3.
    EXPECT_EQ(c.Update(Row(3, "N5", 0)), 105);
    ASSERT_EQ(c.Update(Row(2, "N5", 0)), 0);
    EXPECT_EQ(Walk(c, 0), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(EngineFile, AutoincrementFillsZeroAndWritesBack)
{
    const std::string path = Path();
    Client c;
    ASSERT_EQ(c.Create(path, CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 15}})), 0);
    ASSERT_EQ(c.Open(path), 0);
    // A zero value is replaced by one past the highest present and written back: 0 becomes 1, 10
    // stays, the next 0 becomes 11, and a second 10 is a duplicate.
    ASSERT_EQ(c.Insert(Row(0, "A", 0)), 0);
    EXPECT_EQ(IdOf(c.last), 1) << "written back into the data buffer";
    ASSERT_EQ(c.Insert(Row(10, "B", 0)), 0);
    EXPECT_EQ(IdOf(c.last), 10) << "a given value stays";
    ASSERT_EQ(c.Insert(Row(0, "C", 0)), 0);
    EXPECT_EQ(IdOf(c.last), 11);
    EXPECT_EQ(c.Insert(Row(10, "D", 0)), 105);
    EXPECT_EQ(Walk(c, 0), (std::vector<std::int32_t>{1, 10, 11}));
}

TEST_F(EngineFile, ShortDataBufferCopiesWhatFitsAndTakesThePosition)
{
    const std::string path = MakeFile();
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    for (int id = 1; id <= 3; ++id)
        ASSERT_EQ(c.Insert(Row(id, "N", 0)), 0);
    // Six bytes hold the 4-byte id but not the whole record; the get still fills the key buffer
    // and takes the position.
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4), 6), B_DATA_BUFFER_LENGTH);
    EXPECT_EQ(c.last.size(), 6u);
    EXPECT_EQ(IdOf(c.last), 2);
    EXPECT_EQ(c.KeyBuffer().substr(0, 4), Little(2, 4)) << "the key buffer gets the record's key";
    ASSERT_EQ(c.Get(B_GET_NEXT, 0), 0) << "the position was taken";
    EXPECT_EQ(IdOf(c.last), 3);
}

TEST_F(EngineFile, StatGivesTheDescriptorsBack)
{
    const std::string path = Path();
    Client c;
    // Key 0 has two segments and key 1 one, so Stat answers with a 16-byte header and 16 bytes for
    // each of the three segments.
    const Bytes spec = CreateSpec(kRecord, 1, 2, {{1, 4, 0x0110 | 0x0100, 1}, {5, 10, 0x0100, 0}, {15, 2, 0x0543, 14}});
    ASSERT_EQ(c.Create(path, spec), 0);
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Insert(Row(1, "A", 1) ), 0);
    Bytes stat(1920, '\0');
    ASSERT_EQ(c.Call(B_STAT, stat, -1), 0);
    ASSERT_EQ(c.lastLength, 16 + 3 * 16);
    // Header fields: record length at 0, 4096 at 2, key count at 4, record count as 4 bytes at 6,
    // and 1 at 10 matching file flags 1.
    EXPECT_EQ(Get16(stat, 0), kRecord);
    EXPECT_EQ(Get16(stat, 2), 4096);
    EXPECT_EQ(stat[4], 2);
    EXPECT_EQ(Get32(stat, 6), 1u);
    EXPECT_EQ(Get16(stat, 10), 1) << "VarRecs";
    struct Entry {
        std::uint16_t position, length, flags;
        std::uint8_t type, key;
    };
    // Entries give position, length and flags back as created, type at 10 and key number at 14:
    // two segments of key 0, then one of key 1.
    const Entry expected[] = {{1, 4, 0x0110, 1, 0}, {5, 10, 0x0100, 0, 0}, {15, 2, 0x0543, 14, 1}};
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 16 + 16 * std::size_t(i);
        EXPECT_EQ(Get16(stat, at), expected[i].position) << i;
        EXPECT_EQ(Get16(stat, at + 2), expected[i].length) << i;
        EXPECT_EQ(Get16(stat, at + 4), expected[i].flags) << i;
        EXPECT_EQ(std::uint8_t(stat[at + 10]), expected[i].type) << i;
        EXPECT_EQ(std::uint8_t(stat[at + 14]), expected[i].key) << i;
    }
    Bytes small(20, '\0');
    // 20 bytes cannot hold the 64-byte answer.
    EXPECT_EQ(c.Call(B_STAT, small, -1), B_DATA_BUFFER_LENGTH);
}

TEST_F(EngineFile, DeletedPositionGives43AndNeighboursStayReachable)
{
    const std::string path = MakeFile();
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    for (int id = 1; id <= 3; ++id)
        ASSERT_EQ(c.Insert(Row(id, "N", 0)), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4)), 0);
    const std::uint32_t position = c.Position();
    ASSERT_EQ(c.Delete(), 0);
    Bytes direct = Little(position, 4) + Bytes(kRecord, '\0');
    // The deleted record's address is refused, Get Position finds no current record, and key 0
    // still links record 1 to record 3.
    EXPECT_EQ(c.Call(B_GET_DIRECT, direct, 0), B_INVALID_RECORD_ADDRESS);
    Bytes none(4, '\0');
    EXPECT_EQ(c.Call(B_GET_POSITION, none, 0), B_INVALID_POSITIONING);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    ASSERT_EQ(c.Get(B_GET_NEXT, 0), 0);
    EXPECT_EQ(IdOf(c.last), 3);
    Bytes bogus = Little(0xFFFFF123, 4) + Bytes(kRecord, '\0');
    EXPECT_EQ(c.Call(B_GET_DIRECT, bogus, 0), B_INVALID_RECORD_ADDRESS);
}

TEST_F(EngineFile, StepsFollowThePhysicalOrderAndGetDirectRepositions)
{
    const std::string path = MakeFile();
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    for (int id : {30, 10, 20})
        ASSERT_EQ(c.Insert(Row(id, "N", 0)), 0);
    std::vector<std::int32_t> ids;
    for (std::int16_t s = c.Get(B_STEP_FIRST, -1); s == 0; s = c.Get(B_STEP_NEXT, -1))
        ids.push_back(IdOf(c.last));
    // Steps return records in insertion order 30, 10, 20, not in id order.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{30, 10, 20}));
    ASSERT_EQ(c.Get(B_STEP_LAST, -1), 0);
    EXPECT_EQ(IdOf(c.last), 20);
    ASSERT_EQ(c.Get(B_STEP_PREVIOUS, -1), 0);
    EXPECT_EQ(IdOf(c.last), 10);
    const std::uint32_t at10 = c.Position();
    ASSERT_EQ(c.Get(B_GET_FIRST, 0), 0);
    Bytes direct = Little(at10, 4) + Bytes(kRecord, '\0');
    // Get Direct by 10's address makes it current on key 0, so Get Next on key 0 reads 20.
    ASSERT_EQ(c.Call(B_GET_DIRECT, direct, 0), 0);
    EXPECT_EQ(IdOf(direct), 10);
    ASSERT_EQ(c.Get(B_GET_NEXT, 0), 0);
    EXPECT_EQ(IdOf(c.last), 20) << "Get Direct positions on the key given";
}
