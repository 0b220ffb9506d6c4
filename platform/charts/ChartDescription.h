#pragma once
// Pure-data description of a chart (pie, bar, horizontal bar, line) as the
// chart painter draws it. Whoever turns an item and its data set into a chart
// fills one of these; nothing here knows about items or data sets.
#include "FormatSettings.h"

#include <QColor>
#include <QString>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace vornal {

enum class ChartKind { Pie, Bar, HorizontalBar, Line };

// Text of a legend entry when the legend lists the points of a series.
enum TLegendTextStyle {
    ltsPlain,        // label (the value when there is no label)
    ltsLeftValue,    // value, then label
    ltsRightValue,   // label, then value
    ltsLeftPercent,  // percent of the series total, then label
    ltsRightPercent, // label, then percent
    ltsXValue,       // x value (the point's index when it has none)
    ltsValue,
    ltsPercent,
    ltsXAndValue,
    ltsXAndPercent,
};

// How bars of several series stand together.
enum TMultiBar {
    mbNone,       // every series at full width, later series in front
    mbSide,       // side by side within a category
    mbStacked,    // on top of each other; negative values stack downwards
    mbStacked100, // stacked and scaled so every category totals 100
    mbSideAll,    // every series gets categories of its own, one series after the other
    mbSelfStack,  // every series is one column made of its points
};

// Names under which the two enumerations are stored, indexed by value.
inline constexpr std::array<const char*, 10> kLegendTextStyleNames = {
    "ltsPlain",   "ltsLeftValue", "ltsRightValue", "ltsLeftPercent", "ltsRightPercent",
    "ltsXValue",  "ltsValue",     "ltsPercent",    "ltsXAndValue",   "ltsXAndPercent"};
inline constexpr std::array<const char*, 6> kMultiBarNames = {"mbNone",       "mbSide",    "mbStacked",
                                                               "mbStacked100", "mbSideAll", "mbSelfStack"};

enum class LegendPosition { Left, Right, Top, Bottom };

// The nine automatic colours, in order: red, orange, yellow, lime, green, aqua,
// blue, dark violet, deep pink.
const std::vector<QColor>& defaultChartPalette();

struct ChartPoint {
    double value = 0;                                    // not finite: the point is left out
    double x = std::numeric_limits<double>::quiet_NaN(); // NaN: placed by its index
    QString label;
    QColor color;             // invalid: the series' colour (or the palette's with colorEach)
    bool labelHidden = false; // no mark for this point
};

struct ChartSeries {
    QString title; // legend text when the legend lists series; empty: "Series" + number
    // Unset: drawn as the chart's kind. Bar and Line series may share a Bar or
    // Line chart; Pie and HorizontalBar charts draw every series as their kind.
    std::optional<ChartKind> kind;
    QColor color;                    // invalid: the palette colour of the series' position
    bool colorEach = false;          // every point takes the palette colour of its index
    bool marksVisible = false;       // marks: the label (else the value) on pies, the value elsewhere
    std::vector<ChartPoint> points;
};

struct ChartAxis {
    bool visible = true; // line, tick labels and title
    bool grid = true;    // grid lines across the plot at the round steps (not between categories)
    QString title;
    int labelAngle = 0; // degrees, counter-clockwise; 90 reads upwards
};

struct ChartLegend {
    bool visible = false;
    LegendPosition position = LegendPosition::Right;
    TLegendTextStyle textStyle = ltsPlain;
};

struct ChartDescription {
    ChartKind kind = ChartKind::Bar;
    QString title; // empty: no title
    std::vector<ChartSeries> series;

    // Positional like the classic chart component: on a horizontal-bar chart the
    // left axis holds the categories and the bottom axis the values.
    ChartAxis leftAxis;
    ChartAxis bottomAxis;

    ChartLegend legend;
    TMultiBar stack = mbSide;

    bool view3D = false;
    int depthPercent = 40; // depth of the 3D look
    int explodeBiggest = 0; // pie: the biggest slice moved out by this percentage of the radius

    bool gradientVisible = true;
    QColor gradientStart{128, 128, 128}; // top
    QColor gradientEnd{255, 255, 255};   // bottom
    QColor backgroundColor{255, 255, 255}; // when the gradient is off

    std::vector<QColor> palette = defaultChartPalette();
    FormatSettings format = FormatSettings::defaults();
};

// Automatic colours: a series' own colour, else the palette's colour for its
// position; a point's own colour, else (pies and colorEach series) the
// palette's colour for its index, else its series' colour.
QColor seriesColor(const ChartDescription& chart, int seriesIndex);
QColor pointColor(const ChartDescription& chart, int seriesIndex, int pointIndex);

// Hides the labels of points whose value lies below percent of the series total
// (the sum of its finite values); percent <= 0 hides nothing.
void hideSmallLabels(ChartSeries& series, double percent);

} // namespace vornal
