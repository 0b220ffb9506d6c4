// The grid frame over a small SQLite table: column settings, row colours, the
// colour field, printing into a rectangle, and a million-row query that opens
// without reading every row.
#include "FramesFixture.h"
#include "PaintedTexts.h"

#include "DashboardGrid.h"
#include "FakeConnection.h"
#include "FrmGrid.h"
#include "GridExport.h"
#include "QueryDataSet.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <freexl.h>

namespace vornal {
namespace {

using desktop::TGridFrame;
using test::ComponentString;
using test::QueryItem;

// Only Bob's row has a non-zero colour (255). Amounts include a negative and a zero, and codes are
// texts of digits, so a numeric format can be checked against a text column.
const QString kGridTables = QStringLiteral(R"(
CREATE TABLE people (amount REAL, name TEXT, born DATE, code TEXT, colour INTEGER, note TEXT);
INSERT INTO people VALUES (1234.5, 'Ann', '2020-01-15', '7', 0, 'a');
INSERT INTO people VALUES (-7.25, 'Bob', '2019-06-30', '8', 255, 'b');
INSERT INTO people VALUES (0, 'Cy', '2018-03-09', '9', 0, 'c');
INSERT INTO people VALUES (42, 'Dee', '2021-12-01', '10', 0, 'd');
)");

QString Column(const QStringList& lines)
{
    // Wraps setting lines as one collection item in project-file text: {"A = 1", "B = 2"} becomes
    // "        item\r\n          A = 1\r\n          B = 2\r\n        end".
    return QStringLiteral("        item\r\n          ") + lines.join(QStringLiteral("\r\n          ")) +
           QStringLiteral("\r\n        end");
}

QString GridItem(const QStringList& columns, const QStringList& extra = {})
{
    // Every grid built here alternates yellow and lime rows; extra lines follow these two.
    QStringList lines = {QStringLiteral("OddColor = clYellow"), QStringLiteral("EvenColor = clLime")};
    lines << extra;
    // An empty column list writes no Columns block at all, leaving the grid to make its columns
    // from the query's fields.
    if (!columns.isEmpty())
        lines << QStringLiteral("Columns = <\r\n") + columns.join(QStringLiteral("\r\n")) + u'>';
    return QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid1"), QStringLiteral("SELECT * FROM people"),
                     lines);
}

// The settings of the table below: a field name in other letters, an empty
// caption, a hidden column, formats on a float, a date and a string, colours.
QStringList Settings()
{
    // The colour field is left out of the list, so the tests also check a field with no settings.
    return {Column({QStringLiteral("FieldName = 'AMOUNT'"), QStringLiteral("Width = 111"),
                    QStringLiteral("Alignment = taRightJustify"), QStringLiteral("Caption = ''"),
                    QStringLiteral("Format = '#,##0.00'"), QStringLiteral("Color = clNone"),
                    QStringLiteral("TitleColor = clRed")}),
            Column({QStringLiteral("FieldName = 'name'"), QStringLiteral("Caption = 'Name'"),
                    QStringLiteral("Color = clAqua")}),
            Column({QStringLiteral("FieldName = 'born'"), QStringLiteral("Caption = 'Born on'"),
                    QStringLiteral("Format = 'yyyy|mm|dd'")}),
            Column({QStringLiteral("FieldName = 'code'"), QStringLiteral("Format = '#,##0.00'")}),
            Column({QStringLiteral("FieldName = 'note'"), QStringLiteral("Visible = False")})};
}

class GridFrames : public test::FramesFixture {
protected:
    void SetUp() override
    {
        // The base setup creates databaseFile first; kGridTables is then written to the same path,
        // so the grid query finds the people table.
        FramesFixture::SetUp();
        test::CreateDatabaseFile(databaseFile, kGridTables);
    }
    TGridFrame* OpenGrid(const QString& item, int width = 600, int height = 300)
    {
        Open({{item, width, height}});
        // Null when the first panel's frame is not a grid frame; callers assert on it.
        return FrameOf<TGridFrame>(0);
    }
    static int ColumnOf(TGridFrame* frame, const QString& field)
    {
        // Columns are matched by exact FieldName. The tests find "amount" even though its setting
        // spells it 'AMOUNT', so the grid's columns carry the dataset's spelling. An absent field
        // gives -1.
        const auto& columns = frame->DBGridEh1->Columns();
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[size_t(i)].FieldName == field)
                return i;
        return -1;
    }
    static QString Cell(TGridFrame* frame, int row, const QString& field)
    {
        // The display text of the cell, which is what the column's format produces.
        return frame->DBGridEh1->model()->index(row, ColumnOf(frame, field)).data().toString();
    }
    static QColor Background(TGridFrame* frame, int row, const QString& field)
    {
        // The cell's background colour, which combines the row alternation, the column colour and
        // the colour field.
        return frame->DBGridEh1->model()->index(row, ColumnOf(frame, field)).data(Qt::BackgroundRole).value<QColor>();
    }
};

