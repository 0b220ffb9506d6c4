/*
 * Checks layoutCartesian, drawnAsBars and evenlySpacedLabels against worked numbers. Small helpers
 * build series of plain values, with no x, label or colour, and bar charts in a given stack mode.
 * A lookup finds the bar segment for one series and point. Each test lays a description out, alone
 * or over a table of cases, and compares the results: slot positions on the category axis, where
 * slot i runs from i to i+1, value extents, runs of line points and the indices of kept labels.
 */
#include "CartesianLayout.h"
#include "NonFinite.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vornal;

namespace {

using vornal::test::kNaN;

// Every point gets a NaN x, so positions fall back to slots unless a test sets x. A missing kind
// lets the chart's kind decide.
ChartSeries series(std::vector<double> values, std::optional<ChartKind> kind = {})
{
    ChartSeries s;
    s.kind = kind;
    for (double v : values)
        s.points.push_back({v, kNaN, {}, {}, false});
    return s;
}

ChartDescription barChart(TMultiBar stack, std::vector<std::vector<double>> values)
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    chart.stack = stack;
    for (auto& v : values)
        chart.series.push_back(series(v));
    return chart;
}

// Throws when layoutCartesian made no segment for that series and point, so a missing bar fails
// the test instead of returning a bad reference.
const BarSegment& barOf(const CartesianLayout& layout, int s, int p)
{
    for (const BarSegment& b : layout.bars)
        if (b.series == s && b.point == p)
            return b;
    throw std::runtime_error("no such bar");
}

} // namespace

TEST(CartesianLayout, StackModesPlaceBars)
{
    // Two series of two points: {3, -2} and {1, 4}.
    struct Expect {
        int s, p;
        double center, width, from, to;
    };
    // Worked for slot 0. mbSide splits the 0.7 group width into two bars of 0.35, centred at 0.325
    // and 0.675. mbStacked puts series 1 on series 0, from 3 to 4. In slot 1 the -2 and the 4 both
    // start at 0, because negatives and positives stack apart. mbStacked100 scales by magnitudes:
    // 3/(3+1) gives 75 and -2/(2+4) gives -33.3. mbSideAll gives each point of each series its own
    // slot, hence positionMax 4. mbSelfStack stacks a series' own points in one slot.
    struct Case {
        TMultiBar stack;
        std::vector<Expect> bars;
        double positionMax;
    } cases[] = {
        {mbNone, {{0, 0, 0.5, 0.7, 0, 3}, {1, 0, 0.5, 0.7, 0, 1}, {0, 1, 1.5, 0.7, 0, -2}}, 2},
        {mbSide, {{0, 0, 0.325, 0.35, 0, 3}, {1, 0, 0.675, 0.35, 0, 1}, {1, 1, 1.675, 0.35, 0, 4}}, 2},
        {mbStacked, {{0, 0, 0.5, 0.7, 0, 3}, {1, 0, 0.5, 0.7, 3, 4}, {0, 1, 1.5, 0.7, 0, -2}, {1, 1, 1.5, 0.7, 0, 4}}, 2},
        {mbStacked100, {{0, 0, 0.5, 0.7, 0, 75}, {1, 0, 0.5, 0.7, 75, 100}, {0, 1, 1.5, 0.7, 0, -100.0 / 3}, {1, 1, 1.5, 0.7, 0, 200.0 / 3}}, 2},
        {mbSideAll, {{0, 0, 0.5, 0.7, 0, 3}, {0, 1, 1.5, 0.7, 0, -2}, {1, 0, 2.5, 0.7, 0, 1}, {1, 1, 3.5, 0.7, 0, 4}}, 4},
        {mbSelfStack, {{0, 0, 0.5, 0.7, 0, 3}, {0, 1, 0.5, 0.7, 0, -2}, {1, 0, 1.5, 0.7, 0, 1}, {1, 1, 1.5, 0.7, 1, 5}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kMultiBarNames[c.stack]);
        const CartesianLayout layout = layoutCartesian(barChart(c.stack, {{3, -2}, {1, 4}}));
        EXPECT_FALSE(layout.numericPositions);
        EXPECT_EQ(layout.positionMax, c.positionMax);
        // Every mode lays out four bars, even where the table checks only three of them.
        EXPECT_EQ(layout.bars.size(), 4u);
        for (const Expect& e : c.bars) {
            const BarSegment& b = barOf(layout, e.s, e.p);
            EXPECT_NEAR(b.center, e.center, 1e-9) << e.s << "/" << e.p;
            EXPECT_NEAR(b.width, e.width, 1e-9) << e.s << "/" << e.p;
            EXPECT_NEAR(b.from, e.from, 1e-9) << e.s << "/" << e.p;
            EXPECT_NEAR(b.to, e.to, 1e-9) << e.s << "/" << e.p;
        }
    }
}

TEST(CartesianLayout, ValueExtentIncludesTheBarBase)
{
    // The extent of bars is widened to reach their base at 0, so the minimum is 0 although the
    // smallest value is 3.
    const CartesianLayout layout = layoutCartesian(barChart(mbSide, {{3, 7}}));
    EXPECT_TRUE(layout.hasValues);
    EXPECT_EQ(layout.valueMin, 0);
    EXPECT_EQ(layout.valueMax, 7);

    ChartDescription line;
    line.kind = ChartKind::Line;
    line.series.push_back(series({3, 7}));
    const CartesianLayout lineLayout = layoutCartesian(line);
    EXPECT_EQ(lineLayout.valueMin, 3); // lines do not reach down to 0
    EXPECT_EQ(lineLayout.valueMax, 7);
}

TEST(CartesianLayout, LeftOutPointsBreakLinesAndSkipBars)
{
    const double kInf = std::numeric_limits<double>::infinity();
    ChartDescription chart;
    chart.kind = ChartKind::Line;
    chart.series.push_back(series({1, 2, kNaN, 4, kInf, 6, 7}));
    chart.series.push_back(series({kNaN, 5, kNaN}, ChartKind::Bar));
    // NaN and infinity both cut the line: 1 and 2 form one run, 4 (point 3) stands alone, and 6
    // and 7 form the last run. The bar series keeps only its point 1. Infinity stays out of the
    // extent, which ends at 7, while the bar base pulls the minimum to 0.
    const CartesianLayout layout = layoutCartesian(chart);
    ASSERT_EQ(layout.lines.size(), 1u);
    const auto& runs = layout.lines[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].size(), 2u);
    EXPECT_EQ(runs[1].size(), 1u);
    EXPECT_EQ(runs[1][0].point, 3);
    EXPECT_EQ(runs[2].size(), 2u);
    ASSERT_EQ(layout.bars.size(), 1u);
    EXPECT_EQ(layout.bars[0].point, 1);
    EXPECT_EQ(layout.valueMin, 0);
    EXPECT_EQ(layout.valueMax, 7);
}

