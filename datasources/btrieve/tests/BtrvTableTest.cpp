// The Btrieve table as a data set on the engine: conformance in physical
// order, what it sends to open a file, the record template, Stat answers,
// bookmarks, closing and damaged files.
#include "BtrvTableFixture.h"
#include "DDFFixture.h"
#include "DataSetConformance.h"

#include <QFile>

using namespace vornal;
using namespace btrvtest;

namespace {

// Adds the five conformance fields in the order ID, Name, Price, Born, Active. Without TrueNull
// they fill 37 bytes, which is why the files below are made with record length 37 and why a Stat
// answer of 36 fails with "reaches beyond physical record definition".
void DescribeConformanceRecord(TBTRVFields& fields)
{
    fields.AddField("ID", btInteger);
    fields.AddField("Name", btString, 20);
    fields.AddField("Price", btDouble);
    fields.AddField("Born", btDate);
    fields.AddField("Active", btSmallBool);
}

// Builds a real engine file inside the table's own temporary folder and fills it while the table
// is still writable. It then closes the table and applies the read-only and index settings, so the
// conformance suite's own Open sees them and the read-only variant still starts with rows.
std::unique_ptr<TDataSet> MakeTable(const std::vector<conformance::Row>& rows, bool readOnly,
                                    const QString& index = {})
{
    // FolderTable owns its QTemporaryDir and closes the table in its own destructor, before that
    // member is destroyed, so the file is shut before its folder is removed.
    auto table = std::make_unique<FolderTable>();
    table->SetName("Table1");
    table->SetTableName(MakeEngineFile(table->dir, "rows.btr", 37, 0));
    DescribeConformanceRecord(table->BTRVFields());
    // The file must be open to append. The rows go in in the given order, and physical order then
    // matches the ID order the suite expects.
    table->Open();
    for (const conformance::Row& row : rows)
        table->AppendRecord(conformance::RowValues(row));
    table->Close();
    table->SetReadOnly(readOnly);
    table->SetIndexName(index); // the file's key is on ID, the rows' order
    return table;
}

// The same record described by a dictionary and opened by its name.
std::unique_ptr<TDataSet> MakeDictionaryTable(const std::vector<conformance::Row>& rows)
{
    // Here the same five fields come from a one-table dictionary description instead of
    // DescribeConformanceRecord, so this variant checks dictionary reading against the same
    // expectations.
    auto table = std::make_unique<DictionaryTable>(QJsonObject{{"tables", QJsonArray{ConformanceDDFTable()}}});
    table->Open();
    for (const conformance::Row& row : rows)
        table->AppendRecord(conformance::RowValues(row));
    table->Close();
    return table;
}

} // namespace

// These are four variants of one suite. The boolean is true for every factory except the read-only
// one, and IndexedTable opens through key "0", the key on ID.
INSTANTIATE_TEST_SUITE_P(Btrieve, DataSetConformance,
                         ::testing::Values(conformance::Factory{"Table", [](const auto& rows) { return MakeTable(rows, false); }, true},
                                           conformance::Factory{"ReadOnlyTable", [](const auto& rows) { return MakeTable(rows, true); }, false},
                                           conformance::Factory{"IndexedTable", [](const auto& rows) { return MakeTable(rows, false, "0"); }, true},
                                           conformance::Factory{"DictionaryTable", MakeDictionaryTable, true}),
                         conformance::FactoryName);