TEST_F(GridFrames, ColumnSettingsApplyByFieldNameIgnoringCase)
{
    TGridFrame* frame = OpenGrid(GridItem(Settings()));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Panel(0)->ErrorLabel(), nullptr);
    TDBGridEh* grid = frame->DBGridEh1;
    ASSERT_EQ(grid->model()->rowCount(), 4);
    QAbstractItemModel* model = grid->model();

    // The expected titles: the empty caption falls back to the setting's 'AMOUNT'; code and colour
    // show their field names; note is present but hidden.
    struct TitleCase {
        const char* field;
        const char* title;
        bool hidden;
    } titles[] = {
        {"amount", "AMOUNT", false}, {"name", "Name", false}, {"born", "Born on", false},
        {"code", "code", false},     {"note", "note", true},  {"colour", "colour", false},
    };
    for (const TitleCase& c : titles) {
        const int column = ColumnOf(frame, QString::fromUtf8(c.field));
        ASSERT_GE(column, 0) << c.field;
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(c.title)) << c.field;
        EXPECT_EQ(grid->isColumnHidden(column), c.hidden) << c.field;
    }
    EXPECT_EQ(grid->columnWidth(ColumnOf(frame, "amount")), 111);
    EXPECT_EQ(model->headerData(ColumnOf(frame, "amount"), Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::red));
    // Only the horizontal bits are compared, so any vertical alignment the model adds does not
    // matter.
    EXPECT_EQ(model->index(0, ColumnOf(frame, "amount")).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // '#,##0.00' turns 1234.5 into "1,234.50" and keeps -7.25 as "-7.25"; 'yyyy|mm|dd' turns
    // 2020-01-15 into "2020|01|15". The same number format leaves the text codes "7" and "10" as
    // they are.
    struct CellCase {
        int row;
        const char* field;
        const char* text;
    } cells[] = {
        {0, "amount", "1,234.50"}, {1, "amount", "-7.25"}, {0, "born", "2020|01|15"},
        {0, "code", "7"},          {3, "code", "10"},      {3, "name", "Dee"},
    };
    for (const CellCase& c : cells)
        EXPECT_EQ(Cell(frame, c.row, c.field), QString::fromUtf8(c.text)) << c.row << " " << c.field;
}

