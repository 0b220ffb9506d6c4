/*
 * Plays EMF drawing records onto a QPainter and keeps the GDI state the painter lacks: the
 * logical-to-canvas mapping, the current position, an open path, the polygon fill rule, text
 * alignment and the clip region. The mapping comes from the map mode, window and viewport, and is
 * composed on top of the painter's world transform at construction (baseWorld_). Clip regions are
 * held in that base system and reapplied through applyClip, so later mapping changes do not move
 * them. While recording_ is set, drawing calls append figures to path_ instead of painting;
 * afterwards fillPath, strokePath, strokeAndFillPath or selectClipPath each consume the path once.
 */
#include "EmfCanvas.h"

#include "EmfFormat.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace vornal {

using namespace emf;

namespace {

// Caps font pixel sizes so a huge logical height cannot ask Qt for an enormous font.
constexpr int kMaxFontPixels = 10000;
// Clip regions are scan-converted; they are kept to the target's area, and
// never beyond this many pixels from the origin.
constexpr int kRegionLimit = 1 << 16;

// EMF rectangles come as two corners in any order; normalizing makes the width and height
// non-negative.
QRectF boxOf(const QRectF& corners)
{
    return corners.normalized();
}

// The angle, in degrees counter-clockwise on the page, at which the ray from
// the centre of box through p leaves the centre.
qreal rayAngle(const QRectF& box, QPointF p)
{
    // Radii are floored at 1e-9 so a flat box does not divide by zero. The ray is measured on the
    // box scaled to a unit circle, and y is negated because page y grows downward. For a box at
    // 0,0 of size 200x100 and p=(200,0): atan2(50/50, 100/100) gives 45 degrees.
    const qreal rx = std::max(box.width() / 2, 1e-9);
    const qreal ry = std::max(box.height() / 2, 1e-9);
    const QPointF c = box.center();
    // A point at the centre has no direction, so 0 is taken.
    if (p == c)
        return 0;
    return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx));
}

// The canvas area a target device shows, in the canvas coordinates at creation.
QRect targetArea(const QPainter& painter)
{
    // The fallback is the square from -65536 to 65536 on both axes.
    const QRect limit(-kRegionLimit, -kRegionLimit, 2 * kRegionLimit, 2 * kRegionLimit);
    const QPaintDevice* device = painter.device();
    const QTransform toDevice = painter.combinedTransform();
    if (!device || !toDevice.isInvertible())
        return limit;
    // The device rectangle mapped back through the inverse transform is the part of the canvas
    // that lands on the device.
    const QRectF area = toDevice.inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
    if (!area.isValid() || !std::isfinite(area.width()) || !std::isfinite(area.height()))
        return limit;
    // Two pixels of margin absorb rounding at the edges, and the result never leaves limit.
    return limit.intersected(area.adjusted(-2, -2, 2, 2).intersected(QRectF(limit)).toAlignedRect());
}

} // namespace

EmfCanvas::EmfCanvas(QPainter& painter)
    : painter_(painter), baseWorld_(painter.worldTransform()), area_(targetArea(painter)),
      opaque_(painter.backgroundMode() == Qt::OpaqueMode), bkColor_(painter.background().color())
{
    // Without clipping on the painter, initialClip_ stays unset, meaning no clip; resetClip
    // returns to that state.
    if (painter.hasClipping())
        initialClip_ = painter.clipRegion();
    clip_ = initialClip_;
}

void EmfCanvas::setPen(const QPen& pen)
{
    painter_.setPen(pen);
}

void EmfCanvas::setBrush(const QBrush& brush)
{
    painter_.setBrush(brush);
}

QColor EmfCanvas::brushColor() const
{
    return painter_.brush().color();
}

