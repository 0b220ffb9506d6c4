#pragma once
// The legend-text and multi-bar enumerations: stored by name in project files
// by the chart items, and drawn by the chart painter.
#include <array>

namespace vornal {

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

} // namespace vornal
