// The record bytes of every Btrieve data type, null contents, packed
// decimals, size limits, offsets, the variable-length rules and the text
// conversions.
#include "BTRVFieldData.h"
#include "BTRVFields.h"
#include "BTRVTable.h"
#include "DateTime.h"
#include "dsMsgBox.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vornal;

namespace {

// Removes the spaces before decoding, so the byte patterns below can be written as readable groups
// such as "00 FF".
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Gives the same uppercase, space-separated hex form as the pattern strings, so a failed EXPECT_EQ
// shows both sides in one readable layout.
QString Spaced(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

// One row of the parameterised test: a field definition, an optional value to write, the expected
// bytes starting at record offset 0, and the value expected back from reading those bytes.
struct Pattern {
    const char* name;
    TBTRVDataType type;
    // Also used as the BCD byte count and as the declared length of the string and variable types.
    int size;          // 0: the type's default
    int decimals;
    bool trueNull;
    // Rows without a written value copy the pattern bytes straight into the record instead. This
    // covers layouts that no write produces, such as an all-zero string, a length byte larger than
    // the field, or an impossible date.
    std::optional<Variant> written; // none: the bytes are only read
    const char* bytes;              // the indicator byte, then the field
    // A null here only checks that the read value is null. A double is compared within 1e-9, and
    // any other value is compared by its text.
    Variant read;
};

Variant Date(int y, int m, int d)
{
    // Wraps EncodeDate in a Variant, so date rows can state both the written and the read value in
    // one call.
    return Variant::fromDateTime(EncodeDate(y, m, d));
}

// The single null Variant shared by every row that writes or expects null.
const Variant kNull = Variant::null();

// Comparing rows shows how null is kept. Without trueNull, null becomes the type's own null bytes:
// IntegerNull and IntegerTrueNullTakesItsNullValue hold the same field bytes. With trueNull, the
// indicator byte in front becomes 01, and a value equal to the null bytes then reads back as that
// value.
std::vector<Pattern> Patterns()
{
    // Worked example: Integer 305419896 is 0x12345678, stored little-endian as 78 56 34 12 after
    // the indicator byte. BCDNegative -12.34 with 2 decimals in 3 bytes packs the digits 0,1,2,3,4
    // two per byte, and ends in the sign nibble D (F for positive).
    return {
        {"TinyIntNegative", btTinyInt, 0, 0, false, Variant(-1), "00 FF", Variant(-1)},
        {"TinyIntNullIsZero", btTinyInt, 0, 0, false, kNull, "00 00", Variant(0)},
        {"TinyIntTrueNull", btTinyInt, 0, 0, true, kNull, "01 00", kNull},
        {"SmallInt", btSmallInt, 0, 0, false, Variant(-2), "00 FE FF", Variant(-2)},
        {"Integer", btInteger, 0, 0, false, Variant(305419896), "00 78 56 34 12", Variant(305419896)},
        {"IntegerNull", btInteger, 0, 0, false, kNull, "00 01 00 00 80", kNull},
        {"IntegerTrueNull", btInteger, 0, 0, true, kNull, "01 01 00 00 80", kNull},
        {"IntegerTrueNullValue", btInteger, 0, 0, true, Variant(0), "00 00 00 00 00", Variant(0)},
        {"Word", btWord, 0, 0, false, Variant(65534), "00 FE FF", Variant(65534)},
        {"WordNull", btWord, 0, 0, false, kNull, "00 FF FF", kNull},
        {"WordTrueNullTakesItsNullValue", btWord, 0, 0, true, Variant(65535), "00 FF FF", Variant(65535)},
        {"IntegerTrueNullTakesItsNullValue", btInteger, 0, 0, true, Variant(-2147483647), "00 01 00 00 80",
         Variant(-2147483647)},
        {"DoubleTrueNullTakesItsNullValue", btDouble, 0, 0, true, Variant(-1.0e308), "00 A0 C8 EB 85 F3 CC E1 FF",
         Variant(-1.0e308)},
        {"Cardinal", btCardinal, 0, 0, false, Variant(qint64(4000000000)), "00 00 28 6B EE",
         Variant(qint64(4000000000))},
        {"CardinalZeroIsAValue", btCardinal, 0, 0, false, Variant(0), "00 00 00 00 00", Variant(0)},
        {"CardinalNull", btCardinal, 0, 0, false, kNull, "00 01 00 00 80", kNull},
        {"Single", btSingle, 0, 0, false, Variant(1.5), "00 00 00 C0 3F", Variant(1.5)},
        {"SingleNull", btSingle, 0, 0, false, kNull, "00 01 00 80 80", kNull},
        {"Real48One", btReal48, 0, 0, false, Variant(1.0), "00 81 00 00 00 00 00", Variant(1.0)},
        {"Real48Negative", btReal48, 0, 0, false, Variant(-2.5), "00 82 00 00 00 00 A0", Variant(-2.5)},
        {"Real48Zero", btReal48, 0, 0, false, Variant(0.0), "00 00 00 00 00 00 00", Variant(0.0)},
        {"Real48Null", btReal48, 0, 0, false, kNull, "00 01 00 00 00 00 80", kNull},
        {"Double", btDouble, 0, 0, false, Variant(2.0), "00 00 00 00 00 00 00 00 40", Variant(2.0)},
        {"DoubleNull", btDouble, 0, 0, false, kNull, "00 A0 C8 EB 85 F3 CC E1 FF", kNull},
        {"StringPadded", btString, 5, 0, false, Variant("AB"), "00 41 42 20 20 20", Variant("AB")},
        {"StringNullIsSpaces", btString, 5, 0, false, kNull, "00 20 20 20 20 20", Variant("")},
        {"StringCut", btString, 3, 0, false, Variant("ABCDE"), "00 41 42 43", Variant("ABC")},
        {"StringAllZeroIsNull", btString, 3, 0, false, std::nullopt, "00 00 00 00", kNull},
        {"LString", btLString, 5, 0, false, Variant("abc"), "00 03 61 62 63 00", Variant("abc")},
        {"LStringCut", btLString, 5, 0, false, Variant("abcdefg"), "00 04 61 62 63 64", Variant("abcd")},
        {"LStringLengthBeyondSize", btLString, 10, 0, false, std::nullopt,
         "00 C8 61 62 63 64 65 66 67 68 69", Variant("abcdefghi")},
        {"LStringNull", btLString, 5, 0, false, kNull, "00 00 00 00 00 00", kNull},
        {"ZString", btZString, 4, 0, false, Variant("ab"), "00 61 62 00 00", Variant("ab")},
        {"ZStringFull", btZString, 4, 0, false, Variant("abcdef"), "00 61 62 63 64", Variant("abcd")},
        {"Date", btDate, 0, 0, false, Date(2020, 1, 15), "00 0F 01 E4 07", Date(2020, 1, 15)},
        {"DateNull", btDate, 0, 0, false, kNull, "00 00 00 00 00", kNull},
        {"DateImpossible", btDate, 0, 0, false, std::nullopt, "00 1F 02 E4 07", kNull},
        {"Time", btTime, 0, 0, false, Variant::fromDateTime(EncodeTime(13, 45, 30, 120)), "00 0C 1E 2D 0D",
         Variant::fromDateTime(EncodeTime(13, 45, 30, 120))},
        {"TimeMidnight", btTime, 0, 0, false, Variant::fromDateTime(0.0), "00 01 00 00 00",
         Variant::fromDateTime(0.0)},
        {"TimeNull", btTime, 0, 0, false, kNull, "00 00 00 00 00", kNull},
        {"TimeLastHundredthIsNull", btTime, 0, 0, false, std::nullopt, "00 63 3B 3B 17", kNull},
        {"TimeImpossible", btTime, 0, 0, false, std::nullopt, "00 00 00 3C 00", kNull},
        {"TimeStamp", btTimeStamp, 0, 0, false, Variant::fromDateTime(EncodeDate(2000, 1, 1) + 0.5),
         "00 00 20 19 DD 66 22 C1 08", Variant::fromDateTime(EncodeDate(2000, 1, 1) + 0.5)},
        {"TimeStampNull", btTimeStamp, 0, 0, false, kNull, "00 00 00 00 00 00 00 00 00", kNull},
        {"AutoInc", btAutoInc, 0, 0, false, Variant(7), "00 07 00 00 00", Variant(7)},
        {"AutoIncNull", btAutoInc, 0, 0, false, kNull, "00 01 00 00 80", kNull},
        {"Currency", btCurrency, 0, 0, false, Variant(12.3456), "00 40 E2 01 00 00 00 00 00", Variant(12.3456)},
        {"CurrencyNull", btCurrency, 0, 0, false, kNull, "00 F0 D8 C0 6F F2 86 23 00", kNull},
        {"BitSet", btBit, 0, 0, false, Variant(true), "00 04", Variant(true)},
        {"BitClear", btBit, 0, 0, false, Variant(false), "00 00", Variant(false)},
        {"BitOtherMask", btBit, 0, 0, false, std::nullopt, "00 FB", Variant(false)},
        {"BlobHoldsData", btBLOB, 0, 0, false, std::nullopt, "00 05 00 00 00 20 00 00 00", Variant("")},
        {"BlobEmptyIsNull", btBLOB, 0, 0, false, std::nullopt, "00 00 00 00 00 20 00 00 00", kNull},
        {"MemoHoldsData", btMemo, 0, 0, false, std::nullopt, "00 01 00 00 00 08 00 00 00", Variant("")},
        {"Byte", btByte, 0, 0, false, Variant(200), "00 C8", Variant(200)},
        {"Int64", btInt64, 0, 0, false, Variant(qint64(-5)), "00 FB FF FF FF FF FF FF FF", Variant(qint64(-5))},
        {"Int64ZeroIsAValue", btInt64, 0, 0, false, Variant(0), "00 00 00 00 00 00 00 00 00", Variant(0)},
        {"Int64TrueNull", btInt64, 0, 0, true, kNull, "01 00 00 00 00 00 00 00 00", kNull},
        {"BCDNegative", btBCD, 3, 2, false, Variant(-12.34), "00 01 23 4D", Variant(-12.34)},
        {"BCDPositive", btBCD, 3, 2, false, Variant(12.34), "00 01 23 4F", Variant(12.34)},
        {"BCDFewerDecimals", btBCD, 2, 0, false, Variant(12.9), "00 01 2F", Variant(12.0)},
        {"BCDMoreDecimals", btBCD, 4, 5, false, Variant(0.00123), "00 00 00 12 3F", Variant(0.00123)},
        {"BCDWide", btBCD, 40, 2, false, Variant(12345678901.25),
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 12 "
         "34 56 78 90 12 5F",
         Variant(12345678901.25)},
        {"AutoIncSmall", btAutoIncSmall, 0, 0, false, Variant(-3), "00 FD FF", Variant(-3)},
        {"LVARHoldsData", btLVAR, 6, 0, false, std::nullopt, "00 03 00 61 62 63 00", Variant("")},
        {"NOTEEmptyIsNull", btNOTE, 6, 0, false, std::nullopt, "00 00 00 00 00 00 00", kNull},
        {"SmallBool", btSmallBool, 0, 0, false, Variant(true), "00 FF", Variant(true)},
        {"SmallBoolFalse", btSmallBool, 0, 0, false, Variant(false), "00 00", Variant(false)},
        {"LongBool", btLongBool, 0, 0, false, Variant(true), "00 FF FF", Variant(true)},
        {"LongBoolFirstByte", btLongBool, 0, 0, false, std::nullopt, "00 00 01", Variant(false)},
        {"VarChar", btVarChar, 3, 0, false, Variant("xyz"), "00 78 79 7A 00", Variant("xyz")},
        {"VarCharNull", btVarChar, 3, 0, false, kNull, "00 00 00 00 00", kNull},
    };
}

// Every field sits at offset 1, so record byte 0 is the null-indicator position in front of it. A
// size is set only when the row gives one, so the other rows keep the type's default size.
TBTRVField MakeField(const Pattern& p)
{
    TBTRVField field;
    field.SetFieldName(QString::fromLatin1(p.name));
    field.SetDataType(p.type);
    if (p.size > 0)
        field.SetSize(p.size);
    field.SetDecimals(std::uint8_t(p.decimals));
    field.SetOffset(1);
    // Only btBit uses this mask. BitSet writes 04, and BitOtherMask reads 0xFB as false because
    // bit 0x04 is clear.
    field.SetOffsetBit(0x04);
    field.SetTrueNull(p.trueNull);
    return field;
}

class BytePatterns : public ::testing::TestWithParam<Pattern> {};

} // namespace

// Each row is either written and compared byte for byte, or copied in. Either way it is then read
// back with the default text conversion.
TEST_P(BytePatterns, ValueToBytesToValue)
{
    const Pattern& p = GetParam();
    const TBTRVField field = MakeField(p);
    const QByteArray expected = Hex(p.bytes);
    // Guards the row itself. The hex must hold exactly one indicator byte plus StoredLength; for
    // example, VarChar of size 3 stores 4 bytes and LString of size 5 stores 5.
    ASSERT_EQ(expected.size(), 1 + field.StoredLength()) << "pattern length";
    // The record is zero-filled and four bytes longer than the pattern. Only the first
    // expected.size() bytes are compared after the write.
    std::vector<std::uint8_t> record(std::size_t(expected.size() + 4), 0);
    const TBTRVTextConversion text;
    if (p.written) {
        WriteBtrvField(field, record.data(), *p.written, text);
        EXPECT_EQ(Spaced(QByteArray(reinterpret_cast<const char*>(record.data()), expected.size())),
                  Spaced(expected));
    } else {
        std::copy(expected.begin(), expected.end(), record.begin());
    }
    const Variant value = ReadBtrvField(field, record.data(), text);
    EXPECT_EQ(value.isNull(), p.read.isNull()) << value.toString().toStdString();
    if (p.read.isNull())
        return;
    // A tolerance is used because values such as Currency 12.3456 or BCD 0.00123 pass through a
    // scaled integer or decimal digits on the way to a double.
    if (p.read.type() == VarType::Double)
        EXPECT_NEAR(value.toDouble(), p.read.toDouble(), 1e-9);
    else
        EXPECT_EQ(value.toString(), p.read.toString());
}

// Each row's name becomes the test name, so names must be unique and made only of identifier
// characters.
INSTANTIATE_TEST_SUITE_P(AllTypes, BytePatterns, ::testing::ValuesIn(Patterns()),
                         [](const ::testing::TestParamInfo<Pattern>& info) { return std::string(info.param.name); });

// The bit field shares its byte with other data. Starting from 0xF0, true sets only 0x04, giving
// 0xF4, and null clears only that bit again, back to 0xF0.
TEST(BtrvFieldData, BitWritesOnlyItsMask)
{
    TBTRVField field;
    field.SetDataType(btBit);
    field.SetOffset(0);
    field.SetOffsetBit(0x04);
    std::uint8_t byte = 0xF0;
    WriteBtrvField(field, &byte, Variant(true), {});
    EXPECT_EQ(byte, 0xF4);
    WriteBtrvField(field, &byte, Variant::null(), {});
    EXPECT_EQ(byte, 0xF0);
}

// A value the type cannot hold, or its null value in a field without a null
// indicator, is refused instead of stored cut or read back as null.
TEST(BtrvFieldData, ValuesBeyondTheTypeOrOnItsNullValueAreRefused)
{
    // An empty message means the value must be accepted and must read back with the same text.
    // Otherwise the write must throw EBTRVException with exactly that message.
    const struct {
        TBTRVDataType type;
        int size;
        bool trueNull;
        Variant value;
        const char* message; // empty: written
    } cases[] = {
        {btWord, 0, false, Variant(65535), "Value 65535 is out of range for field 'F' (0 to 65534)."},
        {btWord, 0, false, Variant(65534), ""},
        {btWord, 0, true, Variant(65535), ""},
        {btWord, 0, false, Variant(-1), "Value -1 is out of range for field 'F' (0 to 65534)."},
        {btWord, 0, true, Variant(65536), "Value 65536 is out of range for field 'F' (0 to 65535)."},
        {btInteger, 0, false, Variant(-2147483647),
         "Value -2147483647 is out of range for field 'F' (-2147483648 to 2147483647, except -2147483647)."},
        {btInteger, 0, false, Variant(-2147483648LL), ""},
        {btInteger, 0, false, Variant(2147483648LL),
         "Value 2147483648 is out of range for field 'F' (-2147483648 to 2147483647, except -2147483647)."},
        {btInteger, 0, true, Variant(-2147483647), ""},
        {btCardinal, 0, false, Variant(2147483649LL),
         "Value 2147483649 is out of range for field 'F' (0 to 4294967295, except 2147483649)."},
        {btCardinal, 0, false, Variant(4294967295LL), ""},
        {btTinyInt, 0, false, Variant(128), "Value 128 is out of range for field 'F' (-128 to 127)."},
        {btSmallInt, 0, false, Variant(-32769), "Value -32769 is out of range for field 'F' (-32768 to 32767)."},
        {btByte, 0, false, Variant(256), "Value 256 is out of range for field 'F' (0 to 255)."},
        {btDouble, 0, false, Variant(-1.0e308),
         "Value -1e+308 is out of range for field 'F' (it is the null value)."},
        {btDouble, 0, true, Variant(-1.0e308), ""},
        {btSingle, 0, false, Variant(-1.175494490952134e-38),
         "Value -1.17549449e-38 is out of range for field 'F' (it is the null value)."},
        {btSingle, 0, false, Variant(-1.1754943508222875e-38), ""},
        {btSingle, 0, true, Variant(-1.175494490952134e-38), ""},
        {btReal48, 0, false, Variant(-2.9387358770557188e-39),
         "Value -2.9387358770557188e-39 is out of range for field 'F' (it is the null value)."},
        {btReal48, 0, false, Variant(2.9387358770557188e-39), ""},
        {btReal48, 0, true, Variant(-2.9387358770557188e-39), ""},
        {btCurrency, 0, false, Variant(999999999999.0),
         "Value 999999999999 is out of range for field 'F' (it is the null value)."},
        {btCurrency, 0, true, Variant(999999999999.0), ""},
        {btTime, 0, false, Variant::fromDateTime(EncodeTime(23, 59, 59, 990)),
         "Value 23:59:59.99 is out of range for field 'F' (it is the null value)."},
        {btTime, 0, false, Variant::fromDateTime(EncodeTime(23, 59, 59, 980)), ""},
        {btTime, 0, true, Variant::fromDateTime(EncodeTime(23, 59, 59, 990)), ""},
    };
    for (const auto& c : cases) {
        TBTRVField field;
        field.SetFieldName("F");
        field.SetDataType(c.type);
        if (c.size > 0)
            field.SetSize(c.size);
        field.SetOffset(1);
        field.SetTrueNull(c.trueNull);
        // The record is filled with 0xAA so that any partial write before the exception shows up.
        // Byte 0, in front of the field at offset 1, is left out of the comparison.
        std::vector<std::uint8_t> record(16, 0xAA);
        const std::vector<std::uint8_t> before = record;
        // The text is taken before writing. It serves both as the failure label and as the
        // expected text when the value is read back.
        const QString shown = c.value.toString();
        try {
            WriteBtrvField(field, record.data(), c.value, {});
            EXPECT_STREQ(c.message, "") << shown.toStdString();
            // Round-trip check. For example, a trueNull Word holding 65535 reads back as 65535,
            // not as null.
            EXPECT_EQ(ReadBtrvField(field, record.data(), {}).toString(), shown);
        } catch (const EBTRVException& e) {
            EXPECT_EQ(e.message().toStdString(), c.message) << shown.toStdString();
            EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 1, record.end()),
                      std::vector<std::uint8_t>(before.begin() + 1, before.end()))
                << "nothing written";
        }
    }
}