void EmfCanvas::setLogFont(const EmfLogFont& logFont)
{
    QFont font;
    if (!logFont.face.isEmpty())
        font.setFamily(logFont.face);
    // qint64 is used so that taking abs of the most negative int cannot overflow.
    const qint64 height = std::abs(qint64(logFont.height));
    // Height 0 asks for a default size, taken here as 16 pixels; for a negative height, its
    // magnitude becomes the pixel size.
    font.setPixelSize(int(std::clamp<qint64>(height == 0 ? 16 : height, 1, kMaxFontPixels)));
    if (logFont.height > 0) {
        // A positive height is the cell height: ascent plus descent.
        const QFontMetricsF metrics(font, painter_.device());
        const qreal cell = metrics.ascent() + metrics.descent();
        if (cell > 0)
            font.setPixelSize(int(std::clamp<qreal>(std::round(height * height / cell), 1, kMaxFontPixels)));
    }
    // Weights of 0 or less mean the default; others are clamped to the 1 to 1000 range and passed
    // through.
    font.setWeight(logFont.weight <= 0 ? QFont::Normal : QFont::Weight(std::clamp(logFont.weight, 1, 1000)));
    font.setItalic(logFont.italic);
    font.setUnderline(logFont.underline);
    font.setStrikeOut(logFont.strikeOut);
    if (logFont.width != 0) {
        const qreal average = QFontMetricsF(font, painter_.device()).averageCharWidth();
        if (average > 0)
            font.setStretch(int(std::clamp<qreal>(std::round(std::abs(qreal(logFont.width)) * 100 / average), 1, 4000)));
    }
    painter_.setFont(font);
    // Escapement is in tenths of a degree; the modulo keeps at most one turn and keeps the sign.
    escapement_ = logFont.escapement % 3600;
}

void EmfCanvas::setMapMode(std::uint32_t mode)
{
    // Unknown modes are ignored, so the mapping stays as it was.
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return;
    const bool scalable = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
    if (scalable && mapMode_ == MM_TEXT) {
        // Entering a scalable mode from MM_TEXT starts at a 1:1 scale.
        windowExt_ = viewportExt_ = QPoint(1, 1);
    } else if (scalable && mapMode_ != MM_ISOTROPIC && mapMode_ != MM_ANISOTROPIC) {
        // Keep the scale of the fixed mode being left.
        static const int unitsPerInch[] = {0, 0, 254, 2540, 100, 1000, 1440};
        // Indexed by mode value: only the fixed modes MM_LOMETRIC to MM_TWIPS reach this branch,
        // so only entries 2 to 6 are read. Units per inch over dots per inch, with y negated,
        // reproduces the fixed scale; MM_LOMETRIC at 300 dpi gives 300/254 per unit.
        const int units = unitsPerInch[mapMode_];
        windowExt_ = QPoint(units, units);
        viewportExt_ = QPoint(painter_.device()->logicalDpiX(), -painter_.device()->logicalDpiY());
    }
    mapMode_ = mode;
    applyMapping();
}

void EmfCanvas::setWindowExt(QPoint extent)
{
    // Extents matter only in the scalable modes, and a zero extent would make the scale divide by
    // zero, so both are refused.
    if (mapMode_ < MM_ISOTROPIC || extent.x() == 0 || extent.y() == 0)
        return;
    windowExt_ = extent;
    applyMapping();
}

void EmfCanvas::setWindowOrg(QPoint origin)
{
    windowOrg_ = origin;
    applyMapping();
}

void EmfCanvas::setViewportExt(QPoint extent)
{
    if (mapMode_ < MM_ISOTROPIC || extent.x() == 0 || extent.y() == 0)
        return;
    viewportExt_ = extent;
    applyMapping();
}

void EmfCanvas::setViewportOrg(QPoint origin)
{
    viewportOrg_ = origin;
    applyMapping();
}

