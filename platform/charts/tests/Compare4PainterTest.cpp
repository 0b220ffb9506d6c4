/*
 * Tests for the four-segment comparison painter. compare4Segments lays out the segments: values 1
 * and 2 share the left column, and values 3 and 4 share the right one. compare4ValueText formats
 * one value against its partner in the same column. paintCompare4 draws the fills and texts, and
 * its output is checked by probing pixels with ImageProbe and recording the painted texts. The
 * layout tests and the painting tests use the same sizes, so expected rectangles and probed pixels
 * line up.
 */
#include "Compare4Painter.h"
#include "ImageProbe.h"
#include "PaintedTexts.h"
#include "PaintKit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vornal;
using namespace vornal::test;

namespace {

// Builds a description from the four values and fixed captions Field1 to Field4, leaving colours
// and format at their defaults.
Compare4Description compare(double v1, double v2, double v3, double v4)
{
    Compare4Description c;
    c.values = {v1, v2, v3, v4};
    c.captions = {"Field1", "Field2", "Field3", "Field4"};
    return c;
}

} // namespace

// Each case lists the four segment rectangles expected at a given size, with a null QRect for a
// segment that gets no area. Worked example: for 30, 10, 20, 0 at 200 x 100, the left column
// totals 40. The first segment takes 30 of 40 of the 100-pixel height, which is 75, so it ends at
// row 74 and the second starts at row 75. The right column's 20 of 40 gives 50, ending at row 49.
// An all-zero or NaN input expects four null rectangles, and an infinite value expects no
// rectangle for itself while its partner fills the column.
TEST(Compare4Painter, Segments)
{
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Compare4Description values;
        QSize size;
        std::array<QRect, 4> segments;
    } cases[] = {
        // The larger column fills the height: 3/4 and 1/4 on the left, half on the right.
        {compare(30, 10, 20, 0), {200, 100},
         {QRect(QPoint(1, 1), QPoint(99, 74)), QRect(QPoint(1, 75), QPoint(99, 99)), QRect(QPoint(100, 1), QPoint(198, 49)), QRect()}},
        {compare(0, 0, 0, 0), {200, 100}, {}},
        {compare(kNaN, 0, 0, 0), {200, 100}, {}},
        // A negative value takes its size: -50, 300 against 200, 0 in a column of 350.
        {compare(-50, 300, 200, 0), {200, 350},
         {QRect(QPoint(1, 1), QPoint(99, 49)), QRect(QPoint(1, 50), QPoint(99, 349)), QRect(QPoint(100, 1), QPoint(198, 199)), QRect()}},
        {compare(0, 1, 1, 0), {101, 10},
         {QRect(), QRect(QPoint(1, 1), QPoint(49, 9)), QRect(QPoint(50, 1), QPoint(99, 9)), QRect()}},
        // Halves round to the even neighbour: 2.5 -> 2.
        {compare(1, 3, 0, 0), {20, 10}, {QRect(QPoint(1, 1), QPoint(9, 1)), QRect(QPoint(1, 2), QPoint(9, 9)), QRect(), QRect()}},
        {compare(std::numeric_limits<double>::infinity(), 1, 0, 0), {20, 10},
         {QRect(), QRect(QPoint(1, 1), QPoint(9, 9)), QRect(), QRect()}},
    };
    // Every case checks all four rectangles, and a failure message names the segment and the input
    // values.
    for (const Case& c : cases) {
        const auto segments = compare4Segments(c.values, c.size);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(segments[i], c.segments[i]) << "segment " << i + 1 << " of " << c.values.values[0] << ","
                                                  << c.values.values[1] << "," << c.values.values[2] << ","
                                                  << c.values.values[3];
    }
}

