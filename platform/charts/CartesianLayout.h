#pragma once
// Where bars and line points of an axis chart stand, in chart units: positions
// along the category axis (slot i spans i..i+1) and values along the value axis.
// The painter maps these to pixels.
#include "ChartDescription.h"

#include <QString>

#include <vector>

namespace vornal {

struct BarSegment {
    int series = 0;
    int point = 0;
    double center = 0; // position of the bar's middle
    double width = 0;  // in positions
    double from = 0;   // value where the bar starts (its base)
    double to = 0;     // value where it ends
};

struct LineVertex {
    int point = 0;
    double position = 0;
    double value = 0;
};

// A line series as runs of consecutive drawable points; a left-out point breaks the line.
struct LineTrack {
    int series = 0;
    std::vector<std::vector<LineVertex>> runs;
};

struct CategoryLabel {
    double position = 0;
    QString text;
};

struct CartesianLayout {
    bool numericPositions = false; // positions are the points' x values
    double positionMin = 0;
    double positionMax = 1;
    std::vector<CategoryLabel> labels; // empty with numeric positions: the axis shows round steps
    std::vector<BarSegment> bars;      // in drawing order
    std::vector<LineTrack> lines;
    bool hasValues = false;
    double valueMin = 0; // extent of all bars and line points
    double valueMax = 0;
};

// True when the series is drawn as bars in this chart.
bool drawnAsBars(const ChartDescription& chart, const ChartSeries& series);

CartesianLayout layoutCartesian(const ChartDescription& chart);

// The labels an axis shows: given each label's extent along the axis (start
// and end, sorted by start), the indices of every k-th label for the smallest
// k that leaves gap between the labels shown, so that they stay evenly spaced
// when not all of them fit.
std::vector<size_t> evenlySpacedLabels(const std::vector<std::pair<double, double>>& extents, double gap);

} // namespace vornal
