// The engine-side filter: descriptors of typed texts, texts derived from the
// record filter, parse errors, and the same records with and without it; and
// the answers of a scripted engine that moves and block reads must survive.
#include "BTRVFilter.h"
#include "BtrvTableFixture.h"
#include "DateTime.h"
#include "Format.h"
#include "dsDBFilter.h"

#include <random>

using namespace vornal;
using namespace btrvtest;

namespace {

// A int @0, NAME string(20) @4, Z zstring(10) @24, L lstring(6) @34, B byte @40,
// I64 int64 @41, D date @49, T time @53, F double @57, S smallbool @65,
// C currency @66, R real48 @74: 80 bytes, one key on A.
class FilterTable : public ::testing::Test {
protected:
    // Builds a real file of 80-byte records with one key. The key's position 1 and length 4 cover
    // field A at byte 0, as in the layout above. The five appended records hold A from 1 to 5 and
    // NAME from N1 to N5.
    void SetUp() override
    {
        EnsureDatabase();
        table.SetName("T");
        const QString path = table.dir.filePath("filter.btr");
        Client client(21);
        ASSERT_EQ(client.Create(path.toStdString(), CreateSpec(80, 0, 1, {{1, 4, 0x0103, 1}})), 0);
        table.SetTableName(path);
        TBTRVFields& f = table.BTRVFields();
        f.AddField("A", btInteger);
        f.AddField("NAME", btString, 20);
        f.AddField("Z", btZString, 10);
        f.AddField("L", btLString, 6);
        f.AddField("B", btByte);
        f.AddField("I64", btInt64);
        f.AddField("D", btDate);
        f.AddField("T", btTime);
        f.AddField("F", btDouble);
        f.AddField("S", btSmallBool);
        f.AddField("C", btCurrency);
        f.AddField("R", btReal48);
        table.Open();
        for (int a = 1; a <= 5; ++a)
            table.AppendRecord({Variant(a), Variant(QStringLiteral("N%1").arg(a))});
        // Tests start positioned on the first record, A = 1.
        table.First();
    }
    FolderTable table;
};

// One condition as it appears in the descriptor: type code, compared length, byte offset,
// comparison code, the connector to the next condition, and the value as hex. In the cases below,
// connector 1 is AND, 2 is OR, and 0 marks the last condition.
struct FilterCond {
    int type, length, offset, code, connector;
    const char* value;
};

QByteArray Little16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF);
}

// Builds the whole descriptor as spaced hex. First come a 16-bit total length and the "EG"
// signature, then the condition count and each condition. It ends by asking for `records` records
// returned as one 80-byte piece from offset 0.
std::string Expected(const std::vector<FilterCond>& conditions, int records = 1)
{
    QByteArray d = QByteArray(2, '\0') + "EG" + QByteArray(2, '\0') + Little16(int(conditions.size()));
    for (const FilterCond& c : conditions) {
        d += char(c.type);
        d += Little16(c.length);
        d += Little16(c.offset);
        d += char(c.code);
        d += char(c.connector);
        d += QByteArray::fromHex(c.value);
    }
    d += Little16(records) + Little16(1) + Little16(80) + Little16(0);
    // The length is filled in last because it counts the whole descriptor, itself included. One
    // 4-byte condition gives 8 + 7 + 4 + 8 = 27.
    d.replace(0, 2, Little16(int(d.size())));
    return d.toHex(' ').toUpper().toStdString();
}

std::string Hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

QString Spaces(int n)
{
    // Produces the hex text of n space bytes: "20" repeated n times.
    return QString(n * 2, QLatin1Char('0')).replace(QLatin1String("00"), QLatin1String("20"));
}

} // namespace