// The value line is the value with two decimals and thousands separators, then " - " and its share
// of the pair. For example, 30 against 10 gives 30 / 40 = 75.00%. A zero on either side gives an
// empty line. A negative own value with a non-zero partner gives the bare value without a share,
// and so does -1234.5 against 0.
TEST(Compare4Painter, ValueLine)
{
    struct Case {
        double own, partner;
        const char* text;
    } cases[] = {
        {30, 10, "30.00 - 75.00%"},
        {1234567.891, 1234567.891, "1,234,567.89 - 50.00%"},
        {10, 30, "10.00 - 25.00%"},
        {20, 0, ""},
        {0, 20, ""},
        {-5, 20, "-5.00"},
        {-1234.5, 0, "-1,234.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compare4ValueText(c.own, c.partner, FormatSettings::defaults()), QString::fromUtf8(c.text));
    // Swapping the separators changes the value and the percentage alike: 1500 against 500 becomes
    // "1.500,00 - 75,00%".
    FormatSettings german;
    german.decimalSeparator = u',';
    german.thousandSeparator = u'.';
    EXPECT_EQ(compare4ValueText(1500, 500, german), "1.500,00 - 75,00%");
}

TEST(Compare4Painter, PaintsTheColumns)
{
    const QColor c1(200, 0, 0), c2(0, 0, 200);
    Compare4Description values = compare(30, 10, 20, 0);
    values.color1 = c1;
    values.color2 = c2;
    QImage image = paintkit::whiteImage(QSize(200, 100));
    {
        // The painter lives in its own block, so it ends before the pixels are read.
        QPainter painter(&image);
        paintCompare4(painter, image.rect(), values);
    }
    // With 30, 10, 20, 0 at 200 x 100, (90, 70) lies in segment 1 (rows 1 to 74) and (90, 90) lies
    // in segment 2 (rows 75 to 99). (190, 40) lies in segment 3 (rows 1 to 49), which also takes
    // color1. (190, 70) stays white because value 4 is zero.
    EXPECT_TRUE(sameColor(image.pixel(90, 70), c1));
    EXPECT_TRUE(sameColor(image.pixel(90, 90), c2));
    EXPECT_TRUE(sameColor(image.pixel(190, 40), c1));
    EXPECT_TRUE(sameColor(image.pixel(190, 70), Qt::white));
    EXPECT_GT(countPixels(image, [](QRgb p) { return qGray(p) < 60; }), 50); // the captions

    // On the dark fill the texts are white, on the light one black.
    const QColor navy(0, 0, 128), sky(166, 202, 240);
    // Four equal values split both columns in half, so the first segment sits on the light fill
    // and the second on the dark one.
    values = compare(100, 100, 100, 100);
    values.color1 = sky;
    values.color2 = navy;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        paintCompare4(painter, image.rect(), values);
    }
    const QRect firstSegment(1, 1, 98, 48), secondSegment(1, 50, 98, 49);
    // Light pixels that are not the sky fill itself can only be text inside the navy segment.
    EXPECT_GT(countPixels(image, [](QRgb p) { return qGray(p) > 200 && !sameColor(p, QColor(166, 202, 240)); },
                          secondSegment),
              20)
        << "light text on navy";
    EXPECT_GT(countPixels(image, [](QRgb p) { return qGray(p) < 60; }, firstSegment), 20) << "dark text on sky blue";

    // With all values zero, a black background must end fully white, 200 * 100 pixels. So the
    // whole rectangle is filled and nothing else is drawn.
    values.values = {0, 0, 0, 0};
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        paintCompare4(painter, image.rect(), values);
    }
    EXPECT_EQ(countColor(image, Qt::white), 200 * 100); // white, no segment, no text
}

// A -50 beside 300 is sized by its magnitude, so at 200 x 350 segment 1 covers rows 1 to 49.
TEST(Compare4Painter, ANegativeValueStaysInsideAndSaysItsValue)
{
    const QColor light(192, 192, 192);
    Compare4Description values = compare(-50, 300, 200, 0);
    values.color1 = light;
    const QSize size(200, 350);
    QImage image = paintkit::whiteImage(size);
    {
        QPainter painter(&image);
        paintCompare4(painter, image.rect(), values);
    }
    // Segment 1 (rows 1 to 49) is hatched in black over its fill; segment 2 ends at the bottom.
    const QRect first(1, 1, 99, 49);
    // More than 100 black pixels show the hatching, and more than 1000 light pixels show the fill
    // beneath it in the same rectangle.
    EXPECT_GT(countColor(image, Qt::black, first), 100);
    EXPECT_GT(countColor(image, light, first), 1000);
    // A non-white pixel at row 348 shows that segment 2 reaches down to the bottom edge.
    EXPECT_FALSE(sameColor(image.pixel(50, 348), Qt::white));
    // The texts are recorded separately by painting again, and the check asks for exactly one
    // "-50.00" placed above row 50, that is, inside segment 1.
    const test::PaintedTexts texts = test::RecordTexts(size, [&](QPainter& painter) { paintCompare4(painter, QRect(QPoint(0, 0), size), values); });
    ASSERT_EQ(test::TextsSaying(texts, "-50.00").size(), 1u);
    EXPECT_LT(test::TextsSaying(texts, "-50.00").front().at.y(), 50);
    EXPECT_EQ(test::TextsSaying(texts, "Field1").size(), 1u);
}

