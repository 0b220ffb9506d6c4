// Key buffers as the engine receives them: one row per type, fill bytes by
// operation and direction, TrueNull parts, conversions that fail and the types
// no key holds.
#include "BTRVFieldData.h"
#include "BTRVKeyBuffer.h"
#include "BtrvTableFixture.h"
#include "DateTime.h"
#include "Format.h"

#include <QFile>

using namespace vornal;
using namespace btrvtest;

namespace {

// One field of the scripted key. A size of 0 keeps the type's default size; decimals only matter
// for types that use them.
struct KeyField {
    TBTRVDataType type;
    int size = 0;
    bool descending = false;
    bool trueNull = false;
    int decimals = 0;
};

std::uint8_t KeyTypeOf(TBTRVDataType type)
{
    return BtrvFilterType(type);
}

// A Stat answer of one key over the fields, in list order.
QByteArray KeyStat(const TBTRVFields& fields, const std::vector<KeyField>& keys, int recordLength)
{
    // Builds one key whose segments are the fields in list order. Each position is KeyPartOffset +
    // 1, so a TrueNull part starts at its null byte. Flag 0x10 marks every segment but the last
    // and 0x40 marks a descending part.
    QByteArray stat(16 + 16 * int(keys.size()), '\0');
    stat[0] = char(recordLength & 0xFF);
    stat[1] = char(recordLength >> 8);
    stat[4] = 1;
    stat[6] = 10; // records
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const TBTRVField& field = fields[int(i)];
        char* e = stat.data() + 16 + 16 * i;
        const int position = KeyPartOffset(field) + 1;
        e[0] = char(position);
        e[2] = char(KeyPartLength(field));
        unsigned flags = 0x0100 | (keys[i].descending ? 0x40 : 0) | (i + 1 < keys.size() ? 0x10 : 0);
        e[4] = char(flags & 0xFF);
        e[5] = char(flags >> 8);
        e[10] = char(KeyTypeOf(keys[i].type));
    }
    return stat;
}

// A table over a scripted engine whose file has one key over the fields.
class KeyedTable : public ::testing::Test {
protected:
    // Rebuilds the fields K0, K1, ... from `keys`, and takes the record length as the last field's
    // offset plus its stored length. The scripted engine then answers open and close with 0, Stat
    // with that answer, and everything else with end-of-file, so every search fails after its key
    // is logged. The index name is cleared before Open and set to "0" after it.
    void Open(const std::vector<KeyField>& keys)
    {
        table.Close();
        table.BTRVFields().Clear();
        table.IndexDefs().Clear();
        int i = 0;
        for (const KeyField& k : keys) {
            TBTRVField& f = table.BTRVFields().AddField(QStringLiteral("K%1").arg(i++), k.type);
            if (k.size)
                f.SetSize(k.size);
            f.SetTrueNull(k.trueNull);
            f.SetDecimals(std::uint8_t(k.decimals));
        }
        table.BTRVFields().ComputeOffsets();
        const TBTRVField& last = table.BTRVFields()[table.BTRVFields().Count() - 1];
        const QByteArray stat = KeyStat(table.BTRVFields(), keys, last.Offset() + last.StoredLength());
        engine.reset();
        engine = std::make_unique<LoggedEngine>([stat](const LoggedCall& call, char* data, std::uint32_t* length) {
            // Only the last two digits of the operation are compared, so 105 would count as 5.
            switch (call.operation % 100) {
            case B_OPEN:
            case B_CLOSE: return std::int16_t(0);
            case B_STAT:
                std::memcpy(data, stat.constData(), std::size_t(stat.size()));
                *length = std::uint32_t(stat.size());
                return std::int16_t(0);
            default: return B_END_OF_FILE;
            }
        });
        table.SetIndexName({});
        table.Open();
        table.SetIndexName("0");
    }
    // The key of the last call with that operation, as hex.
    QByteArray SentKey(std::uint16_t operation, int length)
    {
        // Walks the log newest first and returns the first `length` key bytes as upper-case hex,
        // or "none" if that operation was never called.
        for (auto it = engine->Log().calls.rbegin(); it != engine->Log().calls.rend(); ++it)
            if (it->operation % 100 == operation)
                return it->key.left(length).toHex().toUpper();
        return "none";
    }

    void SetUp() override
    {
        EnsureDatabase();
        const QString path = dir.filePath("keys.btr");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        table.SetName("T");
        table.SetTableName(path);
    }
    void TearDown() override
    {
        // The table closes while the engine still exists, so its Close reaches the scripted
        // engine.
        table.Close();
        engine.reset();
    }

