#pragma once
// Pure-data description of a chart (pie, bar, horizontal bar, line) as the
// chart painter draws it. Whoever turns an item and its data set into a chart
// fills one of these; nothing here knows about items or data sets.
#include "ChartEnums.h"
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

    // NaN equals NaN here: a description compares equal to its copy.
    bool operator==(const ChartPoint& other) const;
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

    bool operator==(const ChartSeries&) const = default;
};

struct ChartAxis {
    bool visible = true; // line, tick labels and title
    bool grid = true;    // grid lines across the plot at the round steps (not between categories)
    QString title;
    int labelAngle = 0; // degrees, counter-clockwise; 90 reads upwards

    bool operator==(const ChartAxis&) const = default;
};

struct ChartLegend {
    bool visible = false;
    LegendPosition position = LegendPosition::Right;
    TLegendTextStyle textStyle = ltsPlain;

    bool operator==(const ChartLegend&) const = default;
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

    // Equal descriptions paint the same picture.
    bool operator==(const ChartDescription&) const = default;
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
