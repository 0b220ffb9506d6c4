// Key order through the engine: every key type ascending and descending,
// case-insensitive keys, segmented keys, duplicates and null keys, and a
// random mix of changes on enough records to split and grow the trees,
// checked against an ordered model.
#include "BtrvFixture.h"

#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace btrvtest;
using namespace vornal;

namespace {

// Checks that the engine keeps key order for records made of a 4-byte sequence number followed by
// a key value. Each test creates a file in a temporary directory through a Client and inserts rows
// in a scrambled or random order. It then walks a key with first/next or last/previous and
// compares the sequence numbers read from c.last with the expected order. The last test runs 6000
// random inserts, updates and deletes while a std::map mirrors what the file must hold.
Bytes Float4(float f)
{
    Bytes b(4, '\0');
    // memcpy takes the value's in-memory bytes, so the key holds the host's own float
    // representation with no conversion.
    std::memcpy(b.data(), &f, 4);
    return b;
}
Bytes Float8(double d)
{
    Bytes b(8, '\0');
    std::memcpy(b.data(), &d, 8);
    return b;
}
// Cuts or pads s to exactly n bytes, e.g. Padded("AB", 6, ' ') gives "AB" and four blanks, and a
// longer s loses its tail.
Bytes Padded(const std::string& s, std::size_t n, char pad)
{
    Bytes b = s;
    b.resize(n, pad);
    return b;
}

// ascending lists the values already in the order the engine must sort them, and all of them must
// share one length, since the test takes the key length from the first.
struct KeyTypeCase {
    const char* name;
    std::uint8_t type;
    std::uint16_t flags; // besides extended type
    std::vector<Bytes> ascending;
};

// Record: 4-byte sequence number, then the key value at offset 4.
std::vector<std::int32_t> WalkIds(Client& c, bool forward)
{
    std::vector<std::int32_t> ids;
    // The loop ends on the first nonzero status, and the check after it requires end of file, so
    // an error midway fails instead of passing as a short walk.
    std::int16_t s = c.Get(forward ? B_GET_FIRST : B_GET_LAST, 0);
    while (s == 0) {
        ids.push_back(std::int32_t(Get32(c.last, 0)));
        s = c.Get(forward ? B_GET_NEXT : B_GET_PREVIOUS, 0);
    }
    EXPECT_EQ(s, B_END_OF_FILE);
    return ids;
}

} // namespace

