// Moving through tables on the engine: the order of every kind of index both
// ways, block reads, master-detail ranges, FindKey and FindNearest, Locate and
// Lookup keyed and scanned.
#include "BtrvTableFixture.h"
#include "DataSource.h"
#include "dsDBFilter.h"

#include <algorithm>

using namespace vornal;
using namespace btrvtest;

namespace {

// Twelve names with case variants, so that the case-sensitive, case-insensitive and descending
// name keys meet ties and differing orders; a person's name is kNames[id % 12].
struct Person {
    int id;
    QString name;
    int score;
    int group;
};

const char* const kNames[] = {"anna", "Anna", "bob", "Carl", "carl", "dave", "Eve", "eve", "Zed", "zoe", "Mia", "mia"};

std::vector<Person> People()
{
    std::vector<Person> people;
    for (int i = 0; i < 40; ++i) {
        // Because 17 and 40 share no factor, the IDs come out as each of 1..40 exactly once,
        // scrambled: i = 0, 1, 2, 3 give IDs 1, 18, 35, 12.
        const int id = (i * 17) % 40 + 1; // inserted out of order
        // Score (id*7)%13 lies in 0..12, so 40 people force duplicate scores; group id%4 lies in
        // 0..3. For ID 17: name kNames[5] "dave", score 119%13 = 2, group 1.
        people.push_back({id, QLatin1String(kNames[id % 12]), (id * 7) % 13, id % 4});
    }
    return people;
}

// ID int @0, Name string(10) @4, Score smallint @14, Grp int @16. Keys: 0 ID;
// 1 Name descending; 2 Score with duplicates; 3 Name case-insensitive; 4 Grp, ID.
QString MakePeopleFile(const QTemporaryDir& dir)
{
    EnsureDatabase();
    const QString path = dir.filePath("people.btr");
    Client client(9);
    // The create must return status 0. Segment positions are one-based, one past the offsets
    // above: Name @4 is 5, Score @14 is 15, Grp @16 is 17. The last two segments are Grp then ID,
    // which together make key 4.
    EXPECT_EQ(client.Create(path.toStdString(),
                            CreateSpec(20, 0, 5,
                                       {{1, 4, 0x0102, 1},
                                        {5, 10, 0x0143, 0},
                                        {15, 2, 0x0103, 1},
                                        {5, 10, 0x0503, 0},
                                        {17, 4, 0x0113, 1},
                                        {1, 4, 0x0103, 1}})),
              0);
    return path;
}

void DescribePeople(TBTRVFields& fields)
{
    // Fields are declared in record order; their widths 4+10+2+4 add up to the 20-byte record
    // given to CreateSpec.
    fields.AddField("ID", btInteger);
    fields.AddField("Name", btString, 10);
    fields.AddField("Score", btSmallInt);
    fields.AddField("Grp", btInteger);
}

class PeopleTable : public ::testing::Test {
protected:
    // Each test gets a fresh file. Records are appended in People() order before any index is
    // chosen, so the physical order is that insertion order.
    void SetUp() override
    {
        table.SetName("T");
        table.SetTableName(MakePeopleFile(table.dir));
        DescribePeople(table.BTRVFields());
        table.Open();
        for (const Person& p : people)
            table.AppendRecord({Variant(p.id), Variant(p.name), Variant(p.score), Variant(p.group)});
        table.First();
    }
    int Id() const { return table.FieldByName("ID").AsInteger(); }
    QString Name() const { return table.FieldByName("Name").AsString(); }
    // Always restarts from First under the current index and leaves the table at Eof.
    std::vector<int> Forward()
    {
        std::vector<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(Id());
        return ids;
    }
    // Walks Last to Bof, so it yields the reverse of Forward when both directions agree.
    std::vector<int> Backward()
    {
        std::vector<int> ids;
        for (table.Last(); !table.Bof(); table.Prior())
            ids.push_back(Id());
        return ids;
    }
    // The person of an ID.
    const Person& Of(int id) const
    {
        // The ID must be one of 1..40, because the result of find_if is dereferenced directly.
        return *std::find_if(people.begin(), people.end(), [id](const Person& p) { return p.id == id; });
    }
    // IDs in the order of a key, duplicates as they were inserted.
    template <class Less>
    std::vector<int> Sorted(Less less) const
    {
        std::vector<Person> sorted = people;
        // stable_sort keeps insertion order among equal keys, which matches how the expected
        // orders treat ties.
        std::stable_sort(sorted.begin(), sorted.end(), less);
        std::vector<int> ids;
        for (const Person& p : sorted)
            ids.push_back(p.id);
        return ids;
    }
    // Maps IDs to names, upper-cased on request, so orders with duplicate names can be compared by
    // key value instead of by which tied ID came first.
    std::vector<QString> Column(const std::vector<int>& ids, bool upper = false) const
    {
        std::vector<QString> names;
        for (int id : ids)
            names.push_back(upper ? Of(id).name.toUpper() : Of(id).name);
        return names;
    }

