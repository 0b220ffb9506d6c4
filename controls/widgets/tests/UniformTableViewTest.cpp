// The table view of one row height over a model of many computed rows: where
// rows lie as it scrolls, the cursor keys, the mouse, and what it paints.
#include "UniformTableView.h"
#include "WidgetTestSupport.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Checks TUniformTableView, whose rows all share one height, over NumberModel with four columns
// and 100000 rows, or 3 rows in FewRowsTest. The fixture fixes rows at 20 pixels, a row indicator
// 24 pixels wide and columns of 60. It then resizes the view so the viewport holds whole rows plus
// half a row, which makes aligning rows to the top different from aligning them to the bottom. The
// tests compare the scroll bar value with rowAt and rowViewportPosition, drive keys and clicks,
// and read painted pixels: the last row's background and the selection highlight.
constexpr int kRowHeight = 20;
const QColor kLastRowColor(Qt::red);

// Rows whose texts and colours come from their numbers; the vertical header
// marks row 2.
class NumberModel : public QAbstractTableModel {
public:
    explicit NumberModel(int rows) : rows_(rows) {}
    // Only the invisible root has rows; no index has children, so the model is a flat table.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1:%2").arg(index.row()).arg(index.column());
        // Only the last row gets a background, so a painted pixel tells whether that row is drawn
        // at the bottom.
        if (role == Qt::BackgroundRole && index.row() == rows_ - 1)
            return kLastRowColor;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // The vertical header has text only for row 2 and an empty string elsewhere.
        return orientation == Qt::Vertical ? QVariant(section == 2 ? QStringLiteral("\u25B8") : QString())
                                           : QVariant(QStringLiteral("Column %1").arg(section));
    }

private:
    int rows_;
};

class UniformTableViewTest : public ::testing::Test {
protected:
    explicit UniformTableViewTest(int rows = 100000) : model(rows)
    {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.SetRowHeight(kRowHeight);
        view.SetIndicatorWidth(24);
        for (int c = 0; c < 4; ++c)
            view.setColumnWidth(c, 60);
        view.resize(320, 240);
        view.show();
        QApplication::processEvents();
        // Room for half a row more, so that the rows line up with the top or
        // the bottom but not both.
        view.resize(320, 240 + kRowHeight / 2 - view.viewport()->height() % kRowHeight);
        QApplication::processEvents();
    }
    // Counts only whole rows; the half row left over does not add to the page.
    int Page() const { return view.viewport()->height() / kRowHeight; }
    int Rows() const { return model.rowCount(); }

    NumberModel model;
    TUniformTableView view;
};

TEST_F(UniformTableViewTest, RowsLieWhereTheScrollBarSaysAndTheLastOneEndsAtTheBottom)
{
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->maximum(), Rows() - Page());
    EXPECT_EQ(bar->pageStep(), Page());
    // Below the maximum, the row named by the value sits at y 0. For example, at 777 row 780 is at
    // 60, and the point (65, 41) falls in row 779, column 1, because x 65 is past the first
    // 60-pixel column.
    for (int value : {0, 1, 777, bar->maximum() - 1}) {
        bar->setValue(value);
        EXPECT_EQ(view.rowAt(0), value) << value;
        EXPECT_EQ(view.rowViewportPosition(value + 3), 3 * kRowHeight) << value;
        EXPECT_EQ(view.indexAt(QPoint(65, 2 * kRowHeight + 1)), model.index(value + 2, 1)) << value;
    }
    // At the maximum the rows align to the bottom instead: the last row ends exactly at the
    // viewport height, half a row shows at the top, and rowAt at the height returns -1.
    bar->setValue(bar->maximum());
    const int height = view.viewport()->height();
    EXPECT_EQ(view.rowViewportPosition(Rows() - 1) + kRowHeight, height);
    EXPECT_EQ(view.rowAt(height - 1), Rows() - 1);
    EXPECT_EQ(view.rowAt(height), -1);
    EXPECT_EQ(view.rowViewportPosition(Rows() - 1 - Page()), height - (Page() + 1) * kRowHeight)
        << "rows above the last keep their places";
    // Four 60-pixel columns end at 240, so the viewport's right edge hits no cell.
    EXPECT_FALSE(view.indexAt(QPoint(view.viewport()->width() - 1, 0)).isValid()) << "past the columns";

    // What is painted: the last row's colour along the bottom.
    const QImage image = view.viewport()->grab().toImage();
    // Three pixels above the bottom is the last row; 20 pixels higher is the row above it, which
    // is not coloured.
    EXPECT_EQ(image.pixelColor(5, height - 3), kLastRowColor);
    EXPECT_NE(image.pixelColor(5, height - kRowHeight - 3), kLastRowColor);
}

