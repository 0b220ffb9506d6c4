/*
 * Paints a bar or line chart with one value axis and one category axis into a rectangle,
 * optionally in a 3D view. paintAxisChart builds one AxisChart per paint: the constructor takes
 * the Cartesian layout and fonts scaled by `unit`, and paint() first runs computePlot. computePlot
 * fixes the plot and front rectangles, the depth, the scales, the labels and the two AxisMaps that
 * every later draw step reads. Drawing then goes walls, grid, bars, lines, axes with labels, then
 * value marks, so each layer lies over the one before. For horizontal-bar charts the categories
 * run down the left side, and at() and the map pairs swap the coordinates.
 */
#include "CartesianLayout.h"
#include "ChartLegend.h"
#include "ChartParts.h"
#include "NiceScale.h"
#include "PaintKit.h"

#include "Format.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vornal::chartparts {

namespace {

struct AxisLabel {
    // The maps turn this chart-unit position into pixels.
    double position; // in chart units along the axis
    QString text;
};

// Builds the pattern "#,##0" plus a point and one zero per decimal, so 2 decimals give "#,##0.00".
// Zero or fewer decimals give whole numbers.
QString tickText(double value, int decimals, const FormatSettings& fs)
{
    QString format = QStringLiteral("#,##0");
    if (decimals > 0)
        format += u'.' + QString(decimals, u'0');
    return FormatFloat(format, value, fs);
}

// Gives one label per tick, each formatted with the scale's own decimals.
std::vector<AxisLabel> tickLabels(const NiceScale& scale, const FormatSettings& fs)
{
    std::vector<AxisLabel> labels;
    for (double t : scale.ticks)
        labels.push_back({t, tickText(t, scale.decimals, fs)});
    return labels;
}

// The extent along the axis and across it that the labels need.
struct LabelExtent {
    // The thickest label measured across the axis: its height under the bottom axis, its width
    // beside the left one.
    double across = 0;
    double alongStart = 0; // largest reach before the anchor
    double alongEnd = 0;   // largest reach after it
};

// Maps chart units to pixels along one axis of the plot.
struct AxisMap {
    // The defaults map 0..1 onto 0..1 until computePlot sets real ends.
    double unitMin = 0, unitMax = 1;
    double pixelStart = 0, pixelEnd = 1; // pixels of unitMin and unitMax

    // Works out the fraction of the span and clamps it to -5%..105%, so off-scale values end just
    // past the edge. A zero span or a non-finite fraction maps to pixelStart. With units 0..10 and
    // pixels 100..300: 5 maps to 200, and 20 is clamped to 1.05 and maps to 310. A reversed pixel
    // range (bottom to top) works the same way.
    double operator()(double u) const
    {
        const double span = unitMax - unitMin;
        double t = span != 0 ? (u - unitMin) / span : 0;
        t = std::isfinite(t) ? std::clamp(t, -0.05, 1.05) : 0;
        return pixelStart + t * (pixelEnd - pixelStart);
    }
};

class AxisChart {
public:
    AxisChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area)
        : p_(painter), unit_(unit), chart_(chart), area_(area), horizontal_(chart.kind == ChartKind::HorizontalBar),
          layout_(layoutCartesian(chart)), labelFont_(paintkit::font(unit, 11)), titleFont_(paintkit::font(unit, 12, true)),
          labelMetrics_(labelFont_), titleMetrics_(titleFont_)
    {
    }

    // If computePlot finds no room, nothing at all is drawn.
    void paint()
    {
        if (!computePlot())
            return;
        if (chart_.view3D)
            drawWalls();
        drawGrid();
        drawBars();
        drawLines();
        drawAxes();
        drawMarks();
    }

private:
    const ChartAxis& categoryAxis() const { return horizontal_ ? chart_.leftAxis : chart_.bottomAxis; }
    const ChartAxis& valueAxis() const { return horizontal_ ? chart_.bottomAxis : chart_.leftAxis; }
    // The bars of a horizontal-bar chart carry their category names beside
    // them even when the left axis (line, ticks, title) is hidden.
    bool leftLabelsShown() const { return chart_.leftAxis.visible || horizontal_; }
    double tickLength() const { return 4 * unit_; }
    double labelGap() const { return 3 * unit_; }
    // Depth goes right and up, because y grows downward.
    QPointF depthShift() const { return QPointF(depth_, -depth_); }

