// Chunks, extended reads, percentages, transactions and record locks through
// the binding and the built library.
#include "BtrvFixture.h"

#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace btrvtest;
using namespace vornal;

namespace {

// Exercises chunk updates and reads, extended reads, percentage seeks, transactions and record
// locks, mostly through Client::Call with hand-built descriptors. Each test gets a file from
// MakeFile with a 4-byte id key and a 10-byte name key. Rows keep their amount at offset 14.
// ChunkUpdate and ChunkGet lay out chunk descriptors. Extended builds an extended-read descriptor
// that extracts only the id, and Ids parses the answer back into ids. Tests needing two parties
// open one file with Clients of different ids and block one on a thread while the main thread
// watches.
class EngineOps : public ::testing::Test {
protected:
    // Uses EXPECT because gtest's fatal assertions need a void function; rows get ids 1 to rows,
    // name "N" and id % 3, amount id * 10, and the client closes so each test opens its own.
    std::string MakeFile(std::uint16_t fileFlags = 0, int rows = 0)
    {
        const std::string path = dir.filePath("ops.btr").toStdString();
        Client c;
        EXPECT_EQ(c.Create(path, CreateSpec(kRecord, fileFlags, 2, {{1, 4, 0x0100, 1}, {5, 10, 0x0103, 0}})), 0);
        EXPECT_EQ(c.Open(path), 0);
        for (int id = 1; id <= rows; ++id)
            EXPECT_EQ(c.Insert(Row(id, "N" + std::to_string(id % 3), std::int16_t(id * 10))), 0);
        c.Close();
        return path;
    }
    QTemporaryDir dir;
};

// Lays out a 0x80000000 word and the chunk count, then 12 bytes per chunk (offset, length, a zero
// word), then every chunk's bytes in the same order; {{4, "B"}} makes 8 + 12 + 1 = 21 bytes.
Bytes ChunkUpdate(std::vector<std::pair<std::uint32_t, Bytes>> chunks)
{
    Bytes d = Little(0x80000000u, 4) + Little(chunks.size(), 4);
    for (const auto& [offset, bytes] : chunks)
        d += Little(offset, 4) + Little(bytes.size(), 4) + Little(0, 4);
    for (const auto& [offset, bytes] : chunks)
        d += bytes;
    return d;
}

// Builds a 24-byte one-chunk read of length bytes at offset in the record at position, grown with
// zeros to buffer bytes because the answer comes back in the same buffer; max keeps all 24 bytes
// when buffer is 8.
Bytes ChunkGet(std::uint32_t position, std::uint32_t offset, std::uint32_t length, std::size_t buffer)
{
    Bytes d = Little(position, 4) + Little(0x80000000u, 4) + Little(1, 4) + Little(offset, 4) + Little(length, 4) +
              Little(0, 4);
    d.resize(std::max(buffer, d.size()), '\0');
    return d;
}

} // namespace

