/*
 * Turns QPainter calls into enhanced-metafile records, applying the painter's transform to every
 * coordinate before it is written. begin() opens an EmfRecorder and forgets every cached GDI
 * state. Draw calls bring the recorded clip up to date, then create a pen, brush or font, or set
 * the text colour or a mode, only when it differs from the one last recorded; the records go out
 * through add(). A recordable gradient is written first as a GradientFill comment, and any outline
 * is drawn after it. Images become STRETCHDIBITS records. end() moves the finished bytes onto the
 * device.
 */
#include "EmfPaintEngine.h"

#include "EmfDib.h"
#include "EmfFormat.h"
#include "EmfGradientFill.h"
#include "EmfPaintDevice.h"
#include "EmfRecordWriter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSysInfo>
#include <QtEndian>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vornal::emf {

namespace {

// Bitmaps of at least this many bytes of pixels are written as PNG.
constexpr qsizetype kPngFromBytes = 64 * 1024;

// Because PrimitiveTransform is listed, QPainter leaves the world transform to this engine.
// Coordinates therefore arrive untransformed, and xf_ is applied to them here.
constexpr QPaintEngine::PaintEngineFeatures kFeatures = QPaintEngine::PrimitiveTransform
    | QPaintEngine::PixmapTransform | QPaintEngine::PainterPaths | QPaintEngine::Antialiasing
    | QPaintEngine::PaintOutsidePaintEvent | QPaintEngine::LinearGradientFill | QPaintEngine::RadialGradientFill
    | QPaintEngine::BrushStroke;

// Rounds half up and clamps to the int range, so 2.5 gives 3, -2.5 gives -2 and +infinity gives
// INT_MAX. NaN gives 0.
int toInt(qreal v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::floor(v + 0.5), double(INT_MIN), double(INT_MAX)));
}

QPoint toPoint(const QPointF& p)
{
    return QPoint(toInt(p.x()), toInt(p.y()));
}

// Corner-exact rectangle: right() and bottom() hold the far corner itself.
QRect toCorners(const QRectF& r)
{
    // Building from two points makes right() equal the far corner's x. A 10 by 5 rectangle at the
    // origin therefore gets right() == 10, not the 9 that QRect(x, y, w, h) would give.
    return QRect(toPoint(r.topLeft()), toPoint(r.bottomRight()));
}

// Packs red into the low byte, then green, then blue, and drops alpha. Pure red becomes
// 0x000000FF.
std::uint32_t colorRef(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 | std::uint32_t(rgb.blue()) << 16;
}

// Decides whether the points can use the 16-bit record form: every x and y must fit a signed
// 16-bit value.
bool fitsShort(const QPolygon& points)
{
    return std::all_of(points.begin(), points.end(), [](const QPoint& p) {
        return p.x() >= SHRT_MIN && p.x() <= SHRT_MAX && p.y() >= SHRT_MIN && p.y() <= SHRT_MAX;
    });
}

QRect boundsOf(const QPolygon& points)
{
    // Yields inclusive bounds, where right() and bottom() are the largest x and y among the
    // points.
    const QRect r = points.boundingRect();
    return QRect(r.topLeft(), r.bottomRight());
}

// A closed polygon of four axis-parallel edges.
std::optional<QRectF> asRectangle(const QPolygonF& polygon)
{
    QPolygonF p = polygon;
    // A closed five-point polygon repeats its first point at the end, so dropping that point
    // leaves the four corners.
    if (p.size() == 5 && p.isClosed())
        p.removeLast();
    if (p.size() != 4)
        return std::nullopt;
    // Each edge must keep either x or y constant. (0,0) (10,0) (10,5) (0,5) passes; a diamond
    // fails on its first edge.
    for (int i = 0; i < 4; ++i) {
        const QPointF a = p[i], b = p[(i + 1) % 4];
        if (a.x() != b.x() && a.y() != b.y())
            return std::nullopt;
    }
    return p.boundingRect();
}

std::uint32_t penStyle(Qt::PenStyle style)
{
    // A custom dash pattern is reduced to a plain dash. SolidLine and any style not listed become
    // solid.
    switch (style) {
    case Qt::NoPen:
        return PS_NULL;
    case Qt::DashLine:
    case Qt::CustomDashLine:
        return PS_DASH;
    case Qt::DotLine:
        return PS_DOT;
    case Qt::DashDotLine:
        return PS_DASHDOT;
    case Qt::DashDotDotLine:
        return PS_DASHDOTDOT;
    default:
        return PS_SOLID;
    }
}

// Whether any pixel of an image with an alpha channel is not wholly transparent.
bool anyAlpha(const QImage& image)
{
    // Images in other formats are converted to ARGB32 once and then checked again.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_ARGB32_Premultiplied)
        return anyAlpha(image.convertToFormat(QImage::Format_ARGB32));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0)
                return true;
    }
    return false;
}

