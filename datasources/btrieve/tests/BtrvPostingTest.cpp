// Posting records with blob, memo and variable-length values on the engine:
// whole records against chunks, what an edit sends, failures in the middle
// of a chunked post, and the blob streams.
#include "BtrvTableFixture.h"
#include "dsMsgBox.h"

#include <QFile>

using namespace vornal;
using namespace btrvtest;

namespace {

// Letters cycle through A..Z as (i*7+seed)%26: seed 1 gives "BIP..."; size 0 gives an empty
// string.
QString Text(int size, int seed)
{
    QString text(size, QLatin1Char(' '));
    for (int i = 0; i < size; ++i)
        text[i] = QLatin1Char(char('A' + (i * 7 + seed) % 26));
    return text;
}

// Every byte value, as the framework holds binary values: a character a byte.
QString Binary(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) & 0xFF);
    return QString::fromLatin1(bytes);
}

std::uint32_t Word32(const QByteArray& b, int at)
{
    // Little-endian read of bytes at..at+3. The top byte is widened to uint32 before the 24-bit
    // shift so a high bit cannot overflow int.
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 | std::uint8_t(b[at + 2]) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The sizes cover empty, one byte, one buffer, several buffers, and 40000, which is above the
// 31996 LVAR capacity.
constexpr int kSizes[] = {0, 1, 5000, 20000, 40000};

// ID, Memo, Pic, Tail: a fixed part of 30 bytes.
class BlobTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.SetName("T");
        // The 30 bytes are ID (4), Memo and Pic descriptors (8 each, Memo's at offset 4), and Tail
        // (10).
        table.SetTableName(MakeEngineFile(dir, "blobs.btr", 30, VarRecs));
        table.BTRVFields().AddField("ID", btInteger);
        table.BTRVFields().AddField("Memo", btMemo);
        table.BTRVFields().AddField("Pic", btBLOB);
        table.BTRVFields().AddField("Tail", btString, 10);
        table.Open();
    }
    void GoTo(int id)
    {
        // A failed ASSERT in a void helper ends only the helper; the calling test goes on.
        ASSERT_TRUE(table.Locate("ID", Variant(id))) << id;
    }
    void Expect(int id, const QString& memo, const QString& pic, const QString& tail)
    {
        GoTo(id);
        // Sizes are compared first so a mismatch reports lengths; the content checks use == so
        // long values are not printed.
        EXPECT_EQ(table.FieldByName("Memo").AsString().size(), memo.size()) << id;
        EXPECT_TRUE(table.FieldByName("Memo").AsString() == memo) << id;
        EXPECT_TRUE(table.FieldByName("Pic").AsString() == pic) << id << ": " << pic.size();
        EXPECT_EQ(table.FieldByName("Tail").AsString(), tail) << id;
    }
    void Add(int id, const QString& memo, const QString& pic, const QString& tail)
    {
        table.Append();
        table.FieldByName("ID").SetAsInteger(id);
        table.FieldByName("Memo").SetAsString(memo);
        table.FieldByName("Pic").SetAsString(pic);
        table.FieldByName("Tail").SetAsString(tail);
        table.Post();
    }
    QTemporaryDir dir;
    TBTRVTable table;
};

} // namespace

TEST_F(BlobTable, ValuesOfEverySizeThroughInsertAndEdit)
{
    int id = 0;
    // IDs 1..5 take sizes 0, 1, 5000, 20000, 40000, with Pic at half the size.
    for (int size : kSizes) {
        ++id;
        Add(id, Text(size, id), Binary(size / 2, id), "tail" + QString::number(id));
    }
    // Reopening makes the reads come from the file instead of the record cache.
    table.Close();
    table.Open();
    id = 0;
    for (int size : kSizes) {
        ++id;
        Expect(id, Text(size, id), Binary(size / 2, id), "tail" + QString::number(id));
        EXPECT_EQ(table.FieldByName("Memo").IsNull(), size == 0) << "an empty blob reads as null";
    }
    // every record takes another size
    id = 0;
    for (int size : kSizes) {
        GoTo(++id);
        table.Edit();
        // The memo takes the next size after its own: ID 1 → 5000, 2 → 20000, 3 → 40000, 4 → 0, 5
        // → 1. The old size becomes the seed.
        const int other = kSizes[(id + 1) % 5];
        table.FieldByName("Memo").SetAsString(Text(other, size));
        table.Post();
    }
    table.Close();
    table.Open();
    id = 0;
    for (int size : kSizes) {
        ++id;
        // Pic and Tail must come through the memo edits unchanged.
        Expect(id, Text(kSizes[(id + 1) % 5], size), Binary(size / 2, id), "tail" + QString::number(id));
    }
    EXPECT_EQ(table.RecordCount(), 5);
}