// Long captions, negative and large values, in the default panel and in small
// ones: every text lies inside its own segment, a caption whole or shortened
// with "…", a value line whole or as its value and its share, never cut.
TEST(Compare4Painter, TextsStayInsideTheirSegmentsAndValuesWhole)
{
    // Each case pairs values with a panel size, from roomy to tight, so that long captions and
    // large numbers must be shortened or split.
    struct Case {
        std::array<double, 4> values;
        QSize size;
    } cases[] = {
        {{-50, 300, 200, 0}, {300, 300}},
        {{1234567.25, 96, -50, 123456789.5}, {300, 300}},
        {{1234567.25, 96, -50, 123456789.5}, {200, 160}},
        {{-50, 123456789.5, 25, 75}, {150, 120}},
        {{-123456789.5, -96, 25, 75}, {160, 400}},
    };
    for (const Case& c : cases) {
        Compare4Description values = compare(c.values[0], c.values[1], c.values[2], c.values[3]);
        // The long captions force shortening, while H1 and H2 stay short enough to fit whole.
        values.captions = {"FirstHalfOfThePreviousYear", "H1", "SecondHalfOfThePreviousYear", "H2"};
        SCOPED_TRACE(QStringLiteral("%1, %2, %3, %4 at %5 x %6")
                         .arg(c.values[0]).arg(c.values[1]).arg(c.values[2]).arg(c.values[3])
                         .arg(c.size.width()).arg(c.size.height()).toStdString());
        // The expected segments come from the layout function at the same size as the painting, so
        // each text can be matched to the rectangle it should lie in.
        const auto segments = compare4Segments(values, c.size);
        const test::PaintedTexts texts =
            test::RecordTexts(c.size, [&](QPainter& painter) { paintCompare4(painter, QRect(QPoint(0, 0), c.size), values); });
        EXPECT_FALSE(texts.empty());
        for (const test::PaintedText& text : texts) {
            const QRectF box = test::TextBox(text);
            // A text box must fit inside a segment widened by half a pixel on each side, to allow
            // for fractional text boxes. If several segments match, the last index wins.
            int segment = -1;
            for (int i = 0; i < 4; ++i)
                if (QRectF(segments[i]).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                    segment = i;
            EXPECT_GE(segment, 0) << text.text.toStdString() << " leaves its segment";
            if (segment < 0)
                continue;
            const QString caption = values.captions[segment];
            // segment ^ 1 picks the partner in the same column, mapping 0 to 1 and 2 to 3, so the
            // expected line uses the same pair the painter uses.
            const QString line = compare4ValueText(values.values[segment], values.values[segment ^ 1], values.format);
            // A shortened text ends with an ellipsis (U+2026), and what comes before it must be
            // the start of its caption.
            const bool shortened = text.text.endsWith(QChar(0x2026)) && caption.startsWith(text.text.chopped(1));
            // A whole text is the full caption, the full value line, or one side of the line split
            // at " - " (the value alone or the share alone).
            const bool whole = text.text == caption || text.text == line || line.split(" - ").contains(text.text);
            EXPECT_TRUE(whole || shortened) << text.text.toStdString() << " in segment " << segment + 1;
        }
        // A negative segment with room for two lines says its value.
        for (int i = 0; i < 4; ++i) {
            // Partner 0 is passed because a negative value's line is its bare value, as in
            // "-5.00". The 40 x 120 threshold is the room the test counts as two lines.
            if (values.values[i] < 0 && segments[i].height() >= 40 && segments[i].width() >= 120) {
                EXPECT_EQ(test::TextsSaying(texts, compare4ValueText(values.values[i], 0, values.format)).size(), 1u) << i;
            }
        }
    }
}
