/*
 * Defines one parameterized GoogleTest suite that holds any data set to the same behaviour. SetUp
 * calls the parameter's factory with the five rows from Table, and each test then drives the
 * resulting ds through opening, navigation, fields, bookmarks, filters, lookups, observers, hooks
 * and, when the factory is editable, edits. The helpers IdsForward, IdsBackward and GoTo all move
 * the one shared cursor of ds and leave it where they stop, so later assertions in a test depend
 * on that position. AddCalculatedFields has to run before Open, because it creates the persistent
 * and calculated fields that the calculated-field tests read, and calcCalls counts its handler's
 * runs.
 */
#pragma once
// What every data set of the system does alike, as one table of tests that a
// data set runs by supplying a factory for the fixture table below. Include
// this header in exactly one .cpp of a test program and instantiate it:
//
//   INSTANTIATE_TEST_SUITE_P(Text, DataSetConformance,
//       ::testing::Values(conformance::Factory{"Text", MakeTextDataSet, true}),
//       conformance::FactoryName);
//
// The factory receives the rows and returns a closed data set that holds them
// in that order under the columns ID (integer), Name (string), Price (float),
// Born (date) and Active (Boolean), with the names in that letter case. It
// keeps whatever the data set needs (files, engines) alive with the data set.
// Data sets that cannot edit are checked for refusing it instead.
#include "DataSet.h"
#include "FieldKinds.h"
#include "DateTime.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vornal::conformance {

// One record of the shared table; price and born may be empty so that null reads can be checked,
// and ids run 1 to 5 in table order, so tests can check position and order through Id alone.
struct Row {
    int id;
    QString name;
    std::optional<double> price;
    std::optional<TDateTime> born;
    bool active;
};

// Each row serves a specific check: row 2 has no price, row 3 has no date and a lower-case name
// that matches "SMYTHE" only case-insensitively, rows 1, 3 and 5 are the active ones the filter
// test keeps, and Smith, smythe and Smithers share prefixes for partial Locate.
inline std::vector<Row> Table()
{
    return {
        {1, "Smith", 12.5, EncodeDate(2020, 1, 15), true},
        {2, "Jones", std::nullopt, EncodeDate(2019, 6, 30), false},
        {3, "smythe", 1234.5, std::nullopt, true},
        {4, "Brown", 7, EncodeDate(2021, 12, 1), false},
        {5, "Smithers", 0.25, EncodeDate(2018, 3, 9), true},
    };
}

// The columns as field definitions, and a row as values in column order, for
// factories that build their data set through the framework.
inline void DefineColumns(TFieldDefs& defs)
{
    defs.Add("ID", ftInteger);
    defs.Add("Name", ftString, 20);
    defs.Add("Price", ftFloat);
    defs.Add("Born", ftDate);
    defs.Add("Active", ftBoolean);
}

// Empty optionals become Variant::null() so the stored field reads as null rather than as zero;
// the order of the values must match DefineColumns.
inline std::vector<Variant> RowValues(const Row& row)
{
    return {Variant(row.id), Variant(row.name), row.price ? Variant(*row.price) : Variant::null(),
            row.born ? Variant::fromDateTime(*row.born) : Variant::null(), Variant(row.active)};
}

// One parameter of the suite: name labels the generated tests through FactoryName and PrintTo,
// create builds a closed data set from the rows, and editable chooses between the edit checks and
// the checks that a read-only data set refuses edits.
struct Factory {
    std::string name;
    std::function<std::unique_ptr<TDataSet>(const std::vector<Row>& rows)> create;
    bool editable;
};

// Used as the test-name generator, so each instantiated test carries the factory's name, which
// therefore must be a valid GoogleTest name fragment.
inline std::string FactoryName(const ::testing::TestParamInfo<Factory>& info)
{
    return info.param.name;
}

// Lets GoogleTest print the parameter as its name instead of dumping the bytes of the struct.
inline void PrintTo(const Factory& factory, std::ostream* os)
{
    *os << factory.name;
}

} // namespace vornal::conformance

namespace vornal {

class DataSetConformance : public ::testing::TestWithParam<conformance::Factory> {
protected:
    // Each test starts with a fresh, closed data set over the full table; tests that need other
    // rows, like the empty one, replace ds themselves.
    void SetUp() override { ds = GetParam().create(conformance::Table()); }