// A packed decimal of n bytes holds 2n-1 digits plus a sign nibble. Two bytes therefore take 999
// but not 1000, and forty bytes hold 79 digits, too few for 1e300.
TEST(BtrvFieldData, PackedDecimalRaisesInsteadOfLosingDigits)
{
    std::uint8_t bytes[40] = {};
    EXPECT_THROW(EncodeBtrvBCD(1000, 2, 0, bytes), EBTRVException) << "three digits in two bytes";
    EXPECT_NO_THROW(EncodeBtrvBCD(999, 2, 0, bytes));
    EXPECT_THROW(EncodeBtrvBCD(1e300, 40, 0, bytes), EBTRVException);
    // Builds 79 nine digits with the positive sign nibble F in the last byte. Decoding this must
    // throw rather than return a value.
    std::fill(std::begin(bytes), std::end(bytes), 0x99);
    bytes[39] = 0x9F;
    EXPECT_THROW(DecodeBtrvBCD(bytes, 40, 0), EBTRVException) << "79 digits";
}

TEST(BtrvFieldData, TimeStampCountsFromYearOne)
{
    // the same count as keys and filters use: (day - 1) * 864000000000 + ms * 10000
    EXPECT_EQ(BtrvTimeStampCount(EncodeDate(1, 1, 1)), 0);
    // 2000-01-01 is day 730120 counted from 0001-01-01 as day 1
    EXPECT_EQ(BtrvTimeStampCount(EncodeDate(2000, 1, 1) + EncodeTime(0, 0, 0, 1)), 730119 * 864000000000LL + 10000);
    // The moments cover a date before the TDateTime zero, the zero day itself, and the last
    // millisecond of a leap day. Each must convert to a count and back within 1e-9 of a day.
    const TDateTime moments[] = {EncodeDate(1899, 12, 30), EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999),
                                 EncodeDate(1850, 6, 1) + EncodeTime(6, 0, 0, 0)};
    for (TDateTime moment : moments)
        EXPECT_NEAR(BtrvTimeStampValue(BtrvTimeStampCount(moment)), moment, 1e-9) << moment;
}

