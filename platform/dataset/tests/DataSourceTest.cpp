// Data sources and master links, block reads, and the hook through which a
// data set ends a move after a rejected record.
#include "DataSource.h"
#include "MemDataSet.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// A data set that follows a source of its own, and may end moves early.
class LinkedDataSet : public TMemDataSet {
public:
    // Closes in the derived destructor so that any virtual calls made while closing still reach
    // this class's overrides.
    ~LinkedDataSet() override { CloseOnDestroy(); }
    // The source this data set follows; the ring test links data sets through this alone.
    TDataSource* GetDataSource() const override { return source; }
    // Ends a forward move once a rejected record's ID passes endBeyond, and 0 turns this off. With
    // endBeyond 2, record 2 is rejected without ending the move, but record 3 ends it.
    bool EndAfterRejected(TGetMode mode) override { return endBeyond > 0 && mode == gmNext && Id() > endBeyond; }
    int Id() const { return FieldByName("ID").AsInteger(); }

    TDataSource* source = nullptr;
    int endBeyond = 0;
};

// Adds one ID column, opens, appends IDs 1 up to rows and goes back to the first record.
void Fill(LinkedDataSet& ds, int rows)
{
    ds.AddField("ID", ftInteger);
    ds.Open();
    for (int i = 1; i <= rows; ++i)
        ds.AppendRecord({Variant(i)});
    ds.First();
}

// Expected in turn: change 1 when the link is set, 2 on Next, 20 after posting the edited ID,
// disable when the source is disabled, change 3 once it is re-enabled after the unheard move,
// disable on Close, change 1 on reopen and disable when the data set is removed.
TEST(DataSource, MasterLinkFollowsMovesAndTellsWhenUnusable)
{
    LinkedDataSet master;
    Fill(master, 3);
    TDataSource source(&master);
    TMasterDataLink link;
    link.SetFieldNames("ID");
    std::vector<QString> heard;
    link.OnMasterChange = [&] { heard.push_back(QStringLiteral("change %1").arg(link.Fields().at(0)->AsInteger())); };
    link.OnMasterDisable = [&] { heard.push_back("disable"); };
    link.SetDataSource(&source);
    master.Next();
    master.Edit();
    master.FieldByName("ID").SetAsInteger(20);
    master.Post();
    source.SetEnabled(false);
    master.Next();
    source.SetEnabled(true);
    master.Close();
    master.Open();
    source.SetDataSet(nullptr);
    const std::vector<QString> expected = {"change 1", "change 2", "change 20", "disable", "change 3",
                                           "disable", "change 1", "disable"};
    EXPECT_EQ(heard, expected);
}

// a follows b's source and b follows c's, so c following a's source would close a ring; a counts
// as linked to its own source, and nullptr never links.
TEST(DataSource, LinksThatLeadBackAreFound)
{
    LinkedDataSet a, b, c;
    TDataSource sourceA(&a), sourceB(&b), sourceC(&c);
    a.source = &sourceB;
    b.source = &sourceC;
    EXPECT_TRUE(c.IsLinkedTo(&sourceA)) << "c <- b <- a would close the ring";
    EXPECT_TRUE(a.IsLinkedTo(&sourceA));
    EXPECT_FALSE(a.IsLinkedTo(&sourceC));
    EXPECT_FALSE(a.IsLinkedTo(nullptr));
}

// During a block read, moves fire no AfterScroll and no scroll events, only deUpdateState on
// entering; leaving sends another deUpdateState and one deDataSetChange, and the cursor stays on
// ID 3.
TEST(DataSource, BlockReadsMoveQuietlyAndLeavingTellsOnce)
{
    LinkedDataSet ds;
    Fill(ds, 5);
    int scrolls = 0;
    std::vector<TDataEvent> events;
    ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
    ds.AddObserver([&](TDataEvent event, TField*) { events.push_back(event); });
    ds.SetBlockReadSize(3);
    EXPECT_EQ(ds.State(), dsBlockRead);
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.Id(), 3);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(events, std::vector<TDataEvent>{deUpdateState});
    ds.SetBlockReadSize(0);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.Id(), 3);
    EXPECT_EQ(events, (std::vector<TDataEvent>{deUpdateState, deUpdateState, deDataSetChange}));
    ds.Next();
    EXPECT_EQ(scrolls, 1);
    ds.SetBlockReadSize(2);
    ds.Close();
    EXPECT_EQ(ds.BlockReadSize(), 0) << "closing ends the block read";
}

TEST(DataSource, ARejectedRecordCanEndTheMove)
{
    LinkedDataSet ds;
    Fill(ds, 5);
    ds.SetOnFilterRecord([](TDataSet& d, bool& accept) {
        const int id = d.FieldByName("ID").AsInteger();
        accept = id == 1 || id == 4;
    });
    ds.SetFiltered(true);
    ds.Next();
    EXPECT_EQ(ds.Id(), 4) << "without the hook the move reaches 4";
    ds.endBeyond = 2;
    ds.First();
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.Id(), 1) << "record 3 was rejected past the end";
}

} // namespace
} // namespace vornal