TEST_F(GridFrames, RowColoursAlternateUnderColumnColoursAndTheColourField)
{
    TGridFrame* frame = OpenGrid(GridItem(Settings(), {QStringLiteral("ColorField = 'colour'")}));
    ASSERT_NE(frame, nullptr);
    // These Qt colours are the ones clYellow, clLime, clAqua and a colour field of 255 are
    // expected to map to. Row index 0 is the first, odd row, so rows 0 and 2 are odd and rows 1
    // and 3 are even.
    const QColor odd(Qt::yellow), even(Qt::green), aqua(Qt::cyan), red(Qt::red);
    struct ColourCase {
        int row;
        const char* field;
        QColor colour;
    } cases[] = {
        {0, "amount", odd},  {2, "amount", odd},  {3, "amount", even}, // clNone keeps the alternation
        {0, "name", aqua},   {3, "name", aqua},                         // the column's colour
        {1, "amount", red},  {1, "name", red},    {1, "code", red},    // colour field 255 wins
    };
    for (const ColourCase& c : cases)
        EXPECT_EQ(Background(frame, c.row, c.field), c.colour) << c.row << " " << c.field;

    // What is painted in the amount column.
    TDBGridEh* grid = frame->DBGridEh1;
    // Each sample is taken 3 px inside the cell's top-left corner, which keeps it clear of the
    // grid lines.
    const QImage image = test::Grabbed(grid->viewport());
    const int column = ColumnOf(frame, "amount");
    EXPECT_EQ(image.pixelColor(grid->columnViewportPosition(column) + 3, grid->rowViewportPosition(1) + 3), red);
    // Row 0 is the current one and shows the selection; row 2 its own colour.
    EXPECT_EQ(image.pixelColor(grid->columnViewportPosition(column) + 3, grid->rowViewportPosition(2) + 3), odd);
}

TEST_F(GridFrames, AColourFieldTheRowsLackShowsInThePanelAndTheRowsStay)
{
    // The colour field names a column the query does not return.
    TGridFrame* frame = OpenGrid(GridItem({}, {QStringLiteral("ColorField = 'nocolour'")}));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_TRUE(Panel(0)->ErrorLabel()->text().contains(QStringLiteral("Field 'nocolour' not found")))
        << Panel(0)->ErrorLabel()->text().toStdString();
    EXPECT_EQ(frame->DBGridEh1->model()->rowCount(), 4);
    // With the colour field unusable, Bob's row falls back to the plain even colour instead of
    // red.
    EXPECT_EQ(Background(frame, 1, "amount"), QColor(Qt::green));
    test::Grabbed(frame->DBGridEh1->viewport()); // paints without raising
}

TEST_F(GridFrames, WithoutColumnSettingsEveryFieldShowsUnderItsName)
{
    // No column list and no extra settings.
    TGridFrame* frame = OpenGrid(GridItem({}));
    ASSERT_NE(frame, nullptr);
    // The query's fields, in table order: each is expected visible, with a positive width and its
    // field name as the header.
    const QStringList names = {"amount", "name", "born", "code", "colour", "note"};
    ASSERT_EQ(frame->DBGridEh1->model()->columnCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(frame->DBGridEh1->model()->headerData(i, Qt::Horizontal).toString(), names[i]);
        EXPECT_FALSE(frame->DBGridEh1->isColumnHidden(i));
        EXPECT_GT(frame->DBGridEh1->columnWidth(i), 0);
    }
    // Without a Format the float shows as "1234.5", not "1,234.50".
    EXPECT_EQ(Cell(frame, 0, "amount"), QStringLiteral("1234.5"));
}

// --- what the grid paints ---

const QString kFigures = QStringLiteral(R"(
CREATE TABLE figures (amount REAL, account INTEGER, day DATE, at TIME, note TEXT);
INSERT INTO figures VALUES (-1234567.89, 123456789012345679, '2024-03-12', '13:45:07', 'A note longer than any column a wizard gives it');
INSERT INTO figures VALUES (1234567.89, -123456789012345679, '2023-12-31', '09:05:00', 'Short');
INSERT INTO figures VALUES (-37037036.73, 42, '1999-01-01', '23:59:59', 'Another rather long note of the row');
)");

// The shown texts of the rows above, column by column.
const QStringList kFigureRows[] = {
    {"-1234567.89", "123456789012345679", "03/12/2024", "13:45:07", "A note longer than any column a wizard gives it"},
    {"1234567.89", "-123456789012345679", "12/31/2023", "09:05:00", "Short"},
    {"-37037036.73", "42", "01/01/1999", "23:59:59", "Another rather long note of the row"},
};
// Field order matches both the table and kFigureRows. The 18-digit accounts are beyond 2^53, where
// doubles no longer hold every integer, so the expected texts need the exact integer digits.
const QStringList kFigureFields = {"amount", "account", "day", "at", "note"};

