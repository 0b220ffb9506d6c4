// The ruler: its scale arithmetic with a fixed text measure, the mapping
// between values and pixels, what it paints and its hair line and hint.
#include "WidgetTestSupport.h"
#include "dsRuler.h"

#include <QLabel>
#include <climits>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace vornal::test;

// Every text measures Width pixels.
TRulerTextMeasure fixedMeasure(int width)
{
    // The returned measure captures the width by value, so it stays usable after this call
    // returns, and it ignores the text it is given.
    return [width](const QString&) { return width; };
}

// Each case gives the ruler's size in pixels, its value range and margins, and the width every
// label measures. It then gives the expected LongUnit, the tick count, and whether any pixels per
// unit result.
struct ScaleCase {
    const char* name;
    int size, start, end, startMargin, endMargin, textWidth;
    qint64 longUnit;
    qint64 tickCount; // -1: no ticks
    bool hasPixels;
};

TEST(RulerScale, LongUnitFromRoomAndLabelSize)
{
    // Doubling 259 pixels to 518 over the same 0..210 range lowers the expected LongUnit from 50
    // to 20 and raises the tick count from 4 to 10. A size of 0 or less, an end below the start,
    // or margins that leave no span all expect LongUnit 1, no ticks and no pixels per unit.
    const ScaleCase cases[] = {
        // 20 units are 25 px, below twice the width of "210".
        {"A4 width, narrow", 259, 0, 210, 0, 0, 18, 50, 4, true},
        {"A4 width, twice as wide", 518, 0, 210, 0, 0, 18, 20, 10, true},
        {"every unit labelled", 1000, 0, 10, 0, 0, 5, 1, 10, true},
        {"margins widen the total", 259, 0, 100, 50, 60, 18, 50, 2, true},
        {"label wider than the ruler stops at the total", 10, 0, 1000, 0, 0, 18, 1000, 1, true},
        {"one unit, huge label", 100, 0, 1, 0, 0, 1000, 1, 1, true},
        {"whole int range", 100, INT_MIN, INT_MAX, 0, 0, 18, 2000000000LL, 2, true},
        {"no width", 0, 0, 210, 0, 0, 18, 1, -1, false},
        {"negative width", -3, 0, 210, 0, 0, 18, 1, -1, false},
        {"inverted scale", 259, 100, 0, 0, 0, 18, 1, -1, false},
        {"margins eat the total", 259, 0, 10, -10, 0, 18, 1, -1, false},
    };
    // The case name streamed into each expectation identifies the row that failed.
    for (const ScaleCase& c : cases) {
        const TRulerScale s =
            ComputeRulerScale(c.size, c.start, c.end, c.startMargin, c.endMargin, fixedMeasure(c.textWidth));
        EXPECT_EQ(s.LongUnit, c.longUnit) << c.name;
        EXPECT_EQ(s.TickCount, c.tickCount) << c.name;
        EXPECT_EQ(s.PixelsPerUnit > 0, c.hasPixels) << c.name;
    }
}

TEST(RulerScale, LabelSizeIsTwiceTheMeasureOfTheTotal)
{
    // Records every text the scale measures. With a 0..200 range and margins of 5 and 5, the only
    // text measured is "210", which is 200 + 5 + 5.
    QStringList measured;
    const TRulerTextMeasure measure = [&measured](const QString& text) {
        measured << text;
        return 18;
    };
    ComputeRulerScale(259, 0, 200, 5, 5, measure);
    EXPECT_EQ(measured, QStringList{QStringLiteral("210")});
}

TEST(Ruler, ValueAndPixel)
{
    struct Case {
        int width, start, end, startMargin, endMargin;
        double value;
        int pixel;
    };
    // 200 pixels over 0..100 is 2 pixels per unit, so 25 lands on pixel 50. With margins of 20 and
    // 80 the span is 200 units on 200 pixels, and 10 lands on pixel 30, which is 20 + 10. On 300
    // pixels over 100 units, 12.5 times 3 is 37.5, which is expected as 38.
    const Case cases[] = {
        {200, 0, 100, 0, 0, 25, 50},
        {200, 0, 100, 0, 0, 0, 0},
        {200, 0, 100, 20, 80, 10, 30},
        {300, 50, 150, 0, 0, 12.5, 38},
    };
    for (const Case& c : cases) {
        TdsRuler ruler;
        // A fixed label width keeps the expected scale independent of the installed fonts.
        ruler.SetTextMeasure(fixedMeasure(10));
        ruler.resize(c.width, 33);
        ruler.SetRulerStart(c.start);
        ruler.SetRulerEnd(c.end);
        ruler.SetRulerStartMargin(c.startMargin);
        ruler.SetRulerEndMargin(c.endMargin);
        // Recalculate is called after every setter and before any mapping, so the mapping uses the
        // new size and range.
        ruler.Recalculate();
        EXPECT_EQ(ruler.ValueToPixel(c.value), c.pixel) << c.width << " " << c.value;
        // One pixel before the value's own pixel maps back onto the value.
        EXPECT_NEAR(ruler.PixelToValue(c.pixel - 1), c.value, 0.5) << c.width << " " << c.value;
    }
    // A zero-width ruler is expected to map any pixel to 0 and to report a LongUnit of 1.
    TdsRuler empty;
    empty.resize(0, 33);
    empty.Recalculate();
    EXPECT_EQ(empty.PixelToValue(40), 0);
    EXPECT_EQ(empty.LongUnit(), 1);
}

