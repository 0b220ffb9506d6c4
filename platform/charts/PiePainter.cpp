#include "ChartLegend.h"
#include "ChartParts.h"
#include "PaintKit.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>

namespace vornal::chartparts {

namespace {

constexpr double kStartAngle = 90; // the first slice starts at twelve o'clock and runs clockwise
constexpr double kTilt = 0.6;      // height / width of a pie seen in 3D

struct Slice {
    int point;
    double start; // degrees, counter-clockwise from three o'clock
    double span;  // negative: clockwise
    QColor color;
    QString mark; // empty: none
    QPointF offset;
};

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

std::vector<Slice> makeSlices(const ChartDescription& chart)
{
    const ChartSeries& series = chart.series.front();
    double largest = 0;
    for (const ChartPoint& p : series.points)
        if (std::isfinite(p.value))
            largest = std::max(largest, std::abs(p.value));
    if (!(largest > 0))
        return {};
    // Scaled by the largest value so that the sum cannot overflow.
    double total = 0;
    for (const ChartPoint& p : series.points)
        if (std::isfinite(p.value))
            total += std::abs(p.value) / largest;

    std::vector<Slice> slices;
    double done = 0;
    for (int i = 0; i < static_cast<int>(series.points.size()); ++i) {
        const ChartPoint& p = series.points[i];
        if (!std::isfinite(p.value) || p.value == 0)
            continue;
        const double share = std::abs(p.value) / largest / total;
        QString mark;
        if (series.marksVisible && !p.labelHidden)
            mark = p.label.isEmpty() ? chartValueText(p.value, chart.format) : p.label;
        slices.push_back({i, kStartAngle - done * 360, -share * 360, pointColor(chart, 0, i), mark, {}});
        done += share;
    }
    return slices;
}

// Where a slice's mark goes: the arm from the pie's edge out to the box.
struct MarkPlace {
    const Slice* slice;
    QString text;
    QPointF edge, elbow, end;
    int side; // +1 right of the pie, -1 left
    QRectF box;
};

class PieChart {
public:
    PieChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, const QRectF& obstacle,
             double minimumDiameter)
        : p_(painter), unit_(unit), chart_(chart), area_(area), obstacle_(obstacle), minimumRadius_(minimumDiameter / 2),
          font_(paintkit::font(unit, 11)), metrics_(font_)
    {
    }

    // The pie's ellipse as drawn, without the moved-out slice; empty when nothing was drawn.
    QRectF paint()
    {
        if (chart_.series.empty())
            return {};
        slices_ = makeSlices(chart_);
        if (slices_.empty() || !fit())
            return {};
        if (chart_.view3D)
            drawSides();
        for (const Slice& s : slices_)
            drawSlice(s, QPointF(0, 0), s.color, QPen(Qt::white, unit_));
        drawMarks();
        return ellipse(QPointF(0, 0));
    }

private:
    double explodeShare() const { return std::clamp(chart_.explodeBiggest, 0, 100) / 100.0; }
    double tilt() const { return chart_.view3D ? kTilt : 1; }
    double thicknessShare() const { return chart_.view3D ? std::clamp(chart_.depthPercent, 0, 100) / 100.0 * 0.4 : 0; }
    bool hasMarks() const
    {
        return std::any_of(slices_.begin(), slices_.end(), [](const Slice& s) { return !s.mark.isEmpty(); });
    }

    // The pie about the origin: its centre at (0, 0).
    void setRadius(double radius)
    {
        radius_ = radius;
        radiusY_ = radius_ * tilt();
        thickness_ = std::round(radius_ * thicknessShare());
        centre_ = QPointF(0, 0);
        explode();
    }