TEST(CartesianLayout, SeriesKindsInOneChart)
{
    // A series' own kind wins over the chart's, except that a line series in a horizontal-bar
    // chart is still expected to draw as bars.
    struct Case {
        ChartKind chart;
        std::optional<ChartKind> series;
        bool bars;
    } cases[] = {
        {ChartKind::Bar, {}, true},
        {ChartKind::Line, {}, false},
        {ChartKind::Bar, ChartKind::Line, false},
        {ChartKind::Line, ChartKind::Bar, true},
        {ChartKind::HorizontalBar, ChartKind::Line, true},
    };
    for (const Case& c : cases) {
        ChartDescription chart;
        chart.kind = c.chart;
        chart.series.push_back(series({1}, c.series));
        EXPECT_EQ(drawnAsBars(chart, chart.series[0]), c.bars);
    }
}

TEST(CartesianLayout, LinesWithXValuesUseANumericAxis)
{
    ChartDescription chart;
    chart.kind = ChartKind::Line;
    chart.series.push_back(series({10, 20, 30}));
    chart.series[0].points[0].x = 2;
    chart.series[0].points[1].x = 8;
    chart.series[0].points[2].x = 5;
    // With x on every point and no bar series, positions are the x values themselves, so the
    // extent runs from 2 to 8 whatever order the points come in. No labels are made because no
    // point has one.
    CartesianLayout layout = layoutCartesian(chart);
    EXPECT_TRUE(layout.numericPositions);
    EXPECT_EQ(layout.positionMin, 2);
    EXPECT_EQ(layout.positionMax, 8);
    EXPECT_TRUE(layout.labels.empty());
    EXPECT_EQ(layout.lines[0].runs[0][1].position, 8);

    // On a numeric axis, only points with a label give a label, placed at that point's x.
    chart.series[0].points[1].label = "Aug";
    layout = layoutCartesian(chart);
    ASSERT_EQ(layout.labels.size(), 1u);
    EXPECT_EQ(layout.labels[0].position, 8);
    EXPECT_EQ(layout.labels[0].text, "Aug");

    // Any bar series turns the axis into slots.
    chart.series.push_back(series({1, 2, 3}, ChartKind::Bar));
    layout = layoutCartesian(chart);
    EXPECT_FALSE(layout.numericPositions);
    // Back on slots, the line's point 1 sits at the middle of slot 1, which is 1.5, and its x of 8
    // is ignored.
    EXPECT_EQ(layout.lines[0].runs[0][1].position, 1.5);
}