TEST_F(BlobTable, WholeRecordsBelowOneBufferChunksFromIt)
{
    // 30 fixed bytes and 12257 of memo stay below 12288: one Insert
    LoggedEngine engine;
    Add(1, Text(12257, 1), QString(), "a");
    std::vector<std::uint16_t> ops = engine.Log().Operations();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(std::count(ops.begin(), ops.end(), B_CHUNK_UPDATE), 0);
    const auto insert = std::find_if(engine.Log().calls.begin(), engine.Log().calls.end(),
                                     [](const LoggedCall& c) { return c.operation == B_INSERT; });
    ASSERT_NE(insert, engine.Log().calls.end());
    // 30 + 12257 = 12287 bytes sent in the one Insert.
    EXPECT_EQ(insert->length, 30u + 12257u);
    EXPECT_EQ(Word32(insert->data, 4), 12257u) << "memo descriptor: size";
    EXPECT_EQ(Word32(insert->data, 8), 30u) << "memo descriptor: offset";

    // one byte more: the fixed part, the chunks and the truncate, in a transaction
    engine.Log().calls.clear();
    // 30 + 12258 = 12288 no longer stays below the buffer.
    Add(2, Text(12258, 2), QString(), "b");
    std::vector<LoggedCall> calls = engine.Log().calls;
    calls.pop_back(); // the position of the posted record
    ASSERT_EQ(calls.size(), 6u);
    const std::uint16_t expected[] = {B_BEGIN_TRAN, B_INSERT, B_CHUNK_UPDATE, B_CHUNK_UPDATE, B_CHUNK_UPDATE,
                                      B_END_TRAN};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(calls[i].operation, expected[i]) << i;
    EXPECT_EQ(calls[1].length, 30u);
    // 12258 memo bytes split as 12248 then 10, each piece following a 40-byte chunk header.
    EXPECT_EQ(calls[2].length, 12248u + 40) << "a chunk of at most 12248 bytes";
    EXPECT_EQ(Word32(calls[2].data, 0), 0x80000000u);
    EXPECT_EQ(Word32(calls[2].data, 4), 2u);
    EXPECT_EQ(Word32(calls[2].data, 8), 4u) << "the descriptor";
    // The offset word puts the first piece right after the 30-byte fixed part.
    EXPECT_EQ(Word32(calls[2].data, 20), 30u) << "the data after the fixed part";
    EXPECT_EQ(calls[3].length, 10u + 40);
    // The second piece starts at 30 + 12248 = 12278.
    EXPECT_EQ(Word32(calls[3].data, 20), 30u + 12248);
    EXPECT_EQ(calls[4].length, 8u);
    EXPECT_EQ(Word32(calls[4].data, 0), 0x80000004u);
    // The truncate cuts the record at 30 + 12258 = 12288.
    EXPECT_EQ(Word32(calls[4].data, 4), 30u + 12258) << "truncated at the end of the data";
    Expect(1, Text(12257, 1), QString(), "a");
    Expect(2, Text(12258, 2), QString(), "b");
}

TEST_F(BlobTable, AnEditLeavingBlobsAloneWritesTheFixedPartOnly)
{
    Add(1, Text(20000, 1), Binary(300, 1), "before");
    table.Edit();
    table.FieldByName("Tail").SetAsString("after");
    // Created after Edit, so only the Post's calls are checked.
    LoggedEngine engine;
    table.Post();
    int chunks = 0;
    for (const LoggedCall& call : engine.Log().calls) {
        EXPECT_NE(call.operation, B_UPDATE);
        if (call.operation != B_CHUNK_UPDATE)
            continue;
        ++chunks;
        // One chunk of 30 fixed bytes after a 20-byte header; the words at 8 and 12 place it at
        // offset 0 with length 30.
        EXPECT_EQ(call.length, 30u + 20);
        EXPECT_EQ(Word32(call.data, 4), 1u) << "one chunk";
        EXPECT_EQ(Word32(call.data, 8), 0u);
        EXPECT_EQ(Word32(call.data, 12), 30u);
    }
    EXPECT_EQ(chunks, 1);
    table.Close();
    table.Open();
    Expect(1, Text(20000, 1), Binary(300, 1), "after");
}