    std::vector<Person> people = People();
    FolderTable table;
};

QByteArray Padded(const QString& name)
{
    // Pads to the field's 10 bytes with spaces, so the expected orders compare names as
    // fixed-width byte strings. "bob" becomes "bob" plus seven spaces, and upper-case letters sort
    // before lower-case ones.
    return name.toLatin1().leftJustified(10, ' ');
}

} // namespace

TEST_F(PeopleTable, EveryIndexOrdersBothWays)
{
    std::vector<int> physical;
    for (const Person& p : people)
        physical.push_back(p.id);
    struct Case {
        QString index;
        std::vector<int> order; // the IDs, or only the key column for duplicate keys
        bool namesOnly, upper;
    };
    // An empty index name reads in physical order. Index 1 is checked by names only, since IDs 12,
    // 24 and 36 all hold "anna" and their tie order is not fixed. Index 3 compares upper-cased
    // names for the same reason.
    const Case cases[] = {
        {"", physical, false, false},
        {"0", Sorted([](const Person& a, const Person& b) { return a.id < b.id; }), false, false},
        {"1", Sorted([](const Person& a, const Person& b) { return Padded(a.name) > Padded(b.name); }), true, false},
        {"3", Sorted([](const Person& a, const Person& b) { return Padded(a.name.toUpper()) < Padded(b.name.toUpper()); }),
         true, true},
        {"4", Sorted([](const Person& a, const Person& b) {
             return std::pair(a.group, a.id) < std::pair(b.group, b.id);
         }),
         false, false},
    };
    // For every index the backward walk, once reversed, must equal the forward walk before the
    // content is checked.
    for (const Case& c : cases) {
        table.SetIndexName(c.index);
        const std::vector<int> forward = Forward();
        std::vector<int> backward = Backward();
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward) << "index " << c.index.toStdString();
        if (c.namesOnly)
            EXPECT_EQ(Column(forward, c.upper), Column(c.order, c.upper)) << "index " << c.index.toStdString();
        else
            EXPECT_EQ(forward, c.order) << "index " << c.index.toStdString();
    }
    // Score duplicates are checked by value alone, so a plain sort is enough.
    table.SetIndexName("2");
    std::vector<int> scores, expected;
    for (int id : Forward())
        scores.push_back(Of(id).score);
    for (const Person& p : people)
        expected.push_back(p.score);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scores, expected) << "duplicates in key order";
    EXPECT_EQ(table.IndexFieldNames(), "Score");
    // Field names given in lower case still select index 4, whose segments are Grp and ID.
    table.SetIndexFieldNames("grp;id");
    EXPECT_EQ(table.IndexName(), "4");
    // An unknown index throws and leaves the active index untouched.
    EXPECT_THROW(table.SetIndexName("9"), Exception);
    EXPECT_EQ(table.IndexName(), "4") << "the previous index stays";
}