// An out-of-range size is corrected and reported once through a warning message box. A fixed-size
// type ignores SetSize silently, which the final count of one message confirms.
TEST(BtrvFields, SizeOutsideTheLimitsIsClampedWithAWarning)
{
    // Collected message boxes persist between tests, so the list is emptied before the calls are
    // counted.
    HeadlessMessageBoxes().clear();
    TBTRVField field;
    field.SetFieldName("Name");
    field.SetDataType(btString);
    field.SetSize(300);
    EXPECT_EQ(field.Size(), 255);
    const auto calls = HeadlessMessageBoxes().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].caption, "TBTRVTable");
    EXPECT_EQ(calls[0].message, "Name: size not in 1..255, changed to 255.");
    EXPECT_EQ(calls[0].icon, miWarning);

    HeadlessMessageBoxes().clear();
    field.SetDataType(btLVAR);
    // Switching the type to btLVAR alone gives its default size, 1024, without a warning. That is
    // why exactly one warning remains below.
    EXPECT_EQ(field.Size(), 1024);
    field.SetSize(2);
    EXPECT_EQ(field.Size(), 5);
    field.SetDataType(btInteger);
    field.SetSize(12);
    EXPECT_EQ(field.Size(), 4) << "a fixed size stays";
    ASSERT_EQ(HeadlessMessageBoxes().calls().size(), 1);
    EXPECT_EQ(HeadlessMessageBoxes().calls()[0].message, "Name: size not in 5..32761, changed to 5.");
}