TEST_F(BlobTable, AFailedChunkedPostLeavesTheStoredRecord)
{
    Add(1, Text(20000, 1), Binary(300, 1), "before");
    struct Case {
        const char* name;
        int nth; // the Update Chunk that fails
    };
    // the fixed part, three pieces of the memo, the blob, the truncate
    for (const Case& c : {Case{"FixedPart", 1}, Case{"FirstPiece", 2}, Case{"OtherBlob", 5}, Case{"Truncate", 6}}) {
        GoTo(1);
        table.Edit();
        // 30000 bytes split as 12248 + 12248 + 5504, which gives the three memo pieces.
        table.FieldByName("Memo").SetAsString(Text(30000, 9));
        table.FieldByName("Tail").SetAsString("after");
        {
            // The scope ends the logging and failure injection before Cancel and the reload.
            LoggedEngine engine;
            engine.Log().failOperation = B_CHUNK_UPDATE;
            engine.Log().failNth = c.nth;
            EXPECT_THROW(table.Post(), EBTRVException) << c.name;
            EXPECT_EQ(engine.Log().calls.back().operation, B_ABORT_TRAN) << c.name;
        }
        // The failed Post leaves the table in edit so the caller can cancel; the reload must show
        // the stored values.
        EXPECT_EQ(table.State(), dsEdit) << c.name;
        table.Cancel();
        table.Close();
        table.Open();
        Expect(1, Text(20000, 1), Binary(300, 1), "before");
    }
    // a new record that fails is not stored at all
    {
        LoggedEngine engine;
        engine.Log().failOperation = B_CHUNK_UPDATE;
        engine.Log().failNth = 2;
        // The second Update Chunk fails after the fixed part was inserted, so the record must not
        // stay in the file.
        table.Append();
        table.FieldByName("ID").SetAsInteger(2);
        table.FieldByName("Memo").SetAsString(Text(30000, 2));
        EXPECT_THROW(table.Post(), EBTRVException);
        table.Cancel();
    }
    table.Close();
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_FALSE(table.Locate("ID", Variant(2)));
}

TEST_F(BlobTable, StreamsWriteThroughTheCache)
{
    Add(1, Text(10, 1), Binary(10, 1), "x");
    {
        auto reader = table.CreateBlobStream(table.FieldByName("Memo"), bmRead);
        EXPECT_EQ(reader->Size(), 10);
        EXPECT_EQ(reader->ReadAll(), Text(10, 1).toLatin1());
    }
    table.Edit();
    {
        auto writer = table.CreateBlobStream(table.FieldByName("Pic"), bmWrite);
        // A write stream starts empty even though the field holds 10 bytes.
        EXPECT_EQ(writer->Size(), 0);
        writer->Write(QByteArray(25000, '\x7F'));
        auto reader = table.CreateBlobStream(table.FieldByName("Pic"), bmRead);
        EXPECT_EQ(reader->Size(), 10) << "the cache holds the stored value until the writer commits";
        writer->Commit();
        EXPECT_EQ(table.FieldByName("Pic").AsString().size(), 25000) << "the field follows the commit";
        auto appender = table.CreateBlobStream(table.FieldByName("Memo"), bmReadWrite);
        EXPECT_EQ(appender->Size(), 10) << "read-write starts from the content";
        // Seeking to the end makes the write append to the existing 10 bytes.
        appender->SetPosition(appender->Size());
        appender->Write(QByteArray("tail"));
    } // the appender commits as it goes
    // Post sends the committed Pic and the appended Memo.
    table.Post();
    table.Close();
    table.Open();
    Expect(1, Text(10, 1) + "tail", QString::fromLatin1(QByteArray(25000, '\x7F')), "x");

    // a write stream that outlives its edit: Commit raises, the destructor tells the error box
    table.Edit();
    auto late = table.CreateBlobStream(table.FieldByName("Memo"), bmWrite);
    late->Write(QByteArray("late"));
    table.Cancel();
    try {
        late->Commit();
        FAIL() << "committed after the edit ended";
    } catch (const Exception& e) {
        // Commit after Cancel raises this message.
        EXPECT_EQ(e.message(), "TBTRVStream.Destroy: ups");
    }
    late->Write(QByteArray("!"));
    // The box log is cleared so only the destructor's report is counted.
    HeadlessMessageBoxes().clear();
    late.reset();
    ASSERT_EQ(HeadlessMessageBoxes().calls().size(), 1);
    EXPECT_EQ(HeadlessMessageBoxes().calls()[0].message, "TBTRVStream.Destroy: ups");
    // The late writes reached neither the cache nor the file.
    Expect(1, Text(10, 1) + "tail", QString::fromLatin1(QByteArray(25000, '\x7F')), "x");
}