TEST_F(PeopleTable, BlockReadsGiveTheSameRecordsBothWays)
{
    for (const QString& index : {QString(), QStringLiteral("0"), QStringLiteral("1")}) {
        table.SetIndexName(index);
        // Reference orders for this index are read before its block-read sizes are tried.
        const std::vector<int> forward = Forward();
        const std::vector<int> backward = Backward();
        // Size 3 splits the 40 records into many blocks; size 50 holds them all in one.
        for (int size : {3, 50}) {
            LoggedEngine engine;
            table.SetBlockReadSize(size);
            EXPECT_EQ(Forward(), forward) << size << " index " << index.toStdString();
            EXPECT_EQ(Backward(), backward) << size << " index " << index.toStdString();
            // A change of direction in the middle of a block.
            table.First();
            for (int i = 0; i < 4; ++i)
                table.Next();
            table.Prior();
            EXPECT_EQ(Id(), forward[3]) << size;
            table.Prior();
            EXPECT_EQ(Id(), forward[2]) << size;
            table.Next();
            table.Next();
            EXPECT_EQ(Id(), forward[4]) << size;
            // Block size 0 turns block reads off; the next Next must continue from forward[4] to
            // forward[5] and not from a stale block.
            table.SetBlockReadSize(0);
            table.Next();
            EXPECT_EQ(Id(), forward[5]) << "leaving the block read goes on from the current record";
            const auto ops = engine.Log().Operations();
            // The test treats any logged operation from 36 to 39 as a block read.
            const bool extended = std::any_of(ops.begin(), ops.end(), [](std::uint16_t op) { return op >= 36 && op <= 39; });
            EXPECT_TRUE(extended) << "records came in blocks";
        }
    }
}

