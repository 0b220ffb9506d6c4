#include "ChartLegend.h"
#include "ChartParts.h"
#include "PaintKit.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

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
    PieChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, double minimumDiameter)
        : p_(painter), unit_(unit), chart_(chart), area_(area), minimumRadius_(minimumDiameter / 2),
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

    void setRadius(double radius)
    {
        radius_ = radius;
        radiusY_ = radius_ * tilt();
        thickness_ = std::round(radius_ * thicknessShare());
        centre_ = area_.center() - QPointF(0, thickness_ / 2);
        explode();
    }

    // The pie takes what the marks leave: the largest radius at which every
    // mark lies whole inside the area. Marks shown whole matter more than the
    // minimum size, down to half of it; below that the pie keeps the
    // minimum (as far as the area allows) and the marks are shortened.
    bool fit()
    {
        const double room = 4 * unit_;
        const double byWidth = (area_.width() / 2 - room) / (1 + explodeShare());
        const double byHeight = (area_.height() / 2 - room) / ((1 + explodeShare()) * tilt() + thicknessShare() / 2);
        const double largest = std::floor(std::min(byWidth, byHeight));
        if (largest < 2)
            return false;
        const bool marks = std::any_of(slices_.begin(), slices_.end(), [](const Slice& s) { return !s.mark.isEmpty(); });
        if (!marks) {
            setRadius(largest);
            return true;
        }
        double radius = largest;
        if (!marksFit(largest)) {
            double inside = 1, outside = largest; // marks fit at inside, not at outside
            while (outside - inside > 1) {
                const double mid = std::floor((inside + outside) / 2);
                (marksFit(mid) ? inside : outside) = mid;
            }
            const double minimum = std::min(largest, std::floor(minimumRadius_));
            radius = inside >= std::floor(minimum / 2) ? inside : std::max(inside, minimum);
        }
        setRadius(radius);
        centreDrawing();
        return true;
    }

    // The pie with its moved-out slice and its rim, and the marks' boxes.
    QRectF drawingBounds() const
    {
        QRectF bounds;
        for (const Slice& s : slices_)
            bounds |= ellipse(s.offset).adjusted(0, 0, 0, thickness_);
        for (const MarkPlace& m : placeMarks())
            bounds |= m.box;
        return bounds;
    }

    // Marks fit when the pie and its marks, moved as a whole with the pie
    // inside the area, fit the area.
    bool marksFit(double radius)
    {
        setRadius(radius);
        centreDrawing();
        return area_.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawingBounds());
    }

    // Moves the pie so that its drawing sits in the middle of the area, the
    // pie itself staying inside.
    void centreDrawing()
    {
        const QPointF wanted = area_.center() - drawingBounds().center();
        QRectF pie;
        for (const Slice& s : slices_)
            pie |= ellipse(s.offset).adjusted(0, 0, 0, thickness_);
        auto within = [](double v, double lo, double hi) { return lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) / 2; };
        centre_ += QPointF(within(wanted.x(), area_.left() - pie.left(), area_.right() - pie.right()),
                           within(wanted.y(), area_.top() - pie.top(), area_.bottom() - pie.bottom()));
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

    // The marks at the current radius, each beside the middle of its slice.
    std::vector<MarkPlace> placeMarks() const
    {
        std::vector<MarkPlace> places;
        for (const Slice& s : slices_) {
            if (s.mark.isEmpty())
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

    // Moves the marks of one side apart from top to bottom, keeping their
    // order, so that none covers another; those pushed below the area go up
    // again as far as the area's top.
    void spread(std::vector<MarkPlace>& places, int side) const
    {
        std::vector<MarkPlace*> column;
        for (MarkPlace& m : places)
            if (m.side == side)
                column.push_back(&m);
        if (column.size() < 2)
            return;
        std::stable_sort(column.begin(), column.end(), [](const MarkPlace* a, const MarkPlace* b) { return a->box.top() < b->box.top(); });
        const double gap = unit_;
        const auto move = [](MarkPlace& m, double dy) {
            m.box.translate(0, dy);
            m.end.ry() += dy;
            m.elbow.ry() += dy;
        };
        for (size_t i = 1; i < column.size(); ++i)
            move(*column[i], std::max(0.0, column[i - 1]->box.bottom() + gap - column[i]->box.top()));
        move(*column.back(), std::min(0.0, area_.bottom() - column.back()->box.bottom()));
        for (size_t i = column.size() - 1; i-- > 0;)
            move(*column[i], std::min(0.0, column[i + 1]->box.top() - gap - column[i]->box.bottom()));
    }

    // Brings a mark that sticks out of the area inside it: shortened across,
    // moved along; false when nothing of its text would be left.
    bool keepInside(MarkPlace& m) const
    {
        const QRectF full = markRect(metrics_, QString(), m.end, Qt::Horizontal, m.side);
        const double room = m.side > 0 ? area_.right() - m.end.x() : m.end.x() - area_.left();
        if (m.box.width() > room) {
            m.text = metrics_.elidedText(m.text, Qt::ElideRight, room - full.width());
            if (m.text.isEmpty() || m.text == QStringLiteral("\u2026"))
                return false;
            m.box = markRect(metrics_, m.text, m.end, Qt::Horizontal, m.side);
        }
        const double dy = std::clamp(m.box.top(), area_.top(), area_.bottom() - m.box.height()) - m.box.top();
        if (dy != 0) {
            m.box.translate(0, dy);
            m.end.ry() += dy;
            m.elbow.ry() += dy;
        }
        return true;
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

    // Each mark beside its slice with an arm; one that has no room there
    // whole goes onto its slice when the slice holds it, else it is shortened
    // beside the pie; a mark that would cover another is left out.
    void drawMarks()
    {
        p_.setFont(font_);
        std::vector<QRectF> drawn;
        const auto clear = [&](const QRectF& box) {
            return std::none_of(drawn.begin(), drawn.end(), [&](const QRectF& r) { return r.intersects(box); });
        };
        for (MarkPlace& m : placeMarks()) {
            const bool beside = keepInside(m) && clear(m.box);
            if (!beside || m.text != m.slice->mark) {
                const QRectF box = markOnSlice(*m.slice);
                if (!box.isNull() && clear(box)) {
                    drawn.push_back(box);
                    drawMark(p_, box, m.slice->mark);
                    continue;
                }
            }
            if (!beside)
                continue;
            drawn.push_back(m.box);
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
    double minimumRadius_;
    QFont font_;
    QFontMetricsF metrics_;
    std::vector<Slice> slices_;
    double radius_ = 0, radiusY_ = 0, thickness_ = 0;
    QPointF centre_;
};

} // namespace

QRectF paintPie(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area, double minimumDiameter)
{
    return PieChart(painter, unit, chart, area, minimumDiameter).paint();
}

} // namespace vornal::chartparts
