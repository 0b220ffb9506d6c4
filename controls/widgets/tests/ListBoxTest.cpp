// The list box: reordering by dragging, the long-item hint and the focus colour.
#include "WidgetTestSupport.h"
#include "dsControlColors.h"
#include "dsListBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Drives a TdsListBox with synthetic mouse events and checks three things: reordering items by
// dragging, the hint window for items wider than the list, and the focus colour. ListFixture shows
// a list of the given size and records each OnReorder call as a (from, to) pair. It offers texts()
// to read the order back and drag() to press, move and release on the viewport. HintFixture
// narrows the list to 100 pixels and fills it with items of which two are too wide. The screenshot
// test paints the separate hint window onto the grab of its parent, since a grab of the parent
// does not include it.
struct ListFixture : ::testing::Test {
    explicit ListFixture(int width = 200, int height = 200)
    {
        list.resize(width, height);
        // Every call is appended, so the tests can check the count to prove that a refused or
        // disabled drop reported nothing.
        list.OnReorder = [this](TdsListBox*, int from, int to) { reorders.append({from, to}); };
        list.show();
    }
    QStringList texts() const
    {
        QStringList result;
        for (int i = 0; i < list.count(); ++i)
            result << list.item(i)->text();
        return result;
    }
    // Viewport coordinates of the item's centre, which is what the press and move helpers on the
    // viewport expect; the result depends on the current scroll position.
    QPoint centre(int row) const { return list.visualItemRect(list.item(row)).center(); }
    void drag(QPoint from, QPoint to)
    {
        QWidget* vp = list.viewport();
        press(vp, from);
        // An intermediate step 12 pixels below the press gives the list some motion before the
        // final point, so a target close to the start still sees a real move.
        move(vp, from + QPoint(0, 12), true);
        move(vp, to, true);
        // Read before the release, because the release ends the drag; the tests expect the target
        // to be back at -1 afterwards.
        dropTargetWhileDragging = list.DropTarget();
        release(vp, to);
    }

    TdsListBox list;
    QList<QPair<int, int>> reorders;
    // Starts at -2, which is neither a row nor the -1 used for "no target", so a drag that never
    // set it would show.
    int dropTargetWhileDragging = -2;
};

TEST_F(ListFixture, DraggingAnItemMovesIt)
{
    list.addItems({"0", "1", "2", "3", "4"});
    list.SetDragDropReorder(true);
    // Row 0 dropped on row 3 is taken out and inserted at index 3, giving "1,2,3,0,4"; the pair
    // (0, 3) is reported and the current row follows to 3.
    drag(centre(0), centre(3));
    EXPECT_EQ(dropTargetWhileDragging, 3);
    EXPECT_EQ(list.DropTarget(), -1);
    EXPECT_EQ(texts(), QStringList({"1", "2", "3", "0", "4"}));
    ASSERT_EQ(reorders.size(), 1);
    EXPECT_EQ(reorders[0], qMakePair(0, 3));
    EXPECT_EQ(list.currentRow(), 3);

    // An upward move: "4" goes from row 4 to row 1 and "2", "3", "0" each shift down by one.
    drag(centre(4), centre(1));
    EXPECT_EQ(texts(), QStringList({"1", "4", "2", "3", "0"}));
    EXPECT_EQ(reorders.last(), qMakePair(4, 1));
}

TEST_F(ListFixture, DropOnNothingMovesToTheEndAndOntoItselfIsRefused)
{
    list.addItems({"a", "b", "c"});
    list.SetDragDropReorder(true);
    // In a 200-pixel list of three items, y 180 hits no item: "a" goes to the end, to is reported
    // as -1, and the current row and the selection are cleared.
    drag(centre(0), QPoint(20, 180));
    EXPECT_EQ(texts(), QStringList({"b", "c", "a"}));
    ASSERT_EQ(reorders.size(), 1);
    EXPECT_EQ(reorders[0], qMakePair(0, -1));
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_TRUE(list.selectedItems().isEmpty());

    QWidget* vp = list.viewport();
    // Every step stays on row 1, so the drop would land on the item itself; the target stays -1
    // and the release neither moves anything nor fires OnReorder.
    press(vp, centre(1));
    move(vp, centre(1) + QPoint(0, 3), true);
    move(vp, centre(1) + QPoint(30, 0), true);
    EXPECT_EQ(list.DropTarget(), -1);
    release(vp, centre(1) + QPoint(30, 0));
    EXPECT_EQ(texts(), QStringList({"b", "c", "a"}));
    EXPECT_EQ(reorders.size(), 1);

    // With reordering off, the same gesture leaves the order unchanged.
    list.SetDragDropReorder(false);
    drag(centre(0), centre(2));
    EXPECT_EQ(texts(), QStringList({"b", "c", "a"}));
}