TEST(CartesianLayout, SlotLabelsComeFromAnySeries)
{
    ChartDescription chart = barChart(mbSide, {{1, 2, 3}, {4, 5, 6, 7}});
    chart.series[0].points[0].label = "Jan";
    chart.series[1].points[1].label = "Feb";
    chart.series[1].points[3].x = 12;
    // Each slot takes the label of whichever series has one there. Slot 3 exists only in the
    // longer series, so positionMax is 4, and that slot falls back to its point's x, 12.
    const CartesianLayout layout = layoutCartesian(chart);
    ASSERT_EQ(layout.labels.size(), 4u);
    EXPECT_EQ(layout.labels[0].text, "Jan");
    EXPECT_EQ(layout.labels[1].text, "Feb");
    EXPECT_EQ(layout.labels[2].text, "2"); // no label, no x: the index
    EXPECT_EQ(layout.labels[3].text, "12");
    EXPECT_EQ(layout.positionMax, 4);
}

TEST(CartesianLayout, EmptyChartHasNoValues)
{
    ChartDescription chart;
    CartesianLayout layout = layoutCartesian(chart);
    EXPECT_FALSE(layout.hasValues);
    EXPECT_TRUE(layout.bars.empty());
    // Even with no series there is one slot, so the axis never has zero length.
    EXPECT_EQ(layout.positionMax, 1);
    // Points that are all NaN count as no values at all.
    chart.series.push_back(series({kNaN, kNaN}));
    layout = layoutCartesian(chart);
    EXPECT_FALSE(layout.hasValues);
}

namespace {

// Labels of one width, one every `distance` along the axis.
std::vector<std::pair<double, double>> RowOfLabels(int count, double width, double distance)
{
    // Each pair holds a label's start and end along the axis, centred on its position.
    std::vector<std::pair<double, double>> extents;
    for (int i = 0; i < count; ++i)
        extents.emplace_back(i * distance - width / 2, i * distance + width / 2);
    return extents;
}

} // namespace

TEST(AxisLabels, TooManyToFitLeaveEveryKthForTheSmallestKThatFits)
{
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> extents;
        std::vector<size_t> shown;
    };
    // The 4 passed below is the least gap allowed between kept labels. Width 10 every 13 leaves
    // gaps of 3, so every second label is kept, with gaps of 16. Width 30 every 12 still overlaps
    // two apart (24 against 30) and leaves a gap of 6 three apart. In the long-label row, 30–55
    // overlaps 45–55, while indices 0, 2 and 4 leave gaps of 20 and 5.
    const Case cases[] = {
        {"none", {}, {}},
        {"one", RowOfLabels(1, 50, 10), {0}},
        {"all fit", RowOfLabels(4, 10, 20), {0, 1, 2, 3}},
        {"the gap counts", RowOfLabels(4, 10, 13), {0, 2}},
        {"twelve months in half the room", RowOfLabels(12, 20, 15), {0, 2, 4, 6, 8, 10}},
        {"a third", RowOfLabels(12, 30, 12), {0, 3, 6, 9}},
        // A long label among short ones thins them all alike.
        {"one long label", {{0, 10}, {15, 25}, {30, 55}, {45, 55}, {60, 70}}, {0, 2, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evenlySpacedLabels(c.extents, 4), c.shown) << c.what;
}
