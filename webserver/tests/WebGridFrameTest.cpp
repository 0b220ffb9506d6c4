/*
 * Builds dashboard projects holding grid items, loads them into a frame page or a frame server,
 * and checks the grid's columns, cells, row colours, paging and rendered HTML. Each test makes its
 * item text with GridItem, points query tables at fake rows with SetFakeTable where it needs them,
 * and then reads the TGridFrame's Grid or the page HTML. Refreshes are triggered by changing a
 * dashboard variable that appears in the item's SQL, and paging by firing or posting a "page"
 * event. Tests on sales use the four rows that the shared support supplies for that table.
 */
#include "FrameTestSupport.h"

#include "WebDashboardGrid.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Four column items in the item's text form. REGION is in upper case so that the field match
// ignoring case is tested. amount has a number format and its own cell and title colours. units is
// hidden, and nowhere names a field the sales rows lack.
const QString kColumns = QStringLiteral(
    "Columns = <\r\n"
    "        item\r\n          FieldName = 'REGION'\r\n          Width = 80\r\n          Alignment = taLeftJustify\r\n"
    "          Caption = 'Where'\r\n          Color = clNone\r\n          TitleColor = clNone\r\n        end\r\n"
    "        item\r\n          FieldName = 'amount'\r\n          Width = 60\r\n          Alignment = taRightJustify\r\n"
    "          Caption = 'amount'\r\n          Format = '#,##0.00'\r\n          Color = clYellow\r\n"
    "          TitleColor = clTeal\r\n        end\r\n"
    "        item\r\n          FieldName = 'units'\r\n          Width = 40\r\n          Alignment = taCenter\r\n"
    "          Caption = 'Units'\r\n          Color = clNone\r\n          TitleColor = clNone\r\n"
    "          Visible = False\r\n        end\r\n"
    "        item\r\n          FieldName = 'nowhere'\r\n          Width = 30\r\n          Alignment = taLeftJustify\r\n"
    "          Caption = 'Gone'\r\n          Color = clNone\r\n          TitleColor = clNone\r\n        end>");

// Wraps QueryItem with the TDashboardGrid class, so extra lines such as Columns or colour settings
// become properties of the item.
QString GridItem(const QString& name, const QString& sql, const QStringList& extra)
{
    return QueryItem(QStringLiteral("TDashboardGrid"), name, sql, extra);
}

// One integer column n holding 1 to count, so the text of each cell equals the row's 1-based
// number, which the paging checks rely on.
FakeTable NumbersTable(int count)
{
    FakeTable table;
    table.columns = {{QStringLiteral("n"), ftInteger}};
    for (int i = 1; i <= count; ++i)
        table.rows.append({Variant(i)});
    return table;
}

// A single right-aligned column for n, used wherever only the paging matters.
const QString kNumberColumn =
    QStringLiteral("Columns = <\r\n        item\r\n          FieldName = 'n'\r\n          Width = 40\r\n"
                   "          Alignment = taRightJustify\r\n          Caption = 'N'\r\n          Color = clNone\r\n"
                   "          TitleColor = clNone\r\n        end>");

class GridFrames : public FramePage {};
class GridServer : public FrameServer {};