// AddField packs fields back to back, with no room for null indicators. ComputeOffsets then puts
// each trueNull field one byte further on, leaving its indicator just before it.
TEST(BtrvFields, AutomaticOffsetsLeaveRoomForIndicators)
{
    TBTRVFields fields;
    fields.AddField("A", btInteger);
    fields.AddField("B", btString, 10).SetTrueNull(true);
    fields.AddField("C", btWord);
    fields.AddField("D", btVarChar, 3);
    fields.AddField("E", btAutoInc).SetTrueNull(true);
    EXPECT_FALSE(fields[4].TrueNull()) << "an auto-increment field has no indicator";
    EXPECT_EQ(fields[2].Offset(), 14) << "Add places a field after the previous one";
    fields.ComputeOffsets();
    // Trace: A takes 0..3. B's indicator is at 4, so B takes 5..14. C takes 15..16. D (VarChar of
    // size 3, stored as 4 bytes) takes 17..20, and E follows at 21 with no indicator.
    const int offsets[] = {0, 5, 15, 17, 21};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fields[i].Offset(), offsets[i]) << i;
    // The lookup ignores case: "c" finds C. An unknown name throws EBTRVException rather than
    // returning an empty reference.
    EXPECT_EQ(&fields.FieldByName("c"), &fields[2]);
    EXPECT_THROW(fields.FieldByName("Z"), EBTRVException);
}