    QTemporaryDir dir;
    TBTRVTable table;
    std::unique_ptr<LoggedEngine> engine;
};

} // namespace

TEST_F(KeyedTable, KeysSentToTheEngine)
{
    struct Case {
        const char* name;
        std::vector<KeyField> keys;
        bool nearest;
        std::vector<Variant> values;
        const char* key;
    };
    // Each case compares the hex key sent, for example SmallInt 300 (0x012C) as 2C01 and Cardinal
    // 4000000000 (0xEE6B2800) as 00286BEE. In IntegerThenDescendingString only 7 is given, so the
    // descending string left open is filled with FF for a nearest search. In TrueNullValue the
    // null byte 00 comes before the value's bytes.
    const Case cases[] = {
        {"IntegerThenDescendingString", {{btInteger}, {btString, 10, true}}, true, {Variant(7)},
         "07000000FFFFFFFFFFFFFFFFFFFF"},
        {"BothGiven", {{btInteger}, {btString, 4, true}}, false, {Variant(7), Variant("AB")}, "0700000041422020"},
        {"TinyInt", {{btTinyInt}}, false, {Variant(-5)}, "FB"},
        {"SmallInt", {{btSmallInt}}, false, {Variant(300)}, "2C01"},
        {"Word", {{btWord}}, false, {Variant(65534)}, "FEFF"},
        {"Cardinal", {{btCardinal}}, false, {Variant(qint64(4000000000))}, "00286BEE"},
        {"Byte", {{btByte}}, false, {Variant(200)}, "C8"},
        {"Int64", {{btInt64}}, false, {Variant(-2)}, "FEFFFFFFFFFFFFFF"},
        {"AutoInc", {{btAutoInc}}, false, {Variant(5)}, "05000000"},
        {"IntegerFromText", {{btInteger}}, false, {Variant("12")}, "0C000000"},
        {"Single", {{btSingle}}, false, {Variant(1.5)}, "0000C03F"},
        {"Double", {{btDouble}}, false, {Variant(2.5)}, "0000000000000440"},
        {"String", {{btString, 4}}, false, {Variant("AB")}, "41422020"},
        {"LString", {{btLString, 4}}, false, {Variant("AB")}, "02414200"},
        {"ZStringEqual", {{btZString, 4}}, false, {Variant("AB")}, "41420000"},
        {"ZStringNearestDescending", {{btZString, 4, true}}, true, {Variant("AB")}, "4142FFFF"},
        {"Date", {{btDate}}, false, {Variant::fromDateTime(EncodeDate(2024, 2, 29))}, "1D02E807"},
        {"DateFromText", {{btDate}}, false, {Variant(DateToStr(EncodeDate(2024, 2, 29)))}, "1D02E807"},
        {"Time", {{btTime}}, false, {Variant::fromDateTime(EncodeTime(13, 45, 30, 120))}, "0C1E2D0D"},
        {"TimeStamp", {{btTimeStamp}}, false, {Variant::fromDateTime(EncodeDate(2001, 1, 1) + 0.5)},
         "00A049800142C208"},
        {"Currency", {{btCurrency}}, false, {Variant(1.2345)}, "3930000000000000"},
        {"BCD", {{btBCD, 4, false, false, 2}}, false, {Variant(12.34)}, "0001234F"},
        {"SmallBoolAsStored", {{btSmallBool}}, false, {Variant(true)}, "FF"},
        {"LongBoolAsStored", {{btLongBool}}, false, {Variant(true)}, "FFFF"},
        {"LongBoolFalse", {{btLongBool}}, false, {Variant(false)}, "0000"},
        {"TrueNullValue", {{btInteger, 0, false, true}}, false, {Variant(7)}, "0007000000"},
        {"TrueNullNull", {{btInteger, 0, false, true}}, false, {Variant::null()}, "0101000080"},
        {"TrueNullDescendingOpen", {{btSmallInt}, {btSmallInt, 0, true, true}}, true, {Variant(1)}, "0100FFFFFF"},
    };
    for (const Case& c : cases) {
        Open(c.keys);
        int length = 0;
        // The length includes each TrueNull part's null byte, matching what KeyStat declared.
        for (int i = 0; i < table.BTRVFields().Count(); ++i)
            length += KeyPartLength(table.BTRVFields()[i]);
        // The search itself always fails, since the engine answers end-of-file; only the key it
        // carried is checked.
        EXPECT_FALSE(c.nearest ? table.FindNearest(c.values) : table.FindKey(c.values)) << c.name;
        EXPECT_EQ(SentKey(c.nearest ? B_GET_GE : B_GET_EQUAL, length), QByteArray(c.key)) << c.name;
    }
    // The timestamp row is the stored form: the same bytes a record holds.
    std::uint8_t stored[8];
    TBTRVField field;
    field.SetDataType(btTimeStamp);
    // Writing the same timestamp as a record field produces the row's bytes, so keys and records
    // agree.
    WriteBtrvField(field, stored, Variant::fromDateTime(EncodeDate(2001, 1, 1) + 0.5), TBTRVTextConversion());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stored), 8).toHex().toUpper(), QByteArray("00A049800142C208"));
}

