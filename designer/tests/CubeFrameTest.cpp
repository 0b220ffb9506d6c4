// The desktop cube frame: the pivot over the item's cube, drilling, the
// printed picture of the view, and a damaged cube in the panel.
#include "CubeFile.h"
#include "CubeTempFiles.h"
#include "FramesFixture.h"
#include "FrmCube.h"
#include "PaintedTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QToolButton>

namespace vornal {
namespace {

using desktop::TCubeFrame;

QString CubeItem(const QString& cubeFile)
{
    // The item is written in the form's text layout, with \r\n line endings and the indentation of
    // an object nested in a form. The cube path is inserted as test::ComponentString renders it.
    return QStringLiteral("    object Cube1: TDashboardCube\r\n      Caption = 'Cube'\r\n      Cube = %1\r\n    end\r\n")
        .arg(test::ComponentString(cubeFile));
}

class CubeFrames : public test::FramesFixture {
protected:
    // Writes a four-fact cube. Each dimension lists its members, then one member index per fact.
    // Facts 0 to 3 are North/Cocoa/2023 = 10, North/Tea/2024 = 20, South/Tea/2023 = 30 and
    // South/Tea/2024 = 40. South therefore has no Cocoa row, and the grand total is 100.
    void SetUp() override
    {
        FramesFixture::SetUp();
        olap::OlapCube cube;
        cube.name = "Sales";
        cube.factCount = 4;
        cube.dimensions.push_back({"Region", {"North", "South"}, {0, 0, 1, 1}});
        cube.dimensions.push_back({"Product", {"Cocoa", "Tea"}, {0, 1, 1, 1}});
        cube.dimensions.push_back({"Year", {"2023", "2024"}, {0, 1, 0, 1}});
        cube.measures.push_back({"Amount", olap::Aggregation::Sum, {10, 20, 30, 40}, {0, 0, 0, 0}});
        cube.defaultLayout = {{"Region", "Product"}, {"Year"}, {"Amount"}};
        cubeFile = dir.filePath("sales.cube");
        olap::WriteCubeFile(cube, cubeFile);
    }
    // Joins the texts of the first two columns, which hold the Region and Product headers, of each
    // row from firstRow on; the tests pass 1 to skip the column header row.
    static QStringList RowHeaders(const QTableWidget* grid, int firstRow)
    {
        QStringList texts;
        for (int r = firstRow; r < grid->rowCount(); ++r) {
            QString text;
            for (int c = 0; c < 2; ++c)
                if (grid->item(r, c))
                    text += grid->item(r, c)->text();
            texts << text;
        }
        return texts;
    }