// What the grid's viewport paints, as texts at their places.
test::PaintedTexts PaintedCells(TDBGridEh* grid)
{
    return test::RecordTexts(grid->viewport()->size(), [&](QPainter& painter) {
        // The viewport and its children are rendered into a recording painter, so the list holds
        // each drawn string with its position and not pixels.
        grid->viewport()->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    });
}

// Every cell shows its value whole inside the cell, or (when the column is
// narrower than the value) a number, date or time as "#" marks and a text
// shortened with "…"; no text reaches past its cell. Whole: every number,
// date and time must show whole.
void ExpectCellsShownWhole(TDBGridEh* grid, bool numbersWhole)
{
    // A painted text belongs to a cell when its baseline is in (top, bottom] and its horizontal
    // centre is in [left, right); each cell must get exactly one text.
    const test::PaintedTexts texts = PaintedCells(grid);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < kFigureFields.size(); ++column) {
            const QString full = kFigureRows[row][column];
            const bool isText = kFigureFields[column] == u"note";
            const double left = grid->columnViewportPosition(column);
            const double right = left + grid->columnWidth(column);
            const double top = grid->rowViewportPosition(row);
            const double bottom = top + grid->rowHeight(row);
            std::vector<test::PaintedText> inCell;
            for (const test::PaintedText& t : texts) {
                const double centre = test::TextBox(t).center().x();
                if (t.at.y() > top && t.at.y() <= bottom && centre >= left && centre < right)
                    inCell.push_back(t);
            }
            SCOPED_TRACE(QStringLiteral("row %1, %2 (%3 px): %4").arg(row).arg(kFigureFields[column]).arg(right - left).arg(full).toStdString());
            EXPECT_EQ(inCell.size(), 1u);
            if (inCell.size() != 1)
                continue;
            const test::PaintedText& shown = inCell.front();
            const QRectF box = test::TextBox(shown);
            // Half a pixel of slack on each side allows for fractional text widths.
            EXPECT_GE(box.left(), left - 0.5) << shown.text.toStdString();
            EXPECT_LE(box.right(), right + 0.5) << shown.text.toStdString();
            // A whole value passes. Anything else must be a text shortened to a prefix plus "…",
            // or a number, date or time written entirely in "#" marks; marks are allowed only when
            // numbersWhole is false.
            if (shown.text == full)
                continue;
            if (isText) {
                EXPECT_TRUE(shown.text.endsWith(u'…') && full.startsWith(shown.text.chopped(1))) << shown.text.toStdString();
            } else {
                EXPECT_FALSE(numbersWhole) << "shown as " << shown.text.toStdString();
                EXPECT_EQ(shown.text, QString(shown.text.size(), u'#'));
            }
        }
}

TEST_F(GridFrames, NumbersDatesAndTimesShowWholeOrMarkedAndTextsShortenedNeverCut)
{
    test::CreateDatabaseFile(databaseFile, kFigures);
    QStringList wizardColumns;
    for (const QString& field : kFigureFields)
        wizardColumns << Column({QStringLiteral("FieldName = '%1'").arg(field), QStringLiteral("Width = 68"),
                                 field == u"note" ? QStringLiteral("Alignment = taLeftJustify")
                                                  : QStringLiteral("Alignment = taRightJustify")});
    struct Case {
        const char* name;
        QStringList columns;
    } cases[] = {{"without a column list", {}}, {"at the wizard's widths", wizardColumns}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGridFrame* frame = OpenGrid(QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid1"),
                                               QStringLiteral("SELECT * FROM figures"),
                                               c.columns.isEmpty() ? QStringList()
                                                                   : QStringList{QStringLiteral("Columns = <\r\n") +
                                                                                 c.columns.join(QStringLiteral("\r\n")) + u'>'}),
                                     900, 200);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
        TDBGridEh* grid = frame->DBGridEh1;
        ASSERT_EQ(grid->model()->rowCount(), 3);
        // Clearing the selection and the current index keeps any cell from being painted as
        // current or selected while its text is checked.
        grid->clearSelection();
        grid->setCurrentIndex({});
        ExpectCellsShownWhole(grid, true);

        // Columns the user makes narrower than their values.
        for (int column = 0; column < kFigureFields.size(); ++column)
            grid->setColumnWidth(column, 45);
        ExpectCellsShownWhole(grid, false);
    }
}