// Logical to canvas coordinates: (p - window origin) * scale + viewport origin.
void EmfCanvas::applyMapping()
{
    // MM_TEXT stays 1:1; the fixed modes scale units to device dots, with y pointing up.
    qreal sx = 1, sy = 1;
    const qreal dpiX = painter_.device()->logicalDpiX(), dpiY = painter_.device()->logicalDpiY();
    switch (mapMode_) {
    case MM_LOMETRIC: sx = dpiX / 254, sy = -dpiY / 254; break;
    case MM_HIMETRIC: sx = dpiX / 2540, sy = -dpiY / 2540; break;
    case MM_LOENGLISH: sx = dpiX / 100, sy = -dpiY / 100; break;
    case MM_HIENGLISH: sx = dpiX / 1000, sy = -dpiY / 1000; break;
    case MM_TWIPS: sx = dpiX / 1440, sy = -dpiY / 1440; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
        sx = qreal(viewportExt_.x()) / windowExt_.x();
        sy = qreal(viewportExt_.y()) / windowExt_.y();
        if (mapMode_ == MM_ISOTROPIC) {
            // Isotropic uses the smaller magnitude for both axes and keeps each sign, so scales of
            // 2 and -3 become 2 and -2.
            const qreal s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx), sy = std::copysign(s, sy);
        }
        break;
    default: break;
    }
    // Translate by minus the window origin, then scale, then add the viewport origin. With origin
    // (100,0), scale 2 and viewport (10,0), x=150 maps to (150-100)*2+10 = 110.
    const QTransform mapping = QTransform::fromTranslate(-qreal(windowOrg_.x()), -qreal(windowOrg_.y()))
        * QTransform::fromScale(sx, sy) * QTransform::fromTranslate(viewportOrg_.x(), viewportOrg_.y());
    // A mapping that cannot be inverted is dropped, and the previous one stays in force.
    if (!mapping.isInvertible())
        return;
    mapping_ = mapping;
    // The mapping comes before baseWorld_, so logical coordinates first become canvas coordinates
    // and then go through the painter's own transform.
    painter_.setWorldTransform(mapping_ * baseWorld_);
}

void EmfCanvas::setBkMode(std::uint32_t mode)
{
    opaque_ = mode == OPAQUE;
    painter_.setBackgroundMode(opaque_ ? Qt::OpaqueMode : Qt::TransparentMode);
}

void EmfCanvas::setBkColor(const QColor& color)
{
    bkColor_ = color;
    painter_.setBackground(QBrush(color));
}

void EmfCanvas::setStretchMode(std::uint32_t mode)
{
    // Only HALFTONE turns on smooth image scaling; every other mode turns it off.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, mode == HALFTONE);
}

