/*
 * Turns a chart description into positions along the category axis and values along the value axis
 * for bar and line charts. The Builder sorts series into bar and line series once; build then
 * places lines by their x values when there are no bar series and some line point has a finite x,
 * and otherwise places everything in unit-wide slots, where the stack mode decides how bars share
 * them. Each bar and line vertex added widens one shared value range, and the first label added at
 * a position keeps it. evenlySpacedLabels separately thins axis labels by their measured extents.
 */
#include "CartesianLayout.h"

#include "ChartLegend.h"

#include <algorithm>
#include <cmath>

namespace vornal {

namespace {

// Leaves (1 - 0.7) / 2 = 0.15 of empty space on each side of a slot's bars.
constexpr double kGroupWidth = 0.7; // share of a slot that its bars take

bool drawable(double value)
{
    return std::isfinite(value);
}

class Builder {
public:
    // Chart order is kept in both lists, so a bar series' place b in barSeries_ is its place
    // within a group, not its chart index.
    explicit Builder(const ChartDescription& chart) : chart_(chart)
    {
        for (int i = 0; i < static_cast<int>(chart.series.size()); ++i)
            (drawnAsBars(chart, chart.series[i]) ? barSeries_ : lineSeries_).push_back(i);
    }

    CartesianLayout build()
    {
        // A single bar series forces slots even when line points carry x values.
        layout_.numericPositions = barSeries_.empty() && anyLineX();
        if (layout_.numericPositions)
            placeLinesByX();
        else
            placeInSlots();
        return std::move(layout_);
    }

private:
    const ChartSeries& series(int i) const { return chart_.series[i]; }
    int pointCount(int i) const { return static_cast<int>(series(i).points.size()); }

    bool anyLineX() const
    {
        for (int s : lineSeries_)
            for (const ChartPoint& p : series(s).points)
                if (std::isfinite(p.x))
                    return true;
        return false;
    }

    void extend(double value)
    {
        // The first value seeds both ends, so 0 lies in the range only when some value reaches it.
        if (!layout_.hasValues) {
            layout_.valueMin = layout_.valueMax = value;
            layout_.hasValues = true;
        }
        layout_.valueMin = std::min(layout_.valueMin, value);
        layout_.valueMax = std::max(layout_.valueMax, value);
    }

    void addBar(int s, int p, double center, double width, double from, double to)
    {
        // The bar's position is already worked out, so a dropped side-by-side bar leaves a gap in
        // its group.
        if (!drawable(from) || !drawable(to))
            return;
        layout_.bars.push_back({s, p, center, width, from, to});
        extend(from);
        extend(to);
    }

    void addLine(int s, const std::vector<double>& positions)
    {
        // Starts with one empty run; a left-out point opens a new run only when the current one
        // holds vertices, so values 1, NaN, NaN, 3 give the runs [point 0] and [point 3].
        LineTrack track{s, {{}}};
        for (int p = 0; p < pointCount(s); ++p) {
            const double value = series(s).points[p].value;
            if (!drawable(value) || !drawable(positions[p])) {
                if (!track.runs.back().empty())
                    track.runs.emplace_back();
                continue;
            }
            track.runs.back().push_back({p, positions[p], value});
            extend(value);
        }
        // A series with no drawable point still gets a track, with no runs.
        if (track.runs.back().empty())
            track.runs.pop_back();
        layout_.lines.push_back(std::move(track));
    }

    QString pointLabel(int s, int p) const
    {
        const ChartPoint& point = series(s).points[p];
        if (!point.label.isEmpty())
            return point.label;
        // Without its own label a point is named by its x value, or by its index when x is NaN.
        return chartValueText(std::isfinite(point.x) ? point.x : p, chart_.format);
    }