    // Every position check goes through this, so the factory's data set must expose the column
    // under the name ID.
    int Id() const { return ds->FieldByName("ID").AsInteger(); }
    // Walks from First until Eof and returns the IDs seen; the cursor stays where Eof became true,
    // which the navigation test expects to be the last record, not past it.
    std::vector<int> IdsForward()
    {
        std::vector<int> ids;
        for (ds->First(); !ds->Eof(); ds->Next())
            ids.push_back(Id());
        return ids;
    }
    // Mirror of IdsForward from Last until Bof, so the cursor ends on the first visible record.
    std::vector<int> IdsBackward()
    {
        std::vector<int> ids;
        for (ds->Last(); !ds->Bof(); ds->Prior())
            ids.push_back(Id());
        return ids;
    }
    // Moves by Locate on ID. ASSERT_TRUE returns only from this helper, so a failed GoTo is
    // reported but the calling test carries on from whatever record is current.
    void GoTo(int id) { ASSERT_TRUE(ds->Locate("ID", Variant(id))) << "no record " << id; }

    // Persistent fields for every column plus two calculated ones, computed
    // from the row as an item computes its calculated fields.
    void AddCalculatedFields()
    {
        // Persistent fields must exist before Open, so the definitions are read first; the Open
        // and Close below only serve data sets that learn their columns by running.
        ds->FieldDefs().Update();
        if (ds->FieldDefs().Count() == 0) { // columns known only once the query ran
            ds->Open();
            ds->Close();
        }
        // Creating a field for every definition makes the field set persistent, so Open uses these
        // instead of making default fields, and the two calculated fields survive a reopen.
        for (const TFieldDef& def : ds->FieldDefs())
            def.CreateField(*ds);
        // Size 0 for the float; Label gets 40 characters, enough for a name of up to 20 plus '#'
        // and an ID.
        ds->AddField("Double", ftFloat, 0, fkCalculated);
        ds->AddField("Label", ftString, 40, fkCalculated);
        // Runs whenever the data set computes calculated fields for a record, and checks that this
        // happens in dsCalcFields, the one state where calculated fields take values. Double stays
        // null when Price is null, as for row 2, and row 3 gives Label "smythe#3".
        ds->OnCalcFields = [this](TDataSet& d) {
            ++calcCalls;
            EXPECT_EQ(d.State(), dsCalcFields);
            if (!d.FieldByName("Price").IsNull())
                d.FieldByName("Double").SetAsFloat(d.FieldByName("Price").AsFloat() * 2);
            d.FieldByName("Label").SetAsString(d.FieldByName("Name").AsString() + "#" +
                                               d.FieldByName("ID").AsString());
        };
    }
    // Checks the calculated fields against the current record: Double is null exactly when Price
    // is and otherwise twice it (row 1: 12.5 gives 25), and Label is Name, '#' and the ID as text.
    void ExpectCalculatedMatchRow()
    {
        const TField& price = ds->FieldByName("Price");
        const TField& twice = ds->FieldByName("Double");
        EXPECT_EQ(twice.IsNull(), price.IsNull()) << "ID " << Id();
        if (!price.IsNull()) {
            EXPECT_DOUBLE_EQ(twice.AsFloat(), price.AsFloat() * 2) << "ID " << Id();
        }
        EXPECT_EQ(ds->FieldByName("Label").AsString(),
                  ds->FieldByName("Name").AsString() + "#" + QString::number(Id()));
    }