TEST_F(GridFrames, ColumnsCellsAndRowColoursFollowTheItem)
{
    load(FrameProject({}, {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM sales"),
                                     {kColumns, QStringLiteral("EvenColor = clSilver"),
                                      QStringLiteral("OddColor = clAqua"), QStringLiteral("ColorField = 'color'")})}}));
    auto* frame = this->frame<TGridFrame>(0);
    ASSERT_NE(frame, nullptr);
    Grid* grid = frame->DataGrid();
    EXPECT_EQ(grid->name(), QStringLiteral("Dashboard1FrameGrid"));
    // The grid's height is the panel's height less 24, as the rows-per-page test checks with
    // explicit panel sizes.
    EXPECT_EQ(grid->width(), 298);
    EXPECT_EQ(grid->height(), 176);

    const auto& columns = grid->columns();
    // Four columns even though one is hidden and one names a missing field: the columns follow the
    // item, not the query's fields.
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].title, QStringLiteral("Where"));
    EXPECT_EQ(columns[0].width, 80);
    EXPECT_EQ(columns[0].align, TextAlign::Left);
    // clNone becomes an invalid QColor, meaning the column has no title colour of its own.
    EXPECT_FALSE(columns[0].titleColor.isValid());
    EXPECT_EQ(columns[1].align, TextAlign::Right);
    EXPECT_EQ(columns[1].titleColor, QColor(0, 128, 128));
    EXPECT_EQ(columns[1].cellColor, QColor(255, 255, 0));
    EXPECT_EQ(columns[2].align, TextAlign::Center);
    EXPECT_FALSE(columns[2].visible);
    // Every column gets centred, bold titles, whatever Alignment the item gives for its cells.
    for (const GridColumn& c : columns) {
        EXPECT_EQ(c.titleAlign, TextAlign::Center);
        EXPECT_TRUE(c.titleBold);
    }

    // The sales table supplies four rows.
    const auto& rows = grid->rows();
    ASSERT_EQ(rows.size(), 4u);
    // The field name of a column matches ignoring case; a field the rows lack stays empty.
    EXPECT_EQ(rows[0].cells, QStringList({"North", "120.50", "12", ""}));
    // The '#,##0.00' format gives two decimals here, whereas the grid without columns further down
    // shows the same value as "120.5".
    EXPECT_EQ(rows[1].cells.at(1), QStringLiteral("80.25"));
    // Rows are counted from 1 for the odd and even colours, so index 0 and index 2 are odd and
    // index 3 is even. Row index 1 takes red from its colour field instead. The first row's colour
    // field holds 0, as the grid without columns shows, and that row still gets the odd colour.
    EXPECT_EQ(rows[0].color, QColor(0, 255, 255)) << "index 0: the odd colour";
    EXPECT_EQ(rows[1].color, QColor(255, 0, 0)) << "the colour field's value";
    EXPECT_EQ(rows[2].color, QColor(0, 255, 255));
    EXPECT_EQ(rows[3].color, QColor(192, 192, 192)) << "index 3: the even colour";

    const std::string html = render();
    // A column of its own colour keeps it in a coloured row; a hidden column is not written.
    EXPECT_NE(html.find("<td style=\"text-align:right;background-color:#ffff00;\">80.25</td>"), std::string::npos)
        << html;
    // South is in row index 1, so its left-aligned REGION cell carries that row's red.
    EXPECT_NE(html.find("<td style=\"text-align:left;background-color:#ff0000;\">South</td>"), std::string::npos);
    EXPECT_EQ(html.find(">Units</th>"), std::string::npos);
    EXPECT_NE(html.find(">Where</th>"), std::string::npos);
}

TEST_F(GridFrames, RowsPerPageLeaveRoomForTheTitlesAndThePager)
{
    SetFakeTable(QStringLiteral("numbers"), NumbersTable(23));
    struct Case {
        int panelHeight;
        int rowsPerPage;
        int pages;
    };
    // Rows of 21 pixels below the titles, with 47 for the pager and a scroll bar.
    for (const Case& c : {Case{284, 9, 3}, Case{273, 8, 3}, Case{44, 1, 23}}) {
        // Example: a panel of 284 gives a grid of 260, and 9 rows of 21 take 189 of it, so 23 rows
        // need 3 pages. A panel of 44 leaves no room for any row, yet one row per page is still
        // shown, giving 23 pages.
        load(FrameProject({},
                          {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM numbers"), {kNumberColumn}),
                            300, c.panelHeight}}));
        Grid* grid = frame<TGridFrame>(0)->DataGrid();
        EXPECT_EQ(grid->height(), c.panelHeight - 24);
        EXPECT_EQ(grid->rowsPerPage(), c.rowsPerPage) << c.panelHeight;
        // The page count is 23 divided by the rows per page, rounded up: 23 / 8 gives 3.
        EXPECT_EQ(grid->pageCount(), c.pages) << c.panelHeight;
    }
}