    void placeLinesByX()
    {
        double lo = 0, hi = 0;
        bool any = false;
        for (int s : lineSeries_) {
            std::vector<double> positions;
            for (int p = 0; p < pointCount(s); ++p) {
                const ChartPoint& point = series(s).points[p];
                // Points without x fall back to their index, so one line may mix x values and
                // indices.
                const double x = std::isfinite(point.x) ? point.x : p;
                positions.push_back(x);
                // Only drawable points widen the position range or give labels; with none the
                // range stays 0..0.
                if (drawable(point.value)) {
                    lo = any ? std::min(lo, x) : x;
                    hi = any ? std::max(hi, x) : x;
                    any = true;
                    if (!point.label.isEmpty())
                        addLabel(x, point.label);
                }
            }
            addLine(s, positions);
        }
        layout_.positionMin = lo;
        layout_.positionMax = hi;
    }

    void addLabel(double position, const QString& text)
    {
        // Exact comparison: the first label added at a position wins.
        for (const CategoryLabel& l : layout_.labels)
            if (l.position == position)
                return;
        layout_.labels.push_back({position, text});
    }

    void placeInSlots()
    {
        // The slot count is the largest of the line point counts and the slots that bar placement
        // used.
        int slotCount = 0;
        for (int s : lineSeries_)
            slotCount = std::max(slotCount, pointCount(s));
        switch (chart_.stack) {
        case mbSideAll:
            slotCount = std::max(slotCount, placeSideAll());
            break;
        case mbSelfStack:
            slotCount = std::max(slotCount, placeSelfStack());
            break;
        default:
            slotCount = std::max(slotCount, placeGrouped());
            break;
        }
        // Line point p sits in the middle of slot p, where grouped bars of the same index stand.
        for (int s : lineSeries_) {
            std::vector<double> positions;
            for (int p = 0; p < pointCount(s); ++p)
                positions.push_back(p + 0.5);
            addLine(s, positions);
        }
        // Runs after bar placement, so labels from side-all or self-stack placement are kept and
        // only slots without one are filled.
        for (int slot = 0; slot < slotCount; ++slot)
            if (!hasLabel(slot + 0.5))
                labelSlotFromAnySeries(slot);
        layout_.positionMin = 0;
        // At least 1, so an empty chart still spans one slot.
        layout_.positionMax = std::max(1, slotCount);
    }

    bool hasLabel(double position) const
    {
        return std::any_of(layout_.labels.begin(), layout_.labels.end(),
                           [&](const CategoryLabel& l) { return l.position == position; });
    }

    // An explicit label from any series wins; only without one does the first series having this
    // point supply its x or index text.
    void labelSlotFromAnySeries(int slot)
    {
        for (int s = 0; s < static_cast<int>(chart_.series.size()); ++s)
            if (slot < pointCount(s) && !series(s).points[slot].label.isEmpty()) {
                addLabel(slot + 0.5, series(s).points[slot].label);
                return;
            }
        for (int s = 0; s < static_cast<int>(chart_.series.size()); ++s)
            if (slot < pointCount(s)) {
                addLabel(slot + 0.5, pointLabel(s, slot));
                return;
            }
    }

