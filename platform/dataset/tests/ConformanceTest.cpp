// The shared data-set conformance table, run against the in-memory data set
// (editable and read-only), the query data set (fetched whole and in batches)
// and a data set written against the bare cursor protocol.
#include "DataSetConformance.h"
#include "MemDataSet.h"
#include "SequentialDataSet.h"
#include "TableRowSource.h"

namespace vornal {
namespace {

// The set is filled while open and handed back closed, with read-only set after the rows are in.
std::unique_ptr<TDataSet> MakeMem(const std::vector<conformance::Row>& rows, bool readOnly)
{
    auto ds = std::make_unique<TMemDataSet>();
    conformance::DefineColumns(ds->FieldDefs());
    ds->Open();
    for (const auto& row : rows)
        ds->AppendRecord(conformance::RowValues(row));
    ds->Close();
    ds->SetReadOnly(readOnly);
    return ds;
}

std::unique_ptr<TDataSet> MakeQuery(const std::vector<conformance::Row>& rows, int batchSize)
{
    auto source = std::make_shared<testing::TableRowSource>();
    source->batches = true;
    source->columns = {{"ID", ftInteger, 0}, {"Name", ftString, 0}, {"Price", ftFloat, 0},
                       {"Born", ftDate, 0}, {"Active", ftBoolean, 0}};
    for (const auto& row : rows)
        source->rows.push_back(conformance::RowValues(row));
    auto ds = std::make_unique<TQueryDataSet>(source);
    ds->SetSQL("SELECT * FROM fixture");
    // Batch size 0 backs the "Query" factory and 2 backs "QueryInBatches", as the factory list
    // below shows.
    ds->SetFetchBatchSize(batchSize);
    return ds;
}

std::unique_ptr<TDataSet> MakeSequential(const std::vector<conformance::Row>& rows)
{
    std::vector<testing::TSequentialDataSet::Row> values;
    for (const auto& row : rows)
        values.push_back(conformance::RowValues(row));
    return std::make_unique<testing::TSequentialDataSet>(conformance::DefineColumns, std::move(values), true);
}

INSTANTIATE_TEST_SUITE_P(
    DataSets, DataSetConformance,
    ::testing::Values(
        conformance::Factory{"Mem", [](const auto& rows) { return MakeMem(rows, false); }, true},
        conformance::Factory{"MemReadOnly", [](const auto& rows) { return MakeMem(rows, true); }, false},
        conformance::Factory{"Query", [](const auto& rows) { return MakeQuery(rows, 0); }, false},
        conformance::Factory{"QueryInBatches", [](const auto& rows) { return MakeQuery(rows, 2); }, false},
        conformance::Factory{"Sequential", MakeSequential, true}),
    conformance::FactoryName);

// A keyed read outside navigation becomes the current record only when the
// filter accepts it.
TEST(CursorProtocol, KeyedReadBecomesCurrentWhenAccepted)
{
    auto ds = MakeSequential(conformance::Table());
    // The cast to the sequential type gives access to FindKey.
    auto& table = static_cast<testing::TSequentialDataSet&>(*ds);
    ds->AddField("ID", ftInteger);
    ds->AddField("Name", ftString);
    ds->Open();
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet&) { ++scrolls; };
    // Finding key 4 makes that record current and fires AfterScroll exactly once.
    EXPECT_TRUE(table.FindKey(Variant(4)));
    EXPECT_EQ(ds->FieldByName("Name").AsString(), "Brown");
    EXPECT_EQ(scrolls, 1);
    // Navigation goes on from the found record, so Next reaches ID 5.
    ds->Next();
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 5);

    // The filter rejects the record with ID 2 and accepts every other one.
    ds->SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("ID").AsInteger() != 2; });
    ds->SetFiltered(true);
    // Last puts the cursor on ID 5 before the keyed read of the rejected ID 2.
    ds->Last();
    EXPECT_FALSE(table.FindKey(Variant(2)));
    EXPECT_EQ(ds->FieldByName("ID").AsInteger(), 5) << "a rejected record gives way to the previous one";
    // The failed FindKey leaves Eof as Last set it.
    EXPECT_TRUE(ds->Eof());
}

} // namespace
} // namespace vornal
