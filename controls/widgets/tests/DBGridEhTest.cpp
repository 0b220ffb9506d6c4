// The data grid over an in-memory data set: cells, colours, columns across
// reloads, the row indicator and the cursor in both directions.
#include "DBGridEh.h"
#include "FieldKinds.h"
#include "MemDataSet.h"
#include "WidgetTestSupport.h"

#include <QHeaderView>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Each test gets a fresh fixture: a three-field in-memory data set (integer, float, memo) holding
// three records, with the cursor on the first record, bound to a 400×200 grid.
class DBGridEhTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fields are added before Open, and records are appended only after it.
        data = std::make_unique<TMemDataSet>();
        data->AddField("ID", ftInteger);
        data->AddField("Amount", ftFloat);
        data->AddField("Note", ftMemo);
        data->Open();
        data->AppendRecord({Variant(1), Variant(1234.5), Variant(QStringLiteral("first\nnote"))});
        data->AppendRecord({Variant(2), Variant(-7.25), Variant(QStringLiteral("second"))});
        // A default Variant leaves the third note null, which the cell test expects to read back
        // as an empty string.
        data->AppendRecord({Variant(3), Variant(0.0), Variant()});
        // Putting the cursor on record 0 makes the grid's current row start at 0, as the cursor
        // test checks first.
        data->First();
        grid.resize(400, 200);
        // Binding comes last, so the grid sees an open data set with all three rows.
        grid.SetDataSet(data.get());
    }
    // Reads the display-role text through the grid's own model, the same data a view paints from.
    QString Cell(int row, int column) { return grid.model()->index(row, column).data().toString(); }
    QColor Background(int row, int column)
    {
        // Gives an invalid QColor when the model supplies no background for the cell.
        return grid.model()->index(row, column).data(Qt::BackgroundRole).value<QColor>();
    }

    // The fixture owns the data set, so a test can reset it to check that the grid drops a freed
    // data set.
    std::unique_ptr<TMemDataSet> data;
    TDBGridEh grid;
};

TEST_F(DBGridEhTest, CellsShowDisplayTextAndMemosByValue)
{
    ASSERT_EQ(grid.model()->columnCount(), 3);
    ASSERT_EQ(grid.model()->rowCount(), 3);
    // The format is set after binding, so cells are formatted when read rather than cached: 1234.5
    // shows as "1,234.50" and -7.25 stays "-7.25". A memo shows its value with the newline, and
    // the null note shows as "".
    static_cast<TFloatField&>(data->FieldByName("Amount")).SetDisplayFormat(QStringLiteral("#,##0.00"));
    struct Case {
        int row, column;
        const char* text;
    } cases[] = {
        {0, 0, "1"}, {0, 1, "1,234.50"}, {1, 1, "-7.25"}, {0, 2, "first\nnote"}, {1, 2, "second"}, {2, 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    // Column titles default to the field name.
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Amount"));
}

TEST_F(DBGridEhTest, ColumnSettingsReachTheViewAndSurviveAReopen)
{
    // Columns are found by field name regardless of case, so "aMOUNT" finds the Amount column.
    TColumnEh* amount = grid.FindColumn(QStringLiteral("aMOUNT"));
    ASSERT_NE(amount, nullptr);
    amount->Width = 123;
    amount->TitleCaption = QStringLiteral("Sum");
    amount->Alignment = taRightJustify;
    grid.FindColumn(QStringLiteral("Note"))->Visible = false;
    // Width, title, alignment and visibility reach the view only after ColumnsChanged.
    grid.ColumnsChanged();

    // The same checks run before the close and after the reopen, which shows the settings outlive
    // the reload.
    auto check = [&] {
        EXPECT_EQ(grid.columnWidth(1), 123);
        EXPECT_TRUE(grid.isColumnHidden(2));
        EXPECT_FALSE(grid.isColumnHidden(0));
        EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Sum"));
        // Only the horizontal alignment bits are compared; any vertical bits are masked off.
        EXPECT_EQ(grid.model()->index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
                  Qt::AlignRight);
    };
    check();
    data->Close();
    // Closing empties the rows and unbinds each column's field but keeps the columns and their
    // settings.
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.Columns()[1].Field(), nullptr);
    data->Open();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    check();
    // After reopening, the column is bound to the field found by name in the reopened data set.
    EXPECT_EQ(grid.Columns()[1].Field(), data->FindField(QStringLiteral("Amount")));
}

TEST_F(DBGridEhTest, ANewFieldListMakesNewDefaultColumns)
{
    // 300 is wider than the default that the new column gets, so the later upper bound shows the
    // old setting was dropped.
    grid.FindColumn(QStringLiteral("ID"))->Width = 300;
    grid.ColumnsChanged();
    auto other = std::make_unique<TMemDataSet>();
    other->AddField("Code", ftString, 8);
    other->Open();
    other->AppendRecord({Variant(QStringLiteral("A"))});
    // A different field list replaces the columns with defaults built from the new fields.
    grid.SetDataSet(other.get());
    ASSERT_EQ(grid.model()->columnCount(), 1);
    EXPECT_EQ(grid.Columns()[0].FieldName, QStringLiteral("Code"));
    EXPECT_LT(grid.columnWidth(0), 300) << "the width of the old column is not kept";
    EXPECT_GT(grid.columnWidth(0), 0);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("A"));
}