// Rows bottom-up, each pixel as the bytes blue, green, red, alpha (zero for
// images without alpha). Qt's own conversion takes premultiplied rows in bands
// small enough to stay off page-sized allocations.
void writePixels(uchar* out, const QImage& image)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    // Premultiplied images are kept as they are and converted band by band below. Images already
    // in the target format are used directly. Anything else is converted as a whole.
    const QImage pixels = premultiplied || image.format() == format ? image : image.convertToFormat(format);
    const int w = pixels.width(), h = pixels.height();
    // Without alpha the mask clears the top byte, because RGB32 stores 0xFF there and the record
    // needs zero.
    const QRgb alphaMask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    constexpr int kBand = 16;
    for (int top = 0; top < h; top += kBand) {
        const int rows = std::min(kBand, h - top);
        // Each premultiplied band of 16 rows is wrapped without copying and converted on its own.
        // Only one band's worth of converted pixels exists at a time.
        const QImage band = premultiplied
            ? QImage(pixels.constScanLine(top), w, rows, pixels.bytesPerLine(), pixels.format()).convertToFormat(format)
            : QImage();
        for (int y = 0; y < rows; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(premultiplied ? band.constScanLine(y)
                                                                          : pixels.constScanLine(top + y));
            // The output row is h - 1 - top - y, which makes the rows bottom-up. In a 100-row
            // image, row 0 lands at byte offset 99 * w * 4.
            uchar* line = out + qsizetype(h - 1 - top - y) * w * 4;
            // On little-endian machines an ARGB32 value 0xAARRGGBB is already stored as the bytes
            // B, G, R, A, so a whole row is copied at once. Without alpha, each pixel still has to
            // be masked.
            if (QSysInfo::ByteOrder == QSysInfo::LittleEndian && alpha)
                std::memcpy(line, row, std::size_t(w) * 4);
            else
                for (int x = 0; x < w; ++x)
                    qToLittleEndian<quint32>(row[x] & alphaMask, line + 4 * x);
        }
    }
}

// A character's advance as a text of its own in the font; the advances of the
// last few fonts are kept per thread, as the same texts recur page after page.
qreal characterAdvance(const QFont& font, const QFontMetricsF& metrics, QChar c)
{
    struct FontAdvances {
        QFont font;
        QHash<char16_t, qreal> advances;
    };
    // Holds up to eight fonts, with the most recently used first.
    constexpr std::size_t kFonts = 8;
    thread_local std::vector<FontAdvances> recent;
    auto found = std::find_if(recent.begin(), recent.end(), [&](const FontAdvances& f) { return f.font == font; });
    if (found == recent.end()) {
        // When the list is full, the least recently used font at the back is dropped.
        if (recent.size() == kFonts)
            recent.pop_back();
        recent.insert(recent.begin(), FontAdvances{font, {}});
        found = recent.begin();
    } else if (found != recent.begin()) {
        // Moves the found font to the front and keeps the others in their order.
        std::rotate(recent.begin(), found, found + 1);
        found = recent.begin();
    }
    auto advance = found->advances.constFind(c.unicode());
    if (advance == found->advances.constEnd())
        advance = found->advances.insert(c.unicode(), metrics.horizontalAdvance(QString(c)));
    return *advance;
}

} // namespace

EmfPaintEngine::EmfPaintEngine() : QPaintEngine(kFeatures) {}

EmfPaintEngine::~EmfPaintEngine() = default;

bool EmfPaintEngine::begin(QPaintDevice* device)
{
    // Any device other than an EmfPaintDevice makes begin() fail.
    device_ = dynamic_cast<EmfPaintDevice*>(device);
    if (!device_)
        return false;
    // Each session gets a fresh recorder, so repainting replaces the page instead of appending to
    // it.
    recorder_ = std::make_unique<EmfRecorder>(device_->size(), device_->dpiX(), device_->dpiY());
    // Slot 0 is marked as taken, so allocateHandle() hands out handles from 1 upward.
    handles_.assign(1, true);
    xf_ = QTransform();
    pen_ = QPen();
    brush_ = QBrush();
    smoothImages_ = false;
    clipDirty_ = false;
    // The cached selections and modes are cleared, so the first draw call of the new recording
    // writes its own objects and modes.
    selectedPen_.reset();
    selectedBrush_.reset();
    selectedFont_.reset();
    textColor_.reset();
    fillRule_.reset();
    smoothMode_.reset();
    // Text and dashes leave their background untouched. Text is aligned to the baseline because
    // drawTextItem passes the baseline point.
    add(EmfRecordBuilder(EMR_SETBKMODE).u32(TRANSPARENT).finish());
    add(EmfRecordBuilder(EMR_SETTEXTALIGN).u32(TA_BASELINE).finish());
    return true;
}