    // The pie takes the largest radius at which it and every mark lie whole
    // in the area, clear of the legend and of each other. Marks shown whole
    // matter more than the minimum size, down to half of it; below that the
    // pie keeps the minimum (as far as the area allows) and the marks are
    // shortened; only marks that would cover others are left out.
    bool fit()
    {
        const double byArea = std::floor(std::min(area_.width() / 2 / (1 + explodeShare()),
                                                  area_.height() / 2 / ((1 + explodeShare()) * tilt() + thicknessShare() / 2)));
        const double largest = largestFitting(byArea, false);
        if (largest < 2)
            return false;
        double radius = largest;
        bool whole = !hasMarks();
        if (!whole) {
            const double withMarks = largestFitting(largest, true);
            const double minimum = std::min(largest, std::floor(minimumRadius_));
            whole = withMarks >= 2 && withMarks >= std::floor(minimum / 2);
            radius = whole ? withMarks : minimum;
        }
        setRadius(radius);
        std::optional<QPointF> at = placement(whole);
        if (!at)
            at = placement(false);
        centre_ = at.value_or(area_.center());
        wholeMarks_ = whole;
        return true;
    }

    // The largest radius up to limit that places the pie (with its marks, when
    // asked) in the area; 0 when none does.
    double largestFitting(double limit, bool marks)
    {
        auto fits = [&](double radius) {
            setRadius(radius);
            return placement(marks).has_value();
        };
        if (limit < 1 || !fits(1))
            return 0;
        if (fits(limit))
            return limit;
        double inside = 1, outside = limit;
        while (outside - inside > 1) {
            const double mid = std::floor((inside + outside) / 2);
            (fits(mid) ? inside : outside) = mid;
        }
        return inside;
    }

    // The pie with its moved-out slice and its rim, about the origin.
    QRectF pieBounds() const
    {
        QRectF bounds;
        for (const Slice& s : slices_)
            bounds |= ellipse(s.offset).adjusted(0, 0, 0, thickness_);
        return bounds;
    }

    // Where the pie's centre goes at the current radius: every box of the
    // drawing (the pie, and with marks each mark) inside the area and clear
    // of the legend, as near as can be to the middle of the room beside the
    // legend. None when no place holds it or the marks cover each other.
    std::optional<QPointF> placement(bool marks) const
    {
        std::vector<QRectF> boxes{pieBounds()};
        if (marks) {
            const std::vector<MarkPlace> places = placeMarks();
            for (size_t i = 0; i < places.size(); ++i) {
                for (size_t j = 0; j < i; ++j)
                    if (places[i].box.intersects(places[j].box))
                        return std::nullopt;
                boxes.push_back(places[i].box);
            }
        }
        QRectF drawing;
        for (const QRectF& b : boxes)
            drawing |= b;
        const double tolerance = 0.5;
        const QRectF allowed(QPointF(area_.left() - drawing.left() - tolerance, area_.top() - drawing.top() - tolerance),
                             QPointF(area_.right() - drawing.right() + tolerance, area_.bottom() - drawing.bottom() + tolerance));
        if (allowed.width() < 0 || allowed.height() < 0)
            return std::nullopt;
        // Centres at which a box would meet the legend.
        std::vector<QRectF> forbidden;
        if (!obstacle_.isEmpty()) {
            const QRectF keepOff = obstacle_.adjusted(-4 * unit_, -4 * unit_, 4 * unit_, 4 * unit_);
            for (const QRectF& b : boxes)
                forbidden.emplace_back(QPointF(keepOff.left() - b.right(), keepOff.top() - b.bottom()),
                                       QPointF(keepOff.right() - b.left(), keepOff.bottom() - b.top()));
        }
        const QPointF wanted = roomBesideLegend().center() - drawing.center();
        // The nearest allowed centre lies at the wanted one or on an edge.
        std::vector<double> xs{std::clamp(wanted.x(), allowed.left(), allowed.right()), allowed.left(), allowed.right()};
        std::vector<double> ys{std::clamp(wanted.y(), allowed.top(), allowed.bottom()), allowed.top(), allowed.bottom()};
        for (const QRectF& f : forbidden) {
            for (const double x : {f.left(), f.right()})
                if (x >= allowed.left() && x <= allowed.right())
                    xs.push_back(x);
            for (const double y : {f.top(), f.bottom()})
                if (y >= allowed.top() && y <= allowed.bottom())
                    ys.push_back(y);
        }
        std::optional<QPointF> best;
        double bestDistance = 0;
        for (const double x : xs)
            for (const double y : ys) {
                const bool blocked = std::any_of(forbidden.begin(), forbidden.end(), [&](const QRectF& f) {
                    return x > f.left() + 1e-6 && x < f.right() - 1e-6 && y > f.top() + 1e-6 && y < f.bottom() - 1e-6;
                });
                const double distance = std::hypot(x - wanted.x(), y - wanted.y());
                if (!blocked && (!best || distance < bestDistance)) {
                    best = QPointF(x, y);
                    bestDistance = distance;
                }
            }
        return best;
    }

