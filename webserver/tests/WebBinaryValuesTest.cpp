// Binary values and texts holding control characters, on a SQLite database
// natively and over its ODBC driver, through the shipped items and their web
// frames: a blob is "(BLOB)" wherever an item shows a value, and no control
// character reaches the page.
#include "FrameTestSupport.h"
#include "OdbcTestSupport.h"

#include "ChartBuilder.h"
#include "ChartItemSettings.h"
#include "DashboardBar.h"
#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "TestPaths.h"
#include "WebDashboardCube.h"
#include "WebDashboardGrid.h"

namespace vornal::web::test {
namespace {

// v has no declared type: a text, a blob, a text with NUL and ESC, in one column.
const char* kRows = "CREATE TABLE t (id INTEGER, v, n REAL);"
                    "INSERT INTO t VALUES (1, 'North', 5), (2, X'001B5B00FF', 3),"
                    " (3, 'a' || char(0) || 'b' || char(27) || '[31m', 2);";

// Gathers every character below space other than newline, carriage return and tab, each written as
// a backslash-x escape with two lowercase hex digits. An empty result therefore means the text
// holds none of them; a text holding char(0) gives "\x00".
QString ControlCharacters(const QString& text)
{
    QString found;
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\n' && c != u'\r' && c != u'\t')
            found += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar(u'0'));
    return found;
}

// Each test gets a SQLite file holding the rows of kRows in the test folder, and items are loaded
// over that file. tool_ is built from VORNAL_OLAP_TOOL and its path when the fixture is
// constructed, before any test body runs.
class BinaryValues : public FramePage {
protected:
    BinaryValues() : tool_("VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH) {}

    void SetUp() override
    {
        database_ = folder_.path() + QStringLiteral("/values.db");
        // SetUp runs before each test, so every test starts from a fresh file with the same three
        // rows.
        CreateDatabaseFile(database_, QString::fromLatin1(kRows));
    }

    // With odbc false, the project connects natively and names the file. With odbc true, it
    // connects through an ADO connection string for the SQLite ODBC driver on the same file, so
    // both routes read identical rows.
    void loadItems(const QList<TestPanel>& panels, bool odbc = false)
    {
        if (!odbc) {
            load(vornal::test::DashboardText(
                QStringLiteral("TConnectionSQLite"),
                {QStringLiteral("Connection.DatabaseName = %1").arg(ComponentString(database_))}, {}, panels));
            return;
        }
        UseTestOdbcIni();
        const QString text = SQLiteOdbcString(database_) + QStringLiteral(";Persist Security Info=True");
        load(vornal::test::DashboardText(QStringLiteral("TConnectionADO"),
                                         {QStringLiteral("Connection.ConnectionString = %1").arg(ComponentString(text))},
                                         {}, panels));
    }

    QString database_;
    ScopedEnv tool_;
};

// A parameter of false runs the native route and true runs the ODBC route; the instantiation names
// them Native and Odbc.
class BinaryValuesByRoute : public BinaryValues, public ::testing::WithParamInterface<bool> {};

TEST_P(BinaryValuesByRoute, ABlobIsBlobInTheGridTextAndChartAndNoControlCharacterReachesThePage)
{
    // In the ODBC case the test returns early, and so passes without checking anything, when the
    // SQLite ODBC driver library is not found.
    if (GetParam() && !CheckOdbcDriver(QStringLiteral("libsqlite3odbc.so")))
        return;
    const QString ascending = QStringLiteral("SELECT id, v, n FROM t ORDER BY id");
    // Descending order gives row 3, then the blob row 2, then North. The label checks below rely
    // on that order: labels[1] is the blob and labels[2] is North.
    const QString blobFirst = QStringLiteral("SELECT v, n FROM t ORDER BY id DESC");
    // Grid1 reads in id order, so the text comes before the blob. Grid2's union puts the blob row
    // first. Text1 sees only the blob, and Bar1 labels its bars by v.
    loadItems({{QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid1"), ascending)},
               {QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid2"),
                     QStringLiteral("SELECT v FROM t WHERE id = 2 UNION ALL SELECT v FROM t WHERE id <> 2"))},
               {QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text1"),
                     QStringLiteral("SELECT v FROM t WHERE id = 2"), {QStringLiteral("Text = '[%v%]'")})},
               {QueryItem(QStringLiteral("TDashboardBar"), QStringLiteral("Bar1"), blobFirst, {},
                     Series(QStringLiteral("TDashboardBarSeries"), QStringLiteral("S1"),
                            {QStringLiteral("YValues = 'n'"), QStringLiteral("XLabels = 'v'")}))}},
              GetParam());
    // Panels 0 to 3 are the four items in the order given, and none of them may show an error.
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(panel(p)->ErrorLabel()->isVisible()) << p << ": " << panel(p)->ErrorLabel()->text().toStdString();