bool EmfPaintEngine::end()
{
    if (!recorder_)
        return false;
    // Without a prior successful begin(), end() returns false and leaves the device's data as it
    // was.
    device_->data_ = recorder_->finish();
    recorder_.reset();
    device_ = nullptr;
    return true;
}

void EmfPaintEngine::updateState(const QPaintEngineState& state)
{
    const DirtyFlags flags = state.state();
    if (flags & DirtyTransform)
        xf_ = state.transform();
    if (flags & DirtyPen)
        pen_ = state.pen();
    if (flags & DirtyBrush)
        brush_ = state.brush();
    if (flags & DirtyHints)
        smoothImages_ = state.renderHints().testFlag(QPainter::SmoothPixmapTransform);
    // The clip is not read here. applyClip() asks the painter for it at the next draw call that
    // needs it.
    if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled))
        clipDirty_ = true;
}

void EmfPaintEngine::add(const QByteArray& record)
{
    recorder_->add(record);
}

std::uint32_t EmfPaintEngine::allocateHandle()
{
    // Reuses the lowest free slot (with slots [used, used, free] it returns 2), or appends a new
    // slot when none is free.
    const auto free = std::find(handles_.begin(), handles_.end(), false);
    const auto index = std::uint32_t(free - handles_.begin());
    if (free == handles_.end())
        handles_.push_back(true);
    else
        *free = true;
    recorder_->useHandle(index);
    return index;
}

// Selects the newly created object and deletes the one it replaces.
void EmfPaintEngine::replaceObject(std::optional<std::uint32_t> oldHandle, std::uint32_t newHandle)
{
    // The new object is selected before the old one is deleted, so the old object is no longer
    // selected when its delete record comes.
    add(EmfRecordBuilder(EMR_SELECTOBJECT).u32(newHandle).finish());
    if (oldHandle) {
        add(EmfRecordBuilder(EMR_DELETEOBJECT).u32(*oldHandle).finish());
        // Marks the old slot free so later objects can reuse it.
        handles_[*oldHandle] = false;
    }
}

qreal EmfPaintEngine::transformScale() const
{
    // Takes the geometric mean of the axis scales: scaling by 2 and 8 gives sqrt(16) = 4.
    return std::sqrt(std::abs(xf_.determinant()));
}

void EmfPaintEngine::selectPen()
{
    LogPen pen{penStyle(pen_.style()), 0, colorRef(pen_.color())};
    // A pen whose brush is NoBrush paints nothing, so it is written as a null pen.
    if (pen_.brush().style() == Qt::NoBrush)
        pen.style = PS_NULL;
    if (pen.style != PS_NULL) {
        // A cosmetic width is already in device pixels; any other width is scaled by the
        // transform.
        const qreal width = pen_.isCosmetic() ? pen_.widthF() : pen_.widthF() * transformScale();
        // A width of zero or less stays 0. Any positive width rounds to at least 1, so 0.3 becomes
        // 1.
        pen.width = width <= 0 ? 0 : std::max(1, toInt(width));
    }
    // An identical pen is already selected, so no record is written.
    if (selectedPen_ && selectedPen_->value == pen)
        return;
    const std::uint32_t handle = allocateHandle();
    add(EmfRecordBuilder(EMR_CREATEPEN).u32(handle).u32(pen.style).i32(pen.width).i32(0).u32(pen.color).finish());
    replaceObject(selectedPen_ ? std::optional(selectedPen_->handle) : std::nullopt, handle);
    selectedPen_ = Selected<LogPen>{pen, handle};
}

