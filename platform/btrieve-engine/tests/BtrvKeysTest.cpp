// The byte form of keys: for every type, values given in ascending order must
// come out in that order, and in the reverse order when descending.
#include "BtrvKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace btrv;

namespace {

using KeyBytes = std::vector<std::uint8_t>;

// Little-endian bytes of the low n bytes of v; for example, Little(300, 2) gives {0x2C, 0x01}.
KeyBytes Little(std::uint64_t v, int n)
{
    KeyBytes b;
    for (int i = 0; i < n; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
    return b;
}
// The float's raw in-memory bytes, copied with memcpy.
KeyBytes Float(float f)
{
    KeyBytes b(4);
    std::memcpy(b.data(), &f, 4);
    return b;
}
KeyBytes Double(double d)
{
    KeyBytes b(8);
    std::memcpy(b.data(), &d, 8);
    return b;
}
// s padded with pad up to n bytes, or cut to n; for example, Text("AB", 4) gives 'A', 'B', ' ', '
// '.
KeyBytes Text(const std::string& s, std::size_t n, std::uint8_t pad = ' ')
{
    KeyBytes b(s.begin(), s.end());
    b.resize(n, pad);
    return b;
}
// A length byte followed by the characters, with the rest zero; s must be shorter than n to fit.
KeyBytes LText(const std::string& s, std::size_t n)
{
    KeyBytes b(n, 0);
    b[0] = std::uint8_t(s.size());
    std::copy(s.begin(), s.end(), b.begin() + 1);
    return b;
}

// One key type under test: ascending lists its values in increasing order, and extraFlags are
// added to kExtendedType when the segment is built.
struct TypeCase {
    const char* name;
    std::uint8_t type;
    std::uint16_t length;
    std::uint16_t extraFlags;
    std::vector<KeyBytes> ascending;
};

// The comparable byte form of one value, built with the default fold table.
std::string Form(const KeySegment& s, const KeyBytes& value)
{
    std::string out;
    AppendForm(s, value.data(), DefaultFoldTable(), out);
    return out;
}

} // namespace

TEST(BtrvKeys, EveryTypeKeepsItsOrderBothWays)
{
    // The values run through each type's order. Integer 1 lists 0x80, 0xFF, 0, 1, 0x7F, the
    // two's-complement order of -128, -1, 0, 1, 127. Autoincrement puts uint32(-1) before 1, while
    // unsigned and logical keep plain unsigned order.
    const std::vector<TypeCase> cases = {
        {"integer 1", kInteger, 1, 0, {Little(0x80, 1), Little(0xFF, 1), Little(0, 1), Little(1, 1), Little(0x7F, 1)}},
        {"integer 2", kInteger, 2, 0, {Little(0x8000, 2), Little(0xFFFE, 2), Little(0, 2), Little(300, 2)}},
        {"integer 4", kInteger, 4, 0, {Little(0x80000000, 4), Little(std::uint32_t(-70000), 4), Little(0, 4), Little(256, 4), Little(70000, 4)}},
        {"integer 8", kInteger, 8, 0, {Little(std::uint64_t(-5), 8), Little(0, 8), Little(1ull << 40, 8)}},
        {"unsigned 2", kUnsigned, 2, 0, {Little(0, 2), Little(255, 2), Little(256, 2), Little(0xFFFF, 2)}},
        {"autoincrement 4", kAutoIncrement, 4, 0, {Little(std::uint32_t(-1), 4), Little(1, 4), Little(2, 4)}},
        {"float 4", kFloat, 4, 0, {Float(-1e30f), Float(-2.5f), Float(-0.0001f), Float(0.0f), Float(1e-20f), Float(3.0f), Float(1e30f)}},
        {"float 8", kFloat, 8, 0, {Double(-1e300), Double(-1.0), Double(0.0), Double(0.5), Double(2.0), Double(1e300)}},
        {"date", kDate, 4, 0, {KeyBytes{31, 12, 0xCF, 0x07}, KeyBytes{1, 1, 0xD0, 0x07}, KeyBytes{2, 1, 0xD0, 0x07}, KeyBytes{1, 2, 0xD0, 0x07}}},
        {"time", kTime, 4, 0, {KeyBytes{99, 59, 59, 0}, KeyBytes{0, 0, 0, 1}, KeyBytes{1, 0, 0, 1}, KeyBytes{0, 1, 0, 1}, KeyBytes{0, 0, 1, 1}}},
        {"decimal", kDecimal, 3, 0, {KeyBytes{0x01, 0x23, 0x4D}, KeyBytes{0x00, 0x00, 0x1D}, KeyBytes{0x00, 0x00, 0x0F}, KeyBytes{0x00, 0x01, 0x0F}, KeyBytes{0x01, 0x23, 0x4F}}},
        {"logical 2", kLogical, 2, 0, {Little(0, 2), Little(1, 2), Little(0xFFFF, 2)}},
        {"currency", kCurrency, 8, 0, {Little(std::uint64_t(-10000), 8), Little(0, 8), Little(10000, 8)}},
        {"timestamp", kTimeStamp, 8, 0, {Little(1, 8), Little(1ull << 32, 8), Little(1ull << 60, 8)}},
        {"real48", kReal48, 6, 0, {KeyBytes{0x82, 0, 0, 0, 0, 0x80}, KeyBytes{0, 0, 0, 0, 0, 0}, KeyBytes{0x81, 0, 0, 0, 0, 0}, KeyBytes{0x82, 0, 0, 0, 0, 0}, KeyBytes{0x82, 0, 0, 0, 0, 0x40}}},
        {"string", kString, 4, 0, {Text("", 4), Text("AB", 4), Text("ABC", 4), Text("B", 4), Text("a", 4)}},
        {"zstring", kZString, 5, 0, {Text("", 5, 0), Text("A", 5, 0), KeyBytes{'A', 0, 'Z', 'Z', 'Z'} /* after the zero nothing counts */, Text("AB", 5, 0)}},
        {"lstring", kLString, 5, 0, {LText("", 5), LText("A", 5), LText("AB", 5), LText("B", 5)}},
        {"unsigned bytes", kBytes, 2, 0, {KeyBytes{0, 0}, KeyBytes{0, 0xFF}, KeyBytes{0x80, 0}, KeyBytes{0xFF, 0xFF}}},
    };
    for (const TypeCase& c : cases) {
        // Every case is checked ascending and then with kDescending set.
        for (bool descending : {false, true}) {
            KeySegment s;
            s.type = c.type;
            s.length = c.length;
            s.flags = std::uint16_t(kExtendedType | c.extraFlags | (descending ? kDescending : 0));
            // Unsigned bytes take kBinary in place of kExtendedType, and extraFlags are not
            // applied.
            if (c.type == kBytes)
                s.flags = std::uint16_t(kBinary | (descending ? kDescending : 0));
            ASSERT_TRUE(ValidSegment(s)) << c.name;
            // Only neighbours are compared; the order of the whole list follows from the chain of
            // pairs.
            for (std::size_t i = 0; i + 1 < c.ascending.size(); ++i) {
                const std::string a = Form(s, c.ascending[i]), b = Form(s, c.ascending[i + 1]);
                // A form's length depends only on the segment, never on the value.
                EXPECT_EQ(a.size(), FormLength(s)) << c.name;
                if (c.type == kZString && i == 1) { // "A" and "A\0ZZZ" are equal
                    EXPECT_EQ(a, b) << c.name;
                    continue;
                }
                // std::string compares bytes as unsigned char, so a < b means that a sorts first
                // in the byte order of the forms.
                EXPECT_TRUE(descending ? a > b : a < b) << c.name << " values " << i << " and " << i + 1
                                                        << (descending ? " descending" : "");
            }
        }
    }
}

// -0.0 and +0.0 make one key value, so a unique key holds one zero; files
// of version 1 keep the two apart as they were written.
TEST(BtrvKeys, NegativeZeroIsZero)
{
    // Pairs of negative and positive zero, once as a 4-byte float and once as an 8-byte double.
    for (const auto& [length, negative, positive] :
         {std::tuple{std::uint16_t(4), Float(-0.0f), Float(0.0f)}, std::tuple{std::uint16_t(8), Double(-0.0), Double(0.0)}}) {
        for (bool descending : {false, true}) {
            KeySegment s;
            s.type = kFloat;
            s.length = length;
            s.flags = std::uint16_t(kExtendedType | (descending ? kDescending : 0));
            EXPECT_EQ(Form(s, negative), Form(s, positive)) << length;
            // Negative zero still differs from the nearest negative values, so folding it into
            // zero merges nothing else.
            EXPECT_NE(Form(s, negative), Form(s, length == 4 ? Float(-1e-30f) : Double(-1e-300))) << length;
            // With signedZero set, the two zeros keep distinct forms.
            s.signedZero = true;
            EXPECT_NE(Form(s, negative), Form(s, positive)) << length << " version 1";
        }
    }
}

TEST(BtrvKeys, CaseInsensitiveFoldsWithTheTable)
{
    KeySegment s;
    s.type = kString;
    s.length = 3;
    s.flags = kExtendedType | kCaseInsensitive;
    // Under kCaseInsensitive with the default table, "abc" and "ABC" give the same form.
    EXPECT_EQ(Form(s, Text("abc", 3)), Form(s, Text("ABC", 3)));
    EXPECT_EQ(Form(s, KeyBytes{0xE9, 0x9A, 0xFF}), Form(s, KeyBytes{0xC9, 0x8A, 0x9F})); // é š ÿ
    // Folding keeps the order between different letters: "abc" sorts before "ABD".
    EXPECT_LT(Form(s, Text("abc", 3)), Form(s, Text("ABD", 3)));
    // Without kCaseInsensitive, case is kept in the form.
    s.flags = kExtendedType;
    EXPECT_NE(Form(s, Text("abc", 3)), Form(s, Text("ABC", 3)));
    // a table of one's own folds what it says
    FoldTable fold = DefaultFoldTable();
    // Mapping 'x' to 'A' makes "x  " and "a  " fold to the same form, which shows AppendForm uses
    // the table it is given.
    fold['x'] = 'A';
    s.flags = kExtendedType | kCaseInsensitive;
    std::string a, b;
    AppendForm(s, Text("x", 3).data(), fold, a);
    AppendForm(s, Text("a", 3).data(), fold, b);
    EXPECT_EQ(a, b);
}

TEST(BtrvKeys, SegmentsAndNullRules)
{
    // key: integer 2 at 0 ascending, string 2 at 2 descending
    KeyDef key;
    // Segments listed as offset, length, flags, type. kSegmented on the first segment joins it to
    // the next, forming one key.
    key.segments.push_back({0, 2, kExtendedType | kSegmented | kNullKey, kInteger, 0});
    key.segments.push_back({2, 2, kExtendedType | kDescending | kNullKey, kString, 0});
    // Returns the key form of a record and sets in to RecordKeyForm's answer: whether the record
    // enters the key.
    auto form = [&](KeyBytes record, bool& in) {
        std::string out;
        in = RecordKeyForm(key, record.data(), DefaultFoldTable(), out);
        return out;
    };
    bool in1, in2, in3;
    // a and b share the first segment, so their order comes from the descending second segment:
    // "BB" sorts before "AA". c has the larger first segment.
    const std::string a = form({1, 0, 'B', 'B'}, in1), b = form({1, 0, 'A', 'A'}, in2), c = form({2, 0, 'Z', 'Z'}, in3);
    EXPECT_LT(a, b); // same first segment, descending second
    EXPECT_LT(b, c);
    // RecordRawKey copies the segment bytes as they stand, and RawKeyForm turns such a raw key
    // into the same form the record gives.
    EXPECT_EQ(RecordRawKey(key, KeyBytes{1, 0, 'A', 'A'}.data()), std::string("\x01\x00" "AA", 4));
    EXPECT_EQ(RawKeyForm(key, KeyBytes{1, 0, 'A', 'A'}.data(), DefaultFoldTable()), b);

    struct NullCase {
        std::uint16_t flag;
        KeyBytes record;
        bool inKey;
    };
    // Zero bytes are the null value in these records. kNullKey leaves a record out only when every
    // segment is null, kNullAnySegment leaves it out when any segment is null, and with neither
    // flag every record is in.
    const std::vector<NullCase> nulls = {
        {kNullKey, {0, 0, 0, 0}, false},       {kNullKey, {0, 0, 'A', 0}, true},
        {kNullAnySegment, {0, 0, 'A', 0}, false}, {kNullAnySegment, {1, 0, 0, 0}, false},
        {kNullAnySegment, {1, 0, 'A', 'A'}, true}, {0, {0, 0, 0, 0}, true},
    };
    for (const NullCase& n : nulls) {
        for (KeySegment& s : key.segments)
            s.flags = std::uint16_t((s.flags & ~(kNullKey | kNullAnySegment)) | n.flag);
        bool in = false;
        form(n.record, in);
        EXPECT_EQ(in, n.inKey) << "flag " << n.flag;
    }
}

TEST(BtrvKeys, SegmentsTheEngineRefuses)
{
    struct Refused {
        std::uint8_t type;
        std::uint16_t length;
        std::uint16_t flags;
    };
    // Each segment here must fail ValidSegment, by its type, by the kAlternate flag, or by a
    // length its type does not allow, zero included.
    for (const Refused& r : {Refused{kNote, 10, kExtendedType}, Refused{kLVar, 10, kExtendedType},
                             Refused{kBit, 1, kExtendedType}, Refused{kBlob, 8, kExtendedType},
                             Refused{kString, 4, kExtendedType | kAlternate}, Refused{kInteger, 3, kExtendedType},
                             Refused{kFloat, 6, kExtendedType}, Refused{kString, 0, kExtendedType},
                             Refused{kAutoIncrement, 8, kExtendedType}}) {
        KeySegment s;
        s.type = r.type;
        s.length = r.length;
        s.flags = r.flags;
        EXPECT_FALSE(ValidSegment(s)) << int(r.type) << "/" << r.length;
    }
}

TEST(BtrvKeys, CompareValuesByType)
{
    const KeyBytes minusOne = Little(std::uint32_t(-1), 4), one = Little(1, 4);
    // The same four bytes compare as -1 for kInteger and as 1 for kUnsigned.
    EXPECT_EQ(CompareValues(kInteger, minusOne.data(), one.data(), 4, nullptr), -1);
    EXPECT_EQ(CompareValues(kUnsigned, minusOne.data(), one.data(), 4, nullptr), 1);
    const KeyBytes lower = Text("abc", 3), upper = Text("ABC", 3);
    EXPECT_EQ(CompareValues(kString, lower.data(), upper.data(), 3, &DefaultFoldTable()), 0);
    // With a null table nothing is folded, so "abc" comes after "ABC".
    EXPECT_EQ(CompareValues(kString, lower.data(), upper.data(), 3, nullptr), 1);
    // The two zeros compare equal in both float lengths, while a tiny negative still compares
    // lower.
    EXPECT_EQ(CompareValues(kFloat, Float(-0.0f).data(), Float(0.0f).data(), 4, nullptr), 0);
    EXPECT_EQ(CompareValues(kFloat, Double(0.0).data(), Double(-0.0).data(), 8, nullptr), 0);
    EXPECT_EQ(CompareValues(kFloat, Double(-1e-300).data(), Double(-0.0).data(), 8, nullptr), -1);
}