TEST_F(FilterTable, DescriptorsOfTypedTexts)
{
    const QString date = DateToStr(EncodeDate(2024, 2, 29));
    // The hex of "AB" followed by 18 spaces: the full 20-byte NAME value for an exact compare.
    const QByteArray nameAB = "4142" + Spaces(18).toLatin1();
    const QByteArray nameAStar = "412A" + Spaces(18).toLatin1();
    struct Case {
        QString text;
        TFilterOptions options;
        std::vector<FilterCond> conditions;
    };
    // A trailing * compares only the prefix (length 2), and an exact string compares all 20 padded
    // bytes. foCaseInsensitive adds 0x80 to the code, and foNoPartialCompare keeps * as a literal.
    // A ? ends the compare, or skips its byte when it comes first. An LString prefix starts after
    // the length byte.
    const Case cases[] = {
        {"NAME = 'AB*'", {}, {{0, 2, 4, 1, 0, "4142"}}},
        {"NAME < 'AB*'", {}, {{0, 2, 4, 6, 0, "4142"}}},
        {"NAME > 'AB*'", {}, {{0, 2, 4, 5, 0, "4142"}}},
        {"NAME = '*B'", {}, {{0, 1, 4, 5, 0, "00"}}},
        {"NAME = 'AB'", {}, {{0, 20, 4, 1, 0, nameAB.constData()}}},
        {"NAME = 'ab'", foCaseInsensitive, {{0, 20, 4, 0x81, 0, "6162" "202020202020202020202020202020202020"}}},
        {"NAME = 'A*'", foNoPartialCompare, {{0, 20, 4, 1, 0, nameAStar.constData()}}},
        {"Z = 'x?z'", {}, {{0, 1, 24, 1, 0, "78"}}},
        {"Z = '?bc'", {}, {{0, 9, 25, 1, 0, "626300000000000000"}}},
        {"Z = 'abc'", {}, {{11, 10, 24, 1, 0, "61626300000000000000"}}},
        {"L = 'AB'", {}, {{10, 6, 34, 1, 0, "024142000000"}}},
        {"L = 'A*'", {}, {{0, 1, 35, 1, 0, "41"}}},
        {"A >= 5 AND B = 200 OR I64 = -2", {},
         {{1, 4, 0, 5, 1, "05000000"}, {14, 1, 40, 1, 2, "C8"}, {1, 8, 41, 1, 0, "FEFFFFFFFFFFFFFF"}}},
        {"D = \"" + date + "\"", {}, {{3, 4, 49, 1, 0, "1D02E807"}}},
        {"S = TRUE and C = 1.5", {}, {{7, 1, 65, 1, 1, "FF"}, {19, 8, 66, 1, 0, "983A000000000000"}}},
        {"F < 2.5", {}, {{2, 8, 57, 3, 0, "0000000000000440"}}},
    };
    for (const Case& c : cases) {
        TExtendedFilter filter(table);
        filter.SetOptions(c.options);
        filter.SetText(c.text);
        EXPECT_EQ(Hex(filter.Descriptor()), Expected(c.conditions)) << c.text.toStdString();
    }
    // The record count goes into the trailing part of the descriptor. A count of 0 falls back to
    // asking for one record.
    TExtendedFilter filter(table);
    filter.SetText("A = 1");
    filter.SetRecordCount(5);
    EXPECT_EQ(Hex(filter.Descriptor()), Expected({{1, 4, 0, 1, 0, "01000000"}}, 5));
    filter.SetRecordCount(0);
    EXPECT_EQ(Hex(filter.Descriptor()), Expected({{1, 4, 0, 1, 0, "01000000"}}, 1));
}

TEST_F(FilterTable, TextsDerivedFromTheRecordFilter)
{
    const QString date = DateToStr(EncodeDate(2024, 2, 29));
    struct Case {
        QString filter, derived;
    };
    // The derived text may be looser than the record filter but never stricter. Parts it cannot
    // express — NOT, NULL, a fraction against an integer, a leading * or <> with a wildcard, NAME
    // > 'b', Real48 — are dropped. If that leaves an OR branch empty, the result is empty.
    // Surviving conditions come out in reverse order.
    const Case cases[] = {
        {"A = 1 OR B = 2 AND I64 = 3", "B = 2 OR A = 1"},
        {"NOT A = 1", ""},
        {"A = 1 AND NAME > 'b'", "A = 1"},
        {"NAME = 'Sm*' AND A >= 5", "A >= 5 AND NAME = 'Sm*'"},
        {"A = 1.5", ""},
        {"A = NULL", ""},
        {"(A = 1 OR A = 2) AND B = 3", "B = 3 AND A = 2 OR A = 1"},
        {"(A = 1 AND B = 2) OR (I64 = 3 AND F = 4)", "I64 = 3 OR B = 2 AND A = 1"},
        {"NAME <> 'x*'", ""},
        {"NAME = '*x'", ""},
        {"NAME = 'say \"hi\"'", "NAME = 'say \"hi\"'"},
        {"D >= '" + date + "'", "D >= \"" + date + "\""},
        {"S = TRUE OR A < 3", "A < 3 OR S = TRUE"},
        {"R = 1", ""},
    };
    for (const Case& c : cases) {
        TdsDBFilter recordFilter(table);
        recordFilter.Reset(c.filter, {});
        recordFilter.Compile();
        TExtendedFilter filter(table);
        filter.DeriveFromRecordFilter(recordFilter.Items());
        EXPECT_EQ(filter.Text(), c.derived) << c.filter.toStdString();
        // Every derived text, including an empty one, must turn into a descriptor without
        // throwing.
        EXPECT_NO_THROW(filter.Descriptor()) << c.filter.toStdString() << ": the derived text compiles";
    }
}