void EmfPaintEngine::selectBrush()
{
    // Every brush style other than NoBrush is written as a solid brush in the brush's colour.
    const LogBrush brush = brush_.style() == Qt::NoBrush ? LogBrush{BS_NULL, 0} : LogBrush{BS_SOLID, colorRef(brush_.color())};
    if (selectedBrush_ && selectedBrush_->value == brush)
        return;
    const std::uint32_t handle = allocateHandle();
    add(EmfRecordBuilder(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(brush.style).u32(brush.color).u32(0).finish());
    replaceObject(selectedBrush_ ? std::optional(selectedBrush_->handle) : std::nullopt, handle);
    selectedBrush_ = Selected<LogBrush>{brush, handle};
}

void EmfPaintEngine::selectFont(const LogFont& font)
{
    if (selectedFont_ && selectedFont_->value == font)
        return;
    const std::uint32_t handle = allocateHandle();
    EmfRecordBuilder record(EMR_EXTCREATEFONTINDIRECTW);
    record.u32(handle)
        .i32(font.height)
        .i32(font.width)
        .i32(font.escapement)
        .i32(font.escapement) // orientation
        .i32(font.weight)
        .u8(font.italic ? 1 : 0)
        .u8(0) // underline and strike-out are drawn as lines by QPainter
        .u8(0)
        .u8(1) // DEFAULT_CHARSET
        .u8(0)
        .u8(0)
        .u8(0)
        .u8(0);
    // The face name is cut short so the fixed-size field keeps room for a terminating zero; the
    // rest of the field is filled with zeros.
    const QString face = font.face.left(kFaceNameChars - 1);
    for (QChar c : face)
        record.u16(c.unicode());
    record.zeros((kFaceNameChars - int(face.size())) * 2);
    // Zero-fills the record out to the larger font structure that includes panose data.
    record.zeros(kLogFontPanoseSize - kLogFontSize);
    add(record.finish());
    replaceObject(selectedFont_ ? std::optional(selectedFont_->handle) : std::nullopt, handle);
    selectedFont_ = Selected<LogFont>{font, handle};
}

void EmfPaintEngine::setTextColor(const QColor& color)
{
    const std::uint32_t ref = colorRef(color);
    if (textColor_ == ref)
        return;
    add(EmfRecordBuilder(EMR_SETTEXTCOLOR).u32(ref).finish());
    textColor_ = ref;
}

void EmfPaintEngine::setFillMode(Qt::FillRule rule)
{
    if (fillRule_ == rule)
        return;
    // WindingFill becomes WINDING and OddEvenFill becomes ALTERNATE.
    add(EmfRecordBuilder(EMR_SETPOLYFILLMODE).u32(rule == Qt::WindingFill ? WINDING : ALTERNATE).finish());
    fillRule_ = rule;
}

void EmfPaintEngine::setStretchMode(bool smooth)
{
    if (smoothMode_ == smooth)
        return;
    // Smooth scaling becomes HALFTONE; otherwise COLORONCOLOR is used.
    add(EmfRecordBuilder(EMR_SETSTRETCHBLTMODE).u32(smooth ? HALFTONE : COLORONCOLOR).finish());
    smoothMode_ = smooth;
}

// Brings the recorded clip up to the painter's: reset, then a rectangle or a path.
void EmfPaintEngine::applyClip()
{
    if (!clipDirty_)
        return;
    clipDirty_ = false;
    // An empty region combined with RGN_COPY clears the recorded clip, so each update starts from
    // no clipping.
    add(EmfRecordBuilder(EMR_EXTSELECTCLIPRGN).u32(0).u32(RGN_COPY).finish());
    QPainter* p = painter();
    if (!p || !p->hasClipping())
        return;
    // The painter keeps its clip in logical coordinates, so it is mapped into device pixels here.
    const QPainterPath clip = p->combinedTransform().map(p->clipPath());
    const QList<QPolygonF> polygons = clip.toFillPolygons();
    // A clip with no area is written as a zero-size rectangle, so nothing paints.
    if (polygons.isEmpty()) {
        add(EmfRecordBuilder(EMR_INTERSECTCLIPRECT).rect(QRect(QPoint(0, 0), QPoint(0, 0))).finish());
        return;
    }
    if (polygons.size() == 1) {
        // A single axis-parallel outline takes the short rectangle record.
        if (const auto rect = asRectangle(polygons.first())) {
            add(EmfRecordBuilder(EMR_INTERSECTCLIPRECT).rect(toCorners(*rect)).finish());
            return;
        }
    }
    add(EmfRecordBuilder(EMR_BEGINPATH).finish());
    emitFigures(clip);
    add(EmfRecordBuilder(EMR_ENDPATH).finish());
    // The fill rule is set before SELECTCLIPPATH, because the clip region is built from the path
    // using the current fill mode.
    setFillMode(clip.fillRule());
    add(EmfRecordBuilder(EMR_SELECTCLIPPATH).u32(RGN_AND).finish());
}

void EmfPaintEngine::emitBox(std::uint32_t type, const QRectF& deviceRect)
{
    const QRect box = toCorners(deviceRect);
    add(EmfRecordBuilder(type).rect(box).finish());
    // Adds the box to the recording's accumulated bounds.
    recorder_->addBounds(box);
}

void EmfPaintEngine::emitPoly(std::uint32_t type32, const QPolygonF& devicePoints, int minimum)
{
    QPolygon points;
    points.reserve(devicePoints.size());
    for (const QPointF& p : devicePoints)
        points.append(toPoint(p));
    // Runs shorter than the minimum are dropped. The default minimum is 2; emitFigures passes 1,
    // so a single LINETO point survives.
    if (points.size() < minimum)
        return;
    const bool small = fitsShort(points);
    // The 16-bit variant is found by adding the fixed distance between the POLYBEZIER and
    // POLYBEZIER16 numbers to type32.
    EmfRecordBuilder record(small ? type32 + (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type32);
    record.rect(boundsOf(points)).u32(std::uint32_t(points.size()));
    for (const QPoint& p : points) {
        if (small)
            record.u16(std::uint16_t(p.x())).u16(std::uint16_t(p.y()));
        else
            record.point(p);
    }
    add(record.finish());
    recorder_->addBounds(boundsOf(points));
}

// Writes the figures of a device path as MOVETOEX, POLYLINETO and POLYBEZIERTO records.
void EmfPaintEngine::emitFigures(const QPainterPath& devicePath)
{
    QPolygonF run;
    bool curves = false;
    // flush() writes the pending run as one record. An empty run is skipped because it falls below
    // the minimum of 1.
    const auto flush = [&] {
        emitPoly(curves ? EMR_POLYBEZIERTO : EMR_POLYLINETO, run, 1);
        run.clear();
    };
    for (int i = 0; i < devicePath.elementCount(); ++i) {
        const QPainterPath::Element e = devicePath.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            add(EmfRecordBuilder(EMR_MOVETOEX).point(toPoint(e)).finish());
            continue;
        }
        // A CurveToElement is followed by two CurveToDataElements. Those are neither lines nor
        // curve starts, so they stay in the same run, and each Bezier contributes three points.
        const bool curve = e.type == QPainterPath::CurveToElement;
        // Switching between straight lines and curves ends the current run, because each record
        // holds only one kind.
        if ((e.isLineTo() && curves) || (curve && !curves)) {
            flush();
            curves = curve;
        }
        run.append(e);
    }
    flush();
}

// One closed outline of straight lines becomes a polygon; anything else a
// path bracket with lines and Bezier curves.
void EmfPaintEngine::emitDevicePath(const QPainterPath& devicePath, bool fill, bool stroke)
{
    if (devicePath.isEmpty() || (!fill && !stroke))
        return;
    // A gradient fill is written as its comment first; the outline records that follow carry no
    // fill.
    if (fill && IsRecordableGradient(brush_)) {
        emitGradientFill(devicePath, brush_);
        fill = false;
    }
    if (stroke && IsRecordableGradient(pen_.brush())) {
        // With a gradient pen, the plain fill is drawn first with no stroke. The stroke's outline
        // is then filled with the pen's gradient.
        emitDevicePath(devicePath, fill, false);
        QPen pen = pen_;
        pen.setCosmetic(false);
        // The path is already in device pixels, so the width is converted too. A cosmetic pen gets
        // at least 1 px; a width of 2 under a 3x scale becomes 6.
        pen.setWidthF(pen_.isCosmetic() ? std::max<qreal>(1, pen_.widthF()) : pen_.widthF() * transformScale());
        QPainterPathStroker stroker(pen);
        // simplified() merges the overlapping pieces of the stroke outline into one
        // non-intersecting path, so the fill rule leaves no holes where the stroke crosses itself.
        emitGradientFill(stroker.createStroke(devicePath).simplified(), pen_.brush());
        return;
    }
    // The fill may have been moved to a gradient comment, leaving nothing more to draw.
    if (!fill && !stroke)
        return;
    selectPen();
    if (fill) {
        selectBrush();
        setFillMode(devicePath.fillRule());
    }
    // The polygon record is used only when filling and only when every element after the first is
    // a straight line.
    bool polygon = fill;
    for (int i = 1; i < devicePath.elementCount() && polygon; ++i)
        polygon = devicePath.elementAt(i).isLineTo();
    if (polygon) {
        const QPolygonF outline = devicePath.toFillPolygon();
        if (outline.isClosed()) {
            // Drops the repeated closing point, because a polygon record closes itself.
            emitPoly(EMR_POLYGON, outline.mid(0, outline.size() - 1));
            return;
        }
    }
    add(EmfRecordBuilder(EMR_BEGINPATH).finish());
    emitFigures(devicePath);
    add(EmfRecordBuilder(EMR_ENDPATH).finish());
    const QRect bounds = devicePath.boundingRect().toAlignedRect();
    // With no fill the path is stroked, with both it is stroked and filled, and otherwise it is
    // only filled.
    const std::uint32_t type = !fill ? EMR_STROKEPATH : stroke ? EMR_STROKEANDFILLPATH : EMR_FILLPATH;
    add(EmfRecordBuilder(type).rect(QRect(bounds.topLeft(), bounds.bottomRight())).finish());
    recorder_->addBounds(bounds);
}

// A rectangle or ellipse as its box record; a gradient fill goes first as its
// comment, and the box keeps only the outline.
void EmfPaintEngine::emitShapeBox(std::uint32_t type, const QRectF& rect)
{
    const QBrush brush = brush_;
    if (IsRecordableGradient(brush)) {
        QPainterPath shape;
        if (type == EMR_ELLIPSE)
            shape.addEllipse(rect);
        else
            shape.addRect(rect);
        emitGradientFill(xf_.map(shape), brush);
        brush_ = QBrush();
    }
    selectPen();
    selectBrush();
    emitBox(type, xf_.mapRect(rect));
    brush_ = brush;
}

bool EmfPaintEngine::paintsGradient() const
{
    return IsRecordableGradient(brush_) || IsRecordableGradient(pen_.brush());
}

// The brush's gradient taken into device coordinates as QPainter places it.
void EmfPaintEngine::emitGradientFill(const QPainterPath& devicePath, const QBrush& brush)
{
    const QRectF bounds = devicePath.boundingRect();
    QTransform place = xf_;
    switch (brush.gradient()->coordinateMode()) {
    case QGradient::ObjectBoundingMode:
    case QGradient::ObjectMode:
        // The gradient's unit square is stretched over the device-space bounds of the path. For
        // bounds 100 by 50 at (10, 20), the point (1, 1) maps to (110, 70).
        place = QTransform(bounds.width(), 0, 0, bounds.height(), bounds.left(), bounds.top());
        break;
    case QGradient::StretchToDeviceMode:
        place = QTransform::fromScale(device_->width(), device_->height());
        break;
    case QGradient::LogicalMode: break;
    }
    QBrush deviceBrush = brush;
    deviceBrush.setTransform(brush.transform() * place);
    // A transform that cannot be inverted, such as one from bounds of zero width, writes no
    // gradient at all.
    if (!deviceBrush.transform().isInvertible())
        return;
    add(GradientFillRecord(GradientFill{devicePath, deviceBrush}));
    recorder_->addBounds(bounds.toAlignedRect());
}

void EmfPaintEngine::drawRects(const QRectF* rects, int count)
{
    applyClip();
    for (int i = 0; i < count; ++i) {
        // The box record is used only when the transform keeps rectangles axis-parallel and the
        // pen has no gradient; anything else goes through a path.
        if (isAxisAligned() && !IsRecordableGradient(pen_.brush())) {
            emitShapeBox(EMR_RECTANGLE, rects[i]);
        } else {
            QPainterPath path;
            path.addRect(rects[i]);
            emitDevicePath(xf_.map(path), brush_.style() != Qt::NoBrush, pen_.style() != Qt::NoPen);
        }
    }
}

void EmfPaintEngine::drawEllipse(const QRectF& rect)
{
    applyClip();
    if (isAxisAligned() && !IsRecordableGradient(pen_.brush())) {
        emitShapeBox(EMR_ELLIPSE, rect);
        return;
    }
    QPainterPath path;
    path.addEllipse(rect);
    emitDevicePath(xf_.map(path), brush_.style() != Qt::NoBrush, pen_.style() != Qt::NoPen);
}

void EmfPaintEngine::drawLines(const QLineF* lines, int count)
{
    if (pen_.style() == Qt::NoPen)
        return;
    applyClip();
    // Lines drawn with a gradient pen are gathered into one path and stroked as a gradient fill.
    if (IsRecordableGradient(pen_.brush())) {
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        emitDevicePath(xf_.map(path), false, true);
        return;
    }
    selectPen();
    for (int i = 0; i < count; ++i) {
        const QPoint a = toPoint(xf_.map(lines[i].p1()));
        const QPoint b = toPoint(xf_.map(lines[i].p2()));
        add(EmfRecordBuilder(EMR_MOVETOEX).point(a).finish());
        add(EmfRecordBuilder(EMR_LINETO).point(b).finish());
        // The two endpoints span the bounds in any order; QRect(a, b) is not normalized here.
        recorder_->addBounds(QRect(a, b));
    }
}

void EmfPaintEngine::drawPath(const QPainterPath& path)
{
    applyClip();
    emitDevicePath(xf_.map(path), brush_.style() != Qt::NoBrush, pen_.style() != Qt::NoPen);
}

void EmfPaintEngine::drawPoints(const QPointF* points, int count)
{
    if (pen_.style() == Qt::NoPen)
        return;
    applyClip();
    selectPen();
    for (int i = 0; i < count; ++i) {
        const QPoint p = toPoint(xf_.map(points[i]));
        // Pens of 1 px or less become a single SETPIXELV in the pen colour. Wider pens become a
        // zero-length line drawn with the wide pen.
        if (selectedPen_->value.width <= 1) {
            add(EmfRecordBuilder(EMR_SETPIXELV).point(p).u32(selectedPen_->value.color).finish());
        } else {
            add(EmfRecordBuilder(EMR_MOVETOEX).point(p).finish());
            add(EmfRecordBuilder(EMR_LINETO).point(p).finish());
        }
        recorder_->addBounds(QRect(p, p));
    }
}

void EmfPaintEngine::drawPolygon(const QPointF* points, int count, PolygonDrawMode mode)
{
    applyClip();
    const QPolygonF polygon = xf_.map(QPolygonF(QList<QPointF>(points, points + count)));
    // Any gradient sends the polygon through the path route. A polyline's path stays open and gets
    // no fill.
    if (paintsGradient()) {
        QPainterPath path;
        path.addPolygon(polygon);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        emitDevicePath(path, mode != PolylineMode && brush_.style() != Qt::NoBrush, pen_.style() != Qt::NoPen);
        return;
    }
    selectPen();
    if (mode == PolylineMode) {
        emitPoly(EMR_POLYLINE, polygon);
        return;
    }
    selectBrush();
    setFillMode(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    emitPoly(EMR_POLYGON, polygon);
}

void EmfPaintEngine::drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr)
{
    drawImage(r, pixmap.toImage(), sr, Qt::AutoColor);
}

void EmfPaintEngine::drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags)
{
    if (image.isNull() || r.isEmpty())
        return;
    applyClip();
    // Only a scale with positive factors lets the record place the image directly. Mirrored,
    // rotated or sheared images take the rendering route below.
    if (isAxisAligned() && xf_.m11() > 0 && xf_.m22() > 0) {
        // The source rectangle is clamped to the image; taking the whole image avoids a copy.
        const QRect part = sr.toAlignedRect().intersected(image.rect());
        if (part.isEmpty())
            return;
        const QRect box = toCorners(xf_.mapRect(r));
        // Turns the corner rectangle into position and size. Corners (10,10) and (110,60) give a
        // 100 by 50 target.
        emitImage(QRect(box.left(), box.top(), box.right() - box.left(), box.bottom() - box.top()),
                  part == image.rect() ? image : image.copy(part));
        return;
    }
    // Rotated, sheared or mirrored: render the visible part upright first.
    const QRect page(QPoint(0, 0), device_->size());
    // Only the part of the transformed image that lies on the page is rendered.
    const QRect bounds = xf_.map(QPolygonF(r)).boundingRect().toAlignedRect().intersected(page);
    if (bounds.isEmpty())
        return;
    QImage upright(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    upright.fill(Qt::transparent);
    QPainter p(&upright);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smoothImages_);
    // Shifts the drawing so the top-left of bounds lands at (0, 0) in the buffer.
    p.setTransform(xf_ * QTransform::fromTranslate(-bounds.x(), -bounds.y()));
    p.drawImage(r, image, sr);
    p.end();
    emitImage(bounds, upright);
}

