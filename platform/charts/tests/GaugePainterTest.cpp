/*
 * Tests for the gauge painter. gaugeNeedleAngle maps a value on the min to max scale onto a
 * 270-degree sweep, from 225 degrees at min down to -45 degrees at max. Values outside the range
 * are clamped, and a degenerate or non-finite scale gives 225. renderGauge paints the gauge, and
 * probes sample points that along() computes from the same angles, so the angle function and the
 * painting must agree. The last test feeds broken inputs and only demands a correctly sized image
 * without error-coloured pixels.
 */
#include "GaugePainter.h"
#include "ImageProbe.h"
#include "NonFinite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace vornal;
using namespace vornal::test;

namespace {

using vornal::test::kInf;
using vornal::test::kNaN;

// Builds a gauge with the given range and needles, leaving bands, divisions and caption at their
// defaults.
GaugeDescription gauge(double min, double max, std::vector<GaugeNeedle> needles = {})
{
    GaugeDescription g;
    g.min = min;
    g.max = max;
    g.needles = std::move(needles);
    return g;
}

// Pixels of roughly this colour (the needle or its lighter shine) around p.
int needlePixelsAround(const QImage& image, QPointF p, const QColor& color)
{
    // Counts a 7 x 7 window around p. A pixel matches when each channel is within 90 of the colour
    // and its red and blue lie on the same side of 150 as the colour's. For blue (0, 0, 255), a
    // shine of (80, 80, 170) matches, while a red or green needle does not.
    return countPixels(
        image,
        [&](QRgb px) {
            return std::abs(qRed(px) - color.red()) < 90 && std::abs(qGreen(px) - color.green()) < 90 &&
                   std::abs(qBlue(px) - color.blue()) < 90 && (qBlue(px) > 150) == (color.blue() > 150) &&
                   (qRed(px) > 150) == (color.red() > 150);
        },
        QRect(p.toPoint() - QPoint(3, 3), QSize(7, 7)));
}

// Angles run counterclockwise from the positive x axis, and y is negated because image rows grow
// downward. For example, 90 degrees at radius 10 from (150, 150) gives (150, 140).
QPointF along(QPointF centre, double radius, double degrees)
{
    const double a = degrees * std::numbers::pi / 180;
    return centre + QPointF(std::cos(a) * radius, -std::sin(a) * radius);
}

} // namespace