namespace {

// A file of 37 bytes with one key: the Stat answer of the scripted engine.
QByteArray StatAnswer(int recordLength, int keys, const std::vector<std::uint16_t>& segmentFlags,
                      std::uint32_t records = 3)
{
    // The answer has a 16-byte file block, then 16 bytes per segment. The record length is
    // little-endian in bytes 0–1, the key count is at 4, the record count in 6–9, and each
    // segment's flags in bytes 4–5 of its block. Example: StatAnswer(37, 1, {0}) is 32 bytes, with
    // stat[0]=37, stat[4]=1 and stat[6]=3.
    QByteArray stat(16 + 16 * int(segmentFlags.size()), '\0');
    stat[0] = char(recordLength);
    stat[1] = char(recordLength >> 8);
    stat[4] = char(keys);
    for (int i = 0; i < 4; ++i)
        stat[6 + i] = char(records >> (8 * i));
    for (std::size_t i = 0; i < segmentFlags.size(); ++i) {
        stat[int(16 + 16 * i + 4)] = char(segmentFlags[i]);
        stat[int(16 + 16 * i + 5)] = char(segmentFlags[i] >> 8);
    }
    return stat;
}

// Answers Open, Stat (with `stat`), Close and Insert; anything else ends the file.
Script ScriptedFile(QByteArray stat, std::uint32_t statLength = 0)
{
    // The answer is captured by value, so each LoggedEngine's script keeps its own copy after the
    // caller's QByteArray goes.
    return [stat, statLength](const LoggedCall& call, char* data, std::uint32_t* length) -> std::int16_t {
        switch (call.operation) {
        case B_OPEN:
        case B_CLOSE:
        case B_INSERT: return 0;
        case B_STAT:
            // At most *length bytes are copied. The reported length is statLength when it is
            // non-zero. The CutShort case reports 40 although three segments make a 64-byte answer
            // (16 + 3·16).
            std::memcpy(data, stat.constData(), std::size_t(std::min<qsizetype>(stat.size(), *length)));
            *length = statLength ? statLength : std::uint32_t(stat.size());
            return 0;
        // The position answer is the four-byte value 9, with its low byte first.
        case B_GET_POSITION:
            std::memset(data, 0, 4);
            data[0] = 9;
            return 0;
        // Every read, step or delete ends at once, so a scripted table always looks empty.
        default: return B_END_OF_FILE;
        }
    };
}

class ScriptedTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.SetName("T");
        path = dir.filePath("file.btr");
        // The file only has to exist for the table's existence check. It stays empty, because the
        // scripted engine never touches it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        table.SetTableName(path);
        DescribeConformanceRecord(table.BTRVFields());
    }
    QTemporaryDir dir;
    QString path;
    TBTRVTable table;
};

} // namespace

TEST_F(ScriptedTable, OpenSendsOwnerPathAndMode)
{
    struct Case {
        const char* name;
        bool exclusive, readOnly;
        std::int8_t key;
    };
    const Case cases[] = {{"Normal", false, false, 0}, {"ReadOnly", false, true, -2}, {"Exclusive", true, false, -4}};
    for (const Case& c : cases) {
        // A new LoggedEngine clears the log for each case, so calls.at(0) is always this case's
        // Open.
        LoggedEngine engine(ScriptedFile(StatAnswer(37, 1, {0})));
        table.SetExclusive(c.exclusive);
        table.SetReadOnly(c.readOnly);
        table.SetFileOwner("Owner1");
        table.Open();
        const LoggedCall open = engine.Log().calls.at(0);
        EXPECT_EQ(open.operation, B_OPEN) << c.name;
        EXPECT_EQ(open.keyNumber, c.key) << c.name;
        // "Owner1" plus its terminating zero is 7 bytes.
        EXPECT_EQ(open.length, 7u) << c.name << ": the owner and its zero";
        EXPECT_EQ(open.data, QByteArray("Owner1", 7)) << c.name;
        // Only the path and its zero are compared, because the key buffer given to Open may be
        // longer than the path.
        EXPECT_EQ(open.key.left(int(path.size()) + 1), path.toLocal8Bit() + '\0') << c.name;
        const LoggedCall stat = engine.Log().calls.at(1);
        EXPECT_EQ(stat.operation, B_STAT);
        EXPECT_EQ(stat.length, 1920u);
        EXPECT_EQ(stat.keyNumber, -1);
        table.Close();
        EXPECT_EQ(engine.Log().calls.back().operation, B_CLOSE);
        EXPECT_EQ(engine.Log().calls.back().length, 0u);
    }
    // Read-only and exclusive exclude each other: setting either one clears the other.
    table.SetExclusive(true);
    table.SetReadOnly(true);
    EXPECT_FALSE(table.Exclusive()) << "read-only clears exclusive";
    table.SetExclusive(true);
    EXPECT_FALSE(table.ReadOnly());
}