TEST_F(ListFixture, DraggingNearTheBottomScrollsTheList)
{
    // Forty items overflow the 200-pixel list, so the vertical scroll bar has a range to move
    // through.
    for (int i = 0; i < 40; ++i)
        list.addItem(QString::number(i));
    list.SetDragDropReorder(true);
    QWidget* vp = list.viewport();
    press(vp, centre(0));
    const int before = list.verticalScrollBar()->value();
    // The pointer is held 4 and then 3 pixels above the viewport's bottom edge while dragging, and
    // the scroll value must grow.
    move(vp, QPoint(20, vp->height() - 4), true);
    move(vp, QPoint(20, vp->height() - 3), true);
    EXPECT_GT(list.verticalScrollBar()->value(), before);
    release(vp, QPoint(20, vp->height() - 3));
}

struct HintFixture : ListFixture {
    HintFixture() : ListFixture(100, 200)
    {
        list.addItems({"Short", "A rather long entry that cannot fit", "Another entry much too wide to fit",
                       "Tiny"});
        list.SetHintForLongStrings(true);
    }
    // Moves to the centre of the row without the extra argument used by the drag steps.
    void hover(int row) { move(list.viewport(), centre(row)); }
    bool hintShown() const { return list.HintWindow()->isVisible(); }
};

TEST_F(HintFixture, OnlyItemsWiderThanTheListShowTheirText)
{
    hover(0);
    EXPECT_FALSE(hintShown());
    hover(1);
    ASSERT_TRUE(hintShown());
    EXPECT_EQ(list.HintWindow()->text(), list.item(1)->text());
    const QRect item = list.visualItemRect(list.item(1));
    const QRect hint = list.HintWindow()->geometry();
    // The hint sits 3 pixels above the item's top in global coordinates and is wider than the
    // list, so the whole text fits.
    EXPECT_EQ(hint.top(), list.viewport()->mapToGlobal(item.topLeft()).y() - 3);
    EXPECT_GT(hint.width(), list.width());
    hover(3);
    EXPECT_FALSE(hintShown());
    // y 190 lies below the four items, so no item is hovered and no hint is shown.
    move(list.viewport(), QPoint(20, 190));
    EXPECT_FALSE(hintShown());

    // With AlwaysShowHint set, even "Tiny", which fits, gets a hint.
    list.SetAlwaysShowHint(true);
    hover(3);
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(list.HintWindow()->text(), QStringLiteral("Tiny"));
}

TEST_F(HintFixture, HandlerChangesOrClearsTheText)
{
    // The handler receives the row and its text by reference: an empty result suppresses the hint
    // (row 1), any other result replaces the text, so row 2 starts with "#2: Another".
    list.OnGetHintText = [](TdsListBox*, int index, QString& text) {
        text = index == 1 ? QString() : QStringLiteral("#%1: %2").arg(index).arg(text);
    };
    hover(1);
    EXPECT_FALSE(hintShown());
    hover(2);
    ASSERT_TRUE(hintShown());
    EXPECT_TRUE(list.HintWindow()->text().startsWith(QStringLiteral("#2: Another")));
}

TEST_F(HintFixture, AfterAClickTheHintWaitsForAnotherItem)
{
    int leaves = 0;
    list.OnMouseLeave = [&](TdsListBox*) { ++leaves; };
    hover(1);
    ASSERT_TRUE(hintShown());
    // A click hides the hint. A 5-pixel move on the same item keeps it hidden. Moving to another
    // item shows it again, and so does coming back to row 1 after that.
    click(list.viewport(), centre(1));
    EXPECT_FALSE(hintShown());
    move(list.viewport(), centre(1) + QPoint(5, 0));
    EXPECT_FALSE(hintShown());
    hover(2);
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(list.HintIndex(), 2);
    hover(1);
    EXPECT_TRUE(hintShown());

    // Leave is sent to the list itself, not to its viewport; it hides the hint and fires
    // OnMouseLeave exactly once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(leaves, 1);
}

TEST(DsListBox, FocusColourComesAndGoes)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* list = new TdsListBox;
    auto* other = new QLineEdit;
    layout->addWidget(list);
    layout->addWidget(other);
    list->SetColorOnFocus(clYellow);
    showActive(&window);
    other->setFocus();
    // Captured while the line edit has the focus, so the restore check compares against the
    // unfocused base colour.
    const QColor before = list->palette().color(QPalette::Base);
    list->setFocus();
    EXPECT_EQ(list->palette().color(QPalette::Base), ToQColor(clYellow, list->palette()));
    other->setFocus();
    EXPECT_EQ(list->palette().color(QPalette::Base), before);
}

TEST(DsListBox, Screenshot)
{
    QWidget window;
    auto* list = new TdsListBox(&window);
    list->setGeometry(0, 0, 100, 110);
    list->addItems({"Short", "A rather long entry that cannot fit", "Tiny"});
    list->SetHintForLongStrings(true);
    window.resize(320, 120);
    window.show();
    move(list->viewport(), list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(list->HintWindow()->isVisible());
    QImage image = window.grab().toImage();
    QPainter p(&image);
    // The hint is its own window, so the grab of the parent does not contain it; it is drawn onto
    // the image at its global position mapped into the window.
    p.drawPixmap(window.mapFromGlobal(list->HintWindow()->pos()), list->HintWindow()->grab());
    p.end();
    EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("listbox-hint.png"))));
}

} // namespace
} // namespace vornal