TEST(EngineKeys, EveryTypeInOrderBothWays)
{
    // Signed types store two's complement bytes, so Little(std::uint32_t(-1), 4) is -1 and must
    // sort below 0, while the unsigned case puts 0xFFFFFFFF last. Plain strings compare bytes, so
    // "a" follows "B", while the case-insensitive list interleaves "a" < "AB" < "abc" < "B". In
    // the lstring list the empty value filled with 'Z' still sorts first, so bytes past the length
    // prefix must not count.
    const std::vector<KeyTypeCase> cases = {
        {"integer", 1, 0, {Little(std::uint32_t(-100000), 4), Little(std::uint32_t(-1), 4), Little(0, 4), Little(7, 4), Little(65536, 4)}},
        {"unsigned", 14, 0, {Little(0, 4), Little(7, 4), Little(65536, 4), Little(0xFFFFFFFF, 4)}},
        {"float", 2, 0, {Float8(-1e10), Float8(-0.5), Float8(0), Float8(1e-3), Float8(42)}},
        {"float 4", 2, 0, {Float4(-3.5f), Float4(0), Float4(2.25f)}},
        {"date", 3, 0, {Bytes("\x1f\x0c\xcf\x07", 4), Bytes("\x01\x01\xd0\x07", 4), Bytes("\x02\x01\xd0\x07", 4), Bytes("\x01\x02\xd0\x07", 4)}},
        {"time", 4, 0, {Bytes("\x00\x00\x00\x01", 4), Bytes("\x00\x01\x00\x01", 4), Bytes("\x00\x00\x01\x01", 4), Bytes("\x00\x00\x00\x02", 4)}},
        {"decimal", 5, 0, {Bytes("\x00\x12\x3d", 3), Bytes("\x00\x00\x0f", 3), Bytes("\x00\x12\x3f", 3), Bytes("\x01\x00\x0f", 3)}},
        {"logical", 7, 0, {Little(0, 2), Little(1, 2)}},
        {"currency", 19, 0, {Little(std::uint64_t(-1), 8), Little(0, 8), Little(1, 8)}},
        {"timestamp", 20, 0, {Little(5, 8), Little(1ull << 33, 8)}},
        {"autoincrement", 15, 0, {Little(1, 4), Little(2, 4), Little(300, 4)}},
        {"real48", 255, 0, {Bytes("\x82\x00\x00\x00\x00\x80", 6), Bytes("\x81\x00\x00\x00\x00\x00", 6), Bytes("\x83\x00\x00\x00\x00\x00", 6)}},
        {"string", 0, 0, {Padded("", 6, ' '), Padded("AB", 6, ' '), Padded("ABC", 6, ' '), Padded("B", 6, ' '), Padded("a", 6, ' ')}},
        {"string case-insensitive", 0, 0x0400, {Padded("a", 6, ' '), Padded("AB", 6, ' '), Padded("abc", 6, ' '), Padded("B", 6, ' ')}},
        {"zstring", 11, 0, {Padded("", 6, '\0'), Padded("A", 6, '\0'), Padded("AB", 6, '\0'), Padded("B", 6, '\0')}},
        {"lstring", 10, 0, {Bytes("\x00", 1) + Bytes(5, 'Z'), Bytes("\x01" "A", 2) + Bytes(4, 'Z'), Bytes("\x02" "AB", 3) + Bytes(3, '\0'), Bytes("\x01" "B", 2) + Bytes(4, '\0')}},
    };
    QTemporaryDir dir;
    // n names each file and seeds each shuffle, so a failing case repeats the same insertion
    // order.
    int n = 0;
    for (const KeyTypeCase& k : cases) {
        for (bool descending : {false, true}) {
            const std::uint16_t length = std::uint16_t(k.ascending.front().size());
            const std::uint16_t flags = std::uint16_t(0x0100 | k.flags | (descending ? 0x0040 : 0));
            const std::string path = dir.filePath(QString::number(++n)).toStdString();
            Client c;
            // The one segment starts at position 5, the byte right after the 4-byte sequence
            // number at offset 4.
            ASSERT_EQ(c.Create(path, CreateSpec(std::uint16_t(4 + length), 0, 1, {{5, length, flags, k.type}})), 0)
                << k.name;
            ASSERT_EQ(c.Open(path), 0);
            std::vector<std::size_t> order(k.ascending.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(n)));
            // The sequence number is the value's index in ascending, so a correct ascending walk
            // reads 0, 1, 2 and so on.
            for (std::size_t i : order)
                ASSERT_EQ(c.Insert(Little(i, 4) + k.ascending[i]), 0) << k.name << " value " << i;
            std::vector<std::int32_t> expected;
            // Descending reverses that: with four values the forward walk must read 3, 2, 1, 0.
            for (std::size_t i = 0; i < order.size(); ++i)
                expected.push_back(std::int32_t(descending ? order.size() - 1 - i : i));
            EXPECT_EQ(WalkIds(c, true), expected) << k.name << (descending ? " descending" : "");
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(WalkIds(c, false), expected) << k.name << (descending ? " descending" : "");
            // Get Equal finds each value by its own bytes
            for (std::size_t i = 0; i < k.ascending.size(); ++i) {
                ASSERT_EQ(c.Get(B_GET_EQUAL, 0, k.ascending[i]), 0) << k.name << " value " << i;
                EXPECT_EQ(Get32(c.last, 0), i) << k.name;
            }
            c.Close();
        }
    }
}

TEST(EngineKeys, CaseInsensitiveFindsEitherCase)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("ci").toStdString();
    Client c;
    ASSERT_EQ(c.Create(path, CreateSpec(10, 0, 1, {{5, 6, 0x0500, 0}})), 0);
    ASSERT_EQ(c.Open(path), 0);
    // Padded counts bytes and "ü" takes two in UTF-8, so "Müller" is seven bytes and only "Mülle"
    // fits the 6-byte key.
    ASSERT_EQ(c.Insert(Little(1, 4) + Padded("Müller", 6, ' ')), 0);
    // "MüLLER" is cut the same way and folds to the stored key, so the insert is refused as a
    // duplicate.
    EXPECT_EQ(c.Insert(Little(2, 4) + Padded("MüLLER", 6, ' ')), 105);
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Padded("mÜller", 6, ' ')), B_KEY_VALUE_NOT_FOUND)
        << "the test text is UTF-8: ü and Ü differ in more than the fold";
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Padded("müller", 6, ' ')), 0);
    EXPECT_EQ(c.KeyBuffer().substr(0, 6), Padded("Müller", 6, ' ')) << "the key buffer gets the stored key";
}