void EmfCanvas::setPolyFillMode(std::uint32_t mode)
{
    // The rule is applied to paths and polygons when they are drawn, not stored in the painter.
    fillRule_ = mode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

void EmfCanvas::beginPath()
{
    // A fresh empty path marks an open path; a reset optional means there is none.
    path_ = QPainterPath();
    recording_ = true;
}

void EmfCanvas::abortPath()
{
    path_.reset();
    recording_ = false;
}

// Figures drawn from the current position continue the open figure there.
void EmfCanvas::appendToPath(const QPainterPath& figure, bool fromPosition)
{
    // The figure is added as a new subpath unless it continues from the current position and
    // starts exactly where the path ends.
    if (!fromPosition || path_->elementCount() == 0 || path_->currentPosition() != figure.elementAt(0)) {
        path_->addPath(figure);
        return;
    }
    // Element 0 is the shared start point, so copying begins at 1. A CurveToElement is followed by
    // its two data elements, which are taken together as one cubic.
    for (int i = 1; i < figure.elementCount(); ++i) {
        const QPainterPath::Element e = figure.elementAt(i);
        if (e.type == QPainterPath::CurveToElement && i + 2 < figure.elementCount()) {
            path_->cubicTo(e, figure.elementAt(i + 1), figure.elementAt(i + 2));
            i += 2;
        } else {
            path_->lineTo(e);
        }
    }
}

void EmfCanvas::fillStroke(bool fill, bool stroke)
{
    // Only a finished path is drawn: nothing happens while recording or after the path has been
    // consumed.
    if (!path_ || recording_)
        return;
    QPainterPath path = *path_;
    // Consumes the path, so a second fill or stroke draws nothing.
    path_.reset();
    path.setFillRule(fillRule_);
    const QPen pen = painter_.pen();
    const QBrush brush = painter_.brush();
    // The pen and brush are switched off only for this draw and are restored afterwards.
    if (!stroke)
        painter_.setPen(Qt::NoPen);
    if (!fill)
        painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(path);
    painter_.setPen(pen);
    painter_.setBrush(brush);
}

void EmfCanvas::fillPath()
{
    fillStroke(true, false);
}

void EmfCanvas::strokePath()
{
    fillStroke(false, true);
}

void EmfCanvas::strokeAndFillPath()
{
    fillStroke(true, true);
}

QRegion EmfCanvas::everything() const
{
    return QRegion(area_);
}

// A logical rectangle given by its corners as a region of canvas coordinates.
QRegion EmfCanvas::regionOf(const QRectF& corners) const
{
    // Clipped to the target area before rounding, so a huge rectangle stays within area_.
    const QRectF r = mapping_.mapRect(boxOf(corners)).intersected(QRectF(area_));
    if (r.isEmpty())
        return QRegion();
    // Edges are rounded to the nearest pixel, and QRect's inclusive far corner is one less, so a
    // span from 0.4 to 10.6 covers pixels 0 to 10.
    const QPoint topLeft(int(std::floor(r.left() + 0.5)), int(std::floor(r.top() + 0.5)));
    const QPoint farCorner(int(std::floor(r.right() + 0.5)), int(std::floor(r.bottom() + 0.5)));
    return QRegion(QRect(topLeft, farCorner - QPoint(1, 1)));
}

// A logical path as a region of canvas coordinates.
QRegion EmfCanvas::regionOf(const QPainterPath& logicalPath) const
{
    QPainterPath path = mapping_.map(logicalPath);
    // A path reaching outside area_ is cut to it first, which keeps the region's polygon bounded.
    if (!QRectF(area_).contains(path.boundingRect())) {
        QPainterPath area;
        area.addRect(QRectF(area_));
        path = path.intersected(area);
    }
    // Curves are flattened into a polygon, and the fill rule comes from the path itself.
    return QRegion(path.toFillPolygon().toPolygon(), logicalPath.fillRule());
}

void EmfCanvas::selectClipPath(std::uint32_t mode)
{
    if (!path_ || recording_)
        return;
    QPainterPath path = *path_;
    path_.reset();
    path.setFillRule(fillRule_);
    const QRegion region = regionOf(path);
    // Without a clip, the whole target area stands in as the current clip.
    const QRegion current = clip_.value_or(everything());
    switch (mode) {
    case RGN_AND: clip_ = current.intersected(region); break;
    case RGN_OR: clip_ = current.united(region); break;
    case RGN_XOR: clip_ = current.xored(region); break;
    case RGN_DIFF: clip_ = current.subtracted(region); break;
    case RGN_COPY: clip_ = region; break;
    // An unknown mode leaves the clip unchanged, although the path has already been consumed.
    default: return;
    }
    applyClip();
}

void EmfCanvas::excludeClipRect(const QRectF& corners)
{
    clip_ = clip_.value_or(everything()).subtracted(regionOf(corners));
    applyClip();
}

void EmfCanvas::intersectClipRect(const QRectF& corners)
{
    clip_ = clip_.value_or(everything()).intersected(regionOf(corners));
    applyClip();
}

void EmfCanvas::resetClip()
{
    clip_ = initialClip_;
    applyClip();
}

// The clip region is held in the painter's coordinates at creation. Clipping
// is switched on before the region is replaced: a replacement made while it is
// off does not reach the raster engine.
void EmfCanvas::applyClip()
{
    // Setting the base transform first makes the region apply in base coordinates rather than
    // logical ones.
    painter_.setWorldTransform(baseWorld_);
    if (clip_) {
        painter_.setClipping(true);
        painter_.setClipRegion(*clip_);
    } else {
        painter_.setClipping(false);
    }
    painter_.setWorldTransform(mapping_ * baseWorld_);
}

void EmfCanvas::drawShape(const QPainterPath& shape, bool fill, bool fromPosition)
{
    if (recording_) {
        appendToPath(shape, fromPosition);
        return;
    }
    const QBrush brush = painter_.brush();
    // Only the brush is switched off for outlines; the pen strokes the shape either way.
    if (!fill)
        painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(shape);
    if (!fill)
        painter_.setBrush(brush);
}

void EmfCanvas::moveTo(QPointF p)
{
    position_ = p;
    if (recording_)
        path_->moveTo(p);
}

void EmfCanvas::lineTo(QPointF p)
{
    if (recording_) {
        // Starts a new subpath at the current position unless the path already ends there.
        if (path_->elementCount() == 0 || path_->currentPosition() != position_)
            path_->moveTo(position_);
        path_->lineTo(p);
    } else {
        painter_.drawLine(position_, p);
    }
    position_ = p;
}

void EmfCanvas::rectangle(const QRectF& corners)
{
    if (recording_) {
        QPainterPath figure;
        figure.addRect(boxOf(corners));
        appendToPath(figure);
        return;
    }
    painter_.drawRect(boxOf(corners));
}

void EmfCanvas::ellipse(const QRectF& corners)
{
    if (recording_) {
        QPainterPath figure;
        figure.addEllipse(boxOf(corners));
        appendToPath(figure);
        return;
    }
    painter_.drawEllipse(boxOf(corners));
}

void EmfCanvas::roundRect(const QRectF& corners, QSizeF corner)
{
    QPainterPath figure;
    // GDI gives the corner ellipse's full width and height, while addRoundedRect takes radii,
    // hence the halves.
    figure.addRoundedRect(boxOf(corners), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    drawShape(figure, true);
}

EmfCanvas::ArcAngles EmfCanvas::arcAngles(const QRectF& corners, QPointF start, QPointF end) const
{
    const QRectF box = boxOf(corners);
    const qreal a0 = rayAngle(box, start);
    qreal sweep = rayAngle(box, end) - a0;
    // The sweep follows the drawing direction and is never zero, so equal rays give a full
    // ellipse. Counter-clockwise from 90 to 0 gives -90 + 360 = 270.
    if (clockwise_) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    return ArcAngles{box, a0, sweep};
}

void EmfCanvas::arc(const QRectF& corners, QPointF start, QPointF end)
{
    const ArcAngles a = arcAngles(corners, start, end);
    QPainterPath figure;
    // arcMoveTo starts the figure on the ellipse at the start angle, so no line leads into the
    // arc.
    figure.arcMoveTo(a.box, a.start);
    figure.arcTo(a.box, a.start, a.sweep);
    drawShape(figure, false);
}

void EmfCanvas::chord(const QRectF& corners, QPointF start, QPointF end)
{
    const ArcAngles a = arcAngles(corners, start, end);
    QPainterPath figure;
    figure.arcMoveTo(a.box, a.start);
    figure.arcTo(a.box, a.start, a.sweep);
    // A chord closes the arc with a straight line between its ends.
    figure.closeSubpath();
    drawShape(figure, true);
}

void EmfCanvas::pie(const QRectF& corners, QPointF start, QPointF end)
{
    const ArcAngles a = arcAngles(corners, start, end);
    QPainterPath figure;
    // A pie starts at the centre, so the lines to both ends of the arc close it.
    figure.moveTo(a.box.center());
    figure.arcTo(a.box, a.start, a.sweep);
    figure.closeSubpath();
    drawShape(figure, true);
}

void EmfCanvas::arcTo(const QRectF& corners, QPointF start, QPointF end)
{
    const ArcAngles a = arcAngles(corners, start, end);
    QPainterPath figure;
    // Because the figure starts at position_, arcTo adds a line from there to the start of the
    // arc.
    figure.moveTo(position_);
    figure.arcTo(a.box, a.start, a.sweep);
    // The current position moves to the end of the arc.
    position_ = figure.currentPosition();
    drawShape(figure, false, true);
}

void EmfCanvas::angleArc(QPointF center, qreal radius, qreal startAngle, qreal sweepAngle)
{
    if (!std::isfinite(startAngle) || !std::isfinite(sweepAngle))
        return;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath figure;
    figure.moveTo(position_);
    // The start is folded into one turn, and the sweep is held to at most one full turn either
    // way.
    figure.arcTo(box, std::fmod(startAngle, 360), std::clamp<qreal>(sweepAngle, -360, 360));
    position_ = figure.currentPosition();
    drawShape(figure, false, true);
}

void EmfCanvas::setPixel(QPointF p, const QColor& color)
{
    const QPen pen = painter_.pen();
    // A width of 0 gives a cosmetic pen, so one device pixel is set.
    painter_.setPen(QPen(color, 0));
    painter_.drawPoint(p);
    painter_.setPen(pen);
}

// Scan-line fill of the pixels reachable from p; only on image targets.
void EmfCanvas::floodFill(QPointF p, const QColor& color, std::uint32_t mode)
{
    // Reading pixels needs the image being painted, so any other device is left unfilled.
    if (painter_.device()->devType() != QInternal::Image)
        return;
    const auto* image = static_cast<const QImage*>(painter_.device());
    const QPointF devicePoint = painter_.combinedTransform().map(p);
    // Clamped to the range -1 to the size so a far point still converts to int; -1 or the size
    // itself falls outside the image and ends the call.
    const QPoint seed(int(std::floor(std::clamp<qreal>(devicePoint.x(), -1, image->width()))),
                      int(std::floor(std::clamp<qreal>(devicePoint.y(), -1, image->height()))));
    if (!image->rect().contains(seed))
        return;
    // Alpha is ignored: only the RGB parts are compared.
    const QRgb reference = color.rgb() & 0xFFFFFF;
    const auto fillable = [&](int x, int y) {
        const QRgb pixel = image->pixel(x, y) & 0xFFFFFF;
        // FLOODFILLBORDER fills up to pixels of the colour; the other mode fills only pixels of
        // that colour.
        return mode == FLOODFILLBORDER ? pixel != reference : pixel == reference;
    };
    if (!fillable(seed.x(), seed.y()))
        return;
    const int w = image->width(), h = image->height();
    // Marks pixels already taken into a span, so each pixel is filled once and the loop ends.
    std::vector<bool> done(std::size_t(w) * h, false);
    std::vector<QPoint> pending{seed};
    std::vector<QRect> spans;
    while (!pending.empty()) {
        const QPoint s = pending.back();
        pending.pop_back();
        if (done[std::size_t(s.y()) * w + s.x()] || !fillable(s.x(), s.y()))
            continue;
        // Grows the run left and right along the row, then queues unfilled pixels from the rows
        // above and below.
        int left = s.x(), right = s.x();
        while (left > 0 && !done[std::size_t(s.y()) * w + left - 1] && fillable(left - 1, s.y()))
            --left;
        while (right + 1 < w && !done[std::size_t(s.y()) * w + right + 1] && fillable(right + 1, s.y()))
            ++right;
        for (int x = left; x <= right; ++x)
            done[std::size_t(s.y()) * w + x] = true;
        spans.emplace_back(left, s.y(), right - left + 1, 1);
        for (int dy : {-1, 1}) {
            const int y = s.y() + dy;
            if (y < 0 || y >= h)
                continue;
            for (int x = left; x <= right; ++x) {
                // A row can queue many points; any that a later span covers are skipped by the
                // done check when popped.
                if (!done[std::size_t(y) * w + x] && fillable(x, y))
                    pending.emplace_back(x, y);
            }
        }
    }
    // The spans are in device pixels, so the world and view transforms are switched off while
    // filling and restored afterwards.
    const QTransform world = painter_.worldTransform();
    const bool view = painter_.viewTransformEnabled();
    painter_.setWorldTransform(QTransform());
    painter_.setViewTransformEnabled(false);
    for (const QRect& span : spans)
        painter_.fillRect(span, painter_.brush());
    painter_.setViewTransformEnabled(view);
    painter_.setWorldTransform(world);
}

void EmfCanvas::polyBezier(const QPolygonF& points)
{
    // A Bézier run needs a start point plus three points per segment; points past the last full
    // triple are ignored.
    if (points.size() < 4)
        return;
    QPainterPath figure(points[0]);
    for (qsizetype i = 1; i + 2 < points.size(); i += 3)
        figure.cubicTo(points[i], points[i + 1], points[i + 2]);
    drawShape(figure, false);
}

void EmfCanvas::polyBezierTo(const QPolygonF& points)
{
    if (points.size() < 3)
        return;
    // The run starts at the current position, so every point given forms part of a segment.
    QPainterPath figure(position_);
    for (qsizetype i = 0; i + 2 < points.size(); i += 3)
        figure.cubicTo(points[i], points[i + 1], points[i + 2]);
    position_ = figure.currentPosition();
    drawShape(figure, false, true);
}

void EmfCanvas::polygon(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    if (recording_) {
        QPainterPath figure;
        figure.addPolygon(points);
        figure.closeSubpath();
        appendToPath(figure);
        return;
    }
    painter_.drawPolygon(points, fillRule_);
}

void EmfCanvas::polyline(const QPolygonF& points)
{
    if (points.size() < 2)
        return;
    if (recording_) {
        QPainterPath figure;
        figure.addPolygon(points);
        appendToPath(figure);
        return;
    }
    painter_.drawPolyline(points);
}

void EmfCanvas::polylineTo(const QPolygonF& points)
{
    if (points.isEmpty())
        return;
    QPolygonF line = points;
    line.prepend(position_);
    // The current position moves to the last point, whether the line is recorded or drawn.
    position_ = points.last();
    if (recording_) {
        if (path_->elementCount() == 0 || path_->currentPosition() != line.first())
            path_->moveTo(line.first());
        for (qsizetype i = 1; i < line.size(); ++i)
            path_->lineTo(line[i]);
        return;
    }
    painter_.drawPolyline(line);
}

bool EmfCanvas::rasterOps() const
{
    // Raster operations are used only where the paint engine reports them; without them, inversion
    // is skipped.
    return painter_.paintEngine() && painter_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void EmfCanvas::patBlt(const QRectF& dest, std::uint32_t rop)
{
    const QRectF box = dest.normalized();
    switch (rop) {
    case BLACKNESS: painter_.fillRect(box, Qt::black); break;
    case WHITENESS: painter_.fillRect(box, Qt::white); break;
    case PATCOPY: painter_.fillRect(box, painter_.brush()); break;
    case DSTINVERT:
    case PATINVERT:
        if (rasterOps()) {
            const QPainter::CompositionMode previous = painter_.compositionMode();
            // DSTINVERT inverts the destination whatever the source; PATINVERT XORs the brush into
            // it.
            painter_.setCompositionMode(rop == DSTINVERT ? QPainter::RasterOp_NotDestination
                                                         : QPainter::RasterOp_SourceXorDestination);
            painter_.fillRect(box, rop == DSTINVERT ? QBrush(Qt::black) : painter_.brush());
            painter_.setCompositionMode(previous);
        }
        break;
    default: break; // operations that read a source have nothing defined to read
    }
}

void EmfCanvas::fillWith(const QPainterPath& shape, const QBrush& brush)
{
    if (recording_)
        return;
    // Printers get the fill as an image instead of a vector fill.
    if (painter_.device() && painter_.device()->devType() == QInternal::Printer) {
        fillAsPicture(shape, brush);
        return;
    }
    painter_.fillPath(shape, brush);
}

// The print filters between a printer and CUPS may turn a region that holds a
// shading into a picture, texts drawn over it included: a printer gets the
// fill as a picture of its own resolution, as Qt paints one for a device
// without gradients.
void EmfCanvas::fillAsPicture(const QPainterPath& shape, const QBrush& brush)
{
    const QTransform toDevice = painter_.combinedTransform();
    const QRect device(0, 0, painter_.device()->width(), painter_.device()->height());
    // The bounding box in device pixels, cut to the device.
    const QRect box = toDevice.map(shape).boundingRect().toAlignedRect().intersected(device);
    if (box.isEmpty())
        return;
    QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, painter_.testRenderHint(QPainter::Antialiasing));
        // Painted in device coordinates shifted to the box's corner, so the picture matches device
        // pixels one to one.
        p.setTransform(toDevice * QTransform::fromTranslate(-box.x(), -box.y()));
        p.fillPath(shape, brush);
    }
    // Only the pixels the fill covers; a picture without a transparent pixel
    // goes without a mask (a rectangle's, as the filters keep pictures whole).
    QRect covered;
    bool opaque = true;
    // covered grows to the bounding rectangle of every pixel with nonzero alpha, and the picture
    // is then cropped to it.
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        if (first >= 0)
            covered |= QRect(first, y, last - first + 1, 1);
    }
    if (covered.isEmpty())
        return;
    picture = picture.copy(covered);
    for (int y = 0; y < picture.height() && opaque; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        opaque = std::all_of(row, row + picture.width(), [](QRgb p) { return qAlpha(p) == 255; });
    }
    // RGB32 has no alpha channel, so an opaque picture prints without a mask.
    if (opaque)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    painter_.save();
    // Resets the transform so the image is placed in device pixels; restore brings the transform
    // back.
    painter_.resetTransform();
    painter_.drawImage(box.topLeft() + covered.topLeft(), picture);
    painter_.restore();
}

