// The HTML export and the table lines taken from exported pages.
#include "CubeHtml.h"
#include "CubeTempFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace vornal::olap {
namespace {

OlapCube markupCube()
{
    OlapCube cube;
    cube.name = "Cube <&>";
    cube.factCount = 3;
    // The member and dimension texts hold <, >, & and quotes, which the exported table must
    // escape.
    cube.dimensions.push_back({"Region \"R\"", {"<script>alert(1)</script>", "A&B"}, {0, 1, 1}});
    // Member 0 gets fact 0 (1234.5). Member 1 gets facts 1 and 2 (0.25 + 1000000 = 1000000.25),
    // and the grand total is 1001234.75.
    cube.measures.push_back({"Amount <€>", Aggregation::Sum, {1234.5, 0.25, 1000000}, {0, 0, 0}});
    cube.defaultLayout = {{"Region \"R\""}, {}, {"Amount <€>"}};
    return cube;
}

TEST(CubeHtml, EachMeasureShowsCentsOnlyWhenOneOfItsCellsHasThem)
{
    OlapCube cube = markupCube();
    // A Count measure over three facts totals 3. "Whole" sums to 1000 + 2 + 3 = 1005 and no cell
    // has cents, so it shows none.
    cube.measures.push_back({"Facts", Aggregation::Count, {1, 1, 1}, {0, 0, 0}});
    cube.measures.push_back({"Whole", Aggregation::Sum, {1000, 2, 3}, {0, 0, 0}});
    PivotLayout layout;
    layout.rows = cube.defaultLayout.rows;
    layout.measures = {"Amount <€>", "Facts", "Whole"};
    const QStringList table = TableLines(PivotHtmlPage(cube.name, ComputePivot(cube, layout), FormatSettings::invariant()));
    // The last table line is </TABLE>, so the grand total row is the one before it.
    const QString grandTotal = table[table.size() - 2];
    EXPECT_TRUE(grandTotal.contains("<TD class=\"num\">1,001,234.75</TD><TD class=\"num\">3</TD>"
                                    "<TD class=\"num\">1,005</TD>"))
        << grandTotal.toStdString();
    // The first member's row shows 1,234.50 with cents because another cell of the same measure
    // has cents.
    EXPECT_TRUE(table.join(u'\n').contains("<TD class=\"num\">1,234.50</TD><TD class=\"num\">1</TD>"));
}

TEST(CubeHtml, TheTableIsEscapedAndUsesTheFormatSettings)
{
    const OlapCube cube = markupCube();
    PivotLayout layout;
    layout.rows = cube.defaultLayout.rows;
    layout.measures = cube.defaultLayout.measures;
    FormatSettings format = FormatSettings::defaults();
    format.decimalSeparator = u',';
    format.thousandSeparator = u'.';
    const QStringList page = PivotHtmlPage(cube.name, ComputePivot(cube, layout), format);
    const QString html = page.join('\n');
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("<TH>&lt;script&gt;alert(1)&lt;/script&gt;</TH>"));
    EXPECT_TRUE(html.contains("<TH>A&amp;B</TH>"));
    EXPECT_TRUE(html.contains("<TH>Region &quot;R&quot;</TH>"));
    EXPECT_TRUE(html.contains("<TITLE>Cube &lt;&amp;&gt;</TITLE>"));
    EXPECT_TRUE(html.contains(QString::fromUtf8("<TH>Amount &lt;€&gt;</TH>")));
    // 1234.5 shows as 1.234,50 because the format swaps the separators, and it keeps two decimals
    // like the other cells of its measure.
    EXPECT_TRUE(html.contains("<TD class=\"num\">1.234,50</TD>")) << "the measure's cells show cents alike";
    EXPECT_TRUE(html.contains("<TD class=\"num\">1.000.000,25</TD>"));
    EXPECT_TRUE(html.contains("<TD class=\"num\">1.001.234,75</TD>")) << "grand total";
    const QStringList table = TableLines(page);
    ASSERT_GE(table.size(), 2);
    EXPECT_TRUE(table.first().startsWith("<TABLE"));
    EXPECT_EQ(table.last(), "</TABLE>");
    // The page has nine lines outside the table, and TableLines drops all of them.
    EXPECT_EQ(table.size(), page.size() - 9) << "everything but the page around the table";
}

TEST(CubeHtml, TableLinesTakeOnlyTheTables)
{
    const std::vector<std::tuple<const char*, QStringList, QStringList>> cases{
        {"two tables with text between",
         {"<HTML>", "<TABLE a>", "<TR>1</TR>", "</TABLE>", "between", "<TABLE b>", "<TR>2</TR>", "</TABLE>", "</HTML>"},
         {"<TABLE a>", "<TR>1</TR>", "</TABLE>", "<TABLE b>", "<TR>2</TR>", "</TABLE>"}},
        {"nested tables",
         {"x", "<TABLE>", "<TR><TD>", "<TABLE inner>", "<TR>in</TR>", "</TABLE>", "</TD></TR>", "</TABLE>", "y"},
         {"<TABLE>", "<TR><TD>", "<TABLE inner>", "<TR>in</TR>", "</TABLE>", "</TD></TR>", "</TABLE>"}},
        {"lower-case tags", {"<table>", "<tr>1</tr>", "</table>"}, {}},
        {"both tags on one line", {"before", "<TABLE><TR>1</TR></TABLE>", "after"}, {"<TABLE><TR>1</TR></TABLE>"}},
        {"no table", {"<HTML>", "</HTML>"}, {}},
    };
    for (const auto& [name, lines, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TableLines(lines), expected);
    }
}

TEST(CubeTempFiles, SnapshotNamesTakeTheFirstFreeNumber)
{
    const QString folder = CubeTempFolder();
    // The mask covers Qt's group and other permission bits, which must all be clear.
    EXPECT_EQ(QFileInfo(folder).permissions().toInt() & 0x0077, 0) << "only the owner may enter the folder";
    EXPECT_EQ(QFileInfo(folder).permissions() & QFile::ExeOwner, QFile::ExeOwner);
    // An existing snapa1.htm takes the number 1, so the next .htm name has to get 2.
    QFile leftover(folder + "snapa1.htm");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    const QString html = CreateSnapshotFile("snapa", "htm");
    EXPECT_EQ(html, folder + "snapa2.htm");
    EXPECT_EQ(CreateSnapshotFile("snapa", "png"), folder + "snapa1.png") << "each extension counts on its own";
    {
        // The remover deletes the file when its scope ends, which frees the number 2 again for the
        // last call.
        TempFileRemover remover(html);
    }
    EXPECT_FALSE(QFileInfo::exists(html));
    EXPECT_EQ(CreateSnapshotFile("snapa", "htm"), folder + "snapa2.htm");
}

TEST(CubeTempFiles, ThreadsNeverShareASnapshotName)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 25;
    std::vector<std::vector<QString>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kEach; ++i)
                names[t].push_back(CreateSnapshotFile("snapb", "htm"));
        });
    for (std::thread& t : threads)
        t.join();
    std::set<QString> all;
    for (const auto& list : names)
        all.insert(list.begin(), list.end());
    // Eight threads make 25 names each, so all 200 must differ for no two calls to have shared a
    // name.
    EXPECT_EQ(all.size(), size_t{kThreads * kEach});
    // Names sort as strings, so the smallest of them is the one with the number 1.
    EXPECT_EQ(*all.begin(), CubeTempFolder() + "snapb1.htm");
}

} // namespace
} // namespace vornal::olap