TEST(BtrvFields, VariableLengthRules)
{
    TBTRVTable table;
    table.SetName("Orders");
    table.SetTableName("/data/orders.btr");
    struct Case {
        const char* name;
        std::vector<std::pair<TBTRVDataType, int>> fields; // type, size
        const char* message;                               // null: accepted
    };
    const Case cases[] = {
        {"LastVariable", {{btInteger, 4}, {btLVAR, 100}}, nullptr},
        {"Mixed", {{btBLOB, 8}, {btLVAR, 100}}, "Cannot mix btBLOB, btMemo with btLVAR, btNote"},
        {"Two", {{btInteger, 4}, {btLVAR, 100}, {btNOTE, 100}}, "There can be only one btLVAR, btNote field in record"},
        {"NotLast", {{btNOTE, 100}, {btInteger, 4}}, "btLVAR, btNote must be the last field in the record"},
        {"TooLong", {{btString, 200}, {btLVAR, 32700}}, "btLVAR, btNote can be at most 32561 bytes long"},
    };
    // The same table's field list is cleared and refilled for each case. Every field is named "F",
    // since AddField takes the same name repeatedly here.
    for (const Case& c : cases) {
        TBTRVFields& fields = table.BTRVFields();
        fields.Clear();
        for (const auto& [type, size] : c.fields)
            fields.AddField("F", type, size);
        if (!c.message) {
            EXPECT_NO_THROW(fields.CheckVariableLength()) << c.name;
            continue;
        }
        try {
            fields.CheckVariableLength();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const EBTRVException& e) {
            // The message gets the table name in front and the file path in parentheses after it,
            // with no space before the parenthesis.
            EXPECT_EQ(e.message(), QStringLiteral("Orders: ") + c.message + "(/data/orders.btr).") << c.name;
        }
    }
}