    // The area without the strip the legend stands in.
    QRectF roomBesideLegend() const
    {
        if (obstacle_.isEmpty())
            return area_;
        QRectF room = area_;
        const double gap = 10 * unit_;
        switch (chart_.legend.position) {
        case LegendPosition::Right: room.setRight(std::max(room.left(), obstacle_.left() - gap)); break;
        case LegendPosition::Left: room.setLeft(std::min(room.right(), obstacle_.right() + gap)); break;
        case LegendPosition::Top: room.setTop(std::min(room.bottom(), obstacle_.bottom() + gap)); break;
        case LegendPosition::Bottom: room.setBottom(std::max(room.top(), obstacle_.top() - gap)); break;
        }
        return room;
    }

    double armLength() const { return 12 * unit_; }

    void explode()
    {
        for (Slice& s : slices_)
            s.offset = QPointF();
        if (chart_.explodeBiggest <= 0)
            return;
        auto biggest = slices_.begin();
        for (auto it = slices_.begin(); it != slices_.end(); ++it)
            if (std::abs(it->span) > std::abs(biggest->span))
                biggest = it;
        const double distance = radius_ * explodeShare();
        const double mid = radians(biggest->start + biggest->span / 2);
        biggest->offset = QPointF(std::cos(mid) * distance, -std::sin(mid) * distance * radiusY_ / radius_);
    }

    QRectF ellipse(QPointF shift) const
    {
        return QRectF(centre_.x() - radius_, centre_.y() - radiusY_, 2 * radius_, 2 * radiusY_).translated(shift);
    }

    // The marks at the current radius and centre, each beside the middle of its slice.
    std::vector<MarkPlace> placeMarks() const
    {
        std::vector<MarkPlace> places;
        for (const Slice& s : slices_) {
            if (s.mark.isEmpty() || leftOut_.count(s.point))
                continue;
            const double mid = radians(s.start + s.span / 2);
            const QPointF direction(std::cos(mid), -std::sin(mid));
            const QPointF centre = centre_ + s.offset;
            const double lower = direction.y() > 0 ? thickness_ : 0;
            MarkPlace m;
            m.slice = &s;
            m.text = s.mark;
            m.edge = centre + QPointF(direction.x() * radius_, direction.y() * radiusY_ + lower);
            m.elbow = centre + QPointF(direction.x() * (radius_ + armLength()), direction.y() * (radiusY_ + armLength()) + lower);
            m.side = direction.x() >= 0 ? 1 : -1;
            m.end = m.elbow + QPointF(m.side * 6 * unit_, 0);
            m.box = markRect(metrics_, m.text, m.end, Qt::Horizontal, m.side);
            places.push_back(m);
        }
        for (const int side : {-1, 1})
            spread(places, side);
        return places;
    }

    // Moves the marks of one side apart, keeping their order, so that none
    // covers another, and the column back by the mean of the moves; a mark
    // moved up or down goes out as far as it needs to stay clear of the pie.
    void spread(std::vector<MarkPlace>& places, int side) const
    {
        std::vector<MarkPlace*> column;
        for (MarkPlace& m : places)
            if (m.side == side)
                column.push_back(&m);
        if (column.empty())
            return;
        std::stable_sort(column.begin(), column.end(), [](const MarkPlace* a, const MarkPlace* b) { return a->box.top() < b->box.top(); });
        const auto move = [](MarkPlace& m, double dx, double dy) {
            m.box.translate(dx, dy);
            m.end += QPointF(dx, dy);
            m.elbow += QPointF(dx, dy);
        };
        double moved = 0;
        for (size_t i = 1; i < column.size(); ++i) {
            const double dy = std::max(0.0, column[i - 1]->box.bottom() + unit_ - column[i]->box.top());
            move(*column[i], 0, dy);
            moved += dy;
        }
        const double back = std::round(moved / column.size());
        const double reach = radius_ + armLength(), reachY = radiusY_ + armLength() + thickness_;
        for (MarkPlace* m : column) {
            move(*m, 0, -back);
            const double dy = std::clamp((m->elbow.y() - centre_.y()) / reachY, -1.0, 1.0);
            const double out = reach * std::sqrt(1 - dy * dy) - side * (m->elbow.x() - centre_.x());
            if (out > 0)
                move(*m, side * out, 0);
        }
    }