// --- export ---

// Ten thousand 18-digit account numbers, as the grid exports them to a
// workbook, read back with freexl and set beside what sqlite3 reads from the
// database: every one the same.
TEST_F(GridFrames, AnExcelExportOfEighteenDigitAccountsReadsBackAsTheDatabaseHoldsThem)
{
    // Odd x subtracts and even x adds x*7919: x=1 gives 123456789012337759 and x=2 gives
    // 123456789012361516. All 10000 values are distinct 18-digit integers.
    test::CreateDatabaseFile(databaseFile, QStringLiteral(R"(
CREATE TABLE accounts (id INTEGER, account INTEGER);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 10000)
INSERT INTO accounts SELECT x, 123456789012345678 + x * 7919 * (1 - 2 * (x % 2)) FROM n;
)"));
    const QString query = QStringLiteral("SELECT id, account FROM accounts ORDER BY id");
    TGridFrame* frame = OpenGrid(QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Accounts"), query));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
    // The export goes through the grid's own table, so it sees the grid's column values and not
    // the raw query.
    TExportTable table = GridExportTable(*frame->DBGridEh1);
    const QString path = dir.filePath(QStringLiteral("accounts.xls"));
    ExportTableToFile(table, TExportFormat::Excel, path);

    QProcess sqlite;
    // The sqlite3 shell prints each row as fields joined by '|', which is the form the workbook
    // cells are joined into below.
    sqlite.start(QStringLiteral("sqlite3"), {databaseFile, query});
    ASSERT_TRUE(sqlite.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10000);

    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    unsigned rows = 0;
    unsigned short columns = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(handle, &rows, &columns), FREEXL_OK);
    // One title row plus the 10000 data rows.
    ASSERT_EQ(rows, 10001u);
    // A cell as text: a number in the fewest digits that read back as it.
    auto cell = [&](unsigned row, unsigned short column) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK)
            return QStringLiteral("<error>");
        switch (value.type) {
        case FREEXL_CELL_INT: return QString::number(value.value.int_value);
        case FREEXL_CELL_DOUBLE: {
            const double number = value.value.double_value;
            return number == std::trunc(number) && std::abs(number) < 9.2e18
                       ? QString::number(qint64(number))
                       : QString::number(number, 'f', QLocale::FloatingPointShortest);
        }
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return QString::fromUtf8(value.value.text_value);
        default: return QStringLiteral("<type %1>").arg(value.type);
        }
    };
    int differing = 0;
    QSet<QString> accounts;
    // Row 0 is skipped because it holds the titles. Every mismatch is counted, but only the first
    // five are reported.
    for (unsigned row = 1; row < rows; ++row) {
        const QString exported = cell(row, 0) + u'|' + cell(row, 1);
        accounts.insert(cell(row, 1));
        if (exported != lines[int(row - 1)] && ++differing <= 5)
            ADD_FAILURE() << "row " << row << ": " << exported.toStdString() << " in the workbook, "
                          << lines[int(row - 1)].toStdString() << " in the database";
    }
    freexl_close(handle);
    EXPECT_EQ(differing, 0);
    // 10000 distinct texts mean no two accounts were merged by rounding.
    EXPECT_EQ(accounts.size(), 10000);
}

// --- printing into a rectangle ---

struct PrintSetup {
    TGridFrame* frame;
    QFont font;
    // Font height plus a quarter of it, so a 16 px font gives 20 px rows; the print tests expect
    // rows at this pitch.
    int rowHeight;
    // The advance of 'i' is the gap the print tests expect between a cell's text and the column
    // edge.
    int indent;
};