TEST_F(ScriptedTable, BadSettingsFailBeforeAnyEngineCall)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        QString message;
    };
    // A 250-character name added to the folder path always passes 254 characters. The file is
    // created so that only the length rule, not the existence rule, rejects it.
    const QString longPath = dir.filePath(QString(250, QLatin1Char('p')));
    {
        QFile file(longPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << "the file system takes 255 characters a name";
    }
    const Case cases[] = {
        {"Owner", [&] { table.SetFileOwner("123456789"); }, "Length of the FileOwner can't be more than 8 characters"},
        {"Path", [&] { table.SetTableName(longPath); }, "Length of the TableName can't be more than 254 characters"},
        {"Missing", [&] { table.SetTableName(dir.filePath("none.btr")); },
         "File : \"" + dir.filePath("none.btr") + "\" doesn't exists"},
        {"Mixed", [&] { table.BTRVFields().AddField("Tail", btLVAR, 100); table.BTRVFields().AddField("Pic", btBLOB); },
         "Cannot mix btBLOB, btMemo with btLVAR, btNote"},
    };
    for (const Case& c : cases) {
        LoggedEngine engine(ScriptedFile(StatAnswer(37, 1, {0})));
        // Each setting must be refused by Open itself, before any engine call. The message is
        // prefixed with the table name "T: ".
        c.set();
        try {
            table.Open();
            ADD_FAILURE() << c.name << " opened";
        } catch (const EBTRVException& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << e.what();
            EXPECT_TRUE(e.message().startsWith("T: ")) << e.what();
        }
        EXPECT_TRUE(engine.Log().calls.empty()) << c.name;
        EXPECT_FALSE(table.Active());
        // The owner and path are restored for the next case. The fields added by the Mixed case
        // are not removed, so that case has to stay last.
        table.SetFileOwner({});
        table.SetTableName(path);
    }
}

TEST_F(ScriptedTable, StatAnswersThatDoNotDescribeTheRecordFail)
{
    struct Case {
        const char* name;
        QByteArray stat;
        std::uint32_t length;
        bool trueNullAtStart;
        bool badRecordDef;
        const char* message;
    };
    // The first two cases break the key specifications, through segment flags or a reported length
    // of 40 that cuts three segments short. The third describes a record one byte shorter than the
    // 37 bytes the fields fill.
    const Case cases[] = {
        {"SegmentedToTheEnd", StatAnswer(37, 1, {0x10, 0x10}), 0, false, true,
         "Bad record definition, key specifications"},
        {"CutShort", StatAnswer(37, 2, {0x10, 0, 0}), 40, false, true, "Bad record definition, key specifications"},
        {"FieldBeyondRecord", StatAnswer(36, 1, {0}), 0, false, true,
         "Bad record definition, a field's offset + size reaches beyond physical record definition"},
        {"IndicatorAtStart", StatAnswer(37, 1, {0}), 0, true, false, "Offset of the field ID is out of bounds"},
    };
    // With manual offsets a TrueNull ID keeps offset 0. Its null indicator would then have to sit
    // one byte before the record, hence "out of bounds".
    table.SetOffsets(foManual);
    for (const Case& c : cases) {
        LoggedEngine engine(ScriptedFile(c.stat, c.length));
        // TrueNull is set or cleared on every pass, so only the IndicatorAtStart case has it.
        table.BTRVFields()[0].SetTrueNull(c.trueNullAtStart);
        try {
            table.Open();
            ADD_FAILURE() << c.name << " opened";
        } catch (const EBTRVException& e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.what();
            // Only the three record-definition cases throw EBTRVBadRecordDef; the out-of-bounds
            // offset is a plain EBTRVException.
            EXPECT_EQ(dynamic_cast<const EBTRVBadRecordDef*>(&e) != nullptr, c.badRecordDef) << c.name;
        }
        EXPECT_FALSE(table.Active());
        ASSERT_FALSE(engine.Log().calls.empty()) << c.name;
        // The file was opened and stat'ed before the check failed, so a failed Open ends by
        // closing it again.
        EXPECT_EQ(engine.Log().calls.back().operation, B_CLOSE) << c.name << ": the opened file is closed again";
    }
}