    // None, side by side, stacked and stacked to 100: slot p holds point p of every series.
    int placeGrouped()
    {
        int slotCount = 0;
        for (int s : barSeries_)
            slotCount = std::max(slotCount, pointCount(s));
        const int count = static_cast<int>(barSeries_.size());
        for (int slot = 0; slot < slotCount; ++slot) {
            // Sum of magnitudes, so stacked-to-100 values 30, -10 and 60 become 30, -10 and 60
            // percent; all zeros give 0.
            double total = 0;
            for (int s : barSeries_)
                if (slot < pointCount(s) && drawable(series(s).points[slot].value))
                    total += std::abs(series(s).points[slot].value);
            double up = 0, down = 0;
            for (int b = 0; b < count; ++b) {
                const int s = barSeries_[b];
                if (slot >= pointCount(s))
                    continue;
                double value = series(s).points[slot].value;
                switch (chart_.stack) {
                case mbSide: {
                    // With two series each bar is 0.35 wide, centred at slot + 0.325 and slot +
                    // 0.675.
                    const double width = kGroupWidth / count;
                    addBar(s, slot, slot + (1 - kGroupWidth) / 2 + (b + 0.5) * width, width, 0, value);
                    break;
                }
                case mbStacked:
                case mbStacked100:
                    if (!drawable(value))
                        break;
                    if (chart_.stack == mbStacked100)
                        value = total > 0 ? value / total * 100 : 0;
                    // Positives stack upward and negatives downward from 0, each on its own
                    // running base.
                    if (value >= 0) {
                        addBar(s, slot, slot + 0.5, kGroupWidth, up, up + value);
                        up += value;
                    } else {
                        addBar(s, slot, slot + 0.5, kGroupWidth, down, down + value);
                        down += value;
                    }
                    break;
                // mbNone and other modes: every series at full group width from 0, later series
                // later in the list.
                default:
                    addBar(s, slot, slot + 0.5, kGroupWidth, 0, value);
                    break;
                }
            }
        }
        return slotCount;
    }

    int placeSideAll()
    {
        // Series of 3 and 2 points take slots 0-2 and 3-4, and 5 is returned.
        int offset = 0;
        for (int s : barSeries_) {
            for (int p = 0; p < pointCount(s); ++p) {
                addBar(s, p, offset + p + 0.5, kGroupWidth, 0, series(s).points[p].value);
                // The label is added even when the bar was dropped for a non-finite value.
                addLabel(offset + p + 0.5, pointLabel(s, p));
            }
            offset += pointCount(s);
        }
        return offset;
    }

    int placeSelfStack()
    {
        const int count = static_cast<int>(barSeries_.size());
        // Series b takes slot b, its points stacked within that one column.
        for (int b = 0; b < count; ++b) {
            const int s = barSeries_[b];
            double up = 0, down = 0;
            for (int p = 0; p < pointCount(s); ++p) {
                const double value = series(s).points[p].value;
                if (!drawable(value))
                    continue;
                double& base = value >= 0 ? up : down;
                addBar(s, p, b + 0.5, kGroupWidth, base, base + value);
                base += value;
            }
            const QString& title = series(s).title;
            // The fallback number comes from the chart index s, not from b.
            addLabel(b + 0.5, title.isEmpty() ? QStringLiteral("Series%1").arg(s + 1) : title);
        }
        return count;
    }

    const ChartDescription& chart_;
    std::vector<int> barSeries_;
    std::vector<int> lineSeries_;
    CartesianLayout layout_;
};

} // namespace

bool drawnAsBars(const ChartDescription& chart, const ChartSeries& series)
{
    // Horizontal-bar charts draw every series as bars; otherwise whatever does not resolve to Line
    // counts as bars, a series on a pie chart included.
    if (chart.kind == ChartKind::HorizontalBar)
        return true;
    return series.kind.value_or(chart.kind) != ChartKind::Line;
}

CartesianLayout layoutCartesian(const ChartDescription& chart)
{
    return Builder(chart).build();
}

std::vector<size_t> evenlySpacedLabels(const std::vector<std::pair<double, double>>& extents, double gap)
{
    const size_t count = extents.size();
    size_t step = 1;
    const auto fits = [&] {
        for (size_t i = step; i < count; i += step)
            if (extents[i].first < extents[i - step].second + gap)
                return false;
        return true;
    };
    // Stops at the first step that fits or at count, where only index 0 remains; extents (0,10),
    // (8,18), (16,26) with gap 2 fail step 1 because 8 < 12 and fit step 2 because 16 >= 12,
    // giving 0 and 2; empty input gives nothing.
    while (step < count && !fits())
        ++step;
    std::vector<size_t> shown;
    for (size_t i = 0; i < count; i += step)
        shown.push_back(i);
    return shown;
}

} // namespace vornal