TEST(BtrvText, ConversionsBetweenCodePages)
{
    // In SVN mode, the first argument of ConvertText picks the direction: true maps cpPresentation
    // bytes to cpData bytes, false maps them back. Equal code pages leave the bytes unchanged.
    TBTRVTextConversion svn;
    svn.mode = csConvertSVN;
    svn.cpPresentation = cp1250;
    svn.cpData = cp852;
    EXPECT_EQ(svn.ConvertText(true, "\xC8x"), QByteArray("\xACx"));
    EXPECT_EQ(svn.ConvertText(false, "\xACx"), QByteArray("\xC8x"));
    svn.cpData = cp1250;
    EXPECT_EQ(svn.ConvertText(true, "\xC8"), QByteArray("\xC8")) << "same code page";

    TBTRVTextConversion oem;
    oem.mode = csConvertOEM;
    // process code page windows-1252 to cp437: A with diaeresis is C4 and 8E
    EXPECT_EQ(oem.ToRecord(QStringLiteral("\u00C4b")), QByteArray("\x8E" "b"));
    EXPECT_EQ(oem.FromRecord(QByteArray("\x8E" "b")), QStringLiteral("\u00C4b"));

    TBTRVTextConversion hooked;
    hooked.mode = csConvertOEM;
    // When set, the onConvertCP hook does the OEM conversion: ToRecord calls it with true and
    // FromRecord with false. The upper/lower transform makes it visible which direction ran.
    hooked.onConvertCP = [](TBTRVTable*, bool toOem, const QByteArray& s) { return toOem ? s.toUpper() : s.toLower(); };
    EXPECT_EQ(hooked.ToRecord("abc"), QByteArray("ABC"));
    EXPECT_EQ(hooked.FromRecord("ABC"), QStringLiteral("abc"));
    EXPECT_EQ(hooked.ConvertText(true, QByteArray()), QByteArray()) << "an empty text is not converted";
}
