/*
 * Paints charts into images and checks the results by probing pixels and recorded texts.
 * renderChart gives the image. The ImageProbe helpers find the bounds, count or centroid of one
 * exact colour, so series get distinct colours on a chart without its background gradient.
 * paintedTexts records each text that paintChart draws, together with its box. The tests cover bar
 * lengths and stacking, pie shares and layout, the legend, line breaks, 3D faces, odd data and
 * sizes, the painter's state afterwards, and identical output across threads.
 */
#include "ChartPainter.h"
#include "ImageProbe.h"
#include "PaintKit.h"
#include "NonFinite.h"
#include "PaintedTexts.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

using namespace vornal;
using namespace vornal::test;

namespace {

using vornal::test::kInf;
using vornal::test::kNaN;
// The colours the probes look for. kErrorText is the colour paintkit::drawError paints, as the
// first check of OddDataDoesNotBreakPainting confirms.
const QColor kRed(220, 0, 0);
const QColor kBlue(0, 0, 220);
const QColor kErrorText(192, 0, 0);

// x is NaN, so the point sits in a slot, and its label is not hidden.
ChartPoint point(double value, QColor color = {}, QString label = {})
{
    return {value, kNaN, std::move(label), color, false};
}

// A chart on a plain white background, so that only the series have colour.
ChartDescription plainChart(ChartKind kind)
{
    ChartDescription chart;
    chart.kind = kind;
    chart.gradientVisible = false;
    return chart;
}

ChartSeries seriesOf(std::vector<ChartPoint> points, QColor color = {})
{
    ChartSeries s;
    s.points = std::move(points);
    s.color = color;
    return s;
}

// The size along the value direction: height for upright bars, width for horizontal ones.
int extent(const QRect& r, bool vertical)
{
    return vertical ? r.height() : r.width();
}

} // namespace

TEST(ChartPainter, BarLengthsFollowValues)
{
    for (ChartKind kind : {ChartKind::Bar, ChartKind::HorizontalBar}) {
        const bool vertical = kind == ChartKind::Bar;
        SCOPED_TRACE(vertical ? "bar" : "horizontal bar");
        ChartDescription chart = plainChart(kind);
        // Values 10 and 5 in two colours, so each bar's interior is found by its own colour.
        chart.series.push_back(seriesOf({point(10, kRed), point(5, kBlue)}));
        const QImage image = renderChart(chart, QSize(400, 300));
        const QRect ten = colorBounds(image, kRed), five = colorBounds(image, kBlue);
        ASSERT_FALSE(ten.isNull());
        ASSERT_FALSE(five.isNull());
        // The interiors lose the same one-pixel outline on each side.
        EXPECT_NEAR(extent(ten, vertical) + 2, 2 * (extent(five, vertical) + 2), 2);
        EXPECT_NEAR(extent(ten, !vertical), extent(five, !vertical), 1); // same thickness
        // Both bars start at the value 0, so their bases must line up.
        if (vertical)
            EXPECT_NEAR(ten.bottom(), five.bottom(), 1); // same base line
        else
            EXPECT_NEAR(ten.left(), five.left(), 1);
    }
}

TEST(ChartPainter, NegativeValuesGoBelowTheAxis)
{
    for (ChartKind kind : {ChartKind::Bar, ChartKind::HorizontalBar}) {
        const bool vertical = kind == ChartKind::Bar;
        SCOPED_TRACE(vertical ? "bar" : "horizontal bar");
        ChartDescription chart = plainChart(kind);
        chart.series.push_back(seriesOf({point(6, kRed), point(-3, kBlue)}));
        const QImage image = renderChart(chart, QSize(400, 300));
        const QRect up = colorBounds(image, kRed), down = colorBounds(image, kBlue);
        ASSERT_FALSE(up.isNull());
        ASSERT_FALSE(down.isNull());
        // The negative bar begins just past the positive bar's base. The allowance of up to 4
        // pixels covers what is drawn between the two fills there. For horizontal bars, the
        // negative bar reaches to the left of the base.
        if (vertical) {
            EXPECT_GE(down.top(), up.bottom() - 1);
            EXPECT_LE(down.top(), up.bottom() + 4);
        } else {
            EXPECT_LE(down.right(), up.left() + 1);
            EXPECT_GE(down.right(), up.left() - 4);
        }
        // 6 against -3: the lengths, with their outlines added back, are in the ratio 2 to 1.
        EXPECT_NEAR(extent(up, vertical) + 2, 2 * (extent(down, vertical) + 2), 2);
    }
}