TEST_F(ScriptedTable, NewRecordsStartFromTheTemplate)
{
    LoggedEngine engine(ScriptedFile(StatAnswer(40, 1, {0})));
    // Each TrueNull field gets a null byte just before it, which shifts the later fields. ID is
    // 0–3, the indicator is 4, Name 5–24, Price 25–32, the indicator 33, Born 34–37 and Active 38,
    // inside the 40 bytes the Stat answer gives.
    table.BTRVFields()[1].SetTrueNull(true); // Name: indicator at 4, text at 5
    table.BTRVFields()[3].SetTrueNull(true); // Born
    table.Open();
    EXPECT_EQ(table.BTRVFields()[1].Offset(), 5);
    EXPECT_EQ(table.BTRVFields()[3].Offset(), 34);
    table.Append();
    table.FieldByName("ID").SetAsInteger(5);
    table.Post();
    // One more call follows the Post, so the insert is the second-to-last logged call.
    const LoggedCall insert = engine.Log().calls.at(engine.Log().calls.size() - 2);
    ASSERT_EQ(insert.operation, B_INSERT);
    ASSERT_EQ(insert.length, 40u);
    // The expected record is all zeros except ID=5 at byte 0 and the null indicators set to 1 at
    // bytes 4 and 33.
    QByteArray expected(40, '\0');
    expected[0] = 5;
    expected[4] = 1;
    expected[33] = 1;
    EXPECT_EQ(insert.data.toHex(' '), expected.toHex(' ')) << "only ID was written; the indicators say null";
    EXPECT_TRUE(table.FieldByName("Name").IsNull());
    EXPECT_TRUE(table.FieldByName("Born").IsNull());
    // Price has no null indicator, so the template's zeros read as a real 0.0 rather than as null.
    EXPECT_EQ(table.FieldByName("Price").AsFloat(), 0.0) << "a field never set keeps the template's zeros";
    EXPECT_FALSE(table.FieldByName("Price").IsNull());
}

TEST_F(ScriptedTable, AFailedCloseStillClosesTheCursor)
{
    LoggedEngine engine(ScriptedFile(StatAnswer(37, 1, {0})));
    table.Open();
    // The script is swapped on the live log, so from here every call, Close included, answers 18.
    engine.Log().script = [](const LoggedCall&, char*, std::uint32_t*) -> std::int16_t { return 18; };
    int told = 0;
    // The handler clears raise, so Close returns without throwing. It counts how many times status
    // 18 was reported.
    table.OnStatusError = [&](TBTRVTable&, std::int16_t status, bool& raise) {
        told += status == 18;
        raise = false;
    };
    table.Close();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Status(), 18);
    table.OnStatusError = nullptr;
    // No new LoggedEngine is made, so the log keeps the earlier calls and only the answers change
    // back.
    engine.Log().script = ScriptedFile(StatAnswer(37, 1, {0}));
    table.Open();
    EXPECT_TRUE(table.Active()) << "opens again";
}

// --- on the engine ---

namespace {

class EngineTable : public ::testing::Test {
protected:
    // A real engine file is filled with the conformance rows and left open on the first record.
    // The tests below expect IDs 1–5 in that order.
    void SetUp() override
    {
        table.SetName("T");
        table.SetTableName(MakeEngineFile(dir, "rows.btr", 37, 0));
        DescribeConformanceRecord(table.BTRVFields());
        table.Open();
        for (const conformance::Row& row : conformance::Table())
            table.AppendRecord(conformance::RowValues(row));
        table.First();
    }
    // Ids walks from First to Eof, so it leaves the cursor past the last record.
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(table.FieldByName("ID").AsInteger());
        return ids;
    }
    QTemporaryDir dir;
    TBTRVTable table;
};

} // namespace

TEST_F(EngineTable, BookmarksArePositions)
{
    const TBookmark first = table.GetBookmark();
    // A bookmark is 5 bytes, ending in a zero byte.
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[4], '\0');
    table.Next();
    const TBookmark second = table.GetBookmark();
    EXPECT_EQ(table.CompareBookmarks(first, second), -1);
    EXPECT_EQ(table.CompareBookmarks(second, second), 0);
    // An empty bookmark compares greater than any position, and two empty bookmarks compare equal.
    EXPECT_EQ(table.CompareBookmarks(TBookmark(), second), 1);
    EXPECT_EQ(table.CompareBookmarks(second, TBookmark()), -1);
    EXPECT_EQ(table.CompareBookmarks(TBookmark(), TBookmark()), 0);
    // positions compare as unsigned numbers
    TBookmark high = second, low = second;
    // Byte 3 is the top byte of the position. Compared as signed, 0x80 there would make high the
    // smaller of the two.
    high[3] = char(0x80);
    low[3] = 0;
    EXPECT_EQ(table.CompareBookmarks(low, high), -1);

    // This deletes the record at ID 2, so its bookmark fails with "Record not found" while the
    // first bookmark still leads to ID 1.
    table.Delete();
    try {
        table.GotoBookmark(second);
        FAIL() << "went to a deleted record";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().endsWith("Record not found")) << e.what();
    }
    table.GotoBookmark(first);
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 1);
}

