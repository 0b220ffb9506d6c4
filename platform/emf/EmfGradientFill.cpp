/*
 * Carries a Qt linear or radial gradient fill, together with the path it fills, through an EMF
 * file inside a GDI comment record. GradientFillRecord writes the layout described below with
 * EmfRecordBuilder and patches the data size after finish. ReadGradientFill checks the mark, reads
 * the same fields in the same order, and rebuilds the path and brush. Each count is checked
 * against the record size before its loop, and bad values throw EInvalidMetafile, so the writer
 * and reader must change together.
 */
#include "EmfGradientFill.h"

#include "EmfFormat.h"
#include "EmfReader.h"
#include "EmfRecordWriter.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QtEndian>
#include <cmath>
#include <memory>

namespace vornal::emf {

namespace {

// EMR_GDICOMMENT: type, size, data size, then the data: this mark, the
// gradient's kind, spread and fill rule, its transform (6 numbers), its
// geometry (6 numbers: linear start and end and two zeros, or radial centre,
// radius, focal point and focal radius), its stops (count, then position and
// ARGB each) and the path's elements (count, then kind, x and y each).
constexpr char kMark[8] = {'V', 'D', 'G', 'R', 'A', 'D', '0', '1'};
// The record type, the record size and the data-size field come before the data.
constexpr std::uint64_t kData = 12;
// 12 + 8 + 12 + 48 = 80 bytes: everything before the stop count.
constexpr std::uint64_t kFixed = kData + sizeof kMark + 3 * 4 + 12 * 4;
constexpr std::uint32_t kLinear = 1, kRadial = 2;

// Numbers as the other records' coordinates can be: well inside int.
float bounded(float v)
{
    // Written as !(|v| <= limit) so that NaN fails as well, as do infinities.
    if (!(std::abs(v) <= float(0x3FFFFFFF)))
        throw EInvalidMetafile();
    return v;
}

} // namespace

// GradientFillRecord writes every non-linear type as radial, so only brushes that pass this test
// should reach it; conical and plain brushes do not pass.
bool IsRecordableGradient(const QBrush& brush)
{
    return brush.style() == Qt::LinearGradientPattern || brush.style() == Qt::RadialGradientPattern;
}

QByteArray GradientFillRecord(const GradientFill& fill)
{
    // Dereferenced without a check, so the brush must hold a gradient.
    const QGradient& gradient = *fill.brush.gradient();
    EmfRecordBuilder record(EMR_GDICOMMENT);
    record.u32(0); // data size, set below
    for (char c : kMark)
        record.u8(std::uint8_t(c));
    record.u32(gradient.type() == QGradient::LinearGradient ? kLinear : kRadial)
        .u32(std::uint32_t(gradient.spread()))
        .u32(fill.path.fillRule() == Qt::WindingFill ? 1 : 0);
    const QTransform& t = fill.brush.transform();
    for (qreal v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        record.f32(float(v));
    if (gradient.type() == QGradient::LinearGradient) {
        const auto& linear = static_cast<const QLinearGradient&>(gradient);
        for (qreal v : {linear.start().x(), linear.start().y(), linear.finalStop().x(), linear.finalStop().y(), 0.0, 0.0})
            record.f32(float(v));
    } else {
        const auto& radial = static_cast<const QRadialGradient&>(gradient);
        for (qreal v : {radial.center().x(), radial.center().y(), radial.radius(), radial.focalPoint().x(),
                        radial.focalPoint().y(), radial.focalRadius()})
            record.f32(float(v));
    }
    const QGradientStops stops = gradient.stops();
    record.u32(std::uint32_t(stops.size()));
    for (const QGradientStop& stop : stops)
        record.f32(float(stop.first)).u32(stop.second.rgba());
    record.u32(std::uint32_t(fill.path.elementCount()));
    for (int i = 0; i < fill.path.elementCount(); ++i) {
        const QPainterPath::Element e = fill.path.elementAt(i);
        // A curve goes out as a CurveTo element followed by two CurveToData elements, which is the
        // sequence the reader requires.
        record.u32(std::uint32_t(e.type)).f32(float(e.x)).f32(float(e.y));
    }
    QByteArray bytes = record.finish();
    // The data size counts everything after the first 12 bytes and is written at offset 8, just
    // after the type and size.
    const std::uint32_t dataSize = std::uint32_t(bytes.size() - kData);
    qToLittleEndian(dataSize, bytes.data() + 8);
    return bytes;
}

std::optional<GradientFill> ReadGradientFill(const EmfRecord& comment)
{
    // A comment without the mark yields nothing, leaving other GDI comments to the caller. Once
    // the mark matches, malformed content throws.
    if (comment.size() < kData + sizeof kMark
        || comment.bytes(kData, sizeof kMark) != QByteArrayView(kMark, sizeof kMark))
        return std::nullopt;
    // Requires the fixed part plus the stop count before any field is read.
    comment.require(kFixed + 4);
    std::uint64_t at = kData + sizeof kMark;
    const auto u32 = [&] { const std::uint32_t v = comment.u32(at); at += 4; return v; };
    const auto f32 = [&] { const float v = bounded(comment.f32(at)); at += 4; return qreal(v); };

    const std::uint32_t kind = u32();
    const std::uint32_t spread = u32();
    const std::uint32_t rule = u32();
    // spread holds the QGradient::Spread value, so it is 0 to 2 (pad, reflect, repeat); a rule of
    // 1 is winding and 0 is odd-even.
    if ((kind != kLinear && kind != kRadial) || spread > QGradient::RepeatSpread || rule > 1)
        throw EInvalidMetafile();
    qreal m[6], g[6];
    for (qreal& v : m)
        v = f32();
    for (qreal& v : g)
        v = f32();
    const QTransform transform(m[0], m[1], m[2], m[3], m[4], m[5]);
    if (!transform.isInvertible())
        throw EInvalidMetafile();

    const std::uint32_t stopCount = u32();
    // Each stop takes 8 bytes (position and ARGB) and the element count follows, so all stops are
    // bounds-checked before the loop; 10 stops need 84 more bytes.
    comment.require(at + std::uint64_t(stopCount) * 8 + 4);
    QGradientStops stops;
    for (std::uint32_t i = 0; i < stopCount; ++i) {
        const qreal position = f32();
        const QRgb argb = u32();
        if (position < 0 || position > 1)
            throw EInvalidMetafile();
        stops.append({position, QColor::fromRgba(argb)});
    }
    const std::uint32_t elementCount = u32();
    // Each element takes 12 bytes, and a curve's two data elements are included in elementCount.
    comment.require(at + std::uint64_t(elementCount) * 12);
    QPainterPath path;
    path.setFillRule(rule == 1 ? Qt::WindingFill : Qt::OddEvenFill);
    for (std::uint32_t i = 0; i < elementCount; ++i) {
        const std::uint32_t type = u32();
        const QPointF p{f32(), f32()}; // braces: read in order
        switch (type) {
        case QPainterPath::MoveToElement: path.moveTo(p); break;
        case QPainterPath::LineToElement: path.lineTo(p); break;
        case QPainterPath::CurveToElement: {
            // A curve is its element and two data elements.
            if (i + 2 >= elementCount || u32() != QPainterPath::CurveToDataElement)
                throw EInvalidMetafile();
            const QPointF c2{f32(), f32()};
            if (u32() != QPainterPath::CurveToDataElement)
                throw EInvalidMetafile();
            const QPointF end{f32(), f32()};
            path.cubicTo(p, c2, end);
            // The two data elements were read here, so the loop counter skips them.
            i += 2;
            break;
        }
        // A CurveToData without a CurveTo before it, or any other type, is malformed.
        default: throw EInvalidMetafile();
        }
    }

    std::unique_ptr<QGradient> gradient;
    if (kind == kLinear)
        gradient = std::make_unique<QLinearGradient>(QPointF(g[0], g[1]), QPointF(g[2], g[3]));
    else
        gradient = std::make_unique<QRadialGradient>(QPointF(g[0], g[1]), g[2], QPointF(g[3], g[4]), g[5]);
    gradient->setSpread(QGradient::Spread(spread));
    for (const QGradientStop& stop : stops)
        gradient->setColorAt(stop.first, stop.second);
    // QBrush copies the gradient, so the unique_ptr can free its own copy on return.
    QBrush brush(*gradient);
    brush.setTransform(transform);
    return GradientFill{path, brush};
}

} // namespace vornal::emf