TEST(ChartPainter, StackModes)
{
    struct Case {
        TMultiBar stack;
        std::function<void(const QRect& a, const QRect& b)> check; // a: value 4, b: value 2
    } cases[] = {
        {mbStacked,
         [](const QRect& a, const QRect& b) {
             EXPECT_NEAR(b.bottom() + 3, a.top(), 1); // b stands on a, outlines between
             EXPECT_NEAR(a.left(), b.left(), 1);
             EXPECT_NEAR(a.height() + 2, 2 * (b.height() + 2), 2);
         }},
        {mbSide,
         [](const QRect& a, const QRect& b) {
             EXPECT_GT(b.left(), a.right());
             EXPECT_NEAR(a.bottom(), b.bottom(), 1);
             EXPECT_NEAR(a.height() + 2, 2 * (b.height() + 2), 2);
         }},
        {mbNone,
         [](const QRect& a, const QRect& b) {
             EXPECT_NEAR(a.left(), b.left(), 1); // b in front of a
             // b is drawn over a at the same place, so a's red shows only above b and ends about
             // where b's top begins.
             EXPECT_NEAR(a.bottom() + 1, b.top(), 1);
         }},
        {mbStacked100,
         [](const QRect& a, const QRect& b) {
             // 4 and 2 are two thirds and one third of the full column, so the 2 to 1 ratio holds
             // just as in mbStacked.
             EXPECT_NEAR(a.height() + 2, 2 * (b.height() + 2), 2);
             EXPECT_NEAR(b.bottom() + 3, a.top(), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kMultiBarNames[c.stack]);
        ChartDescription chart = plainChart(ChartKind::Bar);
        chart.stack = c.stack;
        chart.series.push_back(seriesOf({point(4)}, kRed));
        chart.series.push_back(seriesOf({point(2)}, kBlue));
        const QImage image = renderChart(chart, QSize(400, 300));
        const QRect a = colorBounds(image, kRed), b = colorBounds(image, kBlue);
        ASSERT_FALSE(a.isNull());
        ASSERT_FALSE(b.isNull());
        c.check(a, b);
    }
}

TEST(ChartPainter, Stacked100FillsEveryColumn)
{
    ChartDescription chart = plainChart(ChartKind::Bar);
    chart.stack = mbStacked100;
    // The column sums are 4 and 40, so red is 1/4 of the first column and 30/40 = 3/4 of the
    // second.
    chart.series.push_back(seriesOf({point(1), point(30)}, kRed));
    chart.series.push_back(seriesOf({point(3), point(10)}, kBlue));
    const QImage image = renderChart(chart, QSize(400, 300));
    const QRect all = colorBounds(image, kRed) | colorBounds(image, kBlue);
    // Both columns reach from the base to the top of the 100 %.
    const int first = all.left() + 5, second = all.right() - 5;
    // First row, from the top, that holds either series colour in that pixel column. Equal tops
    // show that both columns are filled to 100 %.
    auto columnTop = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (sameColor(image.pixel(x, y), kRed) || sameColor(image.pixel(x, y), kBlue))
                return y;
        return -1;
    };
    EXPECT_NEAR(columnTop(first), columnTop(second), 1);
    // Red's share of the coloured pixels in one pixel column. Outline pixels match neither colour
    // and drop out of the count.
    auto redShare = [&](int x) {
        const double red = countColor(image, kRed, QRect(x, 0, 1, 300));
        return red / (red + countColor(image, kBlue, QRect(x, 0, 1, 300)));
    };
    EXPECT_NEAR(redShare(first), 0.25, 0.03);
    EXPECT_NEAR(redShare(second), 0.75, 0.03);
}

TEST(ChartPainter, PieSlicesTakeTheirShare)
{
    struct Case {
        std::vector<double> values;
    } cases[] = {{{1, 3}}, {{1, 1}}, {{2, -6}}, {{5, 0, 15}}};
    // Shares use magnitudes: {2, -6} makes red 2/8, and the zero slice in {5, 0, 15} leaves red at
    // 5/20.
    for (const Case& c : cases) {
        ChartDescription chart = plainChart(ChartKind::Pie);
        // The first slice is red and every other slice blue, so red's share of the coloured pixels
        // measures the first slice.
        chart.series.push_back(seriesOf({point(c.values.front(), kRed), point(c.values[1], kBlue)}));
        for (size_t i = 2; i < c.values.size(); ++i)
            chart.series[0].points.push_back(point(c.values[i], kBlue));
        double total = 0;
        for (double v : c.values)
            total += std::abs(v);
        const QImage image = renderChart(chart, QSize(300, 300));
        const double red = countColor(image, kRed), blue = countColor(image, kBlue);
        // The floor of 10000 coloured pixels keeps the ratio from resting on a tiny pie.
        ASSERT_GT(red + blue, 10000);
        EXPECT_NEAR(red / (red + blue), std::abs(c.values.front()) / total, 0.02);
    }
}

TEST(ChartPainter, ExplodedSliceMovesOut)
{
    // Distance between the two slices' centroids, divided by the width of the whole pie, so the
    // result does not depend on the pie's size.
    auto gapBetweenSlices = [](int explode) {
        ChartDescription chart = plainChart(ChartKind::Pie);
        chart.explodeBiggest = explode;
        chart.series.push_back(seriesOf({point(1, kRed), point(3, kBlue)}));
        const QImage image = renderChart(chart, QSize(300, 300));
        const QRect all = colorBounds(image, kRed) | colorBounds(image, kBlue);
        const QPointF d = colorCentroid(image, kBlue) - colorCentroid(image, kRed);
        return std::hypot(d.x(), d.y()) / all.width();
    };
    // Moving the biggest slice out by 20 must part the centroids by more than 5 % of the width
    // beyond the unexploded distance.
    EXPECT_GT(gapBetweenSlices(20), gapBetweenSlices(0) + 0.05);
}

TEST(ChartPainter, LegendShowsTheSeriesColours)
{
    struct Case {
        LegendPosition position;
        std::function<bool(const QRect&)> inPlace;
    } cases[] = {
        {LegendPosition::Right, [](const QRect& r) { return r.left() > 240; }},
        {LegendPosition::Left, [](const QRect& r) { return r.right() < 160; }},
        {LegendPosition::Top, [](const QRect& r) { return r.bottom() < 120; }},
        {LegendPosition::Bottom, [](const QRect& r) { return r.top() > 180; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        // Values of 0 draw no bars: the colours can only come from the legend.
        ChartDescription chart = plainChart(ChartKind::Bar);
        chart.legend.visible = true;
        chart.legend.position = c.position;
        chart.series.push_back(seriesOf({point(0)}, kRed));
        chart.series.push_back(seriesOf({point(0)}, kBlue));
        const QImage image = renderChart(chart, QSize(400, 300));
        const QRect red = colorBounds(image, kRed), blue = colorBounds(image, kBlue);
        ASSERT_FALSE(red.isNull());
        ASSERT_FALSE(blue.isNull());
        EXPECT_TRUE(c.inPlace(red)) << red.x() << "," << red.y();
        EXPECT_TRUE(c.inPlace(blue)) << blue.x() << "," << blue.y();
        // With the legend hidden, the zero values leave nothing red at all.
        chart.legend.visible = false;
        EXPECT_EQ(countColor(renderChart(chart, QSize(400, 300)), kRed), 0);
    }
}

TEST(ChartPainter, LeftOutPointBreaksTheLine)
{
    // The loose channel limits also catch anti-aliased pixels of the line. A NaN or infinite
    // middle point is left out, so nothing is drawn between the first two points.
    auto crossing = [](double middle) {
        ChartDescription chart = plainChart(ChartKind::Line);
        chart.series.push_back(seriesOf({point(5), point(middle), point(5)}, kRed));
        const QImage image = renderChart(chart, QSize(400, 300));
        const QRect line = colorBounds(image, kRed);
        // Halfway between the first two points.
        const int x = line.left() + line.width() / 4;
        return countPixels(image, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; },
                           QRect(x, 0, 1, image.height()));
    };
    EXPECT_GT(crossing(5), 0);
    EXPECT_EQ(crossing(kNaN), 0);
    EXPECT_EQ(crossing(kInf), 0);
}

TEST(ChartPainter, View3DDrawsBarFaces)
{
    ChartDescription chart = plainChart(ChartKind::Bar);
    chart.series.push_back(seriesOf({point(5), point(8)}, kRed));
    // lighter(125) is the colour expected on a bar's top face. A flat chart must have none of it,
    // and a 3D chart more than 20 such pixels.
    const QColor topFace = kRed.lighter(125);
    EXPECT_EQ(countColor(renderChart(chart, QSize(400, 300)), topFace), 0);
    chart.view3D = true;
    EXPECT_GT(countColor(renderChart(chart, QSize(400, 300)), topFace), 20);
}

TEST(ChartPainter, RotatedLabelsTakeTheirRoom)
{
    // Measures the height of the bars' area. Rotated category names need more height under the
    // axis, which the plot gives up: more than 20 pixels at 90 degrees, more than 10 at 45.
    auto barHeight = [](int angle) {
        ChartDescription chart = plainChart(ChartKind::Bar);
        chart.bottomAxis.labelAngle = angle;
        chart.series.push_back(seriesOf({point(5, {}, "A rather long category name"), point(8, {}, "Another long one")}, kRed));
        return colorBounds(renderChart(chart, QSize(400, 300)), kRed).height();
    };
    EXPECT_LT(barHeight(90), barHeight(0) - 20);
    EXPECT_LT(barHeight(45), barHeight(0) - 10);
}

TEST(ChartPainter, HiddenLeftAxisKeepsOnlyTheCategoryNames)
{
    // A bar chart's left axis holds values: hidden, nothing is left of the bars.
    // A horizontal-bar chart's holds the categories, whose names stay.
    struct Case {
        ChartKind kind;
        bool namesLeft;
    } cases[] = {{ChartKind::Bar, false}, {ChartKind::HorizontalBar, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.namesLeft ? "horizontal bar" : "bar");
        ChartDescription chart = plainChart(c.kind);
        chart.series.push_back(seriesOf({point(50, {}, "North"), point(80, {}, "South")}, kRed));
        // Counts dark pixels left of the bars and above their base, so the bottom axis and its
        // texts stay out of the count.
        auto darkLeft = [&] {
            const QImage image = renderChart(chart, QSize(400, 300));
            const QRect bars = colorBounds(image, kRed);
            return countPixels(image, [](QRgb p) { return qGray(p) < 100; }, QRect(0, 0, bars.left() - 2, bars.bottom() - 2));
        };
        // With both axes shown, value labels or category names lie to the left of the bars.
        EXPECT_GT(darkLeft(), 20);
        chart.leftAxis.visible = false;
        if (c.namesLeft)
            EXPECT_GT(darkLeft(), 20);
        else
            EXPECT_EQ(darkLeft(), 0);
    }
}

TEST(ChartPainter, PieTakesTheRoomThatLegendAndMarksLeave)
{
    struct Case {
        QSize size;
        bool view3D;
        int explode;
        bool longNames; // marks too long for the room beside the pie are shortened, the pie at its minimum
    } cases[] = {
        {{390, 300}, false, 0, false}, {{390, 300}, false, 20, false}, {{390, 300}, true, 20, false},
        {{308, 256}, false, 20, false}, {{626, 256}, true, 0, false}, {{390, 300}, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, 3D %3, explode %4, long names %5")
                         .arg(c.size.width()).arg(c.size.height()).arg(c.view3D).arg(c.explode).arg(c.longNames)
                         .toStdString());
        // The suffix makes the names too long for the room beside the pie. The legend is turned
        // off for that case.
        const QString suffix = c.longNames ? QStringLiteral(" region of the company") : QString();
        const std::vector<std::pair<QString, double>> regions = {
            {"North" + suffix, 420}, {"South" + suffix, 310}, {"East" + suffix, 180}, {"West" + suffix, 90}, {"Central" + suffix, 40}};
        ChartDescription chart = plainChart(ChartKind::Pie);
        chart.legend.visible = !c.longNames;
        chart.legend.textStyle = ltsLeftPercent;
        chart.view3D = c.view3D;
        chart.explodeBiggest = c.explode;
        ChartSeries series;
        series.marksVisible = true;
        for (const auto& [name, value] : regions)
            series.points.push_back(point(value, {}, name));
        chart.series.push_back(series);
        ChartPaintReport report;
        // report receives the pie rectangle that the painting used.
        const QImage image = renderChart(chart, c.size, &report);
        // Marks that show whole with a pie down to a quarter of the smaller side win over a bigger pie.
        EXPECT_GE(report.pieDiameter(), std::min(c.size.width(), c.size.height()) / (c.longNames ? 2.0 : 4.0));
        EXPECT_TRUE(QRectF(image.rect()).contains(report.pie));

        // The reported ellipse is the one on the picture: its edge in the
        // palette's colours inside, none outside (at nine o'clock lies the
        // third slice; at twelve the first one starts, which may be moved out).
        const auto& palette = defaultChartPalette();
        // True where the pixel has a palette colour. The points have no colour, so the slices take
        // the palette's colours.
        auto slice = [&](QPointF at) {
            const QRgb pixel = image.pixel(at.toPoint());
            return std::any_of(palette.begin(), palette.end(), [&](const QColor& colour) { return sameColor(pixel, colour); });
        };
        const QPointF centre = report.pie.center();
        const double rx = report.pie.width() / 2, ry = report.pie.height() / 2;
        EXPECT_TRUE(slice(centre - QPointF(rx - 4, 0)));
        EXPECT_FALSE(slice(centre - QPointF(rx + 3, 0)));
        if (!c.explode) {
            EXPECT_TRUE(slice(centre - QPointF(3, ry - 4)));
            EXPECT_FALSE(slice(centre - QPointF(0, ry + 3)));
        }
    }
}

// The texts of a chart as painted at its size.
test::PaintedTexts paintedTexts(const ChartDescription& chart, QSize size)
{
    return test::RecordTexts(size, [&](QPainter& painter) { paintChart(painter, QRectF(QPoint(0, 0), QSizeF(size)), chart); });
}

// hideSmallLabels marks labels under hidePercent before the series joins the chart; a limit of 0
// hides none.
ChartDescription pieOf(const std::vector<std::pair<QString, double>>& slices, bool legend, double hidePercent = 0)
{
    ChartDescription chart = plainChart(ChartKind::Pie);
    chart.legend.visible = legend;
    chart.legend.textStyle = ltsLeftPercent;
    chart.explodeBiggest = 20;
    ChartSeries series;
    series.marksVisible = true;
    for (const auto& [name, value] : slices)
        series.points.push_back(point(value, {}, name));
    hideSmallLabels(series, hidePercent);
    chart.series.push_back(series);
    return chart;
}

TEST(ChartPainter, PieMarksShowWholeWhereTheRoomAllows)
{
    // The sample Regions pie (its values in each sample year) in its panel on
    // the web and on the desktop, a pie of product categories with and
    // without a legend, and a slice just above the share below which marks hide.
    const std::vector<std::pair<QString, double>> regions2022 = {
        {"North", 10452.55}, {"South", 7626.49}, {"East", 4424.96}, {"West", 4204.8}, {"Central", 1721.41}};
    const std::vector<std::pair<QString, double>> regions2023 = {
        {"North", 14186.26}, {"South", 11208.81}, {"East", 8454.68}, {"West", 5872.65}, {"Central", 2688.95}};
    const std::vector<std::pair<QString, double>> regions2024 = {
        {"North", 20601.89}, {"South", 17116.01}, {"East", 13867.28}, {"West", 8315.48}, {"Central", 3634.58}};
    const std::vector<std::pair<QString, double>> categories = {
        {"Accessories", 18313}, {"Coffee", 27317}, {"Dairy products", 11470}, {"Snacks", 6432}, {"Tea", 3000}};
    const std::vector<std::pair<QString, double>> small = {
        {"Accessories", 40000}, {"Coffee", 30000}, {"Dairy", 12000}, {"Snacks", 9000}, {"Tea", 4646}, {"Other", 2700}};
    // In the small set the total is 98,346. Other, at 2,700, is about 2.7 %, under the 4.5 limit,
    // so its mark must not be painted.
    struct Case {
        const char* name;
        std::vector<std::pair<QString, double>> slices;
        QSize size;
        bool legend;
        double hidePercent;
        std::vector<QString> hidden;
    } cases[] = {
        {"Regions 2022, web", regions2022, {308, 256}, true, 5, {}},
        {"Regions 2023, web", regions2023, {308, 256}, true, 5, {}},
        {"Regions 2024, web", regions2024, {308, 256}, true, 5, {}},
        {"Regions 2024, desktop", regions2024, {310, 262}, true, 5, {}},
        {"categories", categories, {388, 256}, false, 0, {}},
        {"categories with a legend", categories, {388, 256}, true, 0, {}},
        {"a 4.54 % slice", small, {388, 256}, true, 4.5, {"Other"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartDescription chart = pieOf(c.slices, c.legend, c.hidePercent);
        ChartPaintReport report;
        renderChart(chart, c.size, &report);
        EXPECT_GE(report.pieDiameter(), std::min(c.size.width(), c.size.height()) / 4.0);
        const test::PaintedTexts texts = paintedTexts(chart, c.size);
        const QRectF picture(QPointF(0, 0), QSizeF(c.size));
        std::vector<QRectF> marks;
        // Each name must be painted exactly once unless it is hidden, with a box inside the
        // picture that is clear of every earlier mark.
        for (const auto& [name, value] : c.slices) {
            const test::PaintedTexts found = test::TextsSaying(texts, name);
            const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), name) != c.hidden.end();
            ASSERT_EQ(found.size(), hidden ? 0u : 1u) << name.toStdString();
            if (hidden)
                continue;
            const QRectF box = test::TextBox(found.front());
            EXPECT_TRUE(picture.contains(box)) << name.toStdString();
            for (const QRectF& other : marks)
                EXPECT_FALSE(other.intersects(box)) << name.toStdString();
            marks.push_back(box);
        }
        // No painted text may carry the ellipsis U+2026, which marks shortened text, so every mark
        // and legend entry shows whole.
        for (const test::PaintedText& t : texts)
            EXPECT_FALSE(t.text.contains(QChar(0x2026))) << t.text.toStdString();
    }
}

TEST(ChartPainter, PieMarksWithoutRoomAreShortenedNotLeftOut)
{
    // Too long to show whole beside a pie of the least size: every mark stays,
    // whole on its slice or shortened beside it, inside the picture.
    std::vector<std::pair<QString, double>> slices;
    for (const char* name : {"North", "South", "East", "West", "Central", "Islands"})
        slices.push_back({QString::fromLatin1(name) + " region of the company and its subsidiaries", 100.0 - slices.size() * 15});
    for (const bool legend : {false, true}) {
        SCOPED_TRACE(legend ? "legend" : "no legend");
        const ChartDescription chart = pieOf(slices, legend);
        const QSize size(300, 260);
        const test::PaintedTexts texts = paintedTexts(chart, size);
        for (const auto& slice : slices) {
            const QString& name = slice.first;
            // A mark is either the whole name or a prefix of it followed by the ellipsis.
            const auto mark = std::find_if(texts.begin(), texts.end(), [&](const test::PaintedText& t) {
                return t.text == name || (t.text.endsWith(QChar(0x2026)) && name.startsWith(t.text.chopped(1)));
            });
            ASSERT_NE(mark, texts.end()) << name.toStdString();
            // At least two characters means some of the name is kept beside the ellipsis.
            EXPECT_GE(mark->text.size(), 2) << name.toStdString();
            const QRectF box = test::TextBox(*mark);
            // Only the horizontal extent is checked, with half a pixel of tolerance.
            EXPECT_GE(box.left(), -0.5) << name.toStdString();
            EXPECT_LE(box.right(), size.width() + 0.5) << name.toStdString();
        }
    }
}

// Thirty slices, some with long names, in the default panel and a small
// one: no painted text (mark or legend entry) lies over another, all inside
// the picture; a mark that shows is its name or its name shortened.
TEST(ChartPainter, ThirtySliceMarksNeverCoverEachOther)
{
    std::vector<std::pair<QString, double>> slices;
    for (int i = 0; i < 30; ++i) {
        const QString name = i % 7 == 3 ? QStringLiteral("Other items of the category %1").arg(i)
                             : i == 10  ? QStringLiteral("Pods")
                                        : QStringLiteral("Item %1").arg(i);
        // Values of 1000/(i+1) + 5 fall from 1005 to about 38, so the many small slices crowd
        // together.
        slices.push_back({name, 1000.0 / (i + 1) + 5});
    }
    for (const QSize size : {QSize(300, 300), QSize(200, 160)})
        for (const bool legend : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 x %2, legend %3").arg(size.width()).arg(size.height()).arg(legend).toStdString());
            const test::PaintedTexts texts = paintedTexts(pieOf(slices, legend), size);
            const QRectF picture(QPointF(0, 0), QSizeF(size));
            int marks = 0;
            for (size_t i = 0; i < texts.size(); ++i) {
                const QRectF box = test::TextBox(texts[i]);
                EXPECT_TRUE(picture.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box)) << texts[i].text.toStdString();
                for (size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(box.intersects(test::TextBox(texts[j])))
                        << texts[i].text.toStdString() << " over " << texts[j].text.toStdString();
                // Counts texts that are a slice's name or its shortened form, so legend entries,
                // which carry a percent, do not count.
                marks += std::any_of(slices.begin(), slices.end(), [&](const auto& slice) {
                    const QString& t = texts[i].text;
                    return t == slice.first || (t.endsWith(QChar(0x2026)) && t.size() > 1 && slice.first.startsWith(t.chopped(1)));
                });
            }
            EXPECT_GE(marks, 5) << "the largest slices keep their marks";
        }
}

TEST(ChartPainter, LegendLeavesThePlotItsRoom)
{
    // A legend in a narrow or low picture: bars and axes first, the legend
    // shortened or left out.
    struct Case {
        QSize size;
        LegendPosition position;
        int seriesCount; // one series lists its points in the legend
    } cases[] = {
        {{198, 150}, LegendPosition::Right, 2}, {{198, 200}, LegendPosition::Right, 1}, {{198, 120}, LegendPosition::Right, 2},
        {{150, 300}, LegendPosition::Left, 2},  {{400, 150}, LegendPosition::Bottom, 1}, {{300, 110}, LegendPosition::Top, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " position " << static_cast<int>(c.position));
        ChartDescription chart = plainChart(ChartKind::Bar);
        chart.legend.visible = true;
        chart.legend.position = c.position;
        chart.leftAxis.title = "Revenue";
        chart.bottomAxis.title = "Month";
        const QColor colours[] = {kRed, kBlue};
        for (int s = 0; s < c.seriesCount; ++s) {
            ChartSeries series = seriesOf({}, colours[s]);
            series.title = s ? "Target of the sales department" : "Revenue of the sales department";
            for (const char* month : {"January", "February", "March", "April"})
                series.points.push_back(point(100 + 20 * s, {}, month));
            chart.series.push_back(series);
        }
        // Each series has its own colour, so the union of both bounds spans all the bars.
        const QImage image = renderChart(chart, c.size);
        const QRect bars = colorBounds(image, kRed) | colorBounds(image, kBlue);
        ASSERT_FALSE(bars.isNull());
        // However long the legend texts, the bars must keep at least a third of the width and a
        // quarter of the height.
        EXPECT_GE(bars.width(), c.size.width() / 3);
        EXPECT_GE(bars.height(), c.size.height() / 4);
        const test::PaintedTexts texts = paintedTexts(chart, c.size);
        // Exactly one 0 means the value axis is still there. The axis title Month must stay as
        // well, and so must at least one category name, whole or shortened.
        EXPECT_EQ(test::TextsSaying(texts, "0").size(), 1u); // the value axis
        EXPECT_EQ(test::TextsSaying(texts, "Month").size(), 1u);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const test::PaintedText& t) {
            return t.text.startsWith("Ja") || t.text.startsWith("Fe"); // a category, perhaps shortened
        }));
    }
}