// Each bad text must throw, and clearing the text must leave the table moving normally from A = 1
// to A = 5. Most messages start with the table name "T:".
TEST_F(FilterTable, TypedTextsThatDoNotParseLeaveTheTableUsable)
{
    table.SetFiltered(true);
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"A = ", "T: String, number, date, time or bool expected but end of filter found."},
        {"A", "T: Compare operator expected but end of filter found."},
        {"  ", "T: Unexpected end of filter"},
        {"Nope = 1", "T: Field 'Nope' not found."},
        {"A 1", "T: Compare operator expected but '1' found."},
        {"A = 1 B = 2", "T: Unexpected token 'B'"},
        {"= 1", "T: Unexpected token '='"},
        {"R = 1", "Cannot filter by Real48, Bit, BLOB or Memo"},
    };
    for (const Case& c : cases) {
        try {
            table.SetExtendedFilter(c.text);
            ADD_FAILURE() << c.text;
        } catch (const Exception& e) {
            // Only the start of the message is checked, because the message can carry more text
            // after it.
            EXPECT_TRUE(e.message().startsWith(c.message)) << c.text << ": " << e.what();
        }
        table.SetExtendedFilter({});
        table.First();
        EXPECT_EQ(table.FieldByName("A").AsInteger(), 1) << c.text;
        table.Last();
        EXPECT_EQ(table.FieldByName("A").AsInteger(), 5) << c.text;
    }
    // SetFiltered(true) was set at the top with no record filter text. The records 4 and 5
    // therefore come from the typed engine-side text alone.
    table.SetExtendedFilter("A >= 4");
    std::vector<int> seen;
    for (table.First(); !table.Eof(); table.Next())
        seen.push_back(table.FieldByName("A").AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{4, 5})) << "the typed text filters on its own";
}