TEST_F(KeyedTable, FillBytesFollowOperationAndDirection)
{
    Open({{btInteger}, {btString, 3, true}, {btWord}});
    struct Case {
        std::uint16_t operation;
        const char* key;
    };
    // The integer given; the descending string and the ascending word filled.
    const Case cases[] = {{B_GET_GE, "07000000FFFFFF0000"},
                          {B_GET_GREATER, "07000000FFFFFF0000"},
                          {B_GET_LE, "07000000000000FFFF"},
                          {B_GET_LESS, "07000000000000FFFF"},
                          {B_GET_EQUAL, "07000000FFFFFF0000"}};
    // GE, GREATER and EQUAL fill an open descending part with FF and an open ascending part with
    // 00; LE and LESS do the opposite.
    for (const Case& c : cases)
        EXPECT_EQ(table.FillKeyBuffer(c.operation, {Variant(7)}).toHex().toUpper(), QByteArray(c.key)) << c.operation;
    // Open ends of a range key: the types' minimum and maximum.
    std::vector<std::uint8_t> record(64, 0);
    // Only the integer part reads a value from the record (7 at offset 0); the other parts stay
    // open.
    record[0] = 7;
    EXPECT_EQ(table.FillRangeKeyBuffer(B_GET_GE, record.data(), 0).toHex().toUpper(), QByteArray("07000000FFFFFF0000"));
    EXPECT_EQ(table.FillRangeKeyBuffer(B_GET_LE, record.data(), 0).toHex().toUpper(), QByteArray("07000000000000FFFF"));
    // An open ascending double gets its type's lowest value for GE and highest for LE, and the
    // descending smallint the reverse: FF7F is 32767 and 0080 is -32768.
    Open({{btInteger}, {btDouble}, {btSmallInt, 0, true}});
    EXPECT_EQ(table.FillRangeKeyBuffer(B_GET_GE, record.data(), 0).toHex().toUpper(),
              QByteArray("07000000" "763B7730D142EEFF" "FF7F"));
    EXPECT_EQ(table.FillRangeKeyBuffer(B_GET_LE, record.data(), 0).toHex().toUpper(),
              QByteArray("07000000" "763B7730D142EE7F" "0080"));
}

TEST_F(KeyedTable, KeysThatCannotBeBuiltRaise)
{
    // btReal48 cannot be part of a key, so each of the three entry points raises, each with its
    // own message.
    Open({{btReal48}});
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    std::vector<std::uint8_t> record(16, 0);
    TBTRVSegment segment;
    const Case cases[] = {
        {"Value", [&] { table.FindKey({Variant(1.5)}); }, "FillKeyBuffer on unsupported data type btReal48"},
        {"Buffer", [&] { table.FillRangeKeyBuffer(B_GET_EQUAL, record.data(), 0); },
         "FillRangeKeyBuffer on unsupported data type btReal48"},
        {"Range", [&] { CompareKeyParts(table.BTRVFields()[0], segment, record.data(), record.data()); },
         "CheckRangeCompliance on unsupported data type btReal48"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name;
        } catch (const EBTRVException& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    Open({{btInteger}});
    // A value that cannot be converted raises before any engine call, so the log does not grow.
    const std::size_t before = engine->Log().calls.size();
    EXPECT_THROW(table.FindKey({Variant("abc")}), EBTRVException) << "a value that is no integer";
    EXPECT_EQ(engine->Log().calls.size(), before) << "nothing searched with the fill bytes";
    // Without an index name, FindKey raises before it builds any key.
    table.SetIndexName({});
    try {
        table.FindKey({Variant(1)});
        ADD_FAILURE();
    } catch (const EBTRVException& e) {
        EXPECT_TRUE(e.message().contains("IndexName not assigned")) << e.what();
    }
    // A key over 255 bytes would wrap the engine's one-byte positions.
    Open({{btString, 200}, {btString, 60}});
    // 200 + 60 = 260 key bytes, over the 255 limit, so the search raises.
    EXPECT_THROW(table.FindKey({Variant("A")}), EBTRVException);
}