// The angle falls linearly: 25 on 0 to 100 gives 225 - 0.25 * 270 = 157.5. On the falling scale
// 100 to 0, the value 25 is 0.75 of the way, giving 225 - 202.5 = 22.5. Out-of-range values clamp
// to 225 or -45, and NaN, infinite or equal bounds give 225.
TEST(GaugePainter, NeedleAngle)
{
    struct Case {
        double min, max, value, angle;
    } cases[] = {
        {0, 100, 0, 225},     {0, 100, 50, 90},     {0, 100, 100, -45},  {0, 100, 25, 157.5},
        {0, 100, -10, 225},   {0, 100, 1e9, -45},   {0, 100, kInf, -45},  {0, 100, -kInf, 225},
        {50, 50, 50, 225},    {50, 50, 80, 225},    {100, 0, 25, 22.5}, // a falling scale
        {-20, 20, 0, 90},     {0, 100, kNaN, 225},   {kNaN, 100, 50, 225}, {0, kInf, 50, 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        EXPECT_DOUBLE_EQ(gaugeNeedleAngle(gauge(c.min, c.max), c.value), c.angle);
    }
}

// Radius 149 from (150, 150) is the reach the test assumes for a 300 x 300 gauge. The needle must
// show at 0.45 of it along its angle and be absent at 0.6 of it a quarter turn to either side. 250
// on 0 to 100 clamps to the end, and the 10 to 10 scale falls back to 225.
TEST(GaugePainter, NeedlePointsAtItsValue)
{
    const QColor blue(0, 0, 255);
    const QPointF centre(150, 150);
    const double radius = 149;
    struct Case {
        double min, max, value;
    } cases[] = {{0, 100, 0}, {0, 100, 50}, {0, 100, 100}, {10, 10, 10}, {0, 100, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        const GaugeDescription g = gauge(c.min, c.max, {{c.value, blue}});
        const QImage image = renderGauge(g, QSize(300, 300));
        const double angle = gaugeNeedleAngle(g, c.value);
        EXPECT_GT(needlePixelsAround(image, along(centre, radius * 0.45, angle), blue), 5);
        EXPECT_EQ(needlePixelsAround(image, along(centre, radius * 0.6, angle + 90), blue), 0);
        EXPECT_EQ(needlePixelsAround(image, along(centre, radius * 0.6, angle - 90), blue), 0);
    }
}

TEST(GaugePainter, ExtraNeedlesAndMissingValues)
{
    const QColor red(255, 0, 0), green(0, 160, 0), blue(0, 0, 255);
    const QPointF centre(150, 150);
    const GaugeDescription g = gauge(0, 100, {{20, red}, {50, green}, {80, blue}});
    const QImage image = renderGauge(g, QSize(300, 300));
    for (const GaugeNeedle& n : g.needles)
        EXPECT_GT(needlePixelsAround(image, along(centre, 149 * 0.45, gaugeNeedleAngle(g, n.value)), n.color), 5)
            << n.value;

    // A NaN needle must paint no strongly blue pixel anywhere, so a missing value draws no needle.
    const QImage none = renderGauge(gauge(0, 100, {{kNaN, blue}}), QSize(300, 300));
    EXPECT_EQ(countPixels(none, [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 100 && qGreen(p) < 100; }), 0);
}

TEST(GaugePainter, BandsColourTheirStretch)
{
    const QColor band(0, 200, 0);
    GaugeDescription g = gauge(0, 100);
    g.bands = {{75, 100, band}};
    const QImage image = renderGauge(g, QSize(300, 300));
    const QPointF centre(150, 150);
    // With a band from 75 to 100, a 5 x 5 window at 0.71 of the radius must show the band colour
    // at the angle of 90 but not at the angle of 30.
    EXPECT_GT(countColor(image, band, QRect(along(centre, 149 * 0.71, gaugeNeedleAngle(g, 90)).toPoint() - QPoint(2, 2), QSize(5, 5))), 0);
    EXPECT_EQ(countColor(image, band, QRect(along(centre, 149 * 0.71, gaugeNeedleAngle(g, 30)).toPoint() - QPoint(2, 2), QSize(5, 5))), 0);
}

TEST(GaugePainter, OddInputDoesNotBreakPainting)
{
    const QColor errorText(192, 0, 0);
    // Zero, infinite, reversed-infinite, near-overflow and falling ranges, with needles at the
    // extremes or NaN.
    std::vector<GaugeDescription> gauges = {
        gauge(0, 0, {{0, Qt::red}}),     gauge(kInf, -kInf, {{kInf, Qt::red}}), gauge(-1e308, 1e308, {{1e308, Qt::red}}),
        gauge(100, 0, {{kNaN, Qt::red}}), gauge(0, 100),
    };
    // The last gauge also gets negative divisions, a million subdivisions, a 300-character
    // caption, and a NaN band and a near-overflow band.
    gauges.back().divisions = -5;
    gauges.back().subDivisions = 1000000;
    gauges.back().caption = QString(300, u'C');
    gauges.back().bands = {{kNaN, 5, Qt::green}, {-1e300, 1e300, Qt::blue}};
    for (const GaugeDescription& g : gauges)
        for (QSize size : {QSize(200, 120), QSize(5, 5), QSize(1, 1)}) {
            // Each gauge is painted at a normal size and at 5 x 5 and 1 x 1. The image must keep
            // its size and contain no pixel of the colour named errorText.
            const QImage image = renderGauge(g, size);
            ASSERT_EQ(image.size(), size);
            EXPECT_EQ(countColor(image, errorText), 0);
        }
    // A zero size yields empty PNG data rather than an image.
    EXPECT_TRUE(renderGaugePng(gauge(0, 1), QSize(0, 0)).isEmpty());
}