namespace {

// ID int @0, A int @4, NAME string(8) @8, Z zstring(8) @16, B byte @24, W word
// @25, F double @27, D date @35, C currency @39, S smallbool @47, I64 int64 @48.
class RandomTable : public ::testing::Test {
protected:
    // 56-byte records with seven keys. The key positions 1, 5, 9 (twice, with different flags),
    // 17, 36 and 28 match ID, A, NAME, Z, D and F in the layout above. The fixed seed makes the
    // 300 records the same on every run.
    void SetUp() override
    {
        EnsureDatabase();
        table.SetName("R");
        const QString path = table.dir.filePath("random.btr");
        Client client(22);
        ASSERT_EQ(client.Create(path.toStdString(), CreateSpec(56, 0, 7,
                                                               {{1, 4, 0x0102, 1},
                                                                {5, 4, 0x0103, 1},
                                                                {9, 8, 0x0143, 0},
                                                                {9, 8, 0x0503, 0},
                                                                {17, 8, 0x0103, 11},
                                                                {36, 4, 0x0143, 3},
                                                                {28, 8, 0x0103, 2}})),
                  0);
        table.SetTableName(path);
        TBTRVFields& f = table.BTRVFields();
        f.AddField("ID", btInteger);
        f.AddField("A", btInteger);
        f.AddField("NAME", btString, 8);
        f.AddField("Z", btZString, 7);
        f.AddField("B", btByte);
        f.AddField("W", btWord);
        f.AddField("F", btDouble);
        f.AddField("D", btDate);
        f.AddField("C", btCurrency);
        f.AddField("S", btSmallBool);
        f.AddField("I64", btInt64);
        table.Open();
        std::mt19937 random(20261214);
        // Returns 0..n-1 by taking the generator output modulo n.
        auto pick = [&](int n) { return int(random() % unsigned(n)); };
        // Builds a text of 1 to `most` letters, each drawn from `letters`.
        auto word = [&](const char* letters, int most) {
            QString text;
            for (int i = 0, n = 1 + pick(most); i < n; ++i)
                text += QLatin1Char(letters[pick(int(std::strlen(letters)))]);
            return text;
        };
        for (int id = 1; id <= 300; ++id) {
            const int a = pick(100);
            const QString name = word("abcABC", 3), z = word("abc", 3);
            const int b = pick(16), w = pick(300);
            // Gives multiples of 0.5 from 0 to 29.5.
            const double f = pick(60) * 0.5;
            table.AppendRecord({Variant(id), Variant(a), Variant(name), Variant(z), Variant(b), Variant(w),
                                Variant(f == 0 && id % 2 ? -0.0 : f), // both zeros
                                Variant::fromDateTime(EncodeDate(2020, 1, 1) + pick(31)), Variant(pick(20) * 0.25),
                                Variant(pick(2) == 1), Variant(pick(11) - 5)});
        }
    }
    // Collects the IDs that the current filter lets through, walking from the first record or from
    // the last.
    std::vector<int> Walk(bool forward)
    {
        std::vector<int> ids;
        if (forward)
            for (table.First(); !table.Eof(); table.Next())
                ids.push_back(table.FieldByName("ID").AsInteger());
        else
            for (table.Last(); !table.Bof(); table.Prior())
                ids.push_back(table.FieldByName("ID").AsInteger());
        return ids;
    }
    FolderTable table;
};

} // namespace

// The expected IDs come from evaluating a separate record filter on every record while the table
// is unfiltered. The filtered table must give the same IDs forward, backward and in blocks of 7,
// on every index order.
TEST_F(RandomTable, EngineSideFilterKeepsEveryRecordTheRecordFilterAccepts)
{
    const QString date = DateToStr(EncodeDate(2020, 1, 15));
    struct Case {
        QString filter;
        TFilterOptions options;
        bool derived;
    };
    const Case cases[] = {
        {"A >= 50", {}, true},
        {"A < 20 OR A > 80", {}, true},
        {"A = 5 OR NAME = 'a*' AND B > 3", {}, true},
        {"NAME = 'Ab*'", {}, true},
        {"NAME = 'a?c'", {}, true},
        {"NAME = 'ab*'", foCaseInsensitive, true},
        {"NAME = 'AB'", foCaseInsensitive, true},
        {"NAME = 'ab'", foNoPartialCompare, true},
        {"Z = 'b*' AND A > 30", {}, true},
        {"Z = 'AB*'", foCaseInsensitive, true},
        {"B = 7", {}, true},
        {"W <= 100 AND I64 = -2", {}, true},
        {"F > 10.5", {}, true},
        {"F = 0", {}, true},
        {"F = -0", {}, true},
        {"F <= 0 OR A = 3", {}, true},
        {"F >= 3 AND D <= '" + date + "'", {}, true},
        {"D > '" + date + "'", {}, true},
        {"C = 2.5 OR S = TRUE", {}, true},
        {"NAME <> 'abc'", {}, true},
        {"A >= 10 AND A <= 20 AND F < 15", {}, true},
        {"NOT A = 5", {}, false},
        {"NAME > 'b'", {}, false},
    };
    // The empty name and the names "0" to "6" select each of the table's orders.
    for (const QString index : {"", "0", "1", "2", "3", "4", "5", "6"}) {
        table.SetFiltered(false);
        table.SetIndexName(index);
        for (const Case& c : cases) {
            const std::string what = c.filter.toStdString() + " on index " + index.toStdString();
            // Filtering is switched off before the filter changes, so the loop that builds
            // `expected` visits all 300 records.
            table.SetFiltered(false);
            table.SetFilterOptions(c.options);
            table.SetFilter(c.filter);
            TdsDBFilter alone(table);
            alone.Reset(c.filter, c.options);
            std::vector<int> expected;
            for (table.First(); !table.Eof(); table.Next())
                if (alone.Evaluate())
                    expected.push_back(table.FieldByName("ID").AsInteger());
            table.SetFiltered(true);
            EXPECT_EQ(Walk(true), expected) << what;
            // `derived` states whether an engine-side text is expected at all. NOT A = 5 and NAME
            // > 'b' leave it empty and rely only on the record filter.
            EXPECT_EQ(!table.EngineFilter().Text().isEmpty(), c.derived) << what;
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(Walk(false), expected) << what;
            table.SetBlockReadSize(7);
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(Walk(true), expected) << what << " in blocks";
            // The block size is reset, so the next case starts with plain record-by-record reads.
            table.SetBlockReadSize(0);
        }
    }
}