class GridPrint : public GridFrames {
protected:
    // A grid whose first column is the right-aligned amount, printed at the
    // grid's own width, so that the font keeps its size.
    PrintSetup Prepare()
    {
        TGridFrame* frame = OpenGrid(GridItem({Column({QStringLiteral("FieldName = 'amount'"), QStringLiteral("Width = 90"),
                                                       QStringLiteral("Alignment = taRightJustify"),
                                                       QStringLiteral("Caption = 'Amount due'")}),
                                               Column({QStringLiteral("FieldName = 'name'"), QStringLiteral("Width = 80")})}));
        const QFont font = frame->DBGridEh1->font();
        const QFontMetrics metrics(font);
        // The font and metrics are read from the grid itself, so the expected row height and
        // indent follow whatever font it uses.
        return {frame, font, metrics.height() + metrics.height() / 4, metrics.horizontalAdvance(u'i')};
    }
    // The width of every visible column: printed at it, the grid keeps its scale.
    static int FullWidth(TGridFrame* frame)
    {
        int width = 0;
        for (int i = 0; i < int(frame->DBGridEh1->Columns().size()); ++i)
            if (frame->DBGridEh1->Columns()[size_t(i)].Visible)
                width += frame->DBGridEh1->columnWidth(i);
        // Only visible columns are summed, and the result is never less than the grid's own width.
        return std::max(width, frame->DBGridEh1->width());
    }
};

TEST_F(GridPrint, RowsStopOnceARowStartsBelowTheRectangle)
{
    const PrintSetup s = Prepare();
    ASSERT_NE(s.frame, nullptr);
    const int width = FullWidth(s.frame);
    struct Case {
        int height;
        QStringList drawn;
    } cases[] = {
        {s.rowHeight * 3 + 1, {"Ann", "Bob", "Cy"}}, // the third row starts inside and overhangs
        {s.rowHeight * 3, {"Ann", "Bob"}},
        {s.rowHeight * 10, {"Ann", "Bob", "Cy", "Dee"}},
    };
    for (const Case& c : cases) {
        // The recording surface is 50 px taller than the rectangle, so text that overhangs the
        // rectangle is still captured.
        const test::PaintedTexts texts = test::RecordTexts(QSize(width, c.height + 50), [&](QPainter& painter) {
            s.frame->PrintTo(painter, QRect(0, 0, width, c.height));
        });
        QStringList names;
        for (const test::PaintedText& text : texts)
            if (QStringList{"Ann", "Bob", "Cy", "Dee"}.contains(text.text))
                names << text.text;
        EXPECT_EQ(names, c.drawn) << c.height;
        ASSERT_FALSE(texts.empty());
        // The header is painted first, so the first text is the first column's title.
        EXPECT_EQ(texts[0].text, QStringLiteral("Amount due")) << "the header writes the column titles";
    }
}

TEST_F(GridPrint, RightAlignedTextEndsOneIndentBeforeTheColumnEdge)
{
    const PrintSetup s = Prepare();
    ASSERT_NE(s.frame, nullptr);
    const int width = FullWidth(s.frame);
    // Column 0 starts at x 0, so its width is also the x of its right edge.
    const int columnRight = s.frame->DBGridEh1->columnWidth(0);
    const test::PaintedTexts texts = test::RecordTexts(QSize(width, 300), [&](QPainter& painter) {
        s.frame->PrintTo(painter, QRect(0, 0, width, 300));
    });
    const QFontMetricsF metrics(s.font);
    for (const char* value : {"1234.5", "-7.25", "42"}) {
        const test::PaintedTexts found = test::TextsSaying(texts, QString::fromUtf8(value));
        ASSERT_EQ(found.size(), 1u) << value;
        const double end = found[0].at.x() + metrics.horizontalAdvance(QString::fromUtf8(value));
        // With a 90 px column and a 4 px indent, a right-aligned value ends at 86 and "Ann" in the
        // next column starts at 94.
        EXPECT_NEAR(end, columnRight - s.indent, 1.0) << value;
    }
    const test::PaintedTexts names = test::TextsSaying(texts, QStringLiteral("Ann"));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_NEAR(names[0].at.x(), columnRight + s.indent, 1.0) << "left-aligned text starts one indent in";
}