// STRETCHDIBITS: small bitmaps as bottom-up 32-bit pixels, whose fourth byte
// carries the alpha of images that have one and is zero otherwise; large ones
// as PNG, which keeps the same pixels in a fraction of the bytes.
void EmfPaintEngine::emitImage(const QRect& deviceRect, const QImage& image)
{
    if (deviceRect.width() <= 0 || deviceRect.height() <= 0)
        return;
    const bool alpha = image.hasAlphaChannel();
    // An image with an alpha channel whose pixels are all fully transparent writes nothing.
    if (alpha && !anyAlpha(image))
        return; // wholly transparent
    const int w = image.width(), h = image.height();
    const qsizetype pixelBytes = qsizetype(w) * h * 4;
    // The limit falls exactly at 128 by 128 pixels (65536 bytes), which goes to PNG; 127 by 128
    // stays raw.
    const bool png = pixelBytes >= kPngFromBytes;
    QByteArray encoded;
    if (png) {
        encoded = DecodedPng(image); // a bitmap played from a metafile keeps its bits
        if (encoded.isEmpty())
            encoded = EncodeDibPng(image);
    }
    const qsizetype bitsSize = png ? encoded.size() : pixelBytes;
    // The stretch mode is written before the image, so the replay scales it smoothly only when the
    // painter asked for smooth pixmaps.
    setStretchMode(smoothImages_);
    // The bitmap header sits right after the record's fixed part, at offset 80, and the bits
    // follow right after the header.
    const int headerSize = 80;
    const QRect bounds(deviceRect.topLeft(), deviceRect.bottomRight());
    EmfRecordBuilder record(EMR_STRETCHDIBITS);
    record.rect(bounds)
        .i32(deviceRect.x())
        .i32(deviceRect.y())
        .i32(0)
        .i32(0)
        .i32(w)
        .i32(h)
        .u32(headerSize)
        .u32(kBitmapInfoHeaderSize)
        .u32(headerSize + kBitmapInfoHeaderSize)
        .u32(std::uint32_t(bitsSize))
        .u32(DIB_RGB_COLORS)
        .u32(SRCCOPY)
        .i32(deviceRect.width())
        .i32(deviceRect.height());
    // PNG data is marked with bit count 0 and BI_PNG; raw data is 32 bits per pixel with BI_RGB.
    // The positive height means the rows run bottom-up.
    record.u32(kBitmapInfoHeaderSize).i32(w).i32(h).u16(1).u16(png ? 0 : 32).u32(png ? BI_PNG : BI_RGB);
    record.u32(std::uint32_t(bitsSize));
    // Converts dots per inch to pixels per metre, so 96 dpi gives 3780.
    record.i32(toInt(device_->dpiX() / 0.0254)).i32(toInt(device_->dpiY() / 0.0254)).u32(0).u32(0);
    if (png) {
        record.bytes(encoded);
        add(record.finish());
    } else {
        // finish(bitsSize) leaves room for the pixels, and recorder_->add returns where they go,
        // so writePixels fills the record in place without an extra copy.
        writePixels(recorder_->add(record.finish(bitsSize), bitsSize), image);
    }
    recorder_->addBounds(bounds);
}

