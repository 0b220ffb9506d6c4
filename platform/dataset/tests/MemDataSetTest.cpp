// Behaviour of the in-memory data set and its row base beyond the shared table.
#include "MemDataSet.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// Five rows with IDs 1 to 5 and names n1 to n5, with the cursor on the first.
class MemDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("Name", ftString);
        ds.Open();
        for (int i = 1; i <= 5; ++i)
            ds.AppendRecord({Variant(i), Variant(QString("n%1").arg(i))});
        ds.First();
    }
    int Id() { return ds.FieldByName("ID").AsInteger(); }
    // ASSERT in a void helper returns only from the helper, so a failed Locate is reported but the
    // test goes on.
    void GoTo(int id) { ASSERT_TRUE(ds.Locate("ID", Variant(id))); }
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.push_back(Id());
        return ids;
    }

    TMemDataSet ds;
};

// Bookmarks name a record, not a position: the insert and the delete shift both records, yet each
// bookmark finds its own.
TEST_F(MemDataSetTest, BookmarksFollowTheirRecordThroughInsertsAndDeletes)
{
    GoTo(4);
    const TBookmark fourth = ds.GetBookmark();
    GoTo(2);
    const TBookmark second = ds.GetBookmark();
    // The new record goes before ID 2, giving 1, 10, 2, 3, 4, 5; deleting 1 and then 2 leaves 10,
    // 3, 4, 5.
    ds.Insert(); // before 2
    ds.FieldByName("ID").SetAsInteger(10);
    ds.Post();
    GoTo(1);
    ds.Delete();
    ds.GotoBookmark(fourth);
    EXPECT_EQ(Id(), 4);
    ds.GotoBookmark(second);
    EXPECT_EQ(Id(), 2);

    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(second));
    EXPECT_EQ(Id(), 3) << "the following record after a delete";
    try {
        ds.GotoBookmark(second);
        FAIL() << "went to a deleted record";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "Record not found");
    }
    EXPECT_EQ(Id(), 3) << "a failed GotoBookmark does not move";
    EXPECT_EQ(Ids(), (std::vector<int>{10, 3, 4, 5}));
}

// Kept calculated values go with every change of the rows.
TEST(MemDataSetKept, CalculatedValuesFollowEditsInsertsAndDeletes)
{
    TMemDataSet ds;
    ds.AddField("ID", ftInteger);
    ds.AddField("Next", ftInteger, 0, fkCalculated);
    ds.OnCalcFields = [](TDataSet& d) { d.FieldByName("Next").SetAsInteger(d.FieldByName("ID").AsInteger() + 1); };
    // With kept rows, Next is stored with each row; editing ID 2 to 20 shows 21 before Post,
    // deleting ID 1 drops its value, and inserting 7 before 20 gives 8, 21, 4.
    ds.SetKeepCalculatedRows(true);
    ds.Open();
    for (int id : {1, 2, 3})
        ds.AppendRecord({Variant(id)});
    const auto nexts = [&] {
        std::vector<int> values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values.push_back(ds.FieldByName("Next").AsInteger());
        return values;
    };
    EXPECT_EQ(nexts(), std::vector<int>({2, 3, 4}));
    ASSERT_TRUE(ds.Locate("ID", Variant(2)));
    ds.Edit();
    ds.FieldByName("ID").SetAsInteger(20);
    EXPECT_EQ(ds.FieldByName("Next").AsInteger(), 21) << "while editing, from the edited values";
    ds.Post();
    EXPECT_EQ(nexts(), std::vector<int>({2, 21, 4}));
    ds.First();
    ds.Delete();
    EXPECT_EQ(nexts(), std::vector<int>({21, 4}));
    ds.First();
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(7);
    ds.Post();
    EXPECT_EQ(nexts(), std::vector<int>({8, 21, 4}));
}

// The rows survive Close and Open, but bookmarks taken before the reopen do not; EmptyDataSet also
// makes them invalid and leaves Bof and Eof both true.
TEST_F(MemDataSetTest, BookmarksDoNotOutliveTheRows)
{
    GoTo(3);
    const TBookmark third = ds.GetBookmark();
    ds.Close();
    ds.Open();
    EXPECT_FALSE(ds.BookmarkValid(third)) << "taken before the reopen";
    GoTo(3);
    const TBookmark again = ds.GetBookmark();
    ds.EmptyDataSet();
    EXPECT_FALSE(ds.BookmarkValid(again));
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof() && ds.Eof());
}