TEST(EngineKeys, SegmentsDuplicatesAndNullKeys)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("seg").toStdString();
    Client c;
    // key 0: integer 2 ascending + string 2 descending, duplicates, modifiable
    // key 1: string 2 at 7, null key (all segments 0x20 stay out)
    // key 2: integer 2 at 5 + string 2 at 7, null in any segment (value 0)
    ASSERT_EQ(c.Create(path, CreateSpec(8, 0, 3,
                                        {{5, 2, 0x0113, 1}, {7, 2, 0x0143, 0},
                                         {7, 2, 0x010B, 0, ' '},
                                         {5, 2, 0x0313, 1}, {7, 2, 0x0303, 0}})),
              0);
    ASSERT_EQ(c.Open(path), 0);
    struct Row {
        int id;
        int number;
        const char* text;
    };
    const Row rows[] = {{1, 2, "AA"}, {2, 1, "AA"}, {3, 1, "BB"}, {4, 2, "AA"}, {5, 0, "  "}, {6, 1, "\0\0"}};
    for (const Row& r : rows)
        ASSERT_EQ(c.Insert(Little(r.id, 4) + Little(r.number, 2) + Bytes(r.text, 2)), 0);
    auto walk = [&](std::int8_t key, bool forward) {
        std::vector<std::int32_t> ids;
        for (std::int16_t s = c.Get(forward ? B_GET_FIRST : B_GET_LAST, key); s == 0;
             s = c.Get(forward ? B_GET_NEXT : B_GET_PREVIOUS, key))
            ids.push_back(std::int32_t(Get32(c.last, 0)));
        return ids;
    };
    // Key 0 sorts number ascending, then text descending: number 0 gives 5; number 1 gives "BB" 3,
    // "AA" 2, "\0\0" 6; number 2 gives the duplicates 1 and 4 in insertion order.
    EXPECT_EQ(walk(0, true), (std::vector<std::int32_t>{5, 3, 2, 6, 1, 4}));
    EXPECT_EQ(walk(0, false), (std::vector<std::int32_t>{4, 1, 6, 2, 3, 5}));
    EXPECT_EQ(walk(1, true), (std::vector<std::int32_t>{6, 1, 2, 4, 3})) << "the all-blank key stays out";
    // Key 2 drops row 5, whose number is 0, and row 6, whose text is zero bytes; the rest sort as
    // number 1: 2, 3, then number 2: 1, 4.
    EXPECT_EQ(walk(2, true), (std::vector<std::int32_t>{2, 3, 1, 4})) << "keys with a null segment stay out";
    // Get Greater or Equal on a partial value of a segmented key
    ASSERT_EQ(c.Get(B_GET_GE, 0, Little(1, 2) + "ZZ"), 0);
    // (1, "ZZ") sorts before (1, "BB") because the text segment is descending, so the first entry
    // at or after it is record 3 and the one before it is record 5.
    EXPECT_EQ(Get32(c.last, 0), 3u);
    ASSERT_EQ(c.Get(B_GET_LESS, 0, Little(1, 2) + "ZZ"), 0);
    EXPECT_EQ(Get32(c.last, 0), 5u);
    ASSERT_EQ(c.Get(B_GET_LE, 0, Little(1, 2) + "AA"), 0);
    EXPECT_EQ(Get32(c.last, 0), 2u);
    ASSERT_EQ(c.Get(B_GET_GREATER, 0, Little(1, 2) + "AA"), 0);
    EXPECT_EQ(Get32(c.last, 0), 6u) << "after every duplicate of the value";
    // a record leaving and entering a null key on update
    ASSERT_EQ(c.Get(B_GET_EQUAL, 0, Little(2, 2) + "AA"), 0);
    // Get Equal landed on record 1, the first duplicate of (2, "AA"); its new blank text takes it
    // out of key 1.
    ASSERT_EQ(c.Update(Little(1, 4) + Little(2, 2) + "  "), 0);
    EXPECT_EQ(walk(1, true), (std::vector<std::int32_t>{6, 2, 4, 3}));
}

