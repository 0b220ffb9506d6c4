// The hook that a filter language plugs into.
#include "MemDataSet.h"
#include <gtest/gtest.h>

namespace vornal {
namespace {

// Understands "Field=Value"; anything else fails to compile at evaluation.
struct EqualsEvaluator : IFilterEvaluator {
    // Points at the fixture's counter, so a test can still count Reset calls after the evaluator
    // itself has moved into the data set.
    int* resets;
    QString field, value;
    TFilterOptions options;
    // Stays true only while every Evaluate call found the data set in dsFilter state; the && keeps
    // it false after one call in any other state.
    bool checkedState = true;

    explicit EqualsEvaluator(int* resetCounter) : resets(resetCounter) {}
    // Splits at the first '=': "Town=Oslo" gives field "Town" and value "Oslo", and "Town=" leaves
    // value empty, so the next Evaluate throws.
    void Reset(const QString& text, TFilterOptions opts) override
    {
        ++*resets;
        options = opts;
        field = text.section('=', 0, 0);
        value = text.section('=', 1);
    }
    // Compares the named field's text with value, using the case rule from the options last passed
    // to Reset.
    bool Evaluate(TDataSet& ds) override
    {
        checkedState = checkedState && ds.State() == dsFilter;
        if (value.isEmpty())
            throw Exception("Unexpected token");
        const auto cs = options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return ds.FieldByName(field).AsString().compare(value, cs) == 0;
    }
};

class FilterEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.AddField("ID", ftInteger);
        ds.AddField("Town", ftString);
        ds.Open();
        ds.AppendRecord({Variant(1), Variant("Oslo")});
        ds.AppendRecord({Variant(2), Variant("Bergen")});
        ds.AppendRecord({Variant(3), Variant("oslo")});
        ds.AppendRecord({Variant(4), Variant("Oslo")});
    }
    // The factory is set through a free function rather than on ds, so it is cleared here to keep
    // it from supplying evaluators to later tests.
    void TearDown() override { SetFilterEvaluatorFactory(nullptr); }
    // Walks from First to Eof, so it moves the cursor and lists only the records the filter lets
    // through.
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids.push_back(ds.FieldByName("ID").AsInteger());
        return ids;
    }

    TMemDataSet ds;
    int resets = 0;
};

TEST_F(FilterEvaluatorTest, EvaluatorDecidesAndFilterRecordHasTheLastWord)
{
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    auto evaluator = std::make_unique<EqualsEvaluator>(&resets);
    EqualsEvaluator* raw = evaluator.get();
    ds.SetFilterEvaluator(std::move(evaluator));
    ds.SetFilter("Town=Oslo");
    ds.SetFiltered(true);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4}));
    EXPECT_TRUE(raw->checkedState);

    // Changing the options filters again without another SetFiltered; "oslo" (ID 3) now matches.
    ds.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));

    std::vector<bool> offered;
    // The handler gets the evaluator's verdict as the starting value of accept and may overrule
    // it; clearing it for ID 4 turns 1, 3, 4 into 1, 3.
    ds.SetOnFilterRecord([&](TDataSet& d, bool& accept) {
        offered.push_back(accept);
        if (d.FieldByName("ID").AsInteger() == 4)
            accept = false;
    });
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
    // The handler is also called for records the evaluator rejected, and then starts with accept
    // false.
    EXPECT_NE(std::find(offered.begin(), offered.end(), false), offered.end()) << "Bergen offered as rejected";
}

TEST_F(FilterEvaluatorTest, EvaluatorIsResetWhenTextOptionsOrFieldsChange)
{
    ds.SetFilterEvaluator(std::make_unique<EqualsEvaluator>(&resets));
    // Counting from here leaves out any Reset done while the evaluator was being installed.
    const int initial = resets;
    ds.SetFilter("Town=Oslo");
    ds.SetFilterOptions(foNoPartialCompare);
    // One Reset for the new text and one for the new options.
    EXPECT_EQ(resets, initial + 2);
    ds.Close();
    ds.Open();
    EXPECT_EQ(resets, initial + 3) << "fields were rebuilt";
}

TEST_F(FilterEvaluatorTest, FilterTextNeedsAnEvaluator)
{
    // While Filtered is off, the text is stored but not evaluated, so all four records show.
    ds.SetFilter("Town=Oslo");
    EXPECT_EQ(Ids().size(), size_t(4)) << "not Filtered: the text is not looked at";
    ds.SetName("Cities");
    try {
        ds.SetFiltered(true);
        FAIL() << "a filter text was applied without an evaluator";
    } catch (const EDatabaseError& e) {
        // The message starts with the data set's name, set just before.
        EXPECT_EQ(e.message(), "Cities: No filter evaluator is installed for the filter text");
    }
    // Once a factory is installed, the next fetch has it build an evaluator for ds, and the stored
    // text takes effect.
    SetFilterEvaluatorFactory([this](TDataSet&) { return std::make_unique<EqualsEvaluator>(&resets); });
    EXPECT_EQ(Ids(), (std::vector<int>{1, 4})) << "the installed factory supplies one";
}

TEST_F(FilterEvaluatorTest, EvaluationErrorsReachTheCaller)
{
    ds.SetFilterEvaluator(std::make_unique<EqualsEvaluator>(&resets));
    // The empty value makes Evaluate throw.
    ds.SetFilter("Town=");
    // The error leaves SetFiltered, but the data set stays open; an Open that hits the same error
    // leaves it closed.
    EXPECT_THROW(ds.SetFiltered(true), Exception);
    EXPECT_TRUE(ds.Active());
    ds.Close();
    EXPECT_THROW(ds.Open(), Exception) << "the first fetch evaluates the broken filter";
    EXPECT_FALSE(ds.Active()) << "an open that cannot fetch leaves the data set closed";
    ds.SetFilter("Town=Bergen");
    ds.Open();
    EXPECT_EQ(Ids(), (std::vector<int>{2}));
}

TEST_F(FilterEvaluatorTest, FailingFilterOnNextKeepsTheCurrentRecord)
{
    int calls = 0;
    ds.SetOnFilterRecord([&](TDataSet& d, bool&) {
        // The counter lets the first call pass, so SetFiltered can settle on record 1; only a
        // later visit to ID 2, made by Next, throws.
        if (++calls > 1 && d.FieldByName("ID").AsInteger() == 2)
            throw Exception("filter failed");
    });
    ds.SetFiltered(true);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    EXPECT_THROW(ds.Next(), Exception);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 1);
    EXPECT_FALSE(ds.Eof());
}

} // namespace
} // namespace vornal