    // Shortens a mark that sticks out of the area or into the legend and
    // moves it along into the area; it keeps at least its first letter.
    void keepInside(MarkPlace& m) const
    {
        const double dy = std::clamp(m.box.top(), area_.top(), area_.bottom() - m.box.height()) - m.box.top();
        m.box.translate(0, dy);
        m.end.ry() += dy;
        m.elbow.ry() += dy;
        double limit = m.side > 0 ? area_.right() : area_.left();
        const QRectF keepOff = obstacle_.adjusted(-4 * unit_, -4 * unit_, 4 * unit_, 4 * unit_);
        if (!obstacle_.isEmpty() && m.box.top() < keepOff.bottom() && m.box.bottom() > keepOff.top()) {
            if (m.side > 0 && keepOff.left() >= m.end.x())
                limit = std::min(limit, keepOff.left());
            if (m.side < 0 && keepOff.right() <= m.end.x())
                limit = std::max(limit, keepOff.right());
        }
        const double padding = markRect(metrics_, QString(), m.end, Qt::Horizontal, m.side).width();
        const double room = std::abs(limit - m.end.x());
        if (m.box.width() <= room)
            return;
        m.text = metrics_.elidedText(m.text, Qt::ElideRight, room - padding);
        if (m.text.isEmpty() || m.text == QStringLiteral("\u2026"))
            m.text = m.slice->mark.left(1) + QStringLiteral("\u2026");
        m.box = markRect(metrics_, m.text, m.end, Qt::Horizontal, m.side);
        // Too long still: in from the edge, over its arm.
        const double over = m.side > 0 ? m.box.right() - limit : limit - m.box.left();
        if (over > 0)
            m.box.translate(-m.side * over, 0);
    }

    void drawSlice(const Slice& s, QPointF shift, const QColor& color, const QPen& pen)
    {
        const QRectF box = ellipse(s.offset + shift);
        QPainterPath path;
        if (std::abs(s.span) >= 360 - 1e-9) {
            path.addEllipse(box);
        } else {
            path.moveTo(box.center());
            path.arcTo(box, s.start, s.span);
            path.closeSubpath();
        }
        p_.setPen(pen);
        p_.setBrush(color);
        p_.drawPath(path);
    }

    // The rim of a 3D pie: the slices repeated downwards in a darker shade.
    void drawSides()
    {
        for (int k = static_cast<int>(thickness_); k >= 1; --k)
            for (const Slice& s : slices_)
                drawSlice(s, QPointF(0, k), s.color.darker(145), Qt::NoPen);
    }

    // Whether a point lies on the slice's top face.
    bool onSlice(const Slice& s, QPointF point) const
    {
        const QPointF centre = centre_ + s.offset;
        const double dx = point.x() - centre.x();
        const double dy = (centre.y() - point.y()) * radius_ / radiusY_;
        if (dx * dx + dy * dy > radius_ * radius_)
            return false;
        if (std::abs(s.span) >= 360 - 1e-9)
            return true;
        const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
        const double turned = std::fmod(std::fmod(s.start - angle, 360) + 360, 360); // clockwise from the start
        return turned <= -s.span;
    }

    // A box for the slice's whole mark on the slice itself; null when the
    // slice is too small to hold it.
    QRectF markOnSlice(const Slice& s) const
    {
        const double mid = radians(s.start + s.span / 2);
        const QPointF direction(std::cos(mid), -std::sin(mid));
        QRectF box = markRect(metrics_, s.mark, QPointF(), Qt::Horizontal, 1);
        for (const double out : {0.6, 0.5, 0.7, 0.4}) {
            box.moveCenter(centre_ + s.offset + QPointF(direction.x() * radius_ * out, direction.y() * radiusY_ * out));
            if (onSlice(s, box.topLeft()) && onSlice(s, box.topRight()) && onSlice(s, box.bottomLeft()) &&
                onSlice(s, box.bottomRight()))
                return box;
        }
        return {};
    }

