/*
 * Plays EMF record data onto a QPainter. TEMFParser keeps the loaded bytes and the target painter,
 * and Play walks the records with EmfReader until EMR_EOF. Each record goes to a fresh Player,
 * which owns an EmfCanvas over the target and a handle table sized from the reader's handle count.
 * The Player scales record coordinates by the parser's ScaleX and ScaleY, adds OffsetX and
 * OffsetY, and hands the results to the canvas. Created objects go into the table and reach the
 * canvas only when selected. Record kinds named in unsupportedName throw an Exception, and text
 * passes through the optional OnParseText handler before it is drawn.
 */
#include "dsEMFParser.h"

#include "CodePage.h"
#include "EmfCanvas.h"
#include "EmfDib.h"
#include "EmfFormat.h"
#include "EmfGradientFill.h"
#include "EmfPaintDevice.h"
#include "EmfReader.h"
#include "Exception.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace vornal {

using namespace emf;

namespace {

// Mapped values stay well inside int so that sizes derived from them cannot overflow.
constexpr double kCoordinateLimit = 0x3FFFFFFF;

// NaN becomes 0 and anything else is clamped to ±kCoordinateLimit before the cast, so 5e9 gives
// 1073741823. A fractional value is truncated toward zero.
int saturate(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// Takes red from the low byte, then green, then blue, and ignores the top byte. For example,
// 0x00FF8000 gives QColor(0, 128, 255).
QColor colorOf(std::uint32_t colorRef)
{
    return QColor(int(colorRef & 0xFF), int(colorRef >> 8 & 0xFF), int(colorRef >> 16 & 0xFF));
}

// A non-null name makes play throw "Not implemented: <name>", and nullptr lets the record through.
// EMR_GDICOMMENT reaches this only when it is not a gradient fill.
const char* unsupportedName(std::uint32_t type)
{
    switch (type) {
    case EMR_POLYPOLYLINE: return "DoPolyPolyLine";
    case EMR_POLYPOLYGON: return "DoPolyPolyGon";
    case EMR_POLYDRAW: return "DoPolyDraw";
    case EMR_CLOSEFIGURE: return "DoCloseFigure";
    case EMR_GDICOMMENT: return "DoGdiComment";
    case EMR_SETDIBITSTODEVICE: return "DoSetDibitsToDevice";
    case EMR_POLYPOLYLINE16: return "DoPolyPolyLine16";
    case EMR_POLYPOLYGON16: return "DoPolyPolygon16";
    case EMR_POLYDRAW16: return "DoPolyDraw16";
    case EMR_SMALLTEXTOUT: return "DoSmallTextOut";
    case EMR_SETLAYOUT: return "DoAlphaDibBlend";
    case EMR_SETTEXTJUSTIFICATION: return "DoSetTextJustification";
    default: return nullptr;
    }
}

// Only the bits under PS_STYLE_MASK count. PS_ALTERNATE is drawn dotted, and any style not listed
// is solid.
Qt::PenStyle qtPenStyle(std::uint32_t style)
{
    switch (style & PS_STYLE_MASK) {
    case PS_DASH: return Qt::DashLine;
    case PS_DOT:
    case PS_ALTERNATE: return Qt::DotLine;
    case PS_DASHDOT: return Qt::DashDotLine;
    case PS_DASHDOTDOT: return Qt::DashDotDotLine;
    case PS_NULL: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// BS_NULL gives no brush, and every other non-hatched style becomes a solid brush in the record's
// colour. A hatch value not listed falls back to the diagonal cross pattern.
QBrush brushOf(std::uint32_t style, std::uint32_t color, std::uint32_t hatch)
{
    if (style == BS_NULL)
        return QBrush(Qt::NoBrush);
    if (style != BS_HATCHED)
        return QBrush(colorOf(color));
    switch (hatch) {
    case HS_HORIZONTAL: return QBrush(colorOf(color), Qt::HorPattern);
    case HS_VERTICAL: return QBrush(colorOf(color), Qt::VerPattern);
    case HS_FDIAGONAL: return QBrush(colorOf(color), Qt::FDiagPattern);
    case HS_BDIAGONAL: return QBrush(colorOf(color), Qt::BDiagPattern);
    case HS_CROSS: return QBrush(colorOf(color), Qt::CrossPattern);
    default: return QBrush(colorOf(color), Qt::DiagCrossPattern);
    }
}

} // namespace

// One playing of the loaded records. The handle table lives here, so every
// object is released however playing ends.
class TEMFParser::Player {
public:
    // The table starts with `handles` empty slots. Object indices at or past that count are
    // dropped by store and ignored by selectObject.
    Player(TEMFParser& parser, QPainter& target, std::uint16_t handles)
        : parser_(parser), canvas_(target), table_(handles)
    {
    }

    void play(const EmfRecord& r);

private:
    using Object = std::variant<QPen, QBrush, EmfLogFont>;

    // The record value is scaled and rounded first, then offset, and each step is saturated. With
    // ScaleX 0.5 and OffsetX 100, x = 300 maps to 150 + 100 = 250.
    int mapX(std::int32_t x) const { return saturate(double(lenX(x)) + parser_.OffsetX); }
    int mapY(std::int32_t y) const { return saturate(double(lenY(y)) + parser_.OffsetY); }
    // Rounds with std::nearbyint in the current rounding mode and keeps the sign, so negative
    // extents stay negative for mirrored transfers.
    int lenX(double w) const { return saturate(std::nearbyint(w * parser_.ScaleX)); }
    int lenY(double h) const { return saturate(std::nearbyint(h * parser_.ScaleY)); }
    // Reads two consecutive int32 values at `at` and `at + 4` as x and y.
    QPointF point(const EmfRecord& r, std::uint64_t at) const { return QPointF(mapX(r.i32(at)), mapY(r.i32(at + 4))); }
    // The two corners are taken as given and not normalized, so the rectangle may have a negative
    // width or height.
    QRectF box(const EmfRecord& r, std::uint64_t at) const { return QRectF(point(r, at), point(r, at + 8)); }
    // Destination of a block transfer: left and top mapped, width and height as lengths.
    QRectF destination(const EmfRecord& r, std::uint64_t at) const
    {
        // Width and height are only scaled, never offset, because they are extents rather than
        // positions.
        return QRectF(mapX(r.i32(at)), mapY(r.i32(at + 4)), lenX(r.i32(at + 8)), lenY(r.i32(at + 12)));
    }
    QPolygonF points(const EmfRecord& r, bool small) const;

    // An index outside the table is silently dropped. An object already in the slot is replaced.
    void store(std::uint32_t index, Object object);
    void selectObject(std::uint32_t index);
    void selectStock(std::uint32_t number);
    QPen penOf(std::uint32_t style, std::int64_t width, std::uint32_t color) const;
    void createFont(const EmfRecord& r);
    void polyRecord(const EmfRecord& r);
    void stretchBits(const EmfRecord& r, const QRectF& dest, std::uint64_t at, std::uint32_t rop);
    void text(const EmfRecord& r);

    TEMFParser& parser_;
    EmfCanvas canvas_;
    std::vector<std::optional<Object>> table_;
    QColor textColor_ = Qt::black;
};

TEMFParser::TEMFParser(QPainter& TargetCanvas) : target_(TargetCanvas) {}

// Only replaces the loaded bytes; nothing is drawn until Play.
void TEMFParser::LoadFromMetafile(const EmfPaintDevice& Metafile)
{
    data_ = Metafile.data();
}

void TEMFParser::LoadFromData(const QByteArray& Data)
{
    data_ = Data;
}

// Empty data throws before anything is drawn. Each call builds a new Player, so every playing
// starts with an empty handle table and fresh canvas state. Playing stops at EMR_EOF or when the
// reader yields no more records.
void TEMFParser::Play()
{
    if (data_.isEmpty())
        throw Exception(QStringLiteral("Metafile not loaded"));
    const QByteArray data = data_; // a handler may load other data while playing
    EmfReader reader(data);
    Player player(*this, target_, reader.handleCount());
    while (const auto record = reader.next()) {
        if (record->type() == EMR_EOF)
            break;
        player.play(*record);
    }
}

// The point count sits at offset 24 and the points start at 28, with 4 bytes each for 16-bit
// records and 8 bytes otherwise. The size check uses 64-bit arithmetic, so a huge count cannot
// wrap it.
QPolygonF TEMFParser::Player::points(const EmfRecord& r, bool small) const
{
    r.require(28);
    const std::uint64_t count = r.u32(24);
    r.require(28 + count * (small ? 4 : 8));
    QPolygonF result;
    result.reserve(qsizetype(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (small)
            result.append(QPointF(mapX(r.i16(28 + 4 * i)), mapY(r.i16(30 + 4 * i))));
        else
            result.append(point(r, 28 + 8 * i));
    }
    return result;
}

void TEMFParser::Player::store(std::uint32_t index, Object object)
{
    if (index < table_.size())
        table_[index] = std::move(object);
}

// A width above 1 is scaled by ScaleX and made positive, so 10 at ScaleX 0.3 gives 3. A width of
// exactly 1 stays 1 at any scale, and 0 or a negative width gives 0. The width is int64 because
// EMR_EXTCREATEPEN passes an unsigned value.
QPen TEMFParser::Player::penOf(std::uint32_t style, std::int64_t width, std::uint32_t color) const
{
    const Qt::PenStyle penStyle = qtPenStyle(style);
    if (penStyle == Qt::NoPen)
        return QPen(Qt::NoPen);
    const int w = width > 1 ? std::abs(lenX(double(width))) : width == 1 ? 1 : 0;
    QPen pen(QBrush(colorOf(color)), w, penStyle);
    // Only pens wider than one unit get round caps and joins.
    if (w > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

void TEMFParser::Player::selectStock(std::uint32_t number)
{
    // The table has five entries, one for each stock brush number from 0 through BLACK_BRUSH.
    // Stock pens are made with width 0. Stock numbers not handled here, such as fonts and
    // palettes, change nothing.
    static const QRgb brushes[] = {0xFFFFFF, 0xAAAAAA, 0x808080, 0x666666, 0x000000};
    if (number <= BLACK_BRUSH)
        canvas_.setBrush(QBrush(QColor::fromRgb(brushes[number])));
    else if (number == NULL_BRUSH)
        canvas_.setBrush(QBrush(Qt::NoBrush));
    else if (number == WHITE_PEN || number == BLACK_PEN)
        canvas_.setPen(QPen(number == WHITE_PEN ? Qt::white : Qt::black, 0));
    else if (number == NULL_PEN)
        canvas_.setPen(QPen(Qt::NoPen));
}

// A stock reference carries kStockObjectFlag and bypasses the table. An empty slot or an index
// past the table is ignored.
void TEMFParser::Player::selectObject(std::uint32_t index)
{
    if (index & kStockObjectFlag) {
        selectStock(index & ~kStockObjectFlag);
        return;
    }
    if (index >= table_.size() || !table_[index])
        return;
    const Object& object = *table_[index];
    if (const auto* pen = std::get_if<QPen>(&object)) {
        canvas_.setPen(*pen);
    } else if (const auto* brush = std::get_if<QBrush>(&object)) {
        canvas_.setBrush(*brush);
    } else {
        // Fonts are stored in record units and scaled when selected, through a copy, so the stored
        // object stays unscaled.
        EmfLogFont font = std::get<EmfLogFont>(object);
        font.height = lenY(font.height);
        font.width = lenX(font.width);
        canvas_.setLogFont(font);
    }
}

void TEMFParser::Player::createFont(const EmfRecord& r)
{
    // Reads a LOGFONTW that follows the object index at offset 8.
    r.require(12 + kLogFontSize);
    EmfLogFont font;
    font.height = r.i32(12);
    font.width = r.i32(16);
    font.escapement = r.i32(20);
    font.weight = r.i32(28);
    font.italic = r.u8(32) != 0;
    font.underline = r.u8(33) != 0;
    font.strikeOut = r.u8(34) != 0;
    // The face name is at most kFaceNameChars UTF-16 units and stops at the first zero.
    for (int i = 0; i < kFaceNameChars; ++i) {
        const char16_t c = r.u16(40 + 2 * std::uint64_t(i));
        if (c == 0)
            break;
        font.face.append(QChar(c));
    }
    store(r.u32(8), font);
}

void TEMFParser::Player::polyRecord(const EmfRecord& r)
{
    const std::uint32_t type = r.type();
    // This relies on every 16-bit poly kind being numbered after the 32-bit kinds.
    const bool small = type >= EMR_POLYBEZIER16;
    const QPolygonF p = points(r, small);
    // A 16-bit kind is shifted to its 32-bit counterpart by the distance between the two runs, so
    // EMR_POLYGON16 becomes EMR_POLYGON. The default case covers both EMR_POLYLINETO kinds, since
    // play sends only the ten poly kinds here.
    switch (small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type) {
    case EMR_POLYBEZIER: canvas_.polyBezier(p); break;
    case EMR_POLYGON: canvas_.polygon(p); break;
    case EMR_POLYLINE: canvas_.polyline(p); break;
    case EMR_POLYBEZIERTO: canvas_.polyBezierTo(p); break;
    default: canvas_.polylineTo(p); break;
    }
}

// The bitmap part of a transfer record, from the field block at `at`
// (offBmi, cbBmi, offBits, cbBits), drawn onto dest through the source rectangle.
void TEMFParser::Player::stretchBits(const EmfRecord& r, const QRectF& dest, std::uint64_t at, std::uint32_t rop)
{
    // Offsets of the source rectangle and usage differ per record kind.
    std::int32_t xSrc, ySrc, cxSrc, cySrc;
    // Tells whether the colour table holds palette indices (DIB_PAL_COLORS) or RGB values.
    std::uint32_t usage;
    // EMR_STRETCHDIBITS and EMR_STRETCHBLT keep the source rectangle and usage at different
    // offsets.
    if (r.type() == EMR_STRETCHDIBITS) {
        xSrc = r.i32(32), ySrc = r.i32(36), cxSrc = r.i32(40), cySrc = r.i32(44), usage = r.u32(64);
    } else {
        xSrc = r.i32(44), ySrc = r.i32(48), cxSrc = r.i32(100), cySrc = r.i32(104), usage = r.u32(80);
    }
    const std::uint32_t infoSize = r.u32(at + 4);
    // With no bitmap header, the destination gets only the raster operation with the current
    // brush.
    if (infoSize == 0) {
        canvas_.patBlt(dest, rop);
        return;
    }
    const auto dib = DecodeDib(r.bytes(r.u32(at), infoSize), r.bytes(r.u32(at + 8), r.u32(at + 12)),
                               usage == DIB_PAL_COLORS);
    // A bitmap that cannot be decoded draws nothing.
    if (!dib)
        return;
    const QImage& image = dib->image;
    // Source rows of a bottom-up bitmap count from its bottom edge.
    const double left = std::min<double>(xSrc, double(xSrc) + cxSrc);
    const double bottomRow = std::min<double>(ySrc, double(ySrc) + cySrc);
    // Take an image 100 rows high with ySrc 10 and cySrc 20. If it is bottom-up, top = 100 − 10 −
    // 20 = 70.
    const double top = dib->bottomUp ? image.height() - bottomRow - std::abs(double(cySrc)) : bottomRow;
    const QRect source = QRectF(left, top, std::abs(double(cxSrc)), std::abs(double(cySrc))).toAlignedRect();
    const QRect visible = source.intersected(image.rect());
    // A source rectangle that reaches past the image draws nothing, so no part of the bitmap is
    // ever drawn from outside it.
    if (visible.isEmpty() || source != visible)
        return;
    QRectF target = dest;
    // A negative source extent mirrors the target along that axis, by starting the rectangle at
    // the far edge with a negative size.
    if (cxSrc < 0)
        target = QRectF(target.right(), target.top(), -target.width(), target.height());
    if (cySrc < 0)
        target = QRectF(target.left(), target.bottom(), target.width(), -target.height());
    // The whole image is passed without a copy when the source covers all of it.
    canvas_.stretchBlt(target, visible == image.rect() ? image : image.copy(visible), rop);
}

void TEMFParser::Player::text(const EmfRecord& r)
{
    r.require(76);
    const std::uint32_t count = r.u32(44);
    // A record with no characters draws nothing, even when it has a clipping or opaquing box.
    if (count == 0)
        return;
    const std::uint32_t options = r.u32(52);
    QString text;
    // Wide text is assembled from little-endian byte pairs. Narrow text goes through DecodeText.
    if (r.type() == EMR_EXTTEXTOUTW) {
        const QByteArrayView bytes = r.bytes(r.u32(48), std::uint64_t(count) * 2);
        text.resize(qsizetype(count));
        for (std::uint32_t i = 0; i < count; ++i)
            text[i] = QChar(char16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8));
    } else {
        text = DecodeText(r.bytes(r.u32(48), count).toByteArray());
    }

    // A spacing array counts only when every character advances alike.
    std::optional<std::vector<int>> spacing;
    if (const std::uint32_t offset = r.u32(72)) {
        // With ETO_PDY each character has a dx and a dy pair of 8 bytes, and otherwise only a
        // 4-byte dx.
        const bool pairs = options & ETO_PDY;
        const QByteArrayView raw = r.bytes(offset, std::uint64_t(count) * (pairs ? 8 : 4));
        const EmfRecord values(raw.data(), std::uint32_t(raw.size()));
        const std::int32_t first = values.i32(0);
        bool uniform = true;
        for (std::uint32_t i = 0; i < count && uniform; ++i) {
            const std::uint64_t at = std::uint64_t(i) * (pairs ? 8 : 4);
            // The spacing is uniform only if every dx equals the first and every dy is zero. For
            // example, dx {120, 120, 120} at ScaleX 0.1 becomes {12, 12, 12}. Any other array is
            // dropped and the canvas lays the text out from the font.
            uniform = values.i32(at) == first && (!pairs || values.i32(at + 4) == 0);
        }
        if (uniform)
            spacing = std::vector<int>(count, lenX(first));
    }

    const QPointF reference = point(r, 36);
    const QRectF corners = box(r, 56);
    // Re-applies the colour of the last EMR_SETTEXTCOLOR, which is black until one arrives.
    canvas_.setTextColor(textColor_);
    // The handler may rewrite the text. If the result is longer than the record's count, the
    // spacing is dropped. If it is shorter or equal, the spacing is cut to the new length.
    if (parser_.OnParseText) {
        parser_.OnParseText(parser_, text);
        if (text.size() > qsizetype(count))
            spacing.reset();
        else if (spacing)
            spacing->resize(std::size_t(text.size()));
    }
    // Text the handler emptied is skipped entirely.
    if (text.isEmpty())
        return;
    canvas_.textOut(reference, options, corners, text, spacing);
}

void TEMFParser::Player::play(const EmfRecord& r)
{
    const std::uint32_t type = r.type();
    if (type == EMR_GDICOMMENT) {
        // A GDI comment that holds a gradient fill is drawn. Any other GDI comment falls through
        // to unsupportedName and throws.
        if (std::optional<GradientFill> fill = ReadGradientFill(r)) {
            const QTransform place(parser_.ScaleX, 0, 0, parser_.ScaleY, parser_.OffsetX, parser_.OffsetY);
            // The placing transform is appended to the brush's own transform, so the gradient
            // follows the scaled and offset path.
            fill->brush.setTransform(fill->brush.transform() * place);
            canvas_.fillWith(place.map(fill->path), fill->brush);
            return;
        }
    }
    if (const char* name = unsupportedName(type))
        throw Exception(QStringLiteral("Not implemented: ") + QLatin1String(name));

    switch (type) {
    // Objects
    case EMR_CREATEPEN:
        r.require(28);
        store(r.u32(8), penOf(r.u32(12), r.i32(16), r.u32(24)));
        break;
    case EMR_EXTCREATEPEN:
        r.require(52);
        store(r.u32(8), penOf(r.u32(28), r.u32(32), r.u32(40)));
        break;
    case EMR_CREATEBRUSHINDIRECT:
        r.require(24);
        store(r.u32(8), brushOf(r.u32(12), r.u32(16), r.u32(20)));
        break;
    case EMR_EXTCREATEFONTINDIRECTW: createFont(r); break;
    case EMR_DELETEOBJECT:
        // Emptying the slot makes later selections of that index do nothing. An index past the
        // table is ignored.
        if (const std::uint32_t index = r.u32(8); index < table_.size())
            table_[index].reset();
        break;
    case EMR_SELECTOBJECT: selectObject(r.u32(8)); break;

    // State of the target
    case EMR_SETMAPMODE: canvas_.setMapMode(r.u32(8)); break;
    case EMR_SETWINDOWEXTEX: canvas_.setWindowExt(QPoint(r.i32(8), r.i32(12))); break;
    case EMR_SETWINDOWORGEX: canvas_.setWindowOrg(QPoint(r.i32(8), r.i32(12))); break;
    case EMR_SETVIEWPORTEXTEX: canvas_.setViewportExt(QPoint(r.i32(8), r.i32(12))); break;
    case EMR_SETVIEWPORTORGEX: canvas_.setViewportOrg(QPoint(r.i32(8), r.i32(12))); break;
    case EMR_SETBKMODE: canvas_.setBkMode(r.u32(8)); break;
    case EMR_SETBKCOLOR: canvas_.setBkColor(colorOf(r.u32(8))); break;
    case EMR_SETSTRETCHBLTMODE: canvas_.setStretchMode(r.u32(8)); break;
    case EMR_SETTEXTALIGN: canvas_.setTextAlign(r.u32(8)); break;
    case EMR_SETPOLYFILLMODE: canvas_.setPolyFillMode(r.u32(8)); break;
    case EMR_SETARCDIRECTION: canvas_.setArcDirection(r.u32(8)); break;
    case EMR_SETTEXTCOLOR:
        textColor_ = colorOf(r.u32(8));
        canvas_.setTextColor(textColor_);
        break;
    case EMR_BEGINPATH: canvas_.beginPath(); break;
    case EMR_ENDPATH: canvas_.endPath(); break;
    case EMR_ABORTPATH: canvas_.abortPath(); break;
    case EMR_FILLPATH: canvas_.fillPath(); break;
    case EMR_STROKEPATH: canvas_.strokePath(); break;
    case EMR_STROKEANDFILLPATH: canvas_.strokeAndFillPath(); break;
    case EMR_SELECTCLIPPATH: canvas_.selectClipPath(r.u32(8)); break;

    // Drawing
    case EMR_MOVETOEX: canvas_.moveTo(point(r, 8)); break;
    case EMR_LINETO: canvas_.lineTo(point(r, 8)); break;
    case EMR_RECTANGLE: canvas_.rectangle(box(r, 8)); break;
    case EMR_ELLIPSE: canvas_.ellipse(box(r, 8)); break;
    case EMR_ROUNDRECT: canvas_.roundRect(box(r, 8), QSizeF(lenX(r.i32(24)), lenY(r.i32(28)))); break;
    case EMR_ARC: canvas_.arc(box(r, 8), point(r, 24), point(r, 32)); break;
    case EMR_CHORD: canvas_.chord(box(r, 8), point(r, 24), point(r, 32)); break;
    case EMR_PIE: canvas_.pie(box(r, 8), point(r, 24), point(r, 32)); break;
    case EMR_ARCTO: canvas_.arcTo(box(r, 8), point(r, 24), point(r, 32)); break;
    case EMR_ANGLEARC: canvas_.angleArc(point(r, 8), lenY(r.u32(16)), r.f32(20), r.f32(24)); break;
    case EMR_SETPIXELV: canvas_.setPixel(point(r, 8), colorOf(r.u32(16))); break;
    case EMR_EXTFLOODFILL: canvas_.floodFill(point(r, 8), colorOf(r.u32(16)), r.u32(20)); break;
    case EMR_EXCLUDECLIPRECT: canvas_.excludeClipRect(box(r, 8)); break;
    case EMR_INTERSECTCLIPRECT: canvas_.intersectClipRect(box(r, 8)); break;
    case EMR_EXTSELECTCLIPRGN:
        // Only a record with no region data and RGN_COPY, which resets the clip, is acted on.
        // Every other region selection leaves the clip as it is.
        if (r.u32(8) == 0 && r.u32(12) == RGN_COPY)
            canvas_.resetClip();
        break;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: polyRecord(r); break;
    // Any source bitmap is not drawn. The destination gets the raster operation with the brush,
    // after the background colour is set to the brush's colour.
    case EMR_BITBLT: {
        r.require(100);
        const QColor brush = canvas_.brushColor();
        canvas_.setBkColor(brush);
        canvas_.patBlt(destination(r, 24), r.u32(40));
        break;
    }
    case EMR_STRETCHBLT: {
        r.require(108);
        const QRectF dest = destination(r, 24);
        // The int32 values at offsets 100 and 104 are the source width and height that stretchBits
        // reads. If either is zero, the normalized destination is filled grey instead, and then
        // the canvas brush is set back to the painter's brush from before the fill.
        if (r.i32(100) != 0 && r.i32(104) != 0) {
            stretchBits(r, dest, 84, r.u32(40));
        } else {
            const QBrush brush = canvas_.painter().brush();
            canvas_.painter().fillRect(dest.normalized(), QColor(0x80, 0x80, 0x80));
            canvas_.setBrush(brush);
        }
        break;
    }
    case EMR_STRETCHDIBITS:
        r.require(80);
        // The destination position comes from offsets 24 and 28, and its extent is scaled from
        // offsets 72 and 76. The bitmap fields start at offset 48 and the raster operation is at
        // offset 68.
        stretchBits(r, QRectF(mapX(r.i32(24)), mapY(r.i32(28)), lenX(r.i32(72)), lenY(r.i32(76))), 48, r.u32(68));
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: text(r); break;
    default: break; // the header, scratch-only records and kinds without output
    }
}

} // namespace vornal