    // Owned by the fixture; assigning a new data set, as the empty-table test does, destroys the
    // previous one.
    std::unique_ptr<TDataSet> ds;
    // Only checked to be positive, since how often a data set recalculates is left to it.
    int calcCalls = 0;
};

// Bof is set right after Open while Eof is not, and Last sets Eof. MoveBy returns how far it
// actually moved, clamped at the ends: from 5, -2 lands on 3; +10 then moves only 2 to reach 5;
// -10 moves only 4 to reach 1 and sets Bof.
TEST_P(DataSetConformance, NavigatesForwardBackwardAndByNumber)
{
    ds->Open();
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_TRUE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 5);
    EXPECT_EQ(IdsForward(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Id(), 5) << "a Next past the end stays on the last record";
    EXPECT_EQ(IdsBackward(), (std::vector<int>{5, 4, 3, 2, 1}));
    EXPECT_EQ(Id(), 1);

    ds->Last();
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-2), -2);
    EXPECT_EQ(Id(), 3);
    EXPECT_FALSE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(10), 2);
    EXPECT_EQ(Id(), 5);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->MoveBy(-10), -4);
    EXPECT_EQ(Id(), 1);
    EXPECT_TRUE(ds->Bof());

    ds->SetRecNo(3);
    EXPECT_EQ(Id(), 3);
    EXPECT_EQ(ds->RecNo(), 3);

    // After Close any navigation must throw EDatabaseError, and a reopen must show the stored rows
    // again from the start.
    ds->Close();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->State(), dsInactive);
    EXPECT_THROW(ds->First(), EDatabaseError);
    ds->Open();
    EXPECT_EQ(IdsForward(), (std::vector<int>{1, 2, 3, 4, 5})) << "reopened";
}

// On an empty data set both Bof and Eof stay true whatever move is made, and field reads give null
// instead of throwing.
TEST_P(DataSetConformance, EmptyDataSetIsAtBothEnds)
{
    // Replaces the fixture's data set with one built from no rows, so every factory must accept an
    // empty table.
    ds = GetParam().create({});
    ds->Open();
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 0);
    EXPECT_EQ(ds->ViewCount(), 0);
    // MoveBy reports 0 because there is no record to move to.
    EXPECT_EQ(ds->MoveBy(1), 0);
    // Moving either way leaves it at both ends.
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"Next", [&] { ds->Next(); }},   {"Prior", [&] { ds->Prior(); }}, {"MoveBy(-3)", [&] { ds->MoveBy(-3); }},
        {"First", [&] { ds->First(); }}, {"Last", [&] { ds->Last(); }},   {"Prior", [&] { ds->Prior(); }},
    };
    for (const auto& [name, move] : moves) {
        move();
        EXPECT_TRUE(ds->Bof()) << name;
        EXPECT_TRUE(ds->Eof()) << name;
    }
    EXPECT_TRUE(ds->FieldByName("ID").IsNull());
    // With no record there is no bookmark to take, nothing for Locate to find and nothing Delete
    // may remove, so Delete throws.
    EXPECT_TRUE(ds->GetBookmark().isEmpty());
    EXPECT_FALSE(ds->Locate("ID", Variant(1)));
    EXPECT_THROW(ds->Delete(), EDatabaseError);
}

// Fields keep their declared order and letter case, while lookup by name ignores case and returns
// the same TField object; a missing name gives nullptr from FindField but an exception from
// FieldByName.
TEST_P(DataSetConformance, FindsFieldsIgnoringCase)
{
    ds->Open();
    ASSERT_EQ(ds->FieldCount(), 5);
    const char* names[] = {"ID", "Name", "Price", "Born", "Active"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ds->Fields()[i]->FieldName(), names[i]);
    EXPECT_EQ(&ds->FieldByName("price"), &ds->FieldByName("PRICE"));
    EXPECT_EQ(ds->FindField("pRiCe"), &ds->FieldByName("Price"));
    EXPECT_EQ(ds->FindField("Nope"), nullptr);
    try {
        ds->FieldByName("Nope");
        FAIL() << "FieldByName of a missing field";
    } catch (const EDatabaseError& e) {
        // Only the end of the message is fixed, so a data set may put its own text in front.
        EXPECT_TRUE(e.message().endsWith("Field 'Nope' not found")) << e.what();
    }
    // The types are checked by family, so a data set may pick any integer, float or date type;
    // alignment follows the type, numbers right and text left.
    EXPECT_TRUE(IsIntegerFieldType(ds->FieldByName("ID").DataType()));
    EXPECT_TRUE(IsStringFieldType(ds->FieldByName("Name").DataType()));
    EXPECT_TRUE(IsFloatFieldType(ds->FieldByName("Price").DataType()));
    EXPECT_TRUE(IsDateTimeFieldType(ds->FieldByName("Born").DataType()));
    EXPECT_EQ(ds->FieldByName("Active").DataType(), ftBoolean);
    EXPECT_EQ(ds->FieldByName("Price").Alignment(), taRightJustify);
    EXPECT_EQ(ds->FieldByName("Name").Alignment(), taLeftJustify);
}