TEST(EngineKeys, RandomChangesMatchAnOrderedModel)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("model").toStdString();
    Client c;
    // record: id 4, value 4 (duplicates, modifiable), a 120-byte text of the id
    // (large entries: the trees split their inner pages too)
    ASSERT_EQ(c.Create(path, CreateSpec(200, 0, 3, {{1, 4, 0x0102, 1}, {5, 4, 0x0103, 1}, {9, 120, 0x0103, 0}})), 0);
    ASSERT_EQ(c.Open(path), 0);
    std::mt19937 random(7);
    std::map<std::int32_t, std::int32_t> model; // id -> value
    // The text is id * 7919 % 3001 padded with dots to 120 bytes, e.g. id 2 gives "833" and 117
    // dots; as strings "10..." sorts before "9...".
    auto text = [](std::int32_t id) {
        std::string t = std::to_string(id * 7919 % 3001);
        t.resize(120, '.');
        return t;
    };
    auto record = [&](std::int32_t id, std::int32_t value) {
        return Little(std::uint32_t(id), 4) + Little(std::uint32_t(value), 4) + text(id) + Bytes(72, 'x');
    };
    for (int step = 0; step < 6000; ++step) {
        // Ids fall in 0 to 2999 and values in -25 to 24; actions 0 to 5 insert, 6 and 7 update, 8
        // and 9 delete.
        const std::int32_t id = std::int32_t(random() % 3000);
        const std::int32_t value = std::int32_t(random() % 50) - 25;
        const int action = int(random() % 10);
        if (action < 6) {
            const std::int16_t s = c.Insert(record(id, value));
            // Key 0 is unique, so an id already in the map must be refused with 105, and emplace
            // likewise keeps the map's old value.
            ASSERT_EQ(s, model.count(id) ? 105 : 0) << step;
            model.emplace(id, value);
        } else if (action < 8) {
            if (c.Get(B_GET_EQUAL, 0, Little(std::uint32_t(id), 4)) != 0) {
                ASSERT_EQ(model.count(id), 0u);
                continue;
            }
            ASSERT_EQ(c.Update(record(id, value)), 0);
            model[id] = value;
        } else {
            if (c.Get(B_GET_EQUAL, 0, Little(std::uint32_t(id), 4)) != 0)
                continue;
            ASSERT_EQ(c.Delete(), 0);
            model.erase(id);
        }
    }
    std::vector<std::int32_t> ids, expected;
    for (std::int16_t s = c.Get(B_GET_FIRST, 0); s == 0; s = c.Get(B_GET_NEXT, 0))
        ids.push_back(std::int32_t(Get32(c.last, 0)));
    for (const auto& [id, value] : model)
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    std::vector<std::int32_t> values, expectedValues;
    // Walking key 1 from the end yields values largest first; only values are compared, so the
    // order among ids with equal values does not matter.
    for (std::int16_t s = c.Get(B_GET_LAST, 1); s == 0; s = c.Get(B_GET_PREVIOUS, 1))
        values.push_back(std::int32_t(Get32(c.last, 4)));
    for (const auto& [id, value] : model)
        expectedValues.push_back(value);
    std::sort(expectedValues.rbegin(), expectedValues.rend());
    EXPECT_EQ(values, expectedValues);
    std::vector<std::string> texts, expectedTexts;
    for (std::int16_t s = c.Get(B_GET_FIRST, 2); s == 0; s = c.Get(B_GET_NEXT, 2))
        texts.push_back(c.last.substr(8, 120));
    for (const auto& [id, value] : model)
        expectedTexts.push_back(text(id));
    std::sort(expectedTexts.begin(), expectedTexts.end());
    EXPECT_EQ(texts, expectedTexts);
    for (bool forward : {true, false}) {
        std::set<std::int32_t> stepped;
        std::size_t steps = 0;
        // The bound stops a walk that loops or runs long one step past the expected count, so the
        // count check fails instead of hanging.
        for (std::int16_t s = c.Get(forward ? B_STEP_FIRST : B_STEP_LAST, -1); s == 0 && steps <= model.size();
             s = c.Get(forward ? B_STEP_NEXT : B_STEP_PREVIOUS, -1), ++steps)
            stepped.insert(std::int32_t(Get32(c.last, 0)));
        EXPECT_EQ(steps, model.size()) << "every record once by position";
        EXPECT_EQ(stepped.size(), model.size());
    }
    Bytes stat(1920, '\0');
    ASSERT_EQ(c.Call(B_STAT, stat, -1), 0);
    EXPECT_EQ(Get32(stat, 6), model.size());
}