    // Value range with round steps for a value axis of the given pixel length.
    NiceScale valueScale(double length) const
    {
        // Without values the scale is built over 0..1.
        double lo = layout_.hasValues ? layout_.valueMin : 0;
        double hi = layout_.hasValues ? layout_.valueMax : 1;
        // Horizontal bars put value labels side by side, so one tick needs the widest label plus
        // 24 units. Stacked labels need 2.5 line heights. For example, 400 px at 40 px per tick
        // asks for 10 ticks.
        const double spacing = horizontal_ ? valueLabelWidth(lo, hi) + 24 * unit_ : labelMetrics_.height() * 2.5;
        return niceScale(lo, hi, static_cast<int>(length / spacing));
    }

    double valueLabelWidth(double lo, double hi) const
    {
        // The decimals are not known yet, so both ends are measured at 2 decimals as an estimate.
        return std::max(labelMetrics_.horizontalAdvance(tickText(lo, 2, chart_.format)),
                        labelMetrics_.horizontalAdvance(tickText(hi, 2, chart_.format)));
    }

    // Category labels, or the round steps of numeric positions, for an axis of the given length.
    std::vector<AxisLabel> categoryLabels(double length, double& unitMin, double& unitMax) const
    {
        unitMin = layout_.positionMin;
        unitMax = layout_.positionMax;
        // Numeric positions without names get round steps about 60 units apart. The scale's ends
        // replace the layout's, so the end ticks sit on the axis ends.
        if (layout_.numericPositions && layout_.labels.empty()) {
            const NiceScale scale = niceScale(unitMin, unitMax, static_cast<int>(length / (60 * unit_)));
            unitMin = scale.min;
            unitMax = scale.max;
            return tickLabels(scale, chart_.format);
        }
        // A span of zero or less is widened by half a unit each way. One category at 3 becomes
        // 2.5..3.5, which centres it and keeps the map's span above zero.
        if (unitMax - unitMin <= 0) {
            unitMin -= 0.5;
            unitMax += 0.5;
        }
        // Names are elided to 35% of the area's width beside a horizontal chart, or 30% of its
        // height under a vertical one.
        const double maxWidth = horizontal_ ? area_.width() * 0.35 : area_.height() * 0.3;
        std::vector<AxisLabel> labels;
        for (const CategoryLabel& l : layout_.labels)
            labels.push_back({l.position, labelMetrics_.elidedText(l.text, Qt::ElideRight, maxWidth)});
        std::sort(labels.begin(), labels.end(), [](const AxisLabel& a, const AxisLabel& b) { return a.position < b.position; });
        return labels;
    }

    // Measures each label's text box turned by the axis angle around its anchor. Reaches before
    // the anchor have negative coordinates, which is why their sign is flipped.
    LabelExtent extentOf(const std::vector<AxisLabel>& labels, int angle, bool bottom) const
    {
        LabelExtent e;
        for (const AxisLabel& l : labels) {
            const QRectF b = paintkit::rotatedTextBounds(labelMetrics_.size(Qt::TextSingleLine, l.text), angle, bottom);
            e.across = std::max(e.across, bottom ? b.height() : b.width());
            e.alongStart = std::max(e.alongStart, bottom ? -b.left() : -b.top());
            e.alongEnd = std::max(e.alongEnd, bottom ? b.right() : b.bottom());
        }
        return e;
    }

    double titleRoom(const ChartAxis& axis) const
    {
        // Room is kept only for a title that is both visible and non-empty.
        return axis.visible && !axis.title.isEmpty() ? titleMetrics_.height() + labelGap() : 0;
    }