    // Leaves out the marks of the smallest slices on a side that holds fewer
    // marks one above the other than it has.
    void leaveOutWhatNoColumnHolds()
    {
        const double step = markRect(metrics_, QStringLiteral("X"), QPointF(), Qt::Horizontal, 1).height() + unit_;
        const size_t holds = size_t(std::max(0.0, std::floor((area_.height() + unit_) / step)));
        for (const int side : {-1, 1}) {
            std::vector<const Slice*> column;
            for (const MarkPlace& m : placeMarks())
                if (m.side == side)
                    column.push_back(m.slice);
            std::stable_sort(column.begin(), column.end(),
                             [](const Slice* a, const Slice* b) { return std::abs(a->span) > std::abs(b->span); });
            for (size_t i = holds; i < column.size(); ++i)
                leftOut_.insert(column[i]->point);
        }
    }

    // Moves a side's column of marks up or down as a whole into the area.
    void keepColumnInside(std::vector<MarkPlace>& places, int side) const
    {
        double top = area_.bottom(), bottom = area_.top();
        for (const MarkPlace& m : places)
            if (m.side == side) {
                top = std::min(top, m.box.top());
                bottom = std::max(bottom, m.box.bottom());
            }
        const double dy = top < area_.top() ? area_.top() - top : bottom > area_.bottom() ? area_.bottom() - bottom : 0;
        for (MarkPlace& m : places)
            if (m.side == side) {
                m.box.translate(0, dy);
                m.end.ry() += dy;
                m.elbow.ry() += dy;
            }
    }

    // Each mark beside its slice with an arm. When marks cannot all show
    // whole, one that has to be shortened goes whole onto its slice when the
    // slice holds it; the larger slices' marks come first, and a mark that
    // would cover another one or the legend is left out, as are those of the
    // smallest slices when a side has not the height for all of them.
    void drawMarks()
    {
        p_.setFont(font_);
        std::vector<MarkPlace> places;
        if (wholeMarks_) {
            places = placeMarks();
        } else {
            leaveOutWhatNoColumnHolds();
            places = placeMarks();
            for (const int side : {-1, 1})
                keepColumnInside(places, side);
            std::stable_sort(places.begin(), places.end(), [](const MarkPlace& a, const MarkPlace& b) {
                return std::abs(a.slice->span) > std::abs(b.slice->span);
            });
        }
        std::vector<QRectF> taken;
        if (!obstacle_.isEmpty())
            taken.push_back(obstacle_);
        auto clear = [&](const QRectF& box) {
            return std::none_of(taken.begin(), taken.end(), [&](const QRectF& r) { return r.intersects(box); });
        };
        for (MarkPlace& m : places) {
            if (!wholeMarks_) {
                keepInside(m);
                if (m.text != m.slice->mark) {
                    const QRectF box = markOnSlice(*m.slice);
                    if (!box.isNull() && clear(box)) {
                        taken.push_back(box);
                        drawMark(p_, box, m.slice->mark);
                        continue;
                    }
                }
                if (!clear(m.box))
                    continue;
                taken.push_back(m.box);
            }
            p_.setPen(QPen(QColor(64, 64, 64), unit_));
            p_.setBrush(Qt::NoBrush);
            p_.drawPolyline(QPolygonF({m.edge, m.elbow, m.end}));
            drawMark(p_, m.box, m.text);
        }
    }

    QPainter& p_;
    double unit_;
    const ChartDescription& chart_;
    QRectF area_;
    QRectF obstacle_; // the legend; empty when there is none
    double minimumRadius_;
    bool wholeMarks_ = true;
    QFont font_;
    QFontMetricsF metrics_;
    std::vector<Slice> slices_;
    std::set<int> leftOut_; // points whose marks have no room
    double radius_ = 0, radiusY_ = 0, thickness_ = 0;
    QPointF centre_;
};

} // namespace

QRectF paintPie(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, const QRectF& legend,
                double minimumDiameter)
{
    return PieChart(painter, unit, chart, area, legend, minimumDiameter).paint();
}

} // namespace vornal::chartparts