TEST_F(EngineOps, ChunksExtendReadAndTruncate)
{
    // File flags 1 let records grow past kRecord; the next test shows a file created with 0
    // refusing that.
    const std::string path = MakeFile(1);
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Insert(Row(1, "A", 1) + "tail"), 0);
    const std::uint32_t at = c.Position();
    // a chunk past the end extends the record; the gap reads as zeros
    Bytes update = ChunkUpdate({{kRecord + 10, "xyz"}, {4, "B"}});
    // "xyz" at kRecord + 10 leaves six zero bytes after "tail", and "B" at 4 overwrites the first
    // name byte, so the record becomes kRecord + 13 bytes long.
    ASSERT_EQ(c.Call(B_CHUNK_UPDATE, update, 0), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    EXPECT_EQ(c.last, Row(1, "B", 1) + "tail" + Bytes(6, '\0') + "xyz");
    ASSERT_EQ(c.Get(B_GET_EQUAL, 1, Row(0, "B", 0).substr(4, 10)), 0) << "the chunk changed key 1";

    struct Read {
        const char* what;
        std::uint32_t offset, length;
        std::size_t buffer;
        std::int16_t status;
        Bytes bytes;
    };
    // With the record kRecord + 13 long, a read at kRecord + 11 gets only two bytes, one at
    // kRecord + 13 starts at the end and is refused, and the 24-byte buffer of the last case gets
    // 22 with as many leading bytes as it holds.
    const Read reads[] = {
        {"inside", kRecord, 4, 64, 0, "tail"},
        {"across the end", kRecord + 11, 100, 200, 0, "yz"},
        {"past the end", kRecord + 13, 1, 64, 117, ""},
        {"buffer too short", 0, 100, 8, 22, Row(1, "B", 1) + "tail" + Bytes(4, '\0')},
    };
    for (const Read& r : reads) {
        Bytes get = ChunkGet(at, r.offset, r.length, r.buffer);
        ASSERT_EQ(c.Call(B_GET_DIRECT, get, B_CHUNK_KEY), r.status) << r.what;
        if (r.status == 0 || r.status == 22) {
            EXPECT_EQ(get.substr(0, c.lastLength), r.bytes) << r.what;
        }
    }
    // The 0x80000004 word carries a new length, here kRecord + 2, cutting "tail" to "ta"; a length
    // below kRecord would cut into the fixed part and is refused.
    Bytes truncate = Little(0x80000004u, 4) + Little(kRecord + 2, 4);
    ASSERT_EQ(c.Call(B_CHUNK_UPDATE, truncate, 0), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    EXPECT_EQ(c.last, Row(1, "B", 1) + "ta");
    Bytes belowFixed = Little(0x80000004u, 4) + Little(kRecord - 1, 4);
    EXPECT_EQ(c.Call(B_CHUNK_UPDATE, belowFixed, 0), 117);
    // extending again after the cut shows zeros, not the old bytes
    Bytes again = ChunkUpdate({{kRecord + 6, "!"}});
    // Writing at kRecord + 6 fills kRecord + 2 to kRecord + 5 with four zeros rather than the old
    // "il" and zeros.
    ASSERT_EQ(c.Call(B_CHUNK_UPDATE, again, 0), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    EXPECT_EQ(c.last, Row(1, "B", 1) + "ta" + Bytes(4, '\0') + "!");

    struct Bad {
        const char* what;
        Bytes descriptor;
    };
    Bytes lying = ChunkUpdate({{0, "abc"}});
    lying.resize(lying.size() - 1); // the data length does not hold the chunk
    const Bad bad[] = {
        {"unknown subfunction", Little(0x80000002u, 4) + Little(1, 4)},
        {"no chunks", Little(0x80000000u, 4) + Little(0, 4)},
        {"more chunks than bytes", Little(0x80000000u, 4) + Little(1000, 4) + Bytes(12, '\0')},
        {"chunk bytes past the data length", lying},
        {"too short", Bytes(4, '\0')},
    };
    for (const Bad& b : bad) {
        Bytes d = b.descriptor;
        // Every bad descriptor gets 109, and the read below shows the record as the last good
        // update left it.
        EXPECT_EQ(c.Call(B_CHUNK_UPDATE, d, 0), 109) << b.what;
    }
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    EXPECT_EQ(c.last, Row(1, "B", 1) + "ta" + Bytes(4, '\0') + "!") << "refused chunks change nothing";
}

TEST_F(EngineOps, ChunksPastTheFixedLengthNeedVariableRecords)
{
    const std::string path = MakeFile(0, 1);
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Get(B_GET_FIRST, 0), 0);
    // Two bytes at kRecord - 1 would spill one byte past the fixed length of a file created with
    // flags 0.
    Bytes update = ChunkUpdate({{kRecord - 1, "ab"}});
    EXPECT_EQ(c.Call(B_CHUNK_UPDATE, update, 0), 117);
    EXPECT_EQ(c.Insert(Row(5, "A", 1) + "more"), 113) << "a fixed-length file takes no tail";
}

namespace {

// An extended descriptor: conditions (type, length, offset, code, connector, value), then records wanted.
struct Cond {
    std::uint8_t type;
    std::uint16_t length, offset;
    std::uint8_t code, connector;
    Bytes value;
};

Bytes Extended(const char* start, std::uint16_t rejects, const std::vector<Cond>& conds, std::uint16_t records,
               std::size_t buffer = 4096)
{
    // The total length, filled in at the end, the start, the reject limit and the condition count
    // precede the conditions, 7 bytes each plus the value; one 4-byte condition makes 8 + 11 + 8 =
    // 27 bytes.
    Bytes d = Bytes(2, '\0') + start + Little(rejects, 2) + Little(conds.size(), 2);
    for (const Cond& c : conds)
        d += Bytes(1, char(c.type)) + Little(c.length, 2) + Little(c.offset, 2) + Bytes(1, char(c.code)) +
             Bytes(1, char(c.connector)) + c.value;
    d += Little(records, 2) + Little(1, 2) + Little(4, 2) + Little(0, 2); // extract the id
    Put16(d, 0, std::uint16_t(d.size()));
    d.resize(std::max(buffer, d.size()), '\0');
    return d;
}

// The answer starts with a record count; each record is a 2-byte length, a 4-byte position and
// that many data bytes, so a whole id answer takes 6 + 4. Records shorter than 4 bytes add no id
// but still advance at.
std::vector<std::int32_t> Ids(const Bytes& answer)
{
    std::vector<std::int32_t> ids;
    std::size_t at = 2;
    for (int i = 0; i < Get16(answer, 0); ++i) {
        const std::uint16_t length = Get16(answer, at);
        if (length >= 4)
            ids.push_back(std::int32_t(Get32(answer, at + 6)));
        at += 6 + length;
    }
    return ids;
}

} // namespace

TEST_F(EngineOps, ExtendedReadsWithConnectorsAndLimits)
{
    const std::string path = MakeFile(0, 10); // names N1 N2 N0 N1 ..., amounts id*10
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    const Bytes n1 = Bytes("N1") + Bytes(8, ' ');
    const Bytes n2 = Bytes("n2") + Bytes(8, ' ');
    struct Case {
        const char* what;
        const char* start;
        std::uint16_t rejects;
        std::vector<Cond> conds;
        std::uint16_t records;
        std::int16_t status;
        std::vector<std::int32_t> ids;
    };
    // From record 2, N1 names are 4, 7, 10 and N2 are 2, 5, 8. Record 4 is N1 yet not expected in
    // the connector case, so its amount 40 must fail the condition against 50, while 7 and 10 pass
    // both. With limit 6, records 5 to 10 are six rejects, ending with 60 instead of the 9 that
    // reads reaching the end give.
    const std::vector<Case> cases = {
        {"no conditions, from the current record", "UC", 0, {}, 3, 0, {2, 3, 4}},
        {"no conditions, after the current record", "EG", 0, {}, 3, 0, {3, 4, 5}},
        {"equal name", "UC", 0, {{0, 10, 4, 1, 0, n1}}, 10, 9, {4, 7, 10}},
        {"case folded", "UC", 0, {{0, 10, 4, 1 + 128, 0, n2}}, 10, 9, {2, 5, 8}},
        {"AND before OR", "UC", 0,
         {{1, 4, 0, 1, 2, Little(3, 4)}, {1, 2, 14, 2, 1, Little(50, 2)}, {0, 10, 4, 1, 0, n1}}, 10, 9, {3, 7, 10}},
        {"reject limit", "UC", 2, {{1, 4, 0, 1, 0, Little(9, 4)}}, 10, 60, {}},
        {"less or equal, stopped by the reject limit", "UC", 6, {{1, 4, 0, 6, 0, Little(4, 4)}}, 10, 60, {2, 3, 4}},
    };
    for (const Case& k : cases) {
        // Each case starts on record 2; "UC" includes it and "EG" begins after it, hence 2, 3, 4
        // against 3, 4, 5.
        ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4)), 0);
        Bytes d = Extended(k.start, k.rejects, k.conds, k.records);
        EXPECT_EQ(c.Call(B_GET_NEXT_EXTENDED, d, 0), k.status) << k.what;
        EXPECT_EQ(Ids(d), k.ids) << k.what;
    }
    // the answer of the reject limit leaves the position on the last record examined
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 4)), 0);
    // With a reject limit of 2, records 2 and 3 are examined and rejected, so the position stays
    // on 3.
    Bytes d = Extended("UC", 2, {{1, 4, 0, 1, 0, Little(9, 4)}}, 10);
    ASSERT_EQ(c.Call(B_GET_NEXT_EXTENDED, d, 0), 60);
    ASSERT_EQ(c.Get(B_GET_NEXT, 0), 0);
    EXPECT_EQ(Get32(c.last, 0), 4u);
    // backwards, and in physical order
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(5, 4)), 0);
    d = Extended("EG", 0, {}, 2);
    ASSERT_EQ(c.Call(B_GET_PREV_EXTENDED, d, 0), 0);
    EXPECT_EQ(Ids(d), (std::vector<std::int32_t>{4, 3}));
    ASSERT_EQ(c.Get(B_STEP_FIRST, -1), 0);
    // A physical step over all ten rows with one condition on the amount at offset 14 against 80
    // must answer with 8, 9 and 10.
    d = Extended("UC", 0, {{1, 2, 14, 5, 0, Little(80, 2)}}, 10);
    ASSERT_EQ(c.Call(B_STEP_NEXT_EXT, d, -1), 9);
    EXPECT_EQ(Ids(d), (std::vector<std::int32_t>{8, 9, 10}));
}