TEST_F(UniformTableViewTest, CursorKeysMoveTheCurrentRowAndScrollToIt)
{
    view.setColumnHidden(1, true);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int row, column;
    } cases[] = {
        {"down", Qt::Key_Down, Qt::NoModifier, 1, 0},
        {"page down", Qt::Key_PageDown, Qt::NoModifier, 1 + Page(), 0},
        {"page up", Qt::Key_PageUp, Qt::NoModifier, 1, 0},
        {"right skips the hidden column", Qt::Key_Right, Qt::NoModifier, 1, 2},
        {"end", Qt::Key_End, Qt::NoModifier, 1, 3},
        {"tab from the last column", Qt::Key_Tab, Qt::NoModifier, 2, 0},
        {"ctrl+end", Qt::Key_End, Qt::ControlModifier, Rows() - 1, 3},
        {"down at the last row", Qt::Key_Down, Qt::NoModifier, Rows() - 1, 3},
        {"home", Qt::Key_Home, Qt::NoModifier, Rows() - 1, 0},
        {"up", Qt::Key_Up, Qt::NoModifier, Rows() - 2, 0},
        {"ctrl+home", Qt::Key_Home, Qt::ControlModifier, 0, 0},
    };
    // The keys apply in order, each starting where the previous one left the cursor. After each
    // key, the current index, the selected row and the row lying wholly inside the viewport are
    // checked.
    for (const Case& c : cases) {
        key(&view, c.key, c.modifiers);
        EXPECT_EQ(view.currentIndex(), model.index(c.row, c.column)) << c.what;
        EXPECT_EQ(view.selectionModel()->selectedRows().value(0).row(), c.row) << c.what;
        const int top = view.rowViewportPosition(c.row);
        EXPECT_TRUE(top >= 0 && top + kRowHeight <= view.viewport()->height()) << c.what << " at " << top;
    }
}

TEST_F(UniformTableViewTest, ClicksOnACellOrTheRowIndicatorSelectItsRow)
{
    view.verticalScrollBar()->setValue(500);
    // At value 500, row 503 spans y 60 to 79, and x 70 falls in column 1.
    click(view.viewport(), QPoint(70, 3 * kRowHeight + 5));
    EXPECT_EQ(view.currentIndex(), model.index(503, 1));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(503, {}));

    // The row indicator lies left of the viewport, below the column titles.
    QWidget* indicator = view.childAt(view.viewport()->geometry().topLeft() + QPoint(-5, kRowHeight + 5));
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(indicator, view.horizontalHeader());
    // The same point, 5 pixels left of the viewport at y 25, is row 501 of the indicator: the top
    // row is 500, plus one row down. Clicking it selects only that row.
    click(indicator, indicator->mapFrom(&view, view.viewport()->geometry().topLeft() + QPoint(-5, kRowHeight + 5)));
    EXPECT_EQ(view.currentIndex().row(), 501);
    EXPECT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(501, {}));

    // Past the columns nothing changes.
    click(view.viewport(), QPoint(view.viewport()->width() - 2, 5));
    // A click right of the last column leaves the current row at 501.
    EXPECT_EQ(view.currentIndex().row(), 501);
}

class FewRowsTest : public UniformTableViewTest {
protected:
    FewRowsTest() : UniformTableViewTest(3) {}
};

TEST_F(FewRowsTest, AModelShorterThanTheViewNeitherScrollsNorFindsRowsBelowIt)
{
    // Three rows fit, so nothing scrolls. y 61 lies below the third row, which ends at 60, so
    // rowAt returns -1 there, and a click at y 100 changes nothing.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.rowAt(2 * kRowHeight + 1), 2);
    EXPECT_EQ(view.rowAt(3 * kRowHeight + 1), -1);
    const QModelIndex current = view.currentIndex();
    click(view.viewport(), QPoint(5, 5 * kRowHeight));
    EXPECT_EQ(view.currentIndex(), current);

    // The selected row is painted in the highlight colour, rows below the
    // last one in the base colour.
    view.selectionModel()->setCurrentIndex(model.index(1, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The view is made active so the selection paints with the Active highlight that the check
    // reads.
    showActive(&view);
    const QImage image = view.viewport()->grab().toImage();
    // x 150 lies in column 2 and y 30 is the middle of row 1, the selected row; y 100 is below the
    // last row and shows the base colour.
    EXPECT_EQ(image.pixelColor(150, kRowHeight + kRowHeight / 2), view.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(150, 5 * kRowHeight), view.palette().color(QPalette::Base));
}

} // namespace
} // namespace vornal