TEST(BtrvBigRecords, AnswersThatCutARecordResumeWithIt)
{
    EnsureDatabase();
    FolderTable table;
    table.SetName("T");
    const QString path = table.dir.filePath("big.btr");
    Client client(11);
    // One key on ID. Each record is 4000 bytes, so only a few fit one block answer.
    ASSERT_EQ(client.Create(path.toStdString(), CreateSpec(4000, 0, 1, {{1, 4, 0x0102, 1}})), 0);
    table.SetTableName(path);
    table.BTRVFields().AddField("ID", btInteger);
    table.BTRVFields().AddField("Text", btString, 255);
    table.Open();
    for (int id = 1; id <= 10; ++id)
        table.AppendRecord({Variant(id), Variant(QString(200, QLatin1Char(char('A' + id))))});
    table.SetIndexName("0");
    LoggedEngine engine;
    table.SetBlockReadSize(50);
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next()) {
        ids.push_back(table.FieldByName("ID").AsInteger());
        EXPECT_EQ(table.FieldByName("Text").AsString(), QString(200, QLatin1Char(char('A' + ids.back()))));
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    int resumed = 0;
    for (const LoggedCall& call : engine.Log().calls)
        resumed += call.operation == B_GET_NEXT_EXTENDED && call.data.mid(2, 2) == "UC";
    EXPECT_GE(resumed, 2) << "three records of 4000 bytes fit an answer, the fourth comes again";
    ids.clear();
    // The backward walk must also come out whole after the cut answers.
    for (table.Last(); !table.Bof(); table.Prior())
        ids.push_back(table.FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST_F(PeopleTable, DetailKeepsToTheMasterKey)
{
    FolderTable master;
    master.SetName("M");
    const QString path = master.dir.filePath("groups.btr");
    Client client(12);
    // One key on GID in 4-byte records.
    ASSERT_EQ(client.Create(path.toStdString(), CreateSpec(4, 0, 1, {{1, 4, 0x0102, 1}})), 0);
    master.SetTableName(path);
    master.BTRVFields().AddField("GID", btInteger);
    master.Open();
    // GIDs 0..4. Groups only run 0..3, so the detail under GID 4 is empty.
    for (int gid = 0; gid <= 4; ++gid)
        master.AppendRecord({Variant(gid)});
    master.SetIndexName("0");
    TDataSource source(&master);
    // Index 4 starts with Grp, so the master's GID bounds the range, and within a group IDs
    // ascend; hence the ID-sorted list filtered by group is the expected order.
    table.SetIndexName("4");
    table.SetMasterFields("GID");
    table.SetMasterSource(&source);
    for (master.First(); !master.Eof(); master.Next()) {
        const int gid = master.FieldByName("GID").AsInteger();
        std::vector<int> expected;
        for (int id : Sorted([](const Person& a, const Person& b) { return a.id < b.id; }))
            if (Of(id).group == gid)
                expected.push_back(id);
        EXPECT_TRUE(table.RangeActive());
        EXPECT_EQ(Forward(), expected) << gid;
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(Backward(), expected) << gid;
    }
    // With the master on GID 0, an exclusive key leaves out the key itself, so nothing is left in
    // range.
    master.First();
    table.SetKeyExclusive(true);
    EXPECT_TRUE(table.IsEmpty()) << "no record lies beyond the master's key";
    table.SetKeyExclusive(false);
    EXPECT_FALSE(table.IsEmpty());
    // After reopening, the link still holds and the range is group 0: IDs 4, 8, ..., 40.
    table.Close();
    table.Open();
    std::vector<int> first;
    for (int id = 4; id <= 40; id += 4)
        first.push_back(id);
    EXPECT_EQ(Forward(), first) << "a detail opens within the master's key (group 0)";
    // Disabling the source drops the range, so all 40 records show.
    source.SetEnabled(false);
    EXPECT_FALSE(table.RangeActive());
    EXPECT_EQ(int(Forward().size()), 40);

    // This source wraps the detail itself. Linking the table to it is a loop of one. Linking
    // master to it closes master → detailSource → table → source → master.
    TDataSource detailSource(&table);
    try {
        table.SetMasterSource(&detailSource);
        ADD_FAILURE() << "linked to itself";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Circular data link")) << e.what();
    }
    try {
        master.SetMasterSource(&detailSource);
        ADD_FAILURE() << "a ring of two";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().contains("Circular data link")) << e.what();
    }
}

TEST_F(PeopleTable, FindKeyAndFindNearest)
{
    table.SetIndexName("0");
    EXPECT_TRUE(table.FindKey({Variant(17)}));
    EXPECT_EQ(Id(), 17);
    // A missing key returns false, and the following Next shows the cursor stayed on 17.
    EXPECT_FALSE(table.FindKey({Variant(99)}));
    EXPECT_EQ(Id(), 17) << "a missing key leaves the record";
    table.Next();
    EXPECT_EQ(Id(), 18) << "the moves go on from the found record";
    // FindNearest lands on the first key at or above 0, which is ID 1. No key reaches 41, so that
    // call returns false.
    EXPECT_TRUE(table.FindNearest({Variant(0)}));
    EXPECT_EQ(Id(), 1);
    EXPECT_FALSE(table.FindNearest({Variant(41)}));
    table.SetIndexName("1");
    EXPECT_TRUE(table.FindNearest({Variant("Zed")}));
    EXPECT_EQ(Name(), "Zed") << "descending: the first name at or below";

    table.SetIndexName("0");
    table.SetFilter("Score > 6");
    table.SetFiltered(true);
    // In insertion order the first person is ID 1 with score 7, so high = 1. The first with score
    // ≤ 6 is ID 12 (84%13 = 6), so low = 12.
    const int low = std::find_if(people.begin(), people.end(), [](const Person& p) { return p.score <= 6; })->id;
    const int high = std::find_if(people.begin(), people.end(), [](const Person& p) { return p.score > 6; })->id;
    // The filter runs after the key is found: ID 12 exists but is refused, and the cursor stays on
    // high.
    EXPECT_TRUE(table.FindKey({Variant(high)}));
    EXPECT_FALSE(table.FindKey({Variant(low)})) << "found, but not accepted by the filter";
    EXPECT_EQ(Id(), high);
}

TEST_F(PeopleTable, LocateAndLookupKeyedAndScanned)
{
    table.SetIndexName("1");
    // The index-1 order serves as the reference for where Locate should land and where Next goes
    // after it.
    const std::vector<int> order = Forward();
    // Keyed on index 0; the table stays on index 1 and moves on from the record.
    EXPECT_TRUE(table.Locate("ID", Variant(17)));
    EXPECT_EQ(Id(), 17);
    EXPECT_EQ(table.IndexName(), "1");
    const auto at = std::find(order.begin(), order.end(), 17);
    table.Next();
    // If 17 is last in that order, Next reaches Eof and stays on 17.
    EXPECT_EQ(Id(), at + 1 != order.end() ? *(at + 1) : 17);
    EXPECT_FALSE(table.Locate("ID", Variant(99)));

    struct Case {
        const char* name;
        QString fields;
        std::vector<Variant> values;
        TLocateOptions options;
        std::function<bool(const Person&)> match;
    };
    const Case cases[] = {
        {"PartialIgnoringCase", "Name", {Variant("an")}, loPartialKey | loCaseInsensitive,
         [](const Person& p) { return p.name.toUpper().startsWith("AN"); }},
        {"PartialWithCase", "Name", {Variant("An")}, loPartialKey, [](const Person& p) { return p.name.startsWith("An"); }},
        {"KeyedOnTheDescendingIndex", "Name", {Variant("carl")}, {}, [](const Person& p) { return p.name == "carl"; }},
        {"IgnoringCase", "Name", {Variant("EVE")}, loCaseInsensitive,
         [](const Person& p) { return p.name.toUpper() == "EVE"; }},
        {"TwoFieldsScanned", "Name;Score", {Variant("Eve"), Variant(Of(7).score)}, {},
         [this](const Person& p) { return p.name == "Eve" && p.score == Of(7).score; }},
        {"Missing", "Name;Score", {Variant("Eve"), Variant(99)}, {}, [](const Person&) { return false; }},
    };
    for (const Case& c : cases) {
        table.First();
        const bool found = table.Locate(c.fields, c.values, c.options);
        // The expected hit is the first record in index-1 order that the case's predicate accepts.
        const auto first = std::find_if(order.begin(), order.end(), [&](int id) { return c.match(Of(id)); });
        EXPECT_EQ(found, first != order.end()) << c.name;
        if (found && first != order.end()) {
            EXPECT_TRUE(c.match(Of(Id()))) << c.name << " found " << Id();
            // A case without options only has to land on some matching record; with options it
            // must be the first in index order.
            if (c.options != TLocateOptions()) {
                EXPECT_EQ(Id(), *first) << c.name << ": the first in index order";
            }
        }
    }
    table.First();
    const int current = Id();
    // ID 17 is "dave". Lookup returns the result field's value without moving the cursor.
    EXPECT_EQ(table.Lookup("ID", Variant(17), "Name").toString(), Of(17).name);
    // ID 9 is "zoe" with score 63%13 = 11 and group 1.
    EXPECT_EQ(table.Lookup("Name;Score", {Variant(Of(9).name), Variant(Of(9).score)}, "Grp").toInt(), Of(9).group);
    EXPECT_TRUE(table.Lookup("ID", Variant(99), "Name").isNull());
    EXPECT_EQ(Id(), current) << "Lookup leaves the cursor";
    // The cursor is still on the first record, so Next reaches order[1].
    table.Next();
    EXPECT_EQ(Id(), order[1]);
}