TEST_F(DBGridEhTest, ColoursPutRowHookBeforeColumnBeforeAlternation)
{
    const QColor even(Qt::yellow), odd(Qt::cyan), column(Qt::magenta), hook(Qt::red);
    // Alternation starts with the odd colour on row 0, so rows 0, 1 and 2 get odd, even and odd.
    grid.Model()->SetRowColors(even, odd);
    EXPECT_EQ(Background(0, 0), odd);
    EXPECT_EQ(Background(1, 0), even);
    EXPECT_EQ(Background(2, 0), odd);

    // A column colour overrides alternation only in its own column: row 1 is magenta in column 1
    // but keeps the even colour in column 0.
    grid.FindColumn(QStringLiteral("Amount"))->Color = column;
    grid.ColumnsChanged();
    EXPECT_EQ(Background(1, 1), column);
    EXPECT_EQ(Background(1, 0), even);

    // The hook sees the row's values: it colours the row whose ID is 2.
    grid.Model()->SetRowColorHook([&](const std::vector<Variant>& values) {
        // An invalid QColor lets the column colour and alternation apply, as the row 0 checks
        // below show.
        return values[0].toInt() == 2 ? hook : QColor();
    });
    // A hook colour covers every cell of its row, including the column that has its own colour.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Background(1, c), hook) << c;
    EXPECT_EQ(Background(0, 0), odd);
    EXPECT_EQ(Background(0, 1), column);

    // What is painted: the middle of the second row's first cell.
    grid.show();
    // Grabbing the viewport checks what is actually painted, not only what the model reports.
    const QImage image = grid.viewport()->grab().toImage();
    // The sample point is 3 pixels into column 0 and halfway down row 1, inside the cell and clear
    // of the grid lines.
    const QPoint middle(grid.columnViewportPosition(0) + 3, grid.rowViewportPosition(1) + grid.rowHeight(1) / 2);
    EXPECT_EQ(image.pixelColor(middle), hook);
}

TEST_F(DBGridEhTest, CurrentRowAndDataSetCursorFollowEachOther)
{
    EXPECT_EQ(grid.currentIndex().row(), 0);
    // Moving the data set cursor moves the current row: two Next calls from record 0 land on row
    // 2.
    data->Next();
    data->Next();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Only the current row gets indicator text in the vertical header; other rows get an empty
    // string.
    EXPECT_EQ(grid.model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
    EXPECT_EQ(grid.model()->headerData(0, Qt::Vertical).toString(), QString());

    grid.show();
    const QPoint secondRow(grid.columnViewportPosition(0) + 3, grid.rowViewportPosition(1) + 3);
    // A click works the other way: selecting row 1 moves the data set cursor to the record whose
    // ID is 2.
    click(grid.viewport(), secondRow);
    EXPECT_EQ(data->FieldByName("ID").AsInteger(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
}

TEST_F(DBGridEhTest, EditsFiltersAndAFreedDataSetReachTheGrid)
{
    data->Edit();
    data->FieldByName("Amount").SetAsFloat(99);
    data->Post();
    // A posted edit shows without rebinding; Amount has no display format here, so 99 reads "99".
    EXPECT_EQ(Cell(0, 1), QStringLiteral("99"));

    // The filter keeps IDs above 1, so two rows remain and row 0 now shows ID 2.
    data->SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("ID").AsInteger() > 1; });
    data->SetFiltered(true);
    ASSERT_EQ(grid.model()->rowCount(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("2"));
    data->SetFiltered(false);
    EXPECT_EQ(grid.model()->rowCount(), 3);

    // Destroying the data set must unbind the grid; it then reports no rows or columns and can
    // still paint.
    data.reset();
    EXPECT_EQ(grid.DataSet(), nullptr);
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.model()->columnCount(), 0);
    grid.show();
    grid.viewport()->grab(); // paints without the data set
}

} // namespace
} // namespace vornal