TEST(ChartPainter, OddDataDoesNotBreakPainting)
{
    // The probe finds the error text when painting does fail.
    QImage failed = paintkit::whiteImage(QSize(300, 100));
    {
        QPainter painter(&failed);
        paintkit::drawError(painter, failed.rect(), "Something went wrong");
    }
    ASSERT_GT(countColor(failed, kErrorText), 0);

    // For each kind, c is built up step by step, so every entry keeps all settings made before it:
    // the many-series chart is also 3D, exploded and has rotated labels. Each entry is painted at
    // a normal size, a tiny one and 1 by 1, and must keep its size and never show the error text.
    std::vector<std::pair<const char*, ChartDescription>> charts;
    for (ChartKind kind : {ChartKind::Pie, ChartKind::Bar, ChartKind::HorizontalBar, ChartKind::Line}) {
        ChartDescription c;
        c.kind = kind;
        c.legend.visible = true;
        charts.push_back({"no series", c});
        c.series.emplace_back();
        charts.push_back({"no points", c});
        c.series[0].points = {point(42, {}, "Only")};
        c.series[0].marksVisible = true;
        charts.push_back({"one point", c});
        c.series[0].points = {point(kNaN), point(kInf), point(-kInf), point(3)};
        charts.push_back({"not finite", c});
        c.series[0].points = {point(1e308), point(1e308), point(-1e308)};
        charts.push_back({"huge", c});
        c.series[0].points = {point(1e-300), point(2e-300)};
        charts.push_back({"tiny", c});
        c.series[0].points = {point(0), point(0)};
        charts.push_back({"zeros", c});
        // 2000 equal, labelled points, for every kind.
        c.series[0].points.assign(2000, point(1, {}, "label"));
        c.view3D = true;
        c.explodeBiggest = 100;
        c.stack = mbStacked100;
        c.bottomAxis.labelAngle = 90;
        charts.push_back({"many", c});
        c.series.assign(30, seriesOf({point(-5), point(5), point(kNaN)}));
        c.stack = mbSelfStack;
        c.depthPercent = 1000;
        c.legend.position = LegendPosition::Bottom;
        charts.push_back({"many series", c});
        c.palette.clear();
        c.title = QString(500, u'T');
        c.leftAxis.title = QString(500, u'Y');
        charts.push_back({"no palette, long texts", c});
    }
    for (const auto& [name, chart] : charts)
        for (QSize size : {QSize(320, 240), QSize(40, 30), QSize(1, 1)}) {
            SCOPED_TRACE(testing::Message() << name << " kind " << static_cast<int>(chart.kind) << " " << size.width());
            const QImage image = renderChart(chart, size);
            ASSERT_EQ(image.size(), size);
            EXPECT_EQ(countColor(image, kErrorText), 0);
        }
    // A zero or negative size gives a null image and an empty PNG rather than a picture.
    EXPECT_TRUE(renderChart(ChartDescription{}, QSize(0, 10)).isNull());
    EXPECT_TRUE(renderChartPng(ChartDescription{}, QSize(-1, 10)).isEmpty());
}