namespace {

// Fills the engine's data buffer and its length, and answers status 0.
std::int16_t Answer(char* data, std::uint32_t* length, const QByteArray& bytes)
{
    std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
    *length = std::uint32_t(bytes.size());
    return 0;
}

QByteArray Record(int id)
{
    // A 4-byte record whose first byte is the ID. For IDs below 128 this is the little-endian
    // integer ID.
    return QByteArray(1, char(id)) + QByteArray(3, '\0');
}

// An extended answer: the records of these IDs at positions 100 + id.
QByteArray Block(const std::vector<int>& ids, bool cutLast = false)
{
    // Starts with the record count. Each item then has a 16-bit length of 4, a 4-byte position
    // split into two 16-bit halves, and the record. cutLast removes two bytes from the last item,
    // so its data is shorter than its stated length.
    QByteArray b = Little16(int(ids.size()));
    for (int id : ids) {
        QByteArray item = Little16(4) + Little16(100 + id) + Little16(0) + Record(id);
        if (cutLast && id == ids.back())
            item.chop(2);
        b += item;
    }
    return b;
}

// A file of 4-byte records with one key, record count 10; extended reads
// answer from `extended` in turn.
class ScriptedMoves : public ::testing::Test {
protected:
    // Installs a scripted engine before opening the table. A nonzero findPercentage, getDirect or
    // stepNext is returned as that operation's status; otherwise the operation answers with data.
    // Extended reads are answered from `extended` in order, then with end of file.
    void Start(std::vector<std::pair<std::int16_t, QByteArray>> extended, std::int16_t findPercentage = 0,
               std::int16_t getDirect = 0, std::int16_t stepNext = 9)
    {
        engine = std::make_unique<LoggedEngine>([=, this](const LoggedCall& call, char* data, std::uint32_t* length) {
            // A fixed stat answer that describes the file given in the class comment.
            QByteArray stat(32, '\0');
            stat[0] = 4;
            stat[4] = 1;
            stat[6] = 10;
            stat[16] = 1;
            stat[18] = 4;
            stat[20] = 0x03;
            stat[21] = 0x01;
            stat[26] = 1;
            // Operation codes are taken modulo 100, so codes with a bias added still match their
            // plain cases.
            switch (call.operation % 100) {
            case B_OPEN:
            case B_CLOSE: return std::int16_t(0);
            case B_STAT: return Answer(data, length, stat);
            case B_STEP_FIRST:
            case B_GET_FIRST: return Answer(data, length, Record(1));
            case B_GET_POSITION: return Answer(data, length, Little16(101) + Little16(0));
            case B_FIND_PERCENT:
                // Without an error status, the answer is 3000, which the RecNo test reads as 30.00
                // %.
                return findPercentage ? findPercentage : Answer(data, length, Little16(3000) + Little16(0));
            case B_GET_DIRECT: return getDirect ? getDirect : Answer(data, length, Record(1));
            case B_STEP_NEXT:
            case B_GET_NEXT: return stepNext;
            case B_STEP_NEXT_EXT:
            case B_GET_NEXT_EXTENDED: {
                // `next` lives in the fixture, so a test must reset it before scripting a new
                // engine.
                if (next >= extended.size())
                    return B_END_OF_FILE;
                const auto& [status, bytes] = extended[next++];
                Answer(data, length, bytes);
                return status;
            }
            default: return B_END_OF_FILE;
            }
        });
        table.SetName("S");
        const QString path = dir.filePath("moves.btr");
        // Creates an empty file at the table path before Open.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        table.SetTableName(path);
        table.BTRVFields().Clear();
        table.BTRVFields().AddField("ID", btInteger);
        table.Open();
    }
    // Counts both kinds of extended read in the engine's call log.
    int Extended() const
    {
        int n = 0;
        for (const LoggedCall& call : engine->Log().calls)
            n += call.operation % 100 == B_STEP_NEXT_EXT || call.operation % 100 == B_GET_NEXT_EXTENDED;
        return n;
    }
    int Id() const { return table.FieldByName("ID").AsInteger(); }
    void TearDown() override
    {
        // The table is closed while the engine still exists, so the close call still reaches it.
        table.Close();
        engine.reset();
    }