    // Finds the plot rectangle and the scales; false when there is no room to draw.
    bool computePlot()
    {
        // The first pass has no plot yet, so it guesses 80% of the area for each axis length.
        const double estimateValue = horizontal_ ? area_.width() * 0.8 : area_.height() * 0.8;
        const double estimateCategory = horizontal_ ? area_.height() * 0.8 : area_.width() * 0.8;
        // Two passes: the labels decide the room, the room decides the labels.
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass measures against the front face the first pass found. Its result is
            // final; no third pass checks it again.
            const double valueLength = pass == 0 ? estimateValue : (horizontal_ ? front_.width() : front_.height());
            const double categoryLength = pass == 0 ? estimateCategory : (horizontal_ ? front_.height() : front_.width());
            valueScale_ = valueScale(valueLength);
            valueLabels_ = tickLabels(valueScale_, chart_.format);
            categoryLabels_ = categoryLabels(categoryLength, categoryMin_, categoryMax_);

            const auto& leftLabels = horizontal_ ? categoryLabels_ : valueLabels_;
            const auto& bottomLabels = horizontal_ ? valueLabels_ : categoryLabels_;
            const LabelExtent left = extentOf(leftLabels, chart_.leftAxis.labelAngle, false);
            const LabelExtent bottom = extentOf(bottomLabels, chart_.bottomAxis.labelAngle, true);
            const double axisRoom = tickLength() + labelGap();

            // A hidden axis still keeps 2 units of margin.
            double leftRoom = 2 * unit_, bottomRoom = 2 * unit_;
            if (leftLabelsShown())
                leftRoom = axisRoom + left.across + titleRoom(chart_.leftAxis);
            if (chart_.bottomAxis.visible)
                bottomRoom = axisRoom + bottom.across + titleRoom(chart_.bottomAxis);
            // Left labels can stick out above the top tick, and bottom labels past the right end,
            // so those margins grow to the labels' reach.
            double topRoom = leftLabelsShown() ? std::max(left.alongStart, 4 * unit_) : 4 * unit_;
            double rightRoom = chart_.bottomAxis.visible ? std::max(bottom.alongEnd, 6 * unit_) : 6 * unit_;
            // Bottom labels that reach before the first tick widen the left margin. Left labels
            // that reach below the bottom one raise the bottom margin.
            if (chart_.bottomAxis.visible)
                leftRoom = std::max(leftRoom, bottom.alongStart);
            if (leftLabelsShown())
                bottomRoom = std::max(bottomRoom, left.alongEnd);

            plot_ = area_.adjusted(leftRoom, topRoom, -rightRoom, -bottomRoom);
            // Depth is a quarter of the plot's smaller side, scaled by depthPercent clamped to
            // 0..100. A 400×300 plot at 40% gives floor(300 × 0.4 × 0.25) = 30 px.
            depth_ = chart_.view3D ? std::floor(std::min(plot_.width(), plot_.height()) *
                                                std::clamp(chart_.depthPercent, 0, 100) / 100.0 * 0.25)
                                   : 0;
            // Bars no deeper than their category is wide, or they hide each other.
            if (!layout_.bars.empty()) {
                // Pixels per category unit: 600 px over a span of 6 gives 100, so the depth is at
                // most 100.
                const double slotPixels = (horizontal_ ? plot_.height() : plot_.width()) / (categoryMax_ - categoryMin_);
                depth_ = std::min(depth_, std::floor(slotPixels));
            }
            // The front face loses the depth at its top and right; the back wall is this face
            // shifted by depthShift.
            front_ = plot_.adjusted(0, depth_, -depth_, 0);
            // A front face under 2 px either way means there is no room, so false is returned.
            if (front_.width() < 2 || front_.height() < 2)
                return false;
        }
        if (horizontal_) {
            valueMap_ = {valueScale_.min, valueScale_.max, front_.left(), front_.right()};
            categoryMap_ = {categoryMin_, categoryMax_, front_.top(), front_.bottom()};
        } else {
            // Vertical values map from bottom to top, so larger values sit higher.
            valueMap_ = {valueScale_.min, valueScale_.max, front_.bottom(), front_.top()};
            categoryMap_ = {categoryMin_, categoryMax_, front_.left(), front_.right()};
        }
        return true;
    }

    QPointF at(double position, double value) const
    {
        return horizontal_ ? QPointF(valueMap_(value), categoryMap_(position))
                           : QPointF(categoryMap_(position), valueMap_(value));
    }

    void drawWalls()
    {
        // Draws the left wall, then the floor, then the back wall, all in translucent white.
        const QPointF d = depthShift();
        const QColor wall(255, 255, 255, 110);
        p_.setPen(QPen(QColor(128, 128, 128), 0));
        p_.setBrush(wall);
        p_.drawPolygon(QPolygonF({front_.topLeft(), front_.topLeft() + d, front_.bottomLeft() + d, front_.bottomLeft()}));
        p_.drawPolygon(QPolygonF({front_.bottomLeft(), front_.bottomLeft() + d, front_.bottomRight() + d, front_.bottomRight()}));
        p_.drawRect(front_.translated(d));
    }

    void drawGrid()
    {
        const QPointF d = depthShift();
        p_.setPen(QPen(QColor(210, 210, 210), 0));
        // In 3D, each grid line runs back along the floor or side wall by the depth shift, then
        // across the back wall.
        auto line = [&](QPointF a, QPointF b) {
            if (chart_.view3D)
                p_.drawPolyline(QPolygonF({a, a + d, b + d}));
            else
                p_.drawLine(a, b);
        };
        if (valueAxis().grid)
            for (double t : valueScale_.ticks) {
                if (horizontal_)
                    line(QPointF(valueMap_(t), front_.bottom()), QPointF(valueMap_(t), front_.top()));
                else
                    line(QPointF(front_.left(), valueMap_(t)), QPointF(front_.right(), valueMap_(t)));
            }
        // Only numeric positions get category grid lines; named categories get none.
        if (categoryAxis().grid && layout_.numericPositions)
            for (const AxisLabel& l : categoryLabels_) {
                if (horizontal_)
                    line(QPointF(front_.left(), categoryMap_(l.position)), QPointF(front_.right(), categoryMap_(l.position)));
                else
                    line(QPointF(categoryMap_(l.position), front_.bottom()), QPointF(categoryMap_(l.position), front_.top()));
            }
        // The zero line under bars that go both ways.
        if (!layout_.bars.empty() && valueScale_.min < 0 && valueScale_.max > 0) {
            p_.setPen(QPen(QColor(64, 64, 64), unit_));
            const double z = valueMap_(0);
            if (horizontal_)
                p_.drawLine(QPointF(z, front_.top()), QPointF(z, front_.bottom()));
            else
                p_.drawLine(QPointF(front_.left(), z), QPointF(front_.right(), z));
        }
    }

    // The corners lie half a bar width either side of the centre, at `from` and `to`. Normalizing
    // handles bars that run negative, and rounding to whole pixels gives crisp edges with
    // antialiasing off.
    QRectF barRect(const BarSegment& bar) const
    {
        const QPointF a = at(bar.center - bar.width / 2, bar.from);
        const QPointF b = at(bar.center + bar.width / 2, bar.to);
        const QRectF r = QRectF(a, b).normalized();
        return QRectF(QPointF(std::round(r.left()), std::round(r.top())), QPointF(std::round(r.right()), std::round(r.bottom())));
    }

    void drawBars()
    {
        const QPointF d = depthShift();
        // Back to front: the depth runs up and to the right, so horizontal bars go from the bottom up.
        std::vector<const BarSegment*> order;
        for (const BarSegment& bar : layout_.bars)
            order.push_back(&bar);
        // Horizontal bars are sorted by falling centre. stable_sort keeps layout order among bars
        // that share a centre.
        if (horizontal_)
            std::stable_sort(order.begin(), order.end(),
                             [](const BarSegment* a, const BarSegment* b) { return a->center > b->center; });
        for (const BarSegment* barPointer : order) {
            const BarSegment& bar = *barPointer;
            const QRectF r = barRect(bar);
            const QColor color = pointColor(chart_, bar.series, bar.point);
            p_.setPen(QPen(color.darker(160), 0));
            // In 3D, the top face is lighter and the right face darker than the front.
            if (chart_.view3D) {
                p_.setBrush(color.lighter(125));
                p_.drawPolygon(QPolygonF({r.topLeft(), r.topLeft() + d, r.topRight() + d, r.topRight()}));
                p_.setBrush(color.darker(130));
                p_.drawPolygon(QPolygonF({r.topRight(), r.topRight() + d, r.bottomRight() + d, r.bottomRight()}));
            }
            p_.setRenderHint(QPainter::Antialiasing, false);
            p_.setBrush(color);
            // A bar at least 3 px each way gets an outline, drawn 1 px in from the right and
            // bottom so it stays inside the rounded rectangle. A thinner bar is filled without an
            // outline.
            if (r.width() >= 3 && r.height() >= 3) {
                p_.drawRect(r.adjusted(0, 0, -1, -1));
            } else {
                p_.fillRect(r, color);
            }
            p_.setRenderHint(QPainter::Antialiasing, true);
        }
    }

    void drawLines()
    {
        const QPointF d = depthShift();
        for (const LineTrack& track : layout_.lines) {
            const QColor color = seriesColor(chart_, track.series);
            // Each run is drawn on its own, so gaps between runs stay unjoined.
            for (const auto& run : track.runs) {
                QPolygonF line;
                for (const LineVertex& v : run)
                    line << at(v.position, v.value);
                if (chart_.view3D) {
                    p_.setPen(QPen(color.darker(160), 0));
                    p_.setBrush(color.lighter(120));
                    // In 3D, each segment gets a ribbon quad reaching back by the depth.
                    for (int i = 1; i < line.size(); ++i)
                        p_.drawPolygon(QPolygonF({line[i - 1], line[i], line[i] + d, line[i - 1] + d}));
                }
                p_.setPen(QPen(color, 2.5 * unit_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p_.setBrush(Qt::NoBrush);
                p_.drawPolyline(line);
                const double r = 3.5 * unit_;
                // Marker i belongs to run[i], because `line` was built from the run in order.
                for (int i = 0; i < line.size(); ++i) {
                    const QColor fill = pointColor(chart_, track.series, run[i].point);
                    p_.setPen(QPen(fill.darker(170), unit_));
                    p_.setBrush(fill);
                    p_.drawEllipse(line[i], r, r);
                }
            }
        }
    }

    // Draws the labels of one axis; when they do not all fit, every k-th.
    void drawLabels(const std::vector<AxisLabel>& labels, const AxisMap& map, const ChartAxis& axis, bool bottom)
    {
        // start and end give the stretch of the axis, in pixels, that the label claims.
        struct Placed {
            double start, end, pixel;
            const AxisLabel* label;
            QRectF bounds;
        };
        // Turned labels stand side by side like lines of text, each on a line
        // through its anchor: a line's height apart across those lines is room
        // enough, with no gap added. Else their boxes keep a gap.
        const double turn = std::abs(std::sin(axis.labelAngle * std::numbers::pi / 180));
        // `across` is sin of the angle under the bottom axis and cos beside the left one. Under
        // the bottom axis, 90° gives a spacing of one line height, and 45° gives height / 0.707 ≈
        // 1.41 heights.
        const double across = bottom ? turn : std::sqrt(1 - turn * turn);
        const bool turned = axis.labelAngle % 180 != 0;
        std::vector<Placed> placed;
        for (const AxisLabel& l : labels) {
            const double pixel = map(l.position);
            const QSizeF size = labelMetrics_.size(Qt::TextSingleLine, l.text);
            const QRectF b = paintkit::rotatedTextBounds(size, axis.labelAngle, bottom);
            const double start = pixel + (bottom ? b.left() : b.top()), end = pixel + (bottom ? b.right() : b.bottom());
            // Takes the tighter of line spacing and box plus gap. The line-spacing claim is
            // centred on the tick; the box claim runs from the box start to its end plus 4 units.
            const double apart = turned && across > 1e-9 ? size.height() / across : end - start + 4 * unit_;
            if (apart < end - start + 4 * unit_)
                placed.push_back({pixel - apart / 2, pixel + apart / 2, pixel, &l, b});
            else
                placed.push_back({start, end + 4 * unit_, pixel, &l, b});
        }
        // Claims are sorted by start, and evenlySpacedLabels picks the indices to draw from the
        // extents in that order.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.start < b.start; });
        std::vector<std::pair<double, double>> extents;
        for (const Placed& l : placed)
            extents.emplace_back(l.start, l.end);
        const double offset = tickLength() + labelGap();
        for (size_t shown : evenlySpacedLabels(extents, 0)) {
            const Placed& l = placed[shown];
            // Bottom labels are shifted by the bounds' top so the turned box begins tick length
            // plus gap below the axis. Left labels end that far left of it.
            const QPointF anchor = bottom ? QPointF(l.pixel, front_.bottom() + offset - l.bounds.top())
                                          : QPointF(front_.left() - offset - l.bounds.right(), l.pixel);
            paintkit::drawAnchoredText(p_, anchor, l.label->text, axis.labelAngle, bottom);
        }
    }

    void drawAxes()
    {
        const auto& leftLabels = horizontal_ ? categoryLabels_ : valueLabels_;
        const auto& bottomLabels = horizontal_ ? valueLabels_ : categoryLabels_;
        const AxisMap& leftMap = horizontal_ ? categoryMap_ : valueMap_;
        const AxisMap& bottomMap = horizontal_ ? valueMap_ : categoryMap_;
        p_.setFont(labelFont_);
        const QPen axisPen(QColor(64, 64, 64), unit_);
        // The axis line and ticks need the left axis to be visible; its labels can still be drawn
        // for horizontal bars.
        if (chart_.leftAxis.visible) {
            p_.setPen(axisPen);
            p_.drawLine(front_.topLeft(), front_.bottomLeft());
            for (const AxisLabel& l : leftLabels)
                p_.drawLine(QPointF(front_.left() - tickLength(), leftMap(l.position)), QPointF(front_.left(), leftMap(l.position)));
        }
        if (leftLabelsShown()) {
            p_.setPen(Qt::black);
            drawLabels(leftLabels, leftMap, chart_.leftAxis, false);
        }
        if (chart_.leftAxis.visible) {
            if (!chart_.leftAxis.title.isEmpty()) {
                p_.setFont(titleFont_);
                // The title is turned to read upward and centred on the front face's middle, at
                // the area's left edge. It is elided to the front face's height.
                const double x = area_.left() + titleMetrics_.height() / 2;
                paintkit::StateGuard guard(p_);
                p_.translate(x, front_.center().y());
                p_.rotate(-90);
                const double w = front_.height();
                p_.drawText(QRectF(-w / 2, -titleMetrics_.height() / 2, w, titleMetrics_.height()), Qt::AlignCenter,
                            titleMetrics_.elidedText(chart_.leftAxis.title, Qt::ElideRight, w));
            }
        }
        if (chart_.bottomAxis.visible) {
            p_.setFont(labelFont_);
            p_.setPen(axisPen);
            p_.drawLine(front_.bottomLeft(), front_.bottomRight());
            for (const AxisLabel& l : bottomLabels)
                p_.drawLine(QPointF(bottomMap(l.position), front_.bottom()),
                            QPointF(bottomMap(l.position), front_.bottom() + tickLength()));
            p_.setPen(Qt::black);
            drawLabels(bottomLabels, bottomMap, chart_.bottomAxis, true);
            if (!chart_.bottomAxis.title.isEmpty()) {
                p_.setFont(titleFont_);
                // The title box spans the front face's width along the area's bottom edge.
                const QRectF box(front_.left(), area_.bottom() - titleMetrics_.height(), front_.width(), titleMetrics_.height());
                p_.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                            titleMetrics_.elidedText(chart_.bottomAxis.title, Qt::ElideRight, box.width()));
            }
        }
    }

    void drawMarks()
    {
        p_.setFont(labelFont_);
        std::vector<QRectF> drawn;
        // A mark whose box overlaps one already drawn is skipped. Bars are placed first, so their
        // marks win over line marks.
        auto place = [&](const QString& text, QPointF anchor, int direction) {
            const QRectF box = markRect(labelMetrics_, text, anchor, horizontal_ ? Qt::Horizontal : Qt::Vertical, direction);
            for (const QRectF& other : drawn)
                if (other.intersects(box))
                    return;
            drawn.push_back(box);
            drawMark(p_, box, text);
        };
        const double gap = 4 * unit_;
        for (const BarSegment& bar : layout_.bars) {
            const ChartSeries& series = chart_.series[bar.series];
            const ChartPoint& point = series.points[bar.point];
            if (!series.marksVisible || point.labelHidden)
                continue;
            const QRectF r = barRect(bar);
            // A rising bar puts its mark beyond its top or right end, a falling one below or left
            // of it.
            const int direction = bar.to >= bar.from ? 1 : -1;
            const QPointF anchor = horizontal_ ? QPointF(direction > 0 ? r.right() + gap : r.left() - gap, r.center().y())
                                               : QPointF(r.center().x(), direction > 0 ? r.top() - gap : r.bottom() + gap);
            // Direction is negated for vertical charts because there y grows downward.
            place(chartValueText(point.value, chart_.format), anchor, horizontal_ ? direction : -direction);
        }
        for (const LineTrack& track : layout_.lines) {
            const ChartSeries& series = chart_.series[track.series];
            if (!series.marksVisible)
                continue;
            for (const auto& run : track.runs)
                for (const LineVertex& v : run)
                    if (!series.points[v.point].labelHidden)
                        place(chartValueText(v.value, chart_.format), at(v.position, v.value) - QPointF(0, 2 * gap), -1);
        }
    }

    QPainter& p_;
    double unit_;
    const ChartDescription& chart_;
    QRectF area_;
    bool horizontal_;
    CartesianLayout layout_;
    QFont labelFont_, titleFont_;
    QFontMetricsF labelMetrics_, titleMetrics_;

    // Set by computePlot; the draw steps read these only after it has returned true.
    NiceScale valueScale_;
    std::vector<AxisLabel> valueLabels_, categoryLabels_;
    double categoryMin_ = 0, categoryMax_ = 1;
    QRectF plot_, front_;
    double depth_ = 0;
    AxisMap valueMap_, categoryMap_;
};

} // namespace

// Builds the chart object for this one paint and drops it afterwards.
void paintAxisChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area)
{
    AxisChart(painter, unit, chart, area).paint();
}

} // namespace vornal::chartparts