// Narrower than its columns: every visible column prints, scaled; a number
// shows whole (in a smaller font) or as "#" marks, never cut to other digits.
TEST_F(GridPrint, EveryColumnPrintsInANarrowRectangleAndNumbersStayWhole)
{
    const PrintSetup s = Prepare();
    ASSERT_NE(s.frame, nullptr);
    // The columns without settings still print, under their field names.
    const QStringList titles = {"Amount due", "name", "born", "code", "colour", "note"};
    for (const int width : {FullWidth(s.frame) / 2, FullWidth(s.frame) / 8}) {
        SCOPED_TRACE(width);
        const test::PaintedTexts texts = test::RecordTexts(QSize(width, 300), [&](QPainter& painter) {
            s.frame->PrintTo(painter, QRect(0, 0, width, 300));
        });
        QStringList drawn;
        for (const test::PaintedText& text : texts)
            drawn << text.text;
        // In an eighth of the width the last name may be cut to "D…" or to "…" alone.
        EXPECT_TRUE(drawn.contains(QStringLiteral("Dee")) || drawn.contains(QStringLiteral("D…"))
                    || drawn.contains(QStringLiteral("…")))
            << drawn.join(u'|').toStdString();
        for (const QString& title : titles)
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                    [&](const QString& t) { return t == title || (t.endsWith(u'…') && title.startsWith(t.chopped(1))); }))
                << title.toStdString() << " in " << drawn.join(u'|').toStdString();
        for (const char* amount : {"1234.5", "-7.25", "42"}) {
            const QString number = QString::fromUtf8(amount);
            const bool whole = drawn.contains(number);
            // Any all-"#" text counts as the marked form of an amount.
            const bool marked = std::any_of(drawn.begin(), drawn.end(), [](const QString& t) {
                return !t.isEmpty() && t == QString(t.size(), u'#');
            });
            EXPECT_TRUE(whole || marked) << amount << " in " << drawn.join(u'|').toStdString();
        }
        for (const QString& text : drawn)
            for (const char* amount : {"1234.5", "-7.25"})
                EXPECT_FALSE(text.size() > 2 && text.endsWith(u'…') && QString::fromUtf8(amount).startsWith(text.chopped(1)))
                    << text.toStdString() << " cuts " << amount;
    }
}

TEST_F(GridPrint, ALineBreakPrintsAsABlank)
{
    // One value holds a bare line feed and the other a CR LF pair; each break is expected to print
    // as a single space.
    TGridFrame* frame = OpenGrid(QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid1"),
                                           QStringLiteral("SELECT 'Line one' || char(10) || 'line two' AS a, "
                                                          "'A' || char(13) || char(10) || 'B' AS b")));
    ASSERT_NE(frame, nullptr);
    // Twice the full width leaves room for both values on one line.
    const int width = FullWidth(frame) * 2;
    const test::PaintedTexts texts = test::RecordTexts(QSize(width, 200), [&](QPainter& painter) {
        frame->PrintTo(painter, QRect(0, 0, width, 200));
    });
    EXPECT_EQ(test::TextsSaying(texts, QStringLiteral("Line one line two")).size(), 1u);
    EXPECT_EQ(test::TextsSaying(texts, QStringLiteral("A B")).size(), 1u);
}

