// Saved views: written as lines, read back whole, refused when damaged, and
// applied to a cube that changed since.
#include "CubeFile.h"
#include "Exception.h"
#include "OlapControl.h"
#include "OlapFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vornal::olap {
namespace {

// Texts that stress the line format: empty, edge spaces, tab, line breaks, backslash sequences
// that look like escapes, key-like text, markup, non-ASCII with a character outside the BMP, and
// control characters.
const QStringList kAwkwardTexts{"plain", "", " leading and trailing ", "tab\there", "new\nline\r\n",
                                "back\\slash\\u0041", "Rows=x", "<script>&amp;", QString::fromUtf8("Zürich € 東京 😀"),
                                QString(QChar(0x7F)) + QChar(1)};

TEST(CubeView, AnyMemberTextSurvivesTheLines)
{
    SavedView view;
    view.cube = QString::fromUtf8("Sälës\t2");
    view.layout.rows = {"Region", "Product"};
    view.layout.columns = {"Year"};
    view.layout.measures = {"Amount", "Orders"};
    view.layout.totals = false;
    for (const QString& text : kAwkwardTexts) {
        view.layout.hiddenMembers["Product"].insert(text);
        view.layout.collapsedRows.insert({text});
        view.layout.collapsedColumns.insert({"2024", text});
    }
    const QStringList lines = WriteViewLines(view);
    // Each written line may hold only a tab or printable ASCII, so every other character has to be
    // escaped.
    for (const QString& line : lines)
        for (QChar c : line)
            ASSERT_TRUE(c == '\t' || (c.unicode() >= 0x20 && c.unicode() < 0x7F)) << line.toStdString();
    const SavedView back = ReadViewLines(lines);
    EXPECT_EQ(back.cube, view.cube);
    EXPECT_EQ(back.layout, view.layout);
}

TEST(CubeView, DamagedViewsAreRefused)
{
    // An aggregate SavedView: cube "Sales", one row, column and measure, nothing hidden or
    // collapsed, totals on.
    const QStringList good = WriteViewLines({"Sales", {{"Region"}, {"Year"}, {"Amount"}, {}, {}, {}, true}});
    const std::vector<std::pair<const char*, QStringList>> cases{
        {"empty", {}},
        {"no version line", good.mid(1)},
        {"another version", QStringList{"CubeView=2"} + good.mid(1)},
        {"unknown key", good + QStringList{"Colour=red"}},
        {"line without a key", good + QStringList{"just text"}},
        {"bad escape", good + QStringList{"Hidden=Region\tNo\\qrth"}},
        {"cut escape", good + QStringList{"Hidden=Region\tNorth\\"}},
        {"short unicode escape", good + QStringList{"Hidden=Region\t\\u00"}},
        {"unicode escape with a sign", good + QStringList{"Hidden=Region\t\\u+041"}},
        {"hidden member without its dimension", good + QStringList{"Hidden=North"}},
        {"totals neither 0 nor 1", good + QStringList{"Totals=yes"}},
    };
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        try {
            ReadViewLines(lines);
            ADD_FAILURE() << "read without an error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "The saved view of the cube cannot be read.");
        }
    }
}

class CubeViewOverTheTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        test::WriteSalesFacts(dir_.filePath("facts.db"));
        test::WriteText(dir_.filePath("sales.volap"), test::SalesEtlText());
        // Runs the tool on the ETL file over the facts database, and each test needs it to exit
        // with 0.
        ASSERT_EQ(test::RunTool(dir_.filePath("sales.volap")).exitCode, 0);
    }
    QString cubeFile() const { return dir_.filePath("sales.cube"); }

    // Open the cube as the frames do without a view.
    void open(OlapControl& control)
    {
        control.Close();
        auto source = control.OpenCubeFile(cubeFile(), 0);
        // value(0) gives an empty string when a list is empty. The first of each list is bound, as
        // in the "bind Sales, Amount" call of loading.
        const QString first = source->FirstList().value(0);
        control.Bind(source, first, source->SecondList(first).value(0));
        control.SetActive(true);
    }
    // Apply saved lines as the frames do with a view.
    void applyView(OlapControl& control, const QStringList& lines)
    {
        test::WriteText(dir_.filePath("view.cub"), lines.join('\n'));
        // The same order of calls that loading with a view logs: deactivate, close, load the view,
        // bind, set the cube file, activate.
        control.SetActive(false);
        control.Close();
        auto source = control.LoadView(dir_.filePath("view.cub"));
        const QString first = source->FirstList().value(0);
        control.Bind(source, first, source->SecondList(first).value(0));
        control.SetCubeFile(cubeFile());
        control.SetActive(true);
    }

    QTemporaryDir dir_;
};

TEST_F(CubeViewOverTheTool, OpeningShowsTheDefaultLayoutWithTheFirstMeasure)
{
    OlapControl control;
    open(control);
    EXPECT_EQ(control.Layout().rows, QStringList{"Region"});
    EXPECT_EQ(control.Layout().columns, QStringList{"Year"});
    EXPECT_EQ(control.Layout().measures, QStringList{"Amount"});
}

TEST_F(CubeViewOverTheTool, AViewSurvivesARebuildThatRemovedAMember)
{
    OlapControl control;
    open(control);
    PivotLayout layout = control.Layout();
    layout.rows = {"Region", "Product"};
    layout.measures = {"Orders", "Amount"};
    layout.hiddenMembers = {{"Product", {"Cocoa", "Tea"}}};
    layout.collapsedRows = {{"West"}, {"North"}};
    control.SetLayout(layout);
    const QStringList saved = control.SaveViewLines();
    const QStringList table = control.HtmlPage();

    OlapControl reopened;
    applyView(reopened, saved);
    // The view applied to a new control gives the very same HTML page.
    EXPECT_EQ(reopened.HtmlPage(), table);

    // The rebuilt cube has no region West and no product Cocoa any more.
    test::ExecSql(dir_.filePath("facts.db"), "DELETE FROM facts WHERE region = 'West' OR product = 'Cocoa'");
    ASSERT_EQ(test::RunTool(dir_.filePath("sales.volap")).exitCode, 0);
    applyView(reopened, saved);
    PivotLayout expected = layout;
    // Hidden members and collapsed paths that name a member gone from the rebuilt cube are
    // dropped, and those still present are kept.
    expected.hiddenMembers = {{"Product", {"Tea"}}};
    expected.collapsedRows = {{"North"}};
    EXPECT_EQ(reopened.Layout(), expected);
}

TEST_F(CubeViewOverTheTool, AFailedOpenKeepsWhatTheControlShowed)
{
    OlapControl control;
    open(control);
    const QStringList before = control.HtmlPage();
    // The text starts like a cube file but is cut short, so setting it must fail as damaged.
    test::WriteText(dir_.filePath("broken.cube"), "VOLAPCUB and nothing else");
    try {
        control.SetCubeFile(dir_.filePath("broken.cube"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Cube file " + dir_.filePath("broken.cube") + " is damaged.");
    }
    // After the failed SetCubeFile the control still shows the page it had before.
    EXPECT_EQ(control.HtmlPage(), before);
}

} // namespace
} // namespace vornal::olap
