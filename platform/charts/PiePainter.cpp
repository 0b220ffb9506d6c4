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

class PieChart {
public:
    PieChart(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area)
        : p_(painter), unit_(unit), chart_(chart), area_(area), font_(paintkit::font(unit, 11)), metrics_(font_)
    {
    }

    void paint()
    {
        if (chart_.series.empty())
            return;
        slices_ = makeSlices(chart_);
        if (slices_.empty())
            return;
        if (!fit(true) && !fit(false))
            return;
        explode();
        if (chart_.view3D)
            drawSides();
        for (const Slice& s : slices_)
            drawSlice(s, QPointF(0, 0), s.color, QPen(Qt::white, unit_));
        drawMarks();
    }

private:
    // Sizes the pie to the area, leaving room for the marks when withMarks.
    bool fit(bool withMarks)
    {
        marks_ = withMarks && std::any_of(slices_.begin(), slices_.end(), [](const Slice& s) { return !s.mark.isEmpty(); });
        double roomX = 4 * unit_, roomY = 4 * unit_;
        if (marks_) {
            double widest = 0;
            for (Slice& s : slices_) {
                s.mark = metrics_.elidedText(s.mark, Qt::ElideRight, area_.width() * 0.3);
                widest = std::max(widest, metrics_.horizontalAdvance(s.mark));
            }
            roomX = armLength() + 8 * unit_ + widest + 8 * unit_;
            roomY = armLength() + metrics_.height() + 4 * unit_;
        }
        const double explodeShare = std::clamp(chart_.explodeBiggest, 0, 100) / 100.0;
        const double thickness = chart_.view3D ? std::clamp(chart_.depthPercent, 0, 100) / 100.0 * 0.4 : 0;
        const double tilt = chart_.view3D ? kTilt : 1;
        const double byWidth = (area_.width() / 2 - roomX) / (1 + explodeShare);
        const double byHeight = (area_.height() / 2 - roomY) / ((1 + explodeShare) * tilt + thickness / 2);
        radius_ = std::floor(std::min(byWidth, byHeight));
        if (radius_ < 12 * unit_ && marks_)
            return false;
        if (radius_ < 2)
            return false;
        radiusY_ = radius_ * tilt;
        thickness_ = std::round(radius_ * thickness);
        centre_ = area_.center() - QPointF(0, thickness_ / 2);
        return true;
    }

    double armLength() const { return 12 * unit_; }

    void explode()
    {
        if (chart_.explodeBiggest <= 0)
            return;
        auto biggest = slices_.begin();
        for (auto it = slices_.begin(); it != slices_.end(); ++it)
            if (std::abs(it->span) > std::abs(biggest->span))
                biggest = it;
        const double distance = radius_ * std::clamp(chart_.explodeBiggest, 0, 100) / 100.0;
        const double mid = radians(biggest->start + biggest->span / 2);
        biggest->offset = QPointF(std::cos(mid) * distance, -std::sin(mid) * distance * radiusY_ / radius_);
    }

    QRectF ellipse(QPointF shift) const
    {
        return QRectF(centre_.x() - radius_, centre_.y() - radiusY_, 2 * radius_, 2 * radiusY_).translated(shift);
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

    void drawMarks()
    {
        if (!marks_)
            return;
        p_.setFont(font_);
        std::vector<QRectF> drawn;
        for (const Slice& s : slices_) {
            if (s.mark.isEmpty())
                continue;
            const double mid = radians(s.start + s.span / 2);
            const QPointF direction(std::cos(mid), -std::sin(mid));
            const QPointF centre = centre_ + s.offset;
            const double lower = direction.y() > 0 ? thickness_ : 0;
            const QPointF edge = centre + QPointF(direction.x() * radius_, direction.y() * radiusY_ + lower);
            const QPointF elbow = centre + QPointF(direction.x() * (radius_ + armLength()),
                                                   direction.y() * (radiusY_ + armLength()) + lower);
            const int side = direction.x() >= 0 ? 1 : -1;
            const QPointF end = elbow + QPointF(side * 6 * unit_, 0);
            const QRectF box = markRect(metrics_, s.mark, end, Qt::Horizontal, side);
            if (std::any_of(drawn.begin(), drawn.end(), [&](const QRectF& r) { return r.intersects(box); }))
                continue;
            drawn.push_back(box);
            p_.setPen(QPen(QColor(64, 64, 64), unit_));
            p_.setBrush(Qt::NoBrush);
            p_.drawPolyline(QPolygonF({edge, elbow, end}));
            drawMark(p_, box, s.mark);
        }
    }

    QPainter& p_;
    double unit_;
    const ChartDescription& chart_;
    QRectF area_;
    QFont font_;
    QFontMetricsF metrics_;
    std::vector<Slice> slices_;
    bool marks_ = false;
    double radius_ = 0, radiusY_ = 0, thickness_ = 0;
    QPointF centre_;
};

} // namespace

void paintPie(QPainter& painter, double unit, const ChartDescription& chart, const QRectF& area)
{
    PieChart(painter, unit, chart, area).paint();
}

} // namespace vornal::chartparts