// Insert at 3 gives 1, 2, 30, 3, 4, 5; Append adds 60 at the end; Insert at the first record puts
// 0 in front.
TEST_F(MemDataSetTest, InsertGoesBeforeTheCurrentRecordAndAppendToTheEnd)
{
    GoTo(3);
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(30);
    ds.Post();
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(60);
    ds.Post();
    ds.First();
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(0);
    ds.Post();
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1, 2, 30, 3, 4, 5, 60}));
}

TEST_F(MemDataSetTest, FailedLocateKeepsThePosition)
{
    GoTo(4);
    EXPECT_FALSE(ds.Locate("Name", Variant("nobody")));
    EXPECT_EQ(Id(), 4);
    EXPECT_FALSE(ds.Eof());
}

// Only odd IDs are visible (1, 3, 5), and RecNo counts visible records: 5 is number 3. Deleting 3
// moves to 5, leaving 1 and 5; without the filter, 1, 2, 4, 5 remain.
TEST_F(MemDataSetTest, CountsAndNumbersFollowTheFilter)
{
    ds.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() % 2 == 1; });
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.Last();
    EXPECT_EQ(Id(), 5);
    EXPECT_EQ(ds.RecNo(), 3);
    ds.SetRecNo(2);
    EXPECT_EQ(Id(), 3);
    ds.SetRecNo(9);
    EXPECT_EQ(Id(), 3) << "a number beyond the records does not move";
    ds.Delete();
    EXPECT_EQ(Id(), 5) << "the following visible record";
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
}

// After Post, ID 2 stays current although the count already leaves it out (4 of 5); once the
// cursor moves, First then Next goes from 1 to 3.
TEST_F(MemDataSetTest, EditedRecordThatLeavesTheFilterStaysUntilMoving)
{
    ds.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("Name").AsString() != "hidden"; });
    ds.SetFiltered(true);
    GoTo(2);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("hidden");
    ds.Post();
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds.RecordCount(), 4);
    ds.First();
    ds.Next();
    EXPECT_EQ(Id(), 3);
}

// Closing builds the definitions from the fields. Fields cannot be added while open, and a
// definition added while closed no longer matches the two-column rows held, so Open fails and the
// data set stays closed.
TEST_F(MemDataSetTest, RowsStayWhileClosedAndFieldsDefineColumns)
{
    ds.Close();
    EXPECT_EQ(ds.FieldDefs().Count(), 2) << "columns taken from the fields";
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_THROW(ds.AddField("Extra", ftInteger), EDatabaseError);
    ds.Close();
    ds.FieldDefs().Add("Extra", ftInteger);
    try {
        ds.Open();
        FAIL() << "opened with rows of another layout";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), "The field definitions no longer match the rows held");
    }
    EXPECT_FALSE(ds.Active());
}

// Defaults from OnNewRecord do not set Modified, so moving away drops the untouched record. Once
// ID is set, moving away posts it with the default Name kept.
TEST_F(MemDataSetTest, NewRecordDefaultsAndUntouchedInserts)
{
    ds.OnNewRecord = [](TDataSet& d) { d.FieldByName("Name").SetAsString("default"); };
    ds.Append();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "default");
    EXPECT_FALSE(ds.Modified());
    ds.First(); // nothing typed: the new record is dropped
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.Append();
    ds.FieldByName("ID").SetAsInteger(6);
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 6);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "default");
}

TEST_F(MemDataSetTest, EditOnAnEmptyDataSetInserts)
{
    // Edit with no record starts an insert instead.
    ds.EmptyDataSet();
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName("ID").SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_FALSE(ds.IsEmpty());
}

TEST_F(MemDataSetTest, ClosingDiscardsAPendingEdit)
{
    GoTo(1);
    ds.Edit();
    ds.FieldByName("Name").SetAsString("changed");
    // Close throws away the unposted change, and the row still reads n1.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "n1");
}

} // namespace
} // namespace vornal