// Null values read as 0 for numbers and dates and as empty text, so IsNull is the only way to tell
// them from real values; the neighbouring non-null fields show the null is per field, not per row.
TEST_P(DataSetConformance, NullValuesReadAsEmptyAndZero)
{
    ds->Open();
    GoTo(2);
    const TField& price = ds->FieldByName("Price");
    EXPECT_TRUE(price.IsNull());
    EXPECT_EQ(price.AsFloat(), 0.0);
    EXPECT_EQ(price.AsString(), "");
    EXPECT_EQ(price.DisplayText(), "");
    EXPECT_FALSE(ds->FieldByName("Born").IsNull());

    GoTo(3);
    const TField& born = ds->FieldByName("Born");
    EXPECT_TRUE(born.IsNull());
    EXPECT_EQ(born.AsDateTime(), 0.0);
    EXPECT_EQ(born.DisplayText(), "");
    EXPECT_FALSE(ds->FieldByName("Price").IsNull());
    EXPECT_DOUBLE_EQ(ds->FieldByName("Price").AsFloat(), 1234.5);
}

// Display formats change DisplayText only: "#,##0.00" shows 1234.5 as "1,234.50", "000" pads ID 3
// to "003", and AsString keeps "1234.5". Boolean display values are a true and false text split at
// the semicolon.
TEST_P(DataSetConformance, DisplayTextFollowsDisplayFormat)
{
    ds->Open();
    GoTo(3);
    // The format setters exist only on the numeric field class, so the data set must create its
    // fields with that class or the ASSERT ends the test.
    auto* price = dynamic_cast<TNumericField*>(&ds->FieldByName("Price"));
    auto* id = dynamic_cast<TNumericField*>(&ds->FieldByName("ID"));
    ASSERT_TRUE(price && id);
    EXPECT_EQ(price->DisplayText(), "1234.5");
    price->SetDisplayFormat("#,##0.00");
    id->SetDisplayFormat("000");
    EXPECT_EQ(price->DisplayText(), "1,234.50");
    EXPECT_EQ(price->AsString(), "1234.5") << "AsString ignores the display format";
    EXPECT_EQ(id->DisplayText(), "003");

    GoTo(1);
    auto* born = dynamic_cast<TDateTimeField*>(&ds->FieldByName("Born"));
    ASSERT_TRUE(born);
    born->SetDisplayFormat("yyyy-mm-dd");
    EXPECT_EQ(born->DisplayText(), "2020-01-15");
    EXPECT_EQ(ds->FieldByName("Active").DisplayText(), "True");
    auto* active = dynamic_cast<TBooleanField*>(&ds->FieldByName("Active"));
    ASSERT_TRUE(active);
    active->SetDisplayValues("Yes;No");
    EXPECT_EQ(active->DisplayText(), "Yes");
    GoTo(2);
    EXPECT_EQ(active->DisplayText(), "No");
}

// The calculated fields must match the current record after every kind of move: forward, backward,
// Locate and GotoBookmark.
TEST_P(DataSetConformance, CalculatedFieldsFollowTheCurrentRecord)
{
    AddCalculatedFields();
    ds->Open();
    // The persistent fields created earlier are used, so the data set must not make default ones,
    // and the count is the five columns plus the two calculated fields.
    EXPECT_FALSE(ds->DefaultFields());
    ASSERT_EQ(ds->FieldCount(), 7);
    for (ds->First(); !ds->Eof(); ds->Next())
        ExpectCalculatedMatchRow();
    for (ds->Last(); !ds->Bof(); ds->Prior())
        ExpectCalculatedMatchRow();
    GoTo(3);
    ExpectCalculatedMatchRow();
    const TBookmark third = ds->GetBookmark();
    ds->First();
    ds->GotoBookmark(third);
    ExpectCalculatedMatchRow();
    EXPECT_EQ(ds->FieldByName("Label").AsString(), "smythe#3");

    // Lookup yields the calculated value of another record (5 gives "Smithers#5") while the
    // current record's fields keep the values of row 3.
    EXPECT_EQ(ds->Lookup("ID", Variant(5), "Label").toString(), "Smithers#5");
    EXPECT_EQ(ds->FieldByName("Label").AsString(), "smythe#3") << "Lookup keeps the current values";
    // Calculated fields take values only in dsCalcFields, so a write in browse state throws.
    EXPECT_THROW(ds->FieldByName("Double").SetAsFloat(1), EDatabaseError) << "not editing";
    EXPECT_GT(calcCalls, 0);

    // Reopening must keep the persistent and calculated fields; the first record then computes
    // Label "Smith#1" afresh.
    ds->Close();
    ds->Open();
    EXPECT_EQ(ds->FieldByName("Label").AsString(), "Smith#1") << "persistent fields survive a reopen";
}

