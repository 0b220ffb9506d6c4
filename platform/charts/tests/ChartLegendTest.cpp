/*
 * Tests how legend entries, series and point colours, and hidden small labels are derived from a
 * ChartDescription. The pie helper builds one series of labelled points with no x and no colour.
 * legendEntries is then read back under every text style and for one or several series, and the
 * colour functions and hideSmallLabels are checked directly against the default palette.
 */
#include "ChartLegend.h"
#include "NonFinite.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vornal;

namespace {

using vornal::test::kNaN;

ChartDescription pie(std::vector<std::pair<double, QString>> points)
{
    ChartDescription chart;
    chart.kind = ChartKind::Pie;
    chart.series.emplace_back();
    for (auto& [v, l] : points)
        chart.series[0].points.push_back({v, kNaN, l, {}, false});
    return chart;
}

} // namespace

TEST(ChartLegend, TextStyles)
{
    // Points 1250 "North" and 3750 (no label) at x 7; the total is 5000.
    ChartDescription chart = pie({{1250, "North"}, {3750, ""}});
    // Only the second point gets an x; the first, which has none, is expected to show 0 in the x
    // styles.
    chart.series[0].points[1].x = 7;
    // Percentages are each value over the total: 1250 of 5000 gives 25 % and 3750 gives 75 %.
    // Values carry a thousands separator. An entry without a label drops the label part, so the
    // plain style falls back to the value.
    struct Case {
        TLegendTextStyle style;
        const char* first;
        const char* second;
    } cases[] = {
        {ltsPlain, "North", "3,750"},
        {ltsLeftValue, "1,250 North", "3,750"},
        {ltsRightValue, "North 1,250", "3,750"},
        {ltsLeftPercent, "25 % North", "75 %"},
        {ltsRightPercent, "North 25 %", "75 %"},
        {ltsXValue, "0", "7"},
        {ltsValue, "1,250", "3,750"},
        {ltsPercent, "25 %", "75 %"},
        {ltsXAndValue, "0 1,250", "7 3,750"},
        {ltsXAndPercent, "0 25 %", "7 75 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kLegendTextStyleNames[c.style]);
        chart.legend.textStyle = c.style;
        const auto entries = legendEntries(chart);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].text, QString::fromUtf8(c.first));
        EXPECT_EQ(entries[1].text, QString::fromUtf8(c.second));
    }
}

TEST(ChartLegend, PercentUsesTheMagnitudeOfNegativeValues)
{
    // Shares are taken of magnitudes: |-1| + 3 = 4, so -1 shows 25 %. The NaN point is neither
    // listed nor counted.
    ChartDescription chart = pie({{-1, "a"}, {3, "b"}, {kNaN, "c"}});
    chart.legend.textStyle = ltsPercent;
    const auto entries = legendEntries(chart);
    ASSERT_EQ(entries.size(), 2u); // the left-out point has no entry
    EXPECT_EQ(entries[0].text, "25 %");
    EXPECT_EQ(entries[1].text, "75 %");
}

TEST(ChartLegend, ListsSeriesOrPoints)
{
    ChartDescription chart;
    chart.kind = ChartKind::Bar;
    EXPECT_TRUE(legendEntries(chart).empty());

    // A lone series lists its points, each in the series colour unless the point has its own
    // colour.
    chart.series.resize(1);
    chart.series[0].color = QColor(1, 2, 3);
    chart.series[0].points = {{5, kNaN, "A", {}, false}, {6, kNaN, "B", QColor(9, 9, 9), false}};
    auto entries = legendEntries(chart); // a lone series lists its points
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "A");
    EXPECT_EQ(entries[0].color, QColor(1, 2, 3));
    EXPECT_EQ(entries[1].color, QColor(9, 9, 9));

    // With several series, each series is one entry. Untitled series are named Series plus their
    // 1-based number and coloured from the palette by series index.
    chart.series.resize(3);
    chart.series[1].title = "Sales";
    entries = legendEntries(chart);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Series1");
    EXPECT_EQ(entries[1].text, "Sales");
    EXPECT_EQ(entries[1].color, QColor(255, 165, 0)); // the palette's second colour
    EXPECT_EQ(entries[2].color, QColor(255, 255, 0));
}

TEST(ChartColors, PaletteAndColourRules)
{
    ASSERT_EQ(defaultChartPalette().size(), 9u);
    EXPECT_EQ(defaultChartPalette()[7], QColor(148, 0, 211));
    EXPECT_EQ(defaultChartPalette()[8], QColor(255, 20, 147));

    ChartDescription chart;
    chart.series.resize(11);
    // Index 9 wraps to palette entry 0, because the palette holds 9 colours.
    EXPECT_EQ(seriesColor(chart, 9), QColor(255, 0, 0)); // the palette repeats
    chart.series[0].points.resize(3);
    // Without colorEach a point takes its series colour, here palette entry 0. With colorEach, or
    // in a pie, it takes the palette colour at its own index.
    EXPECT_EQ(pointColor(chart, 0, 2), QColor(255, 0, 0));
    chart.series[0].colorEach = true;
    EXPECT_EQ(pointColor(chart, 0, 2), QColor(255, 255, 0));
    chart.series[0].colorEach = false;
    chart.kind = ChartKind::Pie;
    EXPECT_EQ(pointColor(chart, 0, 1), QColor(255, 165, 0));
    // An emptied palette must still give a valid colour.
    chart.palette.clear();
    EXPECT_TRUE(seriesColor(chart, 1).isValid());
}

TEST(ChartLabels, HideSmallLabels)
{
    // Shares are of the finite total. In {1, NaN, 99} the 1 is 1 %, so it is hidden under 5, and
    // the NaN point keeps its flag cleared. A share exactly at the limit, 10 of 100, stays shown,
    // and a limit of 0 hides nothing.
    struct Case {
        std::vector<double> values;
        double percent;
        std::vector<bool> hidden;
    } cases[] = {
        {{5, 5, 90}, 10, {true, true, false}},
        {{5, 5, 90}, 0, {false, false, false}},
        {{10, 10, 80}, 10, {false, false, false}}, // exactly at the limit stays
        {{1, kNaN, 99}, 5, {true, false, false}},
    };
    for (const Case& c : cases) {
        ChartSeries s;
        for (double v : c.values)
            s.points.push_back({v, kNaN, {}, {}, false});
        hideSmallLabels(s, c.percent);
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(s.points[i].labelHidden, c.hidden[i]) << i;
    }
}