TEST_F(EngineOps, ExtendedReadThatDoesNotFitEndsOnTheIncompleteRecord)
{
    const std::string path = MakeFile(0, 5);
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(3, 4)), 0);
    const std::uint32_t third = c.Position();
    ASSERT_EQ(c.Get(B_GET_FIRST, 0), 0);
    // room for the count, two whole answers of 6 + 4 bytes and 7 bytes of a third
    Bytes d = Extended("UC", 0, {}, 5, 0);
    // The 29 bytes hold the count, two answers of 6 + 4 bytes and 7 bytes of a third: its length,
    // its position and one data byte, read at 22 and 24.
    ASSERT_LE(d.size(), 29u);
    d.resize(29, '\0');
    ASSERT_EQ(c.Call(B_GET_NEXT_EXTENDED, d, 0), 22);
    EXPECT_EQ(c.lastLength, 29);
    EXPECT_EQ(Get16(d, 0), 3) << "two whole records and the incomplete one";
    EXPECT_EQ(Get16(d, 22), 1) << "one byte of the third record";
    EXPECT_EQ(Get32(d, 24), third);
    Bytes again = Extended("UC", 0, {}, 5);
    ASSERT_EQ(c.Call(B_GET_NEXT_EXTENDED, again, 0), 9);
    EXPECT_EQ(Ids(again), (std::vector<std::int32_t>{3, 4, 5})) << "the position is on the incomplete record";
}