TEST(ChartPainter, StaysInsideItsRectangleAndRestoresThePainter)
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    chart.title = "Sales";
    chart.legend.visible = true;
    chart.view3D = true;
    chart.leftAxis.title = "Amount";
    chart.bottomAxis.title = "Month";
    chart.series.push_back(seriesOf({point(5, {}, "January"), point(-8, {}, "February")}));
    chart.series[0].marksVisible = true;

    const QColor outside(10, 20, 30);
    // Filled with a colour the chart does not use, so untouched pixels can be counted afterwards.
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(outside);
    const QRect target(50, 60, 200, 150);
    QPainter painter(&image);
    const QPen pen(Qt::green, 3);
    painter.setPen(pen);
    painter.translate(1, 2);
    const QTransform before = painter.transform();
    // The rectangle is shifted back by the painter's translation, so the chart lands exactly on
    // target in the image.
    paintChart(painter, QRectF(target).translated(-1, -2), chart);
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.transform(), before);
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    // The outside colour must remain exactly outside target: nothing is painted beyond it, and
    // every pixel within it is covered.
    EXPECT_EQ(countColor(image, outside), 400 * 300 - target.width() * target.height());
}

TEST(ChartPainter, ThreadsPaintIdenticalImages)
{
    std::vector<ChartDescription> charts;
    for (ChartKind kind : {ChartKind::Pie, ChartKind::Bar, ChartKind::HorizontalBar, ChartKind::Line}) {
        ChartDescription c;
        c.kind = kind;
        c.title = "Quarterly figures";
        c.legend.visible = true;
        c.legend.textStyle = ltsRightPercent;
        c.view3D = kind != ChartKind::Line;
        c.explodeBiggest = 20;
        c.leftAxis.title = "Value";
        for (int s = 0; s < 2; ++s) {
            ChartSeries series;
            series.title = QString("Series %1").arg(s);
            series.marksVisible = true;
            for (int i = 0; i < 6; ++i)
                series.points.push_back(point((i + 1) * (s + 2) % 7 + 1, {}, QString("Q%1").arg(i)));
            c.series.push_back(series);
        }
        charts.push_back(c);
    }
    // Reference images are painted on this thread before any other thread starts.
    std::vector<QImage> expected;
    for (const ChartDescription& c : charts)
        expected.push_back(renderChart(c, QSize(360, 260)));

    constexpr int kThreads = 8;
    // Each thread appends only to its own vector, and the charts are only read.
    std::vector<std::vector<QImage>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (const ChartDescription& c : charts)
                    results[t].push_back(renderChart(c, QSize(360, 260)));
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), 3 * charts.size());
        // Each thread pushes its images in chart order for three rounds, so image i belongs to
        // chart i modulo the chart count.
        for (size_t i = 0; i < results[t].size(); ++i)
            EXPECT_TRUE(results[t][i] == expected[i % charts.size()]) << "thread " << t << " image " << i;
    }
}