TEST_F(GridFrames, ARefreshShowsEachColumnOnceAndTheNewRowsFromTheFirstPage)
{
    SetFakeTable(QStringLiteral("numbers"), NumbersTable(23));
    // The numbers variable appears in Grid1's SQL, so setting it reruns that query. Grid2 has no
    // Columns property and shows every field.
    load(FrameProject(
        {Variable(QStringLiteral("numbers"), QStringLiteral("vtString"), false, QStringLiteral("'x'"))},
        {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM numbers WHERE '%numbers%' <> ''"),
                   {kNumberColumn}),
          300, 284},
         {GridItem(QStringLiteral("Grid2"), QStringLiteral("SELECT * FROM sales"), {})}}));
    Grid* grid = frame<TGridFrame>(0)->DataGrid();
    // Pages are counted from 0, so "2" is the last of three pages at 9 rows each.
    grid->fireEvent(QStringLiteral("page"), QStringLiteral("2"));
    EXPECT_EQ(grid->currentPage(), 2);

    // The fake table is swapped before the variable changes, so the rerun query returns 5 rows.
    SetFakeTable(QStringLiteral("numbers"), NumbersTable(5));
    form_->Dashboard()->SetVariable(QStringLiteral("numbers"), QStringLiteral("y"));
    // A refresh rebuilds the column set rather than adding the item's columns again. It also goes
    // back to page 0, even though the old page 2 would no longer exist.
    ASSERT_EQ(grid->columns().size(), 1u);
    EXPECT_EQ(grid->rows().size(), 5u);
    EXPECT_EQ(grid->currentPage(), 0);

    // A grid item without columns shows every field of its query, in order, as wide as its texts.
    const Grid* all = frame<TGridFrame>(1)->DataGrid();
    QStringList titles;
    for (const GridColumn& column : all->columns()) {
        titles << column.title;
        EXPECT_EQ(column.width, 0);
        EXPECT_TRUE(column.visible);
    }
    EXPECT_EQ(titles, QStringList({"region", "amount", "units", "color"}));
    ASSERT_EQ(all->rows().size(), 4u);
    // Without a format, the float 120.5 shows as "120.5", and the colour field shows its raw value
    // 0.
    EXPECT_EQ(all->rows()[0].cells, QStringList({"North", "120.5", "12", "0"}));
}

// A colour field the query lacks is reported on the panel's error label by name, rather than the
// load failing.
TEST_F(GridFrames, AColourFieldTheRowsLackShowsInThePanel)
{
    load(FrameProject({}, {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM sales"),
                                     {kColumns, QStringLiteral("ColorField = 'shade'")})}}));
    EXPECT_TRUE(panel(0)->ErrorLabel()->isVisible());
    EXPECT_TRUE(panel(0)->ErrorLabel()->text().contains(QStringLiteral("shade")));
}

// A panel of 305 gives a grid of 281, which holds 10 rows per page, so the 23 rows span pages 0 to
// 2.
TEST_F(GridServer, ThePagerMovesThroughTheRows)
{
    SetFakeTable(QStringLiteral("numbers"), NumbersTable(23));
    const std::string id = open(FrameProject(
        {}, {{GridItem(QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM numbers"), {kNumberColumn}), 300, 305}}));
    // Matches the end of a cell, so that ">1</td>" does not also match 11 or 21.
    auto cell = [](int n) { return ">" + std::to_string(n) + "</td>"; };
    const std::string first = page(id);
    EXPECT_TRUE(shows(first, cell(1)) && shows(first, cell(10))) << first;
    EXPECT_FALSE(shows(first, cell(11)));
    // The pager's four buttons are written with their captions HTML-escaped.
    for (const char* caption : {"&lt;&lt;", "&lt;", "&gt;", "&gt;&gt;"})
        EXPECT_TRUE(shows(first, std::string(">") + caption + "</button>")) << caption;

    // Each post sends the grid's "page" event with a 0-based page index and returns the page HTML
    // afterwards.
    const std::string second = post(id, "Dashboard1FrameGrid", "page", "1");
    EXPECT_TRUE(shows(second, cell(11)) && shows(second, cell(20)));
    EXPECT_FALSE(shows(second, cell(10)) || shows(second, cell(21)));

    const std::string last = post(id, "Dashboard1FrameGrid", "page", "2");
    EXPECT_TRUE(shows(last, cell(21)) && shows(last, cell(23)));
    EXPECT_FALSE(shows(last, cell(20)));
}

} // namespace