TEST_F(EngineOps, ExtendedDescriptorsThatDoNotFitAreRefused)
{
    const std::string path = MakeFile(0, 3);
    Client c;
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Get(B_GET_FIRST, 0), 0);
    const Bytes good = Extended("UC", 0, {{1, 4, 0, 1, 0, Little(1, 4)}}, 1);
    struct Bad {
        const char* what;
        std::function<void(Bytes&)> spoil;
    };
    // Offsets follow Extended's layout for one condition: start at 2, condition count at 6, the
    // condition at 8 with its offset at 11 and code at 13, records wanted at 19.
    const std::vector<Bad> bad = {
        {"total length beyond the data", [](Bytes& d) { Put16(d, 0, 60000); }},
        {"unknown start", [](Bytes& d) { d[2] = 'X'; }},
        {"condition past the record", [](Bytes& d) { Put16(d, 8 + 3, 14); }},
        {"unknown type", [](Bytes& d) { d[8] = char(16); }},
        {"unknown code", [](Bytes& d) { d[8 + 5] = 9; }},
        {"alternate collating sequence", [](Bytes& d) { d[8 + 5] = char(1 + 32); }},
        {"condition count beyond the descriptor", [](Bytes& d) { Put16(d, 6, 40); }},
        {"no records wanted", [](Bytes& d) { Put16(d, 8 + 11, 0); }},
    };
    for (const Bad& b : bad) {
        Bytes d = good;
        b.spoil(d);
        EXPECT_EQ(c.Call(B_GET_NEXT_EXTENDED, d, 0), 109) << b.what;
    }
}