void EmfCanvas::stretchBlt(const QRectF& dest, const QImage& source, std::uint32_t rop)
{
    if (source.isNull() || dest.width() == 0 || dest.height() == 0)
        return;
    // A negative destination width or height mirrors the image on that axis before the box is
    // normalized.
    const QImage image = source.mirrored(dest.width() < 0, dest.height() < 0);
    const QRectF box = dest.normalized();
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop) {
    case SRCCOPY: break;
    case NOTSRCCOPY: {
        QImage inverted = image;
        inverted.invertPixels();
        // The inverted copy is drawn with ordinary composition, so it works without raster
        // operations.
        painter_.drawImage(box, inverted);
        return;
    }
    case SRCPAINT: mode = QPainter::RasterOp_SourceOrDestination; break;
    case SRCAND: mode = QPainter::RasterOp_SourceAndDestination; break;
    case SRCINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    // Any other code goes to patBlt, which handles the ones that need no source.
    default: patBlt(dest, rop); return;
    }
    // Without engine support for the raster-op modes, nothing is drawn.
    if (mode != QPainter::CompositionMode_SourceOver && !rasterOps())
        return;
    const QPainter::CompositionMode previous = painter_.compositionMode();
    painter_.setCompositionMode(mode);
    painter_.drawImage(box, image);
    painter_.setCompositionMode(previous);
}

