// The colour button and its palette drop-down: the swatch part, choosing,
// the keys, clicks outside and the place on the screen.
#include "WidgetTestSupport.h"
#include "dsColorButton.h"
#include "dsDropDownForm3.h"

#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Counts the presses that reach it.
class TPressCounter : public QWidget {
public:
    using QWidget::QWidget;
    int Presses = 0;

protected:
    // Counts the presses that get through, so a test can check that the open palette swallows
    // them.
    void mousePressEvent(QMouseEvent*) override { ++Presses; }
};

struct ColorButtonFixture : ::testing::Test {
    // The button sits at the top left and the press counter lies well away from it. Selections are
    // counted, and the drop-down is closed on teardown so that it cannot carry into the next test.
    ColorButtonFixture()
    {
        window.resize(300, 200);
        button = new TdsColorButton(&window);
        button->move(10, 10);
        other = new TPressCounter(&window);
        other->setGeometry(150, 100, 100, 60);
        button->OnSelectColor = [this](TdsColorButton*) { ++selections; };
        showActive(&window);
        button->setFocus();
    }
    ~ColorButtonFixture() override { CloseDropDown(); }

    // A click at x 10 hits the swatch part. A click 8 pixels from the right edge hits the part
    // that opens the palette.
    void clickSwatch() { click(button, QPoint(10, 12)); }
    void openPalette() { click(button, QPoint(button->width() - 8, 12)); }
    QWidget* entry(int i) const { return button->Entries().at(i); }

    QWidget window;
    TdsColorButton* button;
    TPressCounter* other;
    int selections = 0;
};