TEST_F(EngineOps, PercentagesRoundTripExactly)
{
    for (int n : {1, 7, 250}) {
        const std::string path = dir.filePath(QString("p%1").arg(n)).toStdString();
        Client c;
        ASSERT_EQ(c.Create(path, CreateSpec(kRecord, 0, 1, {{1, 4, 0x0140, 1}})), 0); // descending
        ASSERT_EQ(c.Open(path), 0);
        for (int id = 1; id <= n; ++id)
            ASSERT_EQ(c.Insert(Row(id, "x", 0)), 0);
        for (int rank = 0; rank < n; ++rank) {
            // Rank r of n maps to round((r + 1) * 10000 / n), e.g. rank 0 of 7 gives 1429 and the
            // last rank always 10000.
            const std::uint16_t percent = std::uint16_t(std::lround((rank + 1) * 10000.0 / n));
            // Key 0 is descending, so rank 0 there is the highest id n; key -1 follows physical
            // order, where rank 0 is id 1.
            for (std::int8_t key : {std::int8_t(0), std::int8_t(-1)}) {
                Bytes d = Little(percent, 2) + Bytes(kRecord, '\0');
                ASSERT_EQ(c.Call(B_SEEK_PERCENT, d, key), 0) << n << " " << rank;
                const std::int32_t id = std::int32_t(Get32(d, 0));
                EXPECT_EQ(id, key == 0 ? n - rank : rank + 1) << "rank " << rank << " of " << n;
                // For key -1 the buffer carries the position to measure; for key 0 it is zeros,
                // and the answer must be the percent that reached the current record.
                Bytes find = key == 0 ? Bytes(4, '\0') : Little(c.Position(), 4);
                ASSERT_EQ(c.Call(B_FIND_PERCENT, find, key), 0);
                EXPECT_EQ(Get32(find, 0), percent) << "rank " << rank << " of " << n;
            }
        }
        Bytes over = Little(10001, 2) + Bytes(kRecord, '\0');
        EXPECT_EQ(c.Call(B_SEEK_PERCENT, over, 0), 109);
    }
}

TEST_F(EngineOps, TransactionAbortedAndSeenByOthersOnlyAfterItsEnd)
{
    const std::string path = MakeFile(0, 1);
    Client a(1), b(2);
    ASSERT_EQ(a.Open(path), 0);
    ASSERT_EQ(b.Open(path), 0);
    ASSERT_EQ(a.Transaction(B_BEGIN_TRAN), 0);
    EXPECT_EQ(a.Transaction(B_BEGIN_TRAN), 115) << "no nested transactions";
    ASSERT_EQ(a.Insert(Row(2, "T", 0)), 0);
    ASSERT_EQ(a.Transaction(B_ABORT_TRAN), 0);
    // The abort discards the insert, and an end with no transaction open is refused like the
    // nested begin.
    EXPECT_EQ(a.Get(B_GET_EQUAL, 0, Little(2, 4)), B_KEY_VALUE_NOT_FOUND) << "aborted";
    EXPECT_EQ(a.Transaction(B_END_TRAN), 115);

    ASSERT_EQ(a.Transaction(B_BEGIN_TRAN), 0);
    ASSERT_EQ(a.Insert(Row(3, "T", 0)), 0);
    ASSERT_EQ(a.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    ASSERT_EQ(a.Update(Row(1, "CHANGED", 0)), 0);
    std::int16_t seen = -1;
    std::int32_t count = 0;
    std::thread reader([&] {
        seen = b.Get(B_GET_EQUAL, 0, Little(3, 4));
        for (std::int16_t s = b.Get(B_GET_FIRST, 0); s == 0; s = b.Get(B_GET_NEXT, 0))
            ++count;
    });
    // The sleep only gives the reader time to block; seen still at -1 shows its first read has not
    // returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(seen, -1) << "the other client waits while the transaction runs";
    ASSERT_EQ(a.Transaction(B_END_TRAN), 0);
    reader.join();
    EXPECT_EQ(seen, 0);
    // After the end, b's walk counts records 1 and 3, and record 1 carries a's change.
    EXPECT_EQ(count, 2);
    ASSERT_EQ(b.Get(B_GET_EQUAL, 0, Little(1, 4)), 0);
    EXPECT_EQ(b.last.substr(4, 7), "CHANGED");
}

TEST_F(EngineOps, LockedRecordKeepsOtherClientsOut)
{
    const std::string path = MakeFile(0, 3);
    Client a(1), b(2);
    ASSERT_EQ(a.Open(path), 0);
    ASSERT_EQ(b.Open(path), 0);
    ASSERT_EQ(a.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(1, 4)), 0);
    EXPECT_EQ(b.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(1, 4)), 108) << "locked by the other client";
    // A plain read still makes record 1 b's current record, so the update and delete that follow
    // meet a's lock.
    EXPECT_EQ(b.Get(B_GET_EQUAL, 0, Little(1, 4)), 0) << "a read without a lock passes";
    EXPECT_EQ(b.Update(Row(1, "B", 0)), 108);
    EXPECT_EQ(b.Delete(), 108);
    EXPECT_EQ(a.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(1, 4)), 0) << "the owner reads it again";
    // a single lock moves with the owner's next locking read
    ASSERT_EQ(a.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(2, 4)), 0);
    // a's locking read of record 2 freed record 1, so b's locking read now succeeds.
    EXPECT_EQ(b.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(1, 4)), 0);
    ASSERT_EQ(b.Get(B_GET_EQUAL, 0, Little(3, 4)), 0); // b's own lock stays on record 1
    // a waiting lock gets the record once the owner lets go
    std::int16_t waited = -1;
    std::thread waiter([&] { waited = a.Get(B_GET_EQUAL + B_SINGLE_WAIT_LOCK, 0, Little(1, 4)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(waited, -1);
    // The waiter blocks on b's lock of record 1; b's update frees it, so the waiter gets 0 and a's
    // single lock moves from 2 to 1.
    ASSERT_EQ(b.Update(Row(3, "N0", 30)), 0) << "b's change releases its single lock";
    waiter.join();
    EXPECT_EQ(waited, 0);
    // multiple locks stay until close
    EXPECT_EQ(b.Get(B_GET_EQUAL + B_MULTIPLE_NOWAIT_LOCK, 0, Little(1, 4)), 108) << "a holds record 1 now";
    // Record 2, freed when a's lock moved, and record 3 can both be held by b at once with
    // multiple locks.
    ASSERT_EQ(b.Get(B_GET_EQUAL + B_MULTIPLE_NOWAIT_LOCK, 0, Little(2, 4)), 0);
    ASSERT_EQ(b.Get(B_GET_EQUAL + B_MULTIPLE_NOWAIT_LOCK, 0, Little(3, 4)), 0);
    Client c3(3);
    ASSERT_EQ(c3.Open(path), 0);
    EXPECT_EQ(c3.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(2, 4)), 108);
    EXPECT_EQ(c3.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(3, 4)), 108);
    ASSERT_EQ(b.Close(), 0);
    EXPECT_EQ(c3.Get(B_GET_EQUAL + B_SINGLE_NOWAIT_LOCK, 0, Little(3, 4)), 0) << "close frees the locks";
}

