/*
 * Checks TColumnStore, a store of rows by columns that is sized with Reset and grown with
 * AppendRow or InsertRow. The tests go through both its Variant interface (Set, Value) and its
 * typed setters and raw cell readers (SetInteger, SetUtf8, CellAt, CellText). They cover each
 * value kind, null cells in new rows, texts of any length and script, columns whose kind changes
 * after several blocks, insertion and removal across block boundaries, and stores in several
 * threads that reuse the memory of closed ones.
 */
#include "ColumnStore.h"
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vornal {
namespace {

TEST(ColumnStore, KeepsEachKindOfValue)
{
    TColumnStore store;
    // Seven columns, one per value in the list below, so column c holds values[c].
    store.Reset(7);
    store.AppendRow();
    const std::vector<Variant> values = {Variant(qint64(-5)), Variant(2.5), Variant::fromDateTime(45000.25),
                                         Variant(true), Variant("Zürich"), Variant::wide("Łódź €"), Variant::null()};
    for (int c = 0; c < 7; ++c)
        store.Set(0, c, values[size_t(c)]);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(store.Value(0, c), values[size_t(c)]) << c;
    // A wide-string value keeps its type on the way back, not only its text.
    EXPECT_EQ(store.Value(0, 5).type(), VarType::WideString);
    store.AppendRow();
    for (int c = 0; c < 7; ++c)
        EXPECT_TRUE(store.Value(1, c).isNull()) << "a new row is null";
}

// Enough rows that the store goes on from its first chunk into large-page
// chunks; every value is read back, in place and as a value.
TEST(ColumnStore, LargeResultKeepsEveryValue)
{
    constexpr int kRows = 300000;
    TColumnStore store;
    store.Reset(3);
    for (int r = 0; r < kRows; ++r) {
        store.AppendRow();
        store.SetInteger(r, 0, qint64(r) * 3);
        const QByteArray name = "name " + QByteArray::number(r);
        store.SetUtf8(r, 1, name.constData(), name.size());
        // Every seventh row, starting at row 0, leaves its date cell unset, so that cell must read
        // back as null.
        if (r % 7 != 0)
            store.SetDateTime(r, 2, 45000.0 + r);
    }
    for (int r = 0; r < kRows; ++r) {
        const TColumnStore::Cell number = store.CellAt(r, 0);
        ASSERT_EQ(number.kind, TColumnStore::Cell::Integer) << r;
        ASSERT_EQ(qint64(number.word), qint64(r) * 3) << r;
        const TColumnStore::Cell name = store.CellAt(r, 1);
        ASSERT_EQ(name.kind, TColumnStore::Cell::Text) << r;
        // For a text cell the word is not the text itself but what CellText needs, with the
        // column, to read it.
        ASSERT_EQ(store.CellText(1, name.word), "name " + QString::number(r)) << r;
        const TColumnStore::Cell day = store.CellAt(r, 2);
        ASSERT_EQ(day.kind, r % 7 ? TColumnStore::Cell::Date : TColumnStore::Cell::Null) << r;
    }
    EXPECT_EQ(store.Value(kRows - 2, 2), Variant::fromDateTime(45000.0 + kRows - 2));
    EXPECT_TRUE(store.Value(kRows - 1, 2).isNull());
    EXPECT_EQ(store.Value(kRows - 1, 1).toString(), "name " + QString::number(kRows - 1));
}

TEST(ColumnStore, TextsOutsideLatin1AndEmptyTexts)
{
    TColumnStore store;
    store.Reset(1);
    // An empty text must stay distinct from null; a text outside Latin-1 and a 70000-character
    // text followed by a short one are stored as well.
    const QString texts[] = {"plain", "", "日本語", QString(70000, u'x'), "after a long one"};
    for (const QString& t : texts) {
        store.AppendRow();
        store.SetText(store.RowCount() - 1, 0, t);
    }
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(store.Value(r, 0).toString(), texts[r]) << r;
        EXPECT_FALSE(store.Value(r, 0).isNull());
    }
}

TEST(ColumnStore, Utf8ReadsBackAsText)
{
    TColumnStore store;
    store.Reset(1);
    // The escaped bytes are the UTF-8 form of the text compared further down.
    const QByteArray inputs[] = {"ascii", "gr\xc3\xbc\xc3\x9f", ""};
    for (const QByteArray& in : inputs) {
        store.AppendRow();
        store.SetUtf8(store.RowCount() - 1, 0, in.constData(), in.size());
    }
    EXPECT_EQ(store.Value(0, 0), Variant("ascii"));
    EXPECT_EQ(store.Value(1, 0), Variant(QString::fromUtf8("grüß")));
    EXPECT_EQ(store.Value(2, 0), Variant(""));
}

TEST(ColumnStore, ColumnThatMixesKindsKeepsEveryValue)
{
    TColumnStore store;
    store.Reset(1);
    for (int r = 0; r < 3; ++r)
        store.AppendRow();
    // An integer, a text and a float share one column, and each reads back as its own kind.
    store.SetInteger(0, 0, 7);
    store.SetText(1, 0, u"seven");
    store.SetFloat(2, 0, 7.5);
    EXPECT_EQ(store.Value(0, 0), Variant(qint64(7)));
    EXPECT_EQ(store.Value(1, 0), Variant("seven"));
    EXPECT_EQ(store.Value(2, 0), Variant(7.5));
    store.Set(0, 0, Variant::null());
    EXPECT_TRUE(store.Value(0, 0).isNull());
}

TEST(ColumnStore, InsertAndRemoveAcrossBlocks)
{
    TColumnStore store;
    store.Reset(2);
    // Ten rows past one block, so inserts and removals cross a block boundary.
    const int rows = TColumnStore::kBlockRows + 10;
    for (int r = 0; r < rows; ++r) {
        store.AppendRow();
        store.SetInteger(r, 0, r);
        store.SetText(r, 1, QString::number(r));
    }
    // Inserting at 3 moves every later row down by one, so the store holds rows + 1 rows.
    store.InsertRow(3, {Variant(qint64(-1)), Variant("new")});
    store.RemoveRow(rows - 2); // the row that held rows - 3
    // After the insert, indexes rows - 1 and rows held original rows rows - 2 and rows - 1; the
    // removal moves them to rows - 2 and rows - 1, which the last two checks read.
    ASSERT_EQ(store.RowCount(), rows);
    EXPECT_EQ(store.Value(3, 0), Variant(qint64(-1)));
    EXPECT_EQ(store.Value(4, 1), Variant("3"));
    EXPECT_EQ(store.Value(rows - 2, 0), Variant(qint64(rows - 2)));
    EXPECT_EQ(store.Value(rows - 1, 1), Variant(QString::number(rows - 1)));
    // Removing from the end empties the store, and a row appended afterwards must read null rather
    // than a leftover value.
    for (int r = rows - 1; r >= 0; --r)
        store.RemoveRow(r);
    EXPECT_EQ(store.RowCount(), 0);
    store.AppendRow();
    EXPECT_TRUE(store.Value(0, 0).isNull());
}

// Texts, nulls and a late change of kind over several blocks: the change
// must carry every earlier block's values over, nulls included.
TEST(ColumnStore, KindChangeAfterSeveralBlocksKeepsEarlierValues)
{
    TColumnStore store;
    store.Reset(2);
    const int rows = 2 * TColumnStore::kBlockRows + 3;
    // Every seventh row is null; the others are r % 300 copies of one letter, so lengths run from
    // 0 to 299.
    const auto text = [](int r) { return r % 7 == 0 ? Variant::null() : Variant(QString(r % 300, QChar(char16_t(u'a' + r % 26)))); };
    for (int r = 0; r < rows; ++r) {
        store.AppendRow();
        const QByteArray bytes = text(r).toString().toLatin1();
        // The letters are ASCII, so their Latin-1 bytes are also valid UTF-8.
        if (!text(r).isNull())
            store.SetUtf8(r, 0, bytes.constData(), bytes.size());
        // Column 1 gets an integer on four rows out of five, and every fifth row stays null.
        if (r % 5)
            store.SetInteger(r, 1, r);
    }
    // Rows rows - 2 and rows - 1 lie in the third block, so both columns change kind there after
    // two blocks of other values.
    store.SetFloat(rows - 1, 1, 0.5);
    store.SetInteger(rows - 2, 0, 42);
    // The two changed rows are left out; every earlier row must still read as it was written.
    for (int r = 0; r < rows - 2; ++r) {
        ASSERT_EQ(store.Value(r, 0), text(r)) << r;
        ASSERT_EQ(store.Value(r, 1), r % 5 ? Variant(qint64(r)) : Variant::null()) << r;
    }
    EXPECT_EQ(store.Value(rows - 2, 0), Variant(qint64(42)));
    EXPECT_EQ(store.Value(rows - 1, 1), Variant(0.5));
    // Removing the rows of the last block leaves the earlier ones as they were.
    while (store.RowCount() > 2 * TColumnStore::kBlockRows - 1)
        store.RemoveRow(store.RowCount() - 1);
    // The new row fills the slot just freed in the second block and must read null in both
    // columns.
    store.AppendRow();
    EXPECT_TRUE(store.Value(store.RowCount() - 1, 0).isNull());
    EXPECT_TRUE(store.Value(store.RowCount() - 1, 1).isNull());
    EXPECT_EQ(store.Value(2 * TColumnStore::kBlockRows - 2, 0), text(2 * TColumnStore::kBlockRows - 2));
}

// Stores that take the memory of closed ones, in several threads at once:
// each sees its own values only, the cells it left unset null.
TEST(ColumnStore, StoresThatReuseTheMemoryOfClosedOnesSeeOnlyTheirOwnValues)
{
    constexpr int kRows = 70000; // beyond the first chunk
    const auto fill = [](TColumnStore& store, int turn) {
        store.Reset(3);
        for (int r = 0; r < kRows; ++r) {
            store.AppendRow();
            // The (r + turn) patterns leave different cells null on each turn, so a value left in
            // reused memory from an earlier turn shows up as a mismatch.
            if ((r + turn) % 3 != 0)
                store.SetInteger(r, 0, qint64(r) * 10 + turn);
            if ((r + turn) % 4 != 0) {
                const QByteArray name = "t" + QByteArray::number(turn) + " " + QByteArray::number(r);
                store.SetUtf8(r, 1, name.constData(), name.size());
            }
            // Column 2 is filled only on even turns, so on odd turns the whole column must read
            // null.
            if (turn % 2 == 0)
                store.SetFloat(r, 2, r + 0.5);
        }
    };
    const auto check = [](const TColumnStore& store, int turn) {
        for (int r = 0; r < kRows; ++r) {
            const Variant number = (r + turn) % 3 ? Variant(qint64(r) * 10 + turn) : Variant::null();
            const Variant name = (r + turn) % 4 ? Variant("t" + QString::number(turn) + " " + QString::number(r))
                                                : Variant::null();
            const Variant real = turn % 2 == 0 ? Variant(r + 0.5) : Variant::null();
            // Returns a description of the first mismatching row, or an empty string when every
            // row matches.
            if (store.Value(r, 0) != number || store.Value(r, 1) != name || store.Value(r, 2) != real)
                return "turn " + std::to_string(turn) + ", row " + std::to_string(r);
        }
        return std::string();
    };
    std::vector<std::string> faults(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // reset is refilled on every turn from its own memory, while store is a new object
            // each turn.
            TColumnStore reset;
            // Thread t takes turns t, t + 4 and so on below 24, so the four threads share turns 0
            // to 23 between them.
            for (int turn = t; turn < 24; turn += 4) {
                TColumnStore store;
                fill(store, turn);
                fill(reset, turn + 1); // the same store again, from its own memory
                // Each thread writes only its own slot of faults and keeps only its first fault.
                for (const std::string& fault : {check(store, turn), check(reset, turn + 1)})
                    if (!fault.empty() && faults[size_t(t)].empty())
                        faults[size_t(t)] = fault;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& fault : faults)
        EXPECT_EQ(fault, "");
}

} // namespace
} // namespace vornal