void EmfCanvas::textOut(QPointF reference, std::uint32_t options, const QRectF& corners, const QString& text,
                        const std::optional<std::vector<int>>& spacing)
{
    const QFont font = painter_.font();
    const QFontMetricsF metrics(font, painter_.device());
    qreal width = 0;
    // With spacing, the text's width is the sum of the per-unit advances.
    if (spacing) {
        for (int dx : *spacing)
            width += dx;
    } else {
        width = metrics.horizontalAdvance(text);
    }
    // With TA_UPDATECP the text is drawn at the current position, and the reference point is
    // ignored.
    const QPointF origin = (textAlign_ & TA_UPDATECP) ? position_ : reference;
    qreal x = 0, y = 0;
    if ((textAlign_ & TA_HORIZONTAL_MASK) == TA_RIGHT)
        x = -width;
    else if ((textAlign_ & TA_HORIZONTAL_MASK) == TA_CENTER)
        x = -width / 2;
    // A zero vertical field is top alignment, so the baseline drops by the ascent. TA_BOTTOM
    // raises it by the descent, and baseline alignment adds nothing.
    if ((textAlign_ & TA_VERTICAL_MASK) == 0)
        y = metrics.ascent();
    else if ((textAlign_ & TA_VERTICAL_MASK) == TA_BOTTOM)
        y = -metrics.descent();
    // With update-CP the position advances by the width, leftward for right alignment; centred
    // text leaves the position where it is.
    if ((textAlign_ & TA_UPDATECP) && (textAlign_ & TA_HORIZONTAL_MASK) != TA_CENTER)
        position_.rx() += (textAlign_ & TA_HORIZONTAL_MASK) == TA_RIGHT ? -width : width;

    if (recording_) {
        QPainterPath figure;
        // Recorded as outlines at the aligned point; escapement is not applied to recorded text.
        figure.addText(origin + QPointF(x, y), font, text);
        appendToPath(figure);
        return;
    }

    const QPen pen = painter_.pen();
    const QTransform world = painter_.worldTransform();
    const bool clipped = options & ETO_CLIPPED;
    // The clip is saved so a clipped text can restore it afterwards.
    const std::optional<QRegion> clipBefore = clip_;
    if (options & ETO_OPAQUE)
        painter_.fillRect(boxOf(corners), bkColor_);
    if (clipped)
        intersectClipRect(corners);
    painter_.translate(origin);
    // Negated because Qt's rotate turns clockwise on a y-down page, while escapement counts
    // counter-clockwise.
    painter_.rotate(-escapement_ / 10.0);
    if (opaque_)
        painter_.fillRect(QRectF(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()), bkColor_);
    painter_.setPen(QPen(textColor_));
    if (spacing) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is drawn as one piece and moves x by the advances of both units, so
            // advances of 10 and 0 move it by 10.
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            painter_.drawText(QPointF(x, y), text.mid(i, pair ? 2 : 1));
            x += (*spacing)[std::size_t(i)] + (pair ? (*spacing)[std::size_t(i + 1)] : 0);
            i += pair ? 1 : 0;
        }
    } else {
        painter_.drawText(QPointF(x, y), text);
    }
    painter_.setPen(pen);
    // Restoring the world transform undoes the translate and rotate.
    painter_.setWorldTransform(world);
    if (clipped) {
        clip_ = clipBefore;
        applyClip();
    }
}

} // namespace vornal