// Bookmarks compare in record order: first before fourth gives a negative result, the reverse a
// positive one, and equal bookmarks 0. GotoBookmark lands on the record with neither end flag set,
// and navigation continues from there.
TEST_P(DataSetConformance, BookmarksReturnToTheirRecord)
{
    ds->Open();
    GoTo(4);
    const TBookmark fourth = ds->GetBookmark();
    ds->First();
    const TBookmark first = ds->GetBookmark();
    EXPECT_TRUE(ds->BookmarkValid(fourth));
    EXPECT_LT(ds->CompareBookmarks(first, fourth), 0);
    EXPECT_GT(ds->CompareBookmarks(fourth, first), 0);
    EXPECT_EQ(ds->CompareBookmarks(fourth, fourth), 0);
    ds->Last();
    ds->GotoBookmark(fourth);
    EXPECT_EQ(Id(), 4);
    EXPECT_FALSE(ds->Bof());
    EXPECT_FALSE(ds->Eof());
    ds->Next();
    EXPECT_EQ(Id(), 5) << "navigation goes on from the bookmarked record";
}

// Installing the handler changes nothing until SetFiltered(true); from then on only the active
// rows 1, 3 and 5 are visited, and the handler must run in dsFilter.
TEST_P(DataSetConformance, FilterRecordDecidesWhatNavigationVisits)
{
    ds->Open();
    int inFilterState = 0;
    ds->SetOnFilterRecord([&](TDataSet& d, bool& accept) {
        inFilterState += d.State() == dsFilter;
        accept = d.FieldByName("Active").AsBoolean();
    });
    EXPECT_EQ(IdsForward(), (std::vector<int>{1, 2, 3, 4, 5})) << "not yet Filtered";
    // Turning the filter on moves to the first visible record.
    ds->SetFiltered(true);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(IdsForward(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(IdsBackward(), (std::vector<int>{5, 3, 1}));
    EXPECT_GT(inFilterState, 0);
    // ViewCount and ViewIndex count only visible rows, so record 3 is at index 1 after record 1.
    EXPECT_EQ(ds->ViewCount(), 3);
    GoTo(3);
    EXPECT_EQ(ds->ViewIndex(), 1);
    EXPECT_FALSE(ds->Locate("ID", Variant(2))) << "a hidden record is not found";
    // Next from the last visible record stays on it and sets Eof, even though hidden rows could
    // follow.
    ds->Last();
    ds->Next();
    EXPECT_EQ(Id(), 5);
    EXPECT_TRUE(ds->Eof());

    // Replacing the handler while filtered applies it at once: rejecting every row leaves an empty
    // view with both end flags set and fields reading null, even after moving.
    ds->SetOnFilterRecord([](TDataSet&, bool& accept) { accept = false; });
    EXPECT_TRUE(ds->Bof());
    EXPECT_TRUE(ds->Eof());
    ds->Next();
    ds->Prior();
    EXPECT_TRUE(ds->Bof()) << "nothing visible after moving";
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->ViewCount(), 0);
    EXPECT_TRUE(ds->FieldByName("ID").IsNull());

    // Turning the filter off shows all rows again and returns to the first.
    ds->SetFiltered(false);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(IdsForward(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Locate compares whole text case-sensitively unless loCaseInsensitive or loPartialKey relax it. A
// partial key matches prefixes, so "Smi" finds Smith (1) before Smithers (5), and the search does
// not depend on the current record: after Last, "smy" still finds 3.
TEST_P(DataSetConformance, LocateMatchesWithOptions)
{
    ds->Open();
    EXPECT_FALSE(ds->Locate("Name", Variant("SMYTHE")));
    EXPECT_TRUE(ds->Locate("name", Variant("SMYTHE"), loCaseInsensitive));
    EXPECT_EQ(Id(), 3);
    EXPECT_TRUE(ds->Locate("Name", Variant("Smi"), loPartialKey));
    EXPECT_EQ(Id(), 1);
    ds->Last();
    EXPECT_TRUE(ds->Locate("Name", Variant("smy"), loPartialKey | loCaseInsensitive));
    EXPECT_EQ(Id(), 3);
    EXPECT_FALSE(ds->Locate("Name", Variant("Smithe"))) << "whole text without loPartialKey";
    // Several fields are named with semicolons and each value must match; Smithers is active, so
    // the key with false finds nothing.
    EXPECT_TRUE(ds->Locate("Name;Active", {Variant("Smithers"), Variant(true)}));
    EXPECT_EQ(Id(), 5);
    EXPECT_FALSE(ds->Locate("Name;Active", {Variant("Smithers"), Variant(false)}));
    EXPECT_TRUE(ds->Locate("ID", Variant(4)));
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Brown");
    // Numbers compare by value, so 7.0 finds the row stored from 7, and a null key finds row 2,
    // whose Price is null.
    EXPECT_TRUE(ds->Locate("Price", Variant(7.0)));
    EXPECT_EQ(Id(), 4);
    EXPECT_TRUE(ds->Locate("Price", Variant::null()));
    EXPECT_EQ(Id(), 2);
    // A field that doesn't exist is an error, not a failed search.
    EXPECT_THROW(ds->Locate("Nope", Variant(1)), EDatabaseError);
}

// Lookup searches without moving the cursor or firing AfterScroll, matches the result field's name
// regardless of case, and returns a null Variant when no row matches, as for ID 42.
TEST_P(DataSetConformance, LookupLeavesTheCursorAlone)
{
    ds->Open();
    GoTo(2);
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet&) { ++scrolls; };
    EXPECT_EQ(ds->Lookup("ID", Variant(3), "Name").toString(), "smythe");
    EXPECT_EQ(ds->Lookup("Name", Variant("Brown"), "price").toDouble(), 7.0);
    EXPECT_TRUE(ds->Lookup("ID", Variant(42), "Name").isNull());
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(scrolls, 0);
    ds->Next();
    EXPECT_EQ(Id(), 3) << "the cursor goes on from where it was";
}

// ReadViewRow fills values with one visible row, persistent and calculated fields in field order,
// without moving the cursor, changing the current record's values or notifying observers; an index
// past the view throws.
TEST_P(DataSetConformance, ViewRowsReadWithoutMovingTheCursor)
{
    AddCalculatedFields();
    ds->Open();
    GoTo(2);
    int events = 0;
    const int observer = ds->AddObserver([&](TDataEvent, TField*) { ++events; });
    ASSERT_EQ(ds->ViewCount(), 5);
    EXPECT_EQ(ds->ViewIndex(), 1);
    std::vector<Variant> values;
    const std::vector<conformance::Row> table = conformance::Table();
    // Indexes are view positions 0 to 4, read from the last down; values is refilled for each row
    // and holds seven entries, the five columns plus Double and Label.
    for (int i = 4; i >= 0; --i) {
        ds->ReadViewRow(i, values);
        ASSERT_EQ(values.size(), size_t(7));
        EXPECT_EQ(values[0].toInt(), table[size_t(i)].id);
        EXPECT_EQ(values[1].toString(), table[size_t(i)].name);
        EXPECT_EQ(values[2].isNullOrEmpty(), !table[size_t(i)].price);
        // Entry 5 is Double, which must be null exactly when the row has no Price.
        EXPECT_EQ(values[5].isNullOrEmpty(), !table[size_t(i)].price) << "calculated Double";
        EXPECT_EQ(values[6].toString(), table[size_t(i)].name + "#" + QString::number(table[size_t(i)].id));
    }
    EXPECT_THROW(ds->ReadViewRow(5, values), EDatabaseError);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(ds->FieldByName("Label").AsString(), "Jones#2");
    EXPECT_EQ(events, 0);
    // The observer's lambda refers to the local counter, so it is removed before that counter goes
    // away.
    ds->RemoveObserver(observer);
}

// DisableControls nests: after two calls only the second EnableControls lets observers hear, and
// then with a single deDataSetChange for all the moves made meanwhile; a plain Next outside that
// sends exactly one deDataSetScroll.
TEST_P(DataSetConformance, ViewsHearOnceWhileControlsAreDisabled)
{
    ds->Open();
    std::vector<TDataEvent> events;
    ds->AddObserver([&](TDataEvent e, TField*) { events.push_back(e); });
    ds->Next();
    EXPECT_EQ(events, std::vector<TDataEvent>{deDataSetScroll});
    events.clear();
    ds->DisableControls();
    ds->DisableControls();
    ds->Next();
    ds->Last();
    ds->EnableControls();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(ds->ControlsDisabled());
    ds->EnableControls();
    EXPECT_EQ(events, std::vector<TDataEvent>{deDataSetChange});
    events.clear();
    ds->DisableControls();
    ds->EnableControls();
    EXPECT_TRUE(events.empty()) << "nothing happened meanwhile";
}

// Open runs BeforeOpen, AfterOpen and then AfterScroll for landing on the first record, with no
// BeforeScroll; Close runs only its own pair.
TEST_P(DataSetConformance, HooksRunInOrder)
{
    std::vector<std::string> calls;
    // hook makes a handler that records the given name; name points at a string literal, so it
    // outlives every call.
    auto hook = [&](const char* name) { return [&calls, name](TDataSet&) { calls.push_back(name); }; };
    ds->BeforeOpen = hook("BeforeOpen");
    ds->AfterOpen = hook("AfterOpen");
    ds->BeforeScroll = hook("BeforeScroll");
    ds->AfterScroll = hook("AfterScroll");
    ds->BeforeClose = hook("BeforeClose");
    ds->AfterClose = hook("AfterClose");
    ds->Open();
    EXPECT_EQ(calls, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "AfterScroll"}));
    calls.clear();
    ds->Next();
    EXPECT_EQ(calls, (std::vector<std::string>{"BeforeScroll", "AfterScroll"}));
    // Last is called before the clear so that its own hook calls are not counted.
    ds->Last();
    calls.clear();
    ds->Next();
    EXPECT_EQ(calls, std::vector<std::string>{"BeforeScroll"}) << "no AfterScroll without a move";
    calls.clear();
    ds->Close();
    EXPECT_EQ(calls, (std::vector<std::string>{"BeforeClose", "AfterClose"}));
}

// Setting a field outside an edit throws for every data set. Read-only ones must then refuse Edit,
// Insert, Append and Delete, staying in dsBrowse with the data unchanged; editable ones are taken
// through post, cancel, posting by leaving the record, append, insert, delete and a required-field
// check.
TEST_P(DataSetConformance, EditsWhereAllowedAndRefusesOtherwise)
{
    ds->Open();
    GoTo(2);
    TField& name = ds->FieldByName("Name");
    try {
        name.SetAsString("Jonas");
        FAIL() << "a field set outside an edit";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().endsWith("Dataset not in edit mode.")) << e.what();
    }
    if (!GetParam().editable) {
        EXPECT_FALSE(ds->CanModify());
        // Pointers to member functions let one loop try each operation; each must throw before the
        // state changes.
        for (auto op : {&TDataSet::Edit, &TDataSet::Insert, &TDataSet::Append, &TDataSet::Delete}) {
            try {
                (ds.get()->*op)();
                FAIL() << "a read-only data set changed its state";
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.message().endsWith("Cannot modify a read-only dataset")) << e.what();
            }
            EXPECT_EQ(ds->State(), dsBrowse);
        }
        // The reference name still points at the Name field, which must still read the stored
        // value.
        EXPECT_EQ(name.AsString(), "Jones");
        EXPECT_EQ(ds->RecordCount(), 5);
        return;
    }
    EXPECT_TRUE(ds->CanModify());

    ds->Edit();
    EXPECT_EQ(ds->State(), dsEdit);
    name.SetAsString("Jonas");
    ds->FieldByName("Price").SetAsFloat(9.5);
    EXPECT_TRUE(ds->Modified());
    ds->Post();
    EXPECT_EQ(ds->State(), dsBrowse);
    // Moving away and back shows the change was stored, not only kept in the edit buffer.
    ds->First();
    GoTo(2);
    EXPECT_EQ(name.AsString(), "Jonas");
    EXPECT_DOUBLE_EQ(ds->FieldByName("Price").AsFloat(), 9.5);

    ds->Edit();
    name.SetAsString("Nobody");
    ds->Cancel();
    EXPECT_EQ(name.AsString(), "Jonas");

    ds->Edit();
    name.SetAsString("Jonathan");
    ds->Next(); // leaving the record posts the change
    GoTo(2);
    EXPECT_EQ(name.AsString(), "Jonathan");

    // Append adds after the last record and Post leaves the new record current, taking the count
    // from 5 to 6.
    ds->Append();
    EXPECT_EQ(ds->State(), dsInsert);
    ds->FieldByName("ID").SetAsInteger(6);
    name.SetAsString("Green");
    ds->Post();
    EXPECT_EQ(Id(), 6) << "the posted record is current";
    EXPECT_EQ(ds->RecordCount(), 6);
    ds->Last();
    EXPECT_EQ(Id(), 6) << "appended at the end";

    GoTo(3);
    // Insert puts the new record at the current position; only that it is current afterwards and
    // the count are checked, not where it sits.
    ds->Insert();
    ds->FieldByName("ID").SetAsInteger(7);
    name.SetAsString("White");
    ds->Post();
    EXPECT_EQ(Id(), 7);
    EXPECT_EQ(ds->RecordCount(), 7);

    // Cancelling an insert drops the empty record, leaving the count at 7.
    ds->Insert();
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 7);

    GoTo(3);
    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 6);
    EXPECT_FALSE(ds->Locate("ID", Variant(3)));
    // Which ID is last depends on where Insert placed 7, so it is read rather than assumed;
    // deleting it must leave five records, not an empty set.
    ds->Last();
    const int last = Id();
    ds->Delete();
    EXPECT_FALSE(ds->Locate("ID", Variant(last)));
    EXPECT_FALSE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 5);

    // Sorted because the position of the inserted record is left open; from 1, 2, 4, 5, 6, 7 the
    // last record's ID is removed, leaving the five IDs expected.
    std::vector<int> ids = IdsForward();
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected{1, 2, 4, 5, 6, 7};
    expected.erase(std::find(expected.begin(), expected.end(), last));
    EXPECT_EQ(ids, expected);

    // Required is checked at Post: after the error the record stays in dsInsert so it can still be
    // filled in, and Cancel drops it, keeping the count at 5.
    name.SetRequired(true);
    ds->Append();
    ds->FieldByName("ID").SetAsInteger(8);
    try {
        ds->Post();
        FAIL() << "a required field without value was posted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().endsWith("Field 'Name' must have a value")) << e.what();
    }
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 5);
}

// Skipped for read-only data sets. While editing, a changed field recalculates at once (Price 100
// gives Double 200), Cancel restores row 1's stored Price 12.5 and so Double 25, and a posted
// append gets its Label from the new values.
TEST_P(DataSetConformance, CalculatedFieldsFollowEdits)
{
    if (!GetParam().editable)
        GTEST_SKIP() << "read-only data set";
    AddCalculatedFields();
    ds->Open();
    GoTo(1);
    ds->Edit();
    ds->FieldByName("Price").SetAsFloat(100);
    EXPECT_DOUBLE_EQ(ds->FieldByName("Double").AsFloat(), 200) << "recalculated while editing";
    ds->Cancel();
    EXPECT_DOUBLE_EQ(ds->FieldByName("Double").AsFloat(), 25) << "back to the stored row";
    ds->Append();
    ds->FieldByName("ID").SetAsInteger(9);
    ds->FieldByName("Name").SetAsString("Gray");
    ds->Post();
    EXPECT_EQ(ds->FieldByName("Label").AsString(), "Gray#9");
}

} // namespace vornal