namespace {

// ID, Name, then the variable-length Data ending the record: a fixed part of
// 14 bytes in the file, 16 with Data's length word.
class VariableTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.SetName("T");
        table.SetTableName(MakeEngineFile(dir, "lvar.btr", 14, VarRecs));
        table.BTRVFields().AddField("ID", btInteger);
        table.BTRVFields().AddField("Name", btString, 10);
        // Data is declared with 32000, but the error text names 31996 as the value capacity.
        table.BTRVFields().AddField("Data", btLVAR, 32000);
        table.Open();
    }
    QString Data(int id)
    {
        // EXPECT rather than ASSERT, so a missed Locate still returns the current record's value.
        EXPECT_TRUE(table.Locate("ID", Variant(id))) << id;
        return table.FieldByName("Data").AsString();
    }
    QTemporaryDir dir;
    TBTRVTable table;
};

} // namespace

TEST_F(VariableTable, ValuesUpToTheCapacity)
{
    int id = 0;
    for (int size : kSizes) {
        ++id;
        table.Append();
        table.FieldByName("ID").SetAsInteger(id);
        table.FieldByName("Name").SetAsString("n" + QString::number(id));
        table.FieldByName("Data").SetAsString(Binary(size, id));
        // Only the 40000 size goes over; its Post must throw and be cancelled.
        if (size > 31996) {
            try {
                table.Post();
                ADD_FAILURE() << size << " bytes posted";
            } catch (const EBTRVException& e) {
                EXPECT_TRUE(e.message().contains("Field Data holds 40000 bytes, more than its 31996")) << e.what();
            }
            table.Cancel();
            continue;
        }
        table.Post();
    }
    table.Close();
    table.Open();
    // IDs 1..4 hold sizes 0, 1, 5000 and 20000; the refused fifth value was never stored.
    EXPECT_EQ(table.RecordCount(), 4) << "the value beyond the capacity was refused";
    id = 0;
    for (int size : {0, 1, 5000, 20000}) {
        ++id;
        EXPECT_TRUE(Data(id) == Binary(size, id)) << size;
        EXPECT_EQ(table.FieldByName("Name").AsString(), "n" + QString::number(id));
    }
    // edits grow and shrink the record
    ASSERT_TRUE(table.Locate("ID", Variant(4)));
    table.Edit();
    // Record 4 grows from 20000 bytes to the full 31996.
    table.FieldByName("Data").SetAsString(Binary(31996, 7));
    table.Post();
    ASSERT_TRUE(table.Locate("ID", Variant(2)));
    table.Edit();
    table.FieldByName("Data").SetAsString(Binary(3, 8));
    table.Post();
    ASSERT_TRUE(table.Locate("ID", Variant(3)));
    table.Edit();
    // 40000 is over the capacity, so this edit is refused and record 3 keeps its 5000 bytes.
    table.FieldByName("Data").SetAsString(Binary(40000, 9));
    EXPECT_THROW(table.Post(), EBTRVException);
    table.Cancel();
    table.Close();
    table.Open();
    EXPECT_TRUE(Data(4) == Binary(31996, 7));
    EXPECT_TRUE(Data(2) == Binary(3, 8));
    EXPECT_TRUE(Data(3) == Binary(5000, 3)) << "the refused edit changed nothing";
}