    // Text first, then blob first: the memo path and the blob field alike.
    for (int p : {0, 1}) {
        auto* grid = frame<TGridFrame>(p);
        ASSERT_NE(grid, nullptr);
        QStringList cells;
        // Each row's cells are joined with bars, so a row holding the blob matches the "(BLOB)"
        // filter whichever column it sits in.
        for (const auto& row : grid->DataGrid()->rows())
            cells << row.cells.join(u'|');
        const QString blob = cells.filter(QStringLiteral("(BLOB)")).join(u'/');
        EXPECT_FALSE(blob.isEmpty()) << p << ": " << cells.join(u'/').toStdString();
        // Each grid must show North in exactly one row, so the plain text value is not replaced by
        // the blob marker.
        EXPECT_EQ(cells.filter(QStringLiteral("North")).size(), 1) << p;
    }

    auto* text = static_cast<TDashboardText*>(panel(2)->Item());
    // The item's own display text and its HTML form must both put the blob marker into the '[%v%]'
    // template.
    EXPECT_EQ(text->GetDisplayText(), QStringLiteral("[(BLOB)]"));
    EXPECT_EQ(TextItemHtml(*text), QStringLiteral("[(BLOB)]"));

    auto* bar = static_cast<TDashboardBar*>(panel(3)->Item());
    // The chart description is built from the item's settings and its data set, the same inputs
    // the web frame draws from.
    const ChartDescription chart = BuildChartDescription(ReadChartSettings(*bar), bar->DataSet());
    ASSERT_EQ(chart.series.size(), 1u);
    QStringList labels;
    for (const ChartPoint& point : chart.series[0].points)
        labels << point.label;
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[1], QStringLiteral("(BLOB)"));
    EXPECT_EQ(labels[2], QStringLiteral("North"));

    // The whole rendered page must carry the marker and no escaped control character, including
    // those from row 3's text.
    const QString html = QString::fromStdString(render());
    EXPECT_TRUE(html.contains(QStringLiteral("(BLOB)")));
    EXPECT_EQ(ControlCharacters(html), QString());
}

INSTANTIATE_TEST_SUITE_P(SQLite, BinaryValuesByRoute, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Odbc" : "Native"; });

TEST_F(BinaryValues, ACubeOverTheColumnNamesTheBlobAndKeepsControlCharactersOutOfThePage)
{
    // The cube reads values.db by a name relative to the folder, with v as the row dimension, id
    // as the column dimension and n summed.
    writeFile(folder_.path() + QStringLiteral("/cube.volap"),
              "[Cube]\nName=Values\nFile=cube.cube\nRows=Value\nColumns=Id\n"
              "[Source]\nDatabase=values.db\nSQL=SELECT v, id, n FROM t\n"
              "[Dimensions]\nValue=v\nId=id\n[Measures]\nAmount=n,Sum\n");
    const QString item = QStringLiteral("    object Cube1: TDashboardCube\r\n      Caption = 'Cube1'\r\n"
                                        "      Cube = %1\r\n      EtlFile = %2\r\n    end\r\n")
                             .arg(ComponentString(folder_.path() + QStringLiteral("/cube.cube")),
                                  ComponentString(folder_.path() + QStringLiteral("/cube.volap")));
    loadItems({{item, 400, 300}});
    ASSERT_FALSE(panel(0)->ErrorLabel()->isVisible()) << panel(0)->ErrorLabel()->text().toStdString();
    auto* cube = frame<TCubeFrame>(0);
    ASSERT_NE(cube, nullptr);
    const QString table = cube->TableLines().join(u'\n');
    EXPECT_TRUE(table.contains(QStringLiteral("(BLOB)"))) << table.toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("North")));
    const QString html = QString::fromStdString(render());
    EXPECT_EQ(ControlCharacters(html), QString());
}

} // namespace
} // namespace vornal::web::test