    QTemporaryDir dir;
    TBTRVTable table;
    std::unique_ptr<LoggedEngine> engine;
    std::size_t next = 0;
};

} // namespace

TEST_F(ScriptedMoves, RecNoFromFindPercentage)
{
    Start({}, B_OPERATION_NOT_ALLOWED);
    // When the engine refuses the percentage lookup, RecNo falls back to half the record count: 10
    // / 2 = 5.
    EXPECT_EQ(table.RecNo(), 5) << "41: half the record count";
    table.Close();
    engine.reset();
    Start({});
    EXPECT_EQ(table.RecNo(), 3) << "30.00 % of 10";
}

TEST_F(ScriptedMoves, RepositioningFallsBackOnlyWhenThePositionIsGone)
{
    // Reading by position answers lost position, so changing the index falls back to the first
    // record. Any other error status, such as 2, must throw instead.
    Start({}, 0, B_LOST_POSITION);
    table.SetIndexName("0");
    const auto ops = engine->Log().Operations();
    const auto direct = std::find(ops.begin(), ops.end(), B_GET_DIRECT);
    ASSERT_NE(direct, ops.end());
    EXPECT_NE(std::find(direct, ops.end(), B_GET_FIRST), ops.end()) << "82: the first record instead";
    EXPECT_EQ(Id(), 1);
    table.Close();
    table.SetIndexName({});
    engine.reset();
    Start({}, 0, 2);
    EXPECT_THROW(table.SetIndexName("0"), EBTRVException) << "an I/O error is no lost position";
}

TEST_F(ScriptedMoves, BlockReadsThroughRejectLimitsFilterLimitsAndCutRecords)
{
    // The reject-count answer carries no records, so another read follows. The filter-limit answer
    // carries records 4 and 5 and ends the walk without a fourth read. Record 1 comes from the
    // first read.
    Start({{B_REJECT_COUNT_REACHED, Block({})}, {0, Block({2, 3})}, {B_FILTER_LIMIT_REACHED, Block({4, 5})}});
    table.SetBlockReadSize(5);
    std::vector<int> ids;
    for (; !table.Eof(); table.Next())
        ids.push_back(Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Extended(), 3) << "60 asks again; 64 ends without another read";
    table.Close();
    engine.reset();
    // The new engine's script must start again from its first answer.
    next = 0;
    // A record that never fits an answer comes through a plain read by position.
    Start({{B_DATA_BUFFER_LENGTH, Block({7}, true)}, {0, Block({8})}});
    table.SetBlockReadSize(5);
    // The cut record 7 is fetched by a plain read by its position. The scripted GET_DIRECT answers
    // with record 1, and the next block then supplies 8.
    table.Next();
    const auto ops = engine->Log().Operations();
    EXPECT_EQ(ops.back(), B_GET_DIRECT);
    EXPECT_EQ(Id(), 1) << "the record read by its position (the script's)";
    table.Next();
    EXPECT_EQ(Id(), 8);
}

TEST_F(ScriptedMoves, FindRecordAnswersFalseOnlyForALostPosition)
{
    // A step-next answering lost position makes FindRecord return false. Status 2 must propagate
    // as an exception.
    Start({}, 0, 0, B_LOST_POSITION);
    EXPECT_FALSE(table.FindRecord(false, true));
    table.Close();
    engine.reset();
    Start({}, 0, 0, 2);
    EXPECT_THROW(table.FindRecord(false, true), EBTRVException);
}