TEST_F(GridPrint, TheHeaderIsSilverTheCursorStaysAndAVeryWideGridStillEnds)
{
    const PrintSetup s = Prepare();
    ASSERT_NE(s.frame, nullptr);
    TDataSet* data = s.frame->DBGridEh1->DataSet();
    ASSERT_NE(data, nullptr);
    // Two Next calls put the dataset cursor on the third person, Cy.
    data->Next();
    data->Next();
    const int width = s.frame->DBGridEh1->width();
    for (const QSize size : {QSize(width, 200), QSize(12, 200)}) { // the narrow one cannot reach the ratio
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            s.frame->PrintTo(painter, QRect(QPoint(0, 0), size));
        }
        // Silver between the column lines of the header row.
        int silver = 0;
        for (int x = 0; x < size.width(); ++x)
            silver += image.pixelColor(x, 1) == QColor(0xC0, 0xC0, 0xC0);
        EXPECT_GE(silver, size.width() / 3) << size.width();
        // After each print the dataset cursor is still on Cy, so printing does not leave it moved.
        EXPECT_EQ(data->FieldByName("name").AsString(), QStringLiteral("Cy")) << size.width();
    }
    EXPECT_EQ(s.frame->DBGridEh1->currentIndex().row(), 2);
}

// --- rows on demand ---

const QString kBigTable = QStringLiteral(R"(
CREATE TABLE big (id INTEGER, name TEXT, amount REAL, born DATE, code TEXT);
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 1000000)
INSERT INTO big SELECT x, 'name' || x, x * 0.5, date('2000-01-01', '+' || (x % 9000) || ' days'), 'c' || (x % 97) FROM n;
)");

TEST_F(GridFrames, AMillionRowQueryOpensWithOneBatchAndScrollsToTheEnd)
{
    test::CreateDatabaseFile(databaseFile, kBigTable);
    Open({{QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Big"),
                     QStringLiteral("SELECT id, name, amount, born, code FROM big ORDER BY rowid"), {}),
           800, 600}});
    TGridFrame* frame = FrameOf<TGridFrame>(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
    TDBGridEh* grid = frame->DBGridEh1;
    // The first paint is what makes the grid ask for rows; after it only one fetch batch is
    // expected to be held.
    test::Grabbed(grid->viewport());
    auto* query = dynamic_cast<TQueryDataSet*>(grid->DataSet());
    ASSERT_NE(query, nullptr);
    const int batch = query->FetchBatchSize();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(query->FetchedViewCount(), batch) << "the first screen needed one batch";
    EXPECT_EQ(grid->model()->rowCount(), batch);
    EXPECT_TRUE(query->CanFetchMore());

    // Each fetch at the end doubles the rows held, up to 65536 more at a time:
    // the end is a few dozen fetches away, not a thousand.
    int fetches = 0;
    // Each pass scrolls to the bottom so the grid asks for more rows. The growth is checked
    // against min(held, 65536): with 100 held the next count must be at least 200 and below 200 +
    // batch.
    for (int held = batch; fetches < 40 && grid->model()->canFetchMore(QModelIndex()); ++fetches) {
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const int now = grid->model()->rowCount();
        // The final fetch may bring fewer rows than the rule, so growth is checked only while more
        // rows remain.
        if (query->CanFetchMore()) {
            EXPECT_GE(now - held, std::min(held, 65536)) << "fetch " << fetches;
            EXPECT_LT(now - held, std::min(held, 65536) + batch) << "fetch " << fetches;
        }
        // The growth rule is only checked while more rows remain; the loop stops after 40 passes
        // even if fetching has not finished.
        held = now;
    }
    EXPECT_LT(fetches, 25);
    EXPECT_EQ(grid->model()->rowCount(), 1000000);
    EXPECT_FALSE(query->CanFetchMore());
    EXPECT_EQ(query->RecordCount(), 1000000);
    // The last fetch leaves the view where it was; one more move reaches the end.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The row 2 px above the viewport's bottom edge is the last row on screen.
    const int last = grid->rowAt(grid->viewport()->height() - 2);
    EXPECT_GT(last, 999900);
    // The ids start at 1 in rowid order, so the last model row, index 999999, holds 1000000.
    EXPECT_EQ(grid->model()->index(999999, 0).data().toString(), QStringLiteral("1000000"));
}

} // namespace
} // namespace vornal