    QString cubeFile;
};

TEST_F(CubeFrames, ThePivotShowsTheCubeAndDrillsOnItsHeaders)
{
    Open({{CubeItem(cubeFile), 420, 300}});
    auto* frame = FrameOf<TCubeFrame>(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_EQ(frame->Cube1->Grid()->frameShape(), QFrame::NoFrame);
    const QTableWidget* grid = frame->Cube1->Grid();
    // Row 3 is North/Tea. Its only fact, 20, falls in 2024, so its 2023 cell at column 2 is empty.
    // Row 6 holds the grand total 10+20+30+40 = 100 at column 4.
    EXPECT_EQ(RowHeaders(grid, 1), QStringList({"- North", "Cocoa", "Tea", "- South", "Tea", "Grand Total"}));
    EXPECT_EQ(grid->item(3, 2)->text(), "") << "North/Tea has nothing in 2023";
    EXPECT_EQ(grid->item(3, 3)->text(), "20");
    EXPECT_EQ(grid->item(6, 4)->text(), "100");

    // Collapsing North folds its two product rows into one, whose total at column 4 is 10+20 = 30.
    EXPECT_TRUE(frame->Cube1->ToggleHeader(1, 0)); // North collapses
    QCoreApplication::processEvents();
    EXPECT_EQ(RowHeaders(grid, 1), QStringList({"+ North", "- South", "Tea", "Grand Total"}));
    EXPECT_EQ(grid->item(1, 4)->text(), "30");
    // ToggleHeader returns false when the cell has nothing to expand or collapse; the second call
    // on (1, 0) opens North again.
    EXPECT_FALSE(frame->Cube1->ToggleHeader(2, 1)) << "a leaf has nothing to drill";
    EXPECT_TRUE(frame->Cube1->ToggleHeader(1, 0));
    EXPECT_EQ(RowHeaders(grid, 1).first(), "- North");
}

// The cells as text in the rectangle, with the "+" and "-" of the row
// headers, from its top; at the view's scale, the same cells at any size.
TEST_F(CubeFrames, PrintToWritesTheCellsAsTextWithTheirMarks)
{
    Open({{CubeItem(cubeFile), 420, 300}});
    auto* frame = FrameOf<TCubeFrame>(0);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->Cube1->ToggleHeader(1, 0)); // North drilled out
    const QTableWidget* grid = frame->Cube1->Grid();
    QStringList shown;
    // Collects every non-empty cell text row by row; the printed texts must match this list in the
    // same order.
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->item(r, c) && !grid->item(r, c)->text().isEmpty())
                shown << grid->item(r, c)->text();
    ASSERT_TRUE(shown.contains(QStringLiteral("+ North")) && shown.contains(QStringLiteral("- South")))
        << shown.join(u'|').toStdString();
    // The first size is the view's own width of 420; the second is three times that. The topmost
    // text must lie below the rectangle's top and within 40 px scaled by width / 420, so within
    // 120 px at 1260.
    for (const QSize size : {QSize(420, 700), QSize(1260, 2100)}) {
        SCOPED_TRACE(size.width());
        const QRect rect(QPoint(50, 100), size);
        const test::PaintedTexts texts = test::RecordTexts(QSize(1400, 2300), [&](QPainter& painter) {
            frame->PrintTo(painter, rect);
        });
        QStringList printed;
        double highest = 1e9;
        for (const test::PaintedText& text : texts) {
            printed << text.text;
            highest = std::min(highest, text.at.y());
        }
        EXPECT_EQ(printed, shown);
        EXPECT_GT(highest, rect.top());
        EXPECT_LT(highest, rect.top() + 40 * size.width() / 420);
    }
}

TEST_F(CubeFrames, TheBarsButtonsWrapInANarrowPanelAndKeepAFewLettersWithTheWholeTextInTheirTooltip)
{
    Open({{CubeItem(cubeFile), 420, 300}});
    auto* frame = FrameOf<TCubeFrame>(0);
    ASSERT_NE(frame, nullptr);
    struct Case {
        int width;
        bool oneLine; // the bar's buttons side by side
        bool elided;  // some button shortened
    } cases[] = {{100, false, true}, {160, false, false}, {260, false, false}, {900, true, false}};
    const QStringList names = {"PivotDimension_Region", "PivotDimension_Product", "PivotDimension_Year", "PivotMeasures"};
    const QStringList whole = {"Region (rows)", "Product (rows)", "Year (columns)", "Amount"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Panel(0)->resize(c.width, 300);
        QCoreApplication::processEvents();
        const QWidget* pivot = frame->Cube1;
        bool anyElided = false;
        QList<int> tops;

        for (int i = 0; i < names.size(); ++i) {
            const auto* button = pivot->findChild<QToolButton*>(names[i]);
            ASSERT_NE(button, nullptr) << names[i].toStdString();
            EXPECT_EQ(button->toolTip(), whole[i]);
            const QString shown = button->text();
            if (shown != whole[i]) {
                anyElided = true;
                // A shortened text ends with the ellipsis character U+2026. chopped(1) drops that
                // character, so the letters that remain must be the start of the whole text.
                EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_GE(shown.size(), 4) << "a few letters stay: " << shown.toStdString();
                EXPECT_TRUE(whole[i].startsWith(shown.chopped(1))) << shown.toStdString();
            }
            // Seen whole on the pivot, and its text within its own width.
            const QRect bounds(button->mapTo(pivot, QPoint(0, 0)), button->size());
            EXPECT_TRUE(pivot->rect().contains(bounds)) << names[i].toStdString() << " at " << bounds.x() << "+" << bounds.width() << " in " << pivot->width();
            EXPECT_LT(button->fontMetrics().horizontalAdvance(shown), button->width()) << names[i].toStdString();
            tops << bounds.top();
        }
        // One line means every button has the same top.
        EXPECT_EQ(std::all_of(tops.begin(), tops.end(), [&](int top) { return top == tops.front(); }), c.oneLine);
        EXPECT_EQ(anyElided, c.elided);
        // The grid below the bar.
        const auto* grid = pivot->findChild<QTableWidget*>(QStringLiteral("PivotGrid"));
        ASSERT_NE(grid, nullptr);
        // The grid starts below the top of the lowest button.
        EXPECT_GT(grid->geometry().top(), *std::max_element(tops.begin(), tops.end()));
    }
}

TEST_F(CubeFrames, ADamagedCubeShowsItsMessageInThePanel)
{
    QFile file(cubeFile);
    // Cutting the file down to 40 bytes damages it; the panel's message must name the file's full
    // path.
    ASSERT_TRUE(file.resize(40));
    Open({{CubeItem(cubeFile), 420, 300}});
    ASSERT_NE(Panel(0)->ErrorLabel(), nullptr);
    EXPECT_EQ(Panel(0)->ErrorLabel()->text(), "Cube file " + cubeFile + " is damaged.");
}

} // namespace
} // namespace vornal