TEST_F(EngineTable, DeletingTheLastRecordOfAForwardScanLeavesTheNewLast)
{
    // Eof leaves the cursor on the last record, ID 5, and deleting it must step back, not forward.
    while (!table.Eof())
        table.Next();
    ASSERT_EQ(table.FieldByName("ID").AsInteger(), 5);
    table.Delete();
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 4);
    EXPECT_EQ(table.RecordCount(), 4);
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4}));
    // in the middle, the record that followed
    table.First();
    table.Next();
    table.Delete();
    // Deleting ID 2 from the middle leaves the next record, ID 3, current.
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));
}

TEST_F(EngineTable, FindRecordAnswersWhetherItMoved)
{
    // The first argument restarts from an end and the second chooses forward. So (true,false) goes
    // to the last record, (false,false) one back, and (true,true) to the first. Each returns true
    // because the cursor moved.
    EXPECT_TRUE(table.FindRecord(true, false));
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 5);
    EXPECT_TRUE(table.FindRecord(false, false));
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 4);
    EXPECT_TRUE(table.FindRecord(true, true));
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 1);
    table.Close();
    EXPECT_FALSE(table.FindRecord(false, true)) << "a closed table cannot move";
}

TEST_F(EngineTable, TextsPassTheConversion)
{
    // Texts are shown in cp1250 and stored in cp852, so the value is converted on Post.
    table.SetConvertStrings(csConvertSVN);
    table.SetCPPresentation(cp1250);
    table.SetCPData(cp852);
    table.Edit();
    table.FieldByName("Name").SetAsString(QStringLiteral("\u00C8ek")); // byte C8, C with caron in cp1250
    table.Post();
    table.Close();
    // With conversion off, the stored bytes come back as they are. toLatin1 exposes them one to
    // one, giving the cp852 byte 0xAC.
    table.SetConvertStrings(csNoConvert);
    table.Open();
    EXPECT_EQ(table.FieldByName("Name").AsString().toLatin1(), QByteArray("\xAC" "ek")) << "stored in cp852";
}

TEST_F(EngineTable, RecNoFollowsThePosition)
{
    table.Last();
    EXPECT_EQ(table.RecNo(), 5);
    // SetRecNo moves to the second record in physical order, and RecNo then reports 2.
    table.SetRecNo(2);
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(table.RecNo(), 2);
}

TEST(BtrvTableFile, ADamagedFileGivesTheStatusAndTheTableStaysUsable)
{
    QTemporaryDir dir;
    const QString good = MakeEngineFile(dir, "good.btr", 37, 0);
    const QString bad = dir.filePath("bad.btr");
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' stand for a file the engine cannot open.
        file.write(QByteArray(4096, 'x'));
    }
    TBTRVTable table;
    table.SetName("T");
    DescribeConformanceRecord(table.BTRVFields());
    table.SetTableName(bad);
    try {
        table.Open();
        FAIL() << "a damaged file opened";
    } catch (const EBTRVException& e) {
        // The message starts with the table name twice and the status, and ends with the file path
        // in brackets.
        EXPECT_TRUE(e.message().startsWith("T: T (Status: ")) << e.what();
        EXPECT_TRUE(e.message().endsWith("(" + bad + ").")) << e.what();
    }
    EXPECT_FALSE(table.Active());
    EXPECT_NE(table.Status(), 0);
    table.SetTableName(good);
    table.Open();
    // Only ID and Name are given; the other fields keep the record template.
    table.AppendRecord({Variant(1), Variant("One")});
    EXPECT_EQ(table.RecordCount(), 1);
}