void EmfPaintEngine::drawTextItem(const QPointF& p, const QTextItem& textItem)
{
    const QString text = textItem.text();
    if (text.isEmpty() || pen_.style() == Qt::NoPen)
        return;
    applyClip();
    const QFont font = textItem.font();
    // A font given in points is converted to pixels: 12 pt at 96 dpi is 16 px.
    const qreal pixelSize = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * device_->dpiY() / 72.0;
    const qreal xScale = std::hypot(xf_.m11(), xf_.m12());
    const qreal yScale = std::hypot(xf_.m21(), xf_.m22());
    const int height = std::max(1, toInt(pixelSize * yScale));
    // Escapement is in tenths of a degree, counterclockwise on screen. A quarter turn clockwise in
    // y-down space (m11 = 0, m12 = 1) gives -900, which wraps to 2700.
    int escapement = toInt(-qRadiansToDegrees(std::atan2(xf_.m12(), xf_.m11())) * 10) % 3600;
    if (escapement < 0)
        escapement += 3600;
    // A stretched font is written with its average character width.
    int width = 0;
    if (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched) {
        QFont plain = font;
        plain.setStretch(QFont::Unstretched);
        plain.setPixelSize(height);
        // An average width of 8 px at a stretch of 150 gives a width of 12.
        width = std::max(1, toInt(QFontMetricsF(plain).averageCharWidth() * font.stretch() / 100));
    }
    // A negative height asks for the character height rather than the cell height.
    selectFont(LogFont{-height, width, escapement, font.weight(), font.italic(), font.family()});
    setTextColor(pen_.color());

    // Spacing array from the recorded font's advances, rounded without drift.
    QFont measured = font;
    measured.setPixelSize(height);
    const QFontMetricsF metrics(measured);
    // The font height already carries yScale, so advances are scaled only by the ratio; scale(2,
    // 1) doubles them.
    const qreal stretch = yScale > 0 ? xScale / yScale : 1.0;
    QList<std::int32_t> spacing;
    spacing.reserve(text.size());
    qreal position = 0;
    int placed = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The low half of a surrogate pair gets 0, because the pair's whole advance was placed on
        // its high half.
        if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) {
            spacing.append(0);
            continue;
        }
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        position += (pair ? metrics.horizontalAdvance(text.mid(i, 2)) : characterAdvance(measured, metrics, text[i]))
            * stretch;
        // Rounding the running position rather than each advance keeps errors from adding up.
        // Advances of 2.4, 2.4 and 2.4 reach 2, 5 and 7, giving dx values of 2, 3 and 2.
        const int next = toInt(position);
        spacing.append(next - placed);
        placed = next;
    }

    const QPoint reference = toPoint(xf_.map(p));
    // The box runs from the ascent above the baseline to the descent below it and spans the placed
    // advances.
    const QRect bounds(QPoint(reference.x(), reference.y() - toInt(metrics.ascent())),
                       QPoint(reference.x() + placed, reference.y() + toInt(metrics.descent())));
    const int fixedSize = 76;
    const int stringSize = int(text.size()) * 2;
    // The string follows the 76-byte fixed part and is padded to a multiple of 4. Three characters
    // take 6 bytes, padded to 8, so the spacing starts at 84.
    const int spacingOffset = fixedSize + (stringSize + 3) / 4 * 4;
    EmfRecordBuilder record(EMR_EXTTEXTOUTW);
    record.rect(bounds)
        .u32(1) // GM_COMPATIBLE
        .f32(0)
        .f32(0)
        .point(reference)
        .u32(std::uint32_t(text.size()))
        .u32(fixedSize)
        .u32(0) // options
        .rect(bounds)
        .u32(std::uint32_t(spacingOffset));
    for (QChar c : text)
        record.u16(c.unicode());
    // Pads the string to the same four-byte boundary that spacingOffset assumed.
    record.align4();
    for (std::int32_t dx : spacing)
        record.i32(dx);
    add(record.finish());
    recorder_->addBounds(bounds);
}

} // namespace vornal::emf