TEST_F(EngineOps, ManyThreadsOnTheirOwnFilesAndOnOneShared)
{
    const std::string shared = MakeFile();
    std::vector<std::thread> threads;
    std::vector<int> own(6, -1), mine(4, -1);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Each thread writes only its own slot; an early return leaves -1 there, so the check
            // shows which thread failed.
            const std::string path = dir.filePath(QString("own%1").arg(t)).toStdString();
            Client c(std::uint16_t(10 + t));
            if (c.Create(path, CreateSpec(kRecord, 0, 1, {{1, 4, 0x0100, 1}})) != 0 || c.Open(path) != 0)
                return;
            for (int id = 0; id < 300; ++id)
                if (c.Insert(Row(id, "T", 0)) != 0)
                    return;
            int n = 0;
            for (std::int16_t s = c.Get(B_GET_FIRST, 0); s == 0; s = c.Get(B_GET_NEXT, 0))
                ++n;
            own[std::size_t(t)] = n;
        });
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            Client c(std::uint16_t(20 + t));
            if (c.Open(shared) != 0)
                return;
            int done = 0;
            // Ranges t * 1000 to t * 1000 + 199 never overlap, so all 800 inserts on the unique
            // key must succeed.
            for (int id = 0; id < 200; ++id)
                done += c.Insert(Row(t * 1000 + id, "S" + std::to_string(t), 0)) == 0;
            mine[std::size_t(t)] = done;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(own, std::vector<int>(6, 300));
    EXPECT_EQ(mine, std::vector<int>(4, 200));
    Client c;
    ASSERT_EQ(c.Open(shared), 0);
    int n = 0;
    std::int32_t previous = -1;
    for (std::int16_t s = c.Get(B_GET_FIRST, 0); s == 0; s = c.Get(B_GET_NEXT, 0), ++n) {
        EXPECT_GT(std::int32_t(Get32(c.last, 0)), previous);
        previous = std::int32_t(Get32(c.last, 0));
    }
    EXPECT_EQ(n, 800);
}
