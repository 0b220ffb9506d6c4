#pragma once
// What a pie, bar, horizontal-bar or line item asks of its picture: the item's
// settings and series, read once. The desktop and the web draw the same
// settings; where they differ the frame sets it (labelsAngle, lineXAlways).
//
// The legend style and multi-bar mode are carried as the ordinals read from
// the file; the builder maps a value outside the enumeration to its default.
#include <QColor>
#include <QString>

#include <vector>

namespace vornal {

class TDashboardPie;
class TDashboardChart;
class TDashboardChartSeries;

enum class ChartItemKind { Pie, Bar, HorizontalBar, Line };

struct ChartSeriesSettings {
    QString title;
    QColor color;       // invalid: the palette's
    QString valueField; // the point's value
    QString xField;     // the point's position; a text or date field also gives its label
    QString labelField; // the point's label; set, the position is the point's index (see lineXAlways)
};

struct ChartItemSettings {
    ChartItemKind kind = ChartItemKind::Bar;
    bool legend = false;
    int legendTextStyle = 0; // ordinal of the legend text style
    bool view3D = false;
    QString xLabel;      // bottom axis title
    QString yLabel;      // left axis title; the left axis shows only with one
    int labelsAngle = 0; // bottom axis labels, degrees; the web keeps them level (0)
    // A line's points placed by xField also when labelField names them (the
    // desktop); else a label puts the point in its index's slot (the web).
    bool lineXAlways = false;
    bool colorEach = false;
    int stack = 1; // ordinal of the multi-bar mode (side by side)
    // Pie only.
    bool explodeBiggest = false;
    double hidePercent = 0;
    std::vector<ChartSeriesSettings> series;
};

// A pie: one series of Values over Labels.
ChartItemSettings ReadPieSettings(const TDashboardPie& Pie);
// A bar, horizontal-bar or line item with its series. The horizontal bar's
// values come from XValues and its labels from YValues.
ChartItemSettings ReadChartSettings(const TDashboardChart& Chart);
// One series of such a chart; Horizontal for a horizontal bar's.
ChartSeriesSettings ReadChartSeriesSettings(const TDashboardChartSeries& Item, bool Horizontal);

} // namespace vornal