TEST_F(ColorButtonFixture, SwatchPartFiresEveryTimeAndChoosingTheSameColourNothing)
{
    // Each swatch click raises a selection, even with the colour unchanged, and opens no palette.
    clickSwatch();
    clickSwatch();
    EXPECT_EQ(selections, 2);
    EXPECT_FALSE(IsDropDownShown());

    openPalette();
    ASSERT_TRUE(IsDropDownShown());
    EXPECT_EQ(DropDown()->DropDownOwner, button);
    // Choosing entry 4 sets red, raises a selection and closes the palette once events are
    // processed. Choosing the same colour again closes the palette without an event.
    click(entry(4), QPoint(10, 10));
    EXPECT_EQ(button->SelectedColor(), clRed);
    EXPECT_EQ(selections, 3);
    QApplication::processEvents();
    EXPECT_FALSE(IsDropDownShown());

    openPalette();
    click(entry(4), QPoint(10, 10));
    EXPECT_EQ(selections, 3);
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(ColorButtonFixture, PaletteSizeAndPlace)
{
    openPalette();
    ASSERT_TRUE(IsDropDownShown());
    // The palette is 80 by 100 and opens just below the button. Entry 5 at (20, 20) matches a grid
    // of four 20-pixel columns.
    EXPECT_EQ(DropDown()->size(), QSize(80, 100));
    EXPECT_EQ(DropDown()->pos(), button->mapToGlobal(QPoint(0, button->height())));
    EXPECT_EQ(button->Entries().size(), 17);
    EXPECT_EQ(entry(5)->toolTip(), QStringLiteral("Maroon"));
    EXPECT_EQ(entry(5)->pos(), QPoint(20, 20));
    CloseDropDown();

    // The no-colour entry adds 20 pixels at the top and shifts the grid down by as much. Choosing
    // it sets clNone.
    button->SetShowNoColor(true);
    openPalette();
    EXPECT_EQ(DropDown()->size(), QSize(80, 120));
    EXPECT_EQ(entry(0)->pos(), QPoint(0, 20));
    click(button->NoneEntry(), QPoint(40, 10));
    EXPECT_EQ(button->SelectedColor(), clNone);
    EXPECT_EQ(selections, 1);
}

TEST_F(ColorButtonFixture, KeysMoveTheHighlightOverTheGridAndMore)
{
    // Without an open palette, arrows and Return do nothing.
    key(button, Qt::Key_Down);
    EXPECT_EQ(button->Highlight(), -1); // no palette: nothing
    key(button, Qt::Key_Return);
    EXPECT_EQ(selections, 0);

    openPalette();
    key(button, Qt::Key_Return); // nothing highlighted
    EXPECT_TRUE(IsDropDownShown());
    // The grid is four columns of entries 0 to 15, with entry 16 below it. Down from no highlight
    // goes to 0. Moves that would leave the grid stay put. Down from 14 goes to 16, Up from 16
    // goes to 15, and Down from 11 goes to 15. Return on 15 chooses 0x800080.
    struct Step {
        int key;
        int highlight;
    } steps[] = {
        {Qt::Key_Down, 0},  {Qt::Key_Left, 0},   {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Up, 2},
        {Qt::Key_Down, 6},  {Qt::Key_Down, 10},  {Qt::Key_Down, 14}, {Qt::Key_Down, 16}, {Qt::Key_Down, 16},
        {Qt::Key_Right, 16}, {Qt::Key_Up, 15},   {Qt::Key_Up, 11},   {Qt::Key_Down, 15}, {Qt::Key_Down, 16},
        {Qt::Key_Left, 15},
    };
    for (const Step& s : steps) {
        key(button, s.key);
        EXPECT_EQ(button->Highlight(), s.highlight) << "key " << s.key;
    }
    EXPECT_TRUE(static_cast<TdsDropDownButton*>(entry(15))->Highlighted());
    EXPECT_FALSE(static_cast<TdsDropDownButton*>(entry(16))->Highlighted());
    key(button, Qt::Key_Return);
    EXPECT_EQ(button->SelectedColor(), TColor(0x800080));
    EXPECT_EQ(selections, 1);
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(ColorButtonFixture, MoreAsksTheColourDialog)
{
    int asked = 0;
    // The dialog gets the button as owner. A true result takes the colour it set. A false result
    // keeps the old colour, but the palette still closes.
    button->ColorDialog = [&](QWidget* owner, TColor& color) {
        ++asked;
        EXPECT_EQ(owner, button);
        color = 0x123456;
        return true;
    };
    openPalette();
    click(entry(16), QPoint(40, 10));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(button->SelectedColor(), TColor(0x123456));
    EXPECT_EQ(selections, 1);
    EXPECT_FALSE(IsDropDownShown());

    button->ColorDialog = [](QWidget*, TColor&) { return false; };
    openPalette();
    click(entry(16), QPoint(40, 10));
    EXPECT_EQ(button->SelectedColor(), TColor(0x123456));
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(ColorButtonFixture, ClicksOutsideCloseWithoutReachingTheControlAndOtherButtonsAreSwallowed)
{
    // Right and middle presses outside are swallowed and leave the palette open. A left press
    // outside closes it without reaching the widget below, so only the next press arrives there.
    openPalette();
    press(other, QPoint(10, 10), Qt::RightButton);
    press(other, QPoint(10, 10), Qt::MiddleButton);
    EXPECT_TRUE(IsDropDownShown());
    EXPECT_EQ(other->Presses, 0);

    press(other, QPoint(10, 10));
    EXPECT_FALSE(IsDropDownShown());
    EXPECT_EQ(other->Presses, 0);
    press(other, QPoint(10, 10));
    EXPECT_EQ(other->Presses, 1);

    openPalette();
    // Escape closes the palette.
    key(button, Qt::Key_Escape);
    EXPECT_FALSE(IsDropDownShown());
}

TEST_F(ColorButtonFixture, PaletteNearTheScreenBottomOpensAbove)
{
    // The window is moved so that a 100-pixel palette below the button would pass the screen
    // bottom. The palette then opens 100 pixels higher than its place below.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(0, screen.bottom() - 60);
    QApplication::processEvents();
    const QPoint below = button->mapToGlobal(QPoint(0, button->height()));
    ASSERT_GT(below.y() + 100, screen.bottom());
    openPalette();
    EXPECT_EQ(DropDown()->pos(), below - QPoint(0, 100));
}

TEST_F(ColorButtonFixture, Screenshot)
{
    button->SetSelectedColor(clTeal);
    openPalette();
    key(button, Qt::Key_Down);
    key(button, Qt::Key_Right);
    // The button and the palette are grabbed separately and drawn one below the other into one
    // image.
    QImage image(QSize(200, 160), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPixmap(10, 10, button->grab());
    p.drawPixmap(10, 10 + button->height(), DropDown()->grab());
    p.end();
    EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("color-button-palette.png"))));
}

} // namespace
} // namespace vornal