TEST(Ruler, StartEqualToEndIsIgnored)
{
    TdsRuler ruler;
    EXPECT_EQ(ruler.RulerStart(), 0);
    EXPECT_EQ(ruler.RulerEnd(), 100);
    EXPECT_EQ(ruler.size(), QSize(265, 33));
    // The defaults are a 0..100 range, a size of 265 by 33 and a 6-point font.
    EXPECT_EQ(ruler.font().pointSize(), 6);
    // Setting either end equal to the other is ignored. Start has to move to 40 first, and then
    // setting the end to 40 leaves the end at 100.
    ruler.SetRulerEnd(0);
    EXPECT_EQ(ruler.RulerEnd(), 100);
    ruler.SetRulerStart(100);
    EXPECT_EQ(ruler.RulerStart(), 0);
    ruler.SetRulerStart(40);
    ruler.SetRulerEnd(40);
    EXPECT_EQ(ruler.RulerStart(), 40);
    EXPECT_EQ(ruler.RulerEnd(), 100);
}

// The blue hair colour used later fails this test, so a repaint in blue leaves no red pixels.
bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 100;
}

// Columns (horizontal ruler) or rows holding a red pixel.
QList<int> redLines(const QImage& image, bool columns)
{
    // Each column (or row) index is listed once, since the inner loop stops at the first red
    // pixel, and indices come out in ascending order.
    QList<int> lines;
    const int count = columns ? image.width() : image.height();
    for (int i = 0; i < count; ++i) {
        const int across = columns ? image.height() : image.width();
        for (int j = 0; j < across; ++j) {
            if (isRed(columns ? image.pixel(i, j) : image.pixel(j, i))) {
                lines << i;
                break;
            }
        }
    }
    return lines;
}

TEST(Ruler, HairLineFollowsShowPosition)
{
    for (TdsRulerType type : {rtHoriz, rtVert}) {
        QWidget window;
        window.resize(400, 400);
        auto* ruler = new TdsRuler(&window);
        ruler->SetRulerType(type);
        // The vertical ruler swaps the default 265 by 33 size, so position 100 or 150 falls inside
        // it.
        if (type == rtVert)
            ruler->resize(33, 265);
        showActive(&window);
        const bool columns = type == rtHoriz;

        ruler->ShowPosition(100); // no hair line while not drawn
        EXPECT_TRUE(redLines(ruler->grab().toImage(), columns).isEmpty());
        ruler->SetDrawPositionHair(true);
        ruler->ShowPosition(100);
        // Showing the same position twice still leaves exactly one hair line at 100.
        ruler->ShowPosition(100);
        EXPECT_EQ(redLines(ruler->grab().toImage(), columns), QList<int>{100}) << type;
        ruler->ShowPosition(150);
        EXPECT_EQ(redLines(ruler->grab().toImage(), columns), QList<int>{150}) << type;
        // Changing the colour repaints the existing hair line, so no red column or row remains.
        ruler->SetHairColor(clBlue);
        EXPECT_TRUE(redLines(ruler->grab().toImage(), columns).isEmpty()) << type;

        ruler->hide();
        // While hidden, the ruler ignores ShowPosition, so its hair stays at 150.
        ruler->ShowPosition(30);
        EXPECT_EQ(ruler->HairPosition(), 150) << "a hidden ruler keeps its hair line";
    }
}

TEST(Ruler, LongAndHalfTicks)
{
    // 0..100 on 201 pixels with 10-pixel labels: LongUnit 10, 2 px per unit.
    for (TdsRulerType type : {rtHoriz, rtVert}) {
        TdsRuler ruler;
        ruler.SetTextMeasure(fixedMeasure(10));
        // With no inner bevel, the probed pixels can only be dark from ticks.
        ruler.SetBevelInner(bvNone);
        ruler.SetRulerType(type);
        ruler.resize(type == rtHoriz ? QSize(201, 33) : QSize(40, 201));
        const QImage image = ruler.grab().toImage();
        // Stops before probing if the scale is not LongUnit 10; otherwise every pixel position
        // below would be wrong.
        ASSERT_EQ(ruler.LongUnit(), 10);
        // 30 is a multiple of LongUnit 10, so it carries a long tick; 35 lies halfway to the next
        // one, so it carries a half tick.
        const int longTick = ruler.ValueToPixel(30);
        const int halfTick = ruler.ValueToPixel(35);
        // The same along/across probes serve both orientations by swapping the image coordinates
        // for the vertical ruler.
        const auto at = [&](int along, int across) {
            return type == rtHoriz ? image.pixel(along, across) : image.pixel(across, along);
        };
        if (type == rtHoriz) {
            // Base line y = 31: long ticks reach y = 18, half ticks y = 19.
            EXPECT_TRUE(isDark(at(longTick, 18)));
            EXPECT_FALSE(isDark(at(halfTick, 18)));
            EXPECT_TRUE(isDark(at(halfTick, 20)));
            // Two pixels beside the half tick, the test expects no ink.
            EXPECT_FALSE(isDark(at(halfTick + 2, 25)));
        } else {
            // Base line x = 38: long ticks reach x = 18, half ticks x = 26.
            EXPECT_TRUE(isDark(at(longTick, 19)));
            EXPECT_FALSE(isDark(at(halfTick, 24)));
            EXPECT_TRUE(isDark(at(halfTick, 27)));
            EXPECT_FALSE(isDark(at(halfTick + 2, 30)));
        }
    }
}

TEST(Ruler, EmptyScalesPaintNoTicks)
{
    struct Case {
        const char* name;
        QSize size;
        int start, end;
    };
    const Case cases[] = {
        {"inverted", QSize(265, 33), 100, 0},
        {"three pixels wide", QSize(3, 33), 0, 100},
    };
    for (const Case& c : cases) {
        TdsRuler ruler;
        ruler.SetBevelInner(bvNone);
        ruler.resize(c.size);
        // Start is moved to 200 first so that the end can be set to 0 in the inverted case.
        // Setting the end equal to the current start of 0 would be ignored.
        ruler.SetRulerStart(200);
        ruler.SetRulerEnd(c.end);
        ruler.SetRulerStart(c.start);
        ASSERT_EQ(ruler.RulerStart(), c.start);
        ASSERT_EQ(ruler.RulerEnd(), c.end);
        const QImage image = ruler.grab().toImage();
        int dark = 0;
        // The outermost pixel on each side is left out of the count, so the widget's edge is not
        // counted as tick ink.
        for (int x = 1; x < image.width() - 1; ++x)
            for (int y = 1; y < image.height() - 1; ++y)
                dark += isDark(image.pixel(x, y)) ? 1 : 0;
        EXPECT_EQ(dark, 0) << c.name;
    }
    TdsRuler zero;
    zero.resize(0, 33);
    zero.Recalculate();
    EXPECT_EQ(zero.LongUnit(), 1);
    EXPECT_EQ(zero.PixelsPerUnit(), 0);
}

TEST(Ruler, PositionHintAndLeaving)
{
    QWidget window;
    window.resize(300, 100);
    auto* ruler = new TdsRuler(&window);
    ruler->resize(200, 33);
    ruler->SetRulerEnd(100);
    int left = 0;
    ruler->OnMouseLeave = [&left](TdsRuler&) { ++left; };
    showActive(&window);

    // No hint widget exists until SetShowPositionHint(true), even while the mouse moves over the
    // ruler.
    move(ruler, QPoint(49, 10));
    EXPECT_EQ(ruler->PositionHint(), nullptr) << "no hint unless asked for";
    ruler->SetShowPositionHint(true);
    // At 2 pixels per unit the expected texts are (x + 1) / 2 with two decimals: pixel 0 gives
    // ".50", 49 gives "25.00" and 150 gives "75.50". The hint sits 15 pixels right of the cursor
    // in global coordinates.
    for (const auto& [x, text] : {std::pair{49, "25.00"}, std::pair{0, ".50"}, std::pair{150, "75.50"}}) {
        move(ruler, QPoint(x, 10));
        ASSERT_NE(ruler->PositionHint(), nullptr);
        EXPECT_EQ(ruler->PositionHint()->text(), QString::fromLatin1(text));
        EXPECT_TRUE(ruler->PositionHint()->isVisible());
        EXPECT_EQ(ruler->PositionHint()->pos(), ruler->mapToGlobal(QPoint(x, 10)) + QPoint(15, 0));
    }
    // A single Leave event hides the hint and calls OnMouseLeave exactly once.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ruler, &leave);
    EXPECT_FALSE(ruler->PositionHint()->isVisible());
    EXPECT_EQ(left, 1);
}

} // namespace
} // namespace vornal
