// TEMFParser on hand-made records: scaling of coordinates, lengths, pens and
// text spacing, object handles, state records, clipping, raster records and
// the record kinds that are refused.
#include "EmfTestSupport.h"

#include "Exception.h"

#include <QPainterPath>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace emftest;
using namespace emf;

// Page size for every replay here; it matches the 200x150 header size that metafile() writes by
// default.
const QSize kSize(200, 150);

// Builds an EMR_CREATEPEN record: handle, style, the width as the x of a point whose y is 0, then
// the colour.
QByteArray createPen(std::uint32_t handle, std::uint32_t style, int width, QRgb rgb)
{
    // Packs the colour as a COLORREF, with red in the low byte and blue in bits 16 to 23;
    // qRgb(200, 0, 0) becomes 0x0000C8.
    const std::uint32_t ref = std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
    return rec(EMR_CREATEPEN).u32(handle).u32(style).i32(width).i32(0).u32(ref).finish();
}

// Builds an EMR_EXTCREATEPEN record with four zero words after the handle, then solid pen style,
// width, solid brush style and colour, followed by two zero words.
QByteArray extCreatePen(std::uint32_t handle, int width, QRgb rgb)
{
    const std::uint32_t ref = std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
    return rec(EMR_EXTCREATEPEN).u32(handle).u32(0).u32(0).u32(0).u32(0)
        .u32(PS_SOLID).u32(std::uint32_t(width)).u32(BS_SOLID).u32(ref).u32(0).u32(0).finish();
}

// Builds an EMR_CREATEBRUSHINDIRECT record: handle, solid style, colour and a zero hatch.
QByteArray createBrush(std::uint32_t handle, QRgb rgb)
{
    const std::uint32_t ref = std::uint32_t(qRed(rgb)) | std::uint32_t(qGreen(rgb)) << 8 | std::uint32_t(qBlue(rgb)) << 16;
    return rec(EMR_CREATEBRUSHINDIRECT).u32(handle).u32(BS_SOLID).u32(ref).u32(0).finish();
}

QByteArray select(std::uint32_t handle)
{
    return rec(EMR_SELECTOBJECT).u32(handle).finish();
}

// Any record whose body is four signed integers; rectangles, clip rectangles and the bounds of
// EMR_FILLPATH all use it.
QByteArray box(std::uint32_t type, int l, int t, int r, int b)
{
    return rec(type).i32(l).i32(t).i32(r).i32(b).finish();
}

QByteArray moveTo(int x, int y)
{
    return rec(EMR_MOVETOEX).i32(x).i32(y).finish();
}

QByteArray lineTo(int x, int y)
{
    return rec(EMR_LINETO).i32(x).i32(y).finish();
}

// A record with a single unsigned word, used here for the mode and colour setters.
QByteArray value(std::uint32_t type, std::uint32_t v)
{
    return rec(type).u32(v).finish();
}

QByteArray createFont(std::uint32_t handle, int height, const QString& face)
{
    EmfRecordBuilder r(EMR_EXTCREATEFONTINDIRECTW);
    // The fields follow LOGFONTW: height, then zero width, escapement and orientation, weight 400,
    // then eight bytes of which the fourth, the character set, is 1. A negative height asks for a
    // character height, so -20 pairs with pixelFont(..., 20) in the expected pictures.
    r.u32(handle).i32(height).i32(0).i32(0).i32(0).i32(400).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
    for (QChar c : face)
        r.u16(c.unicode());
    // Pads the face name with zero UTF-16 units up to kFaceNameChars; a face longer than that
    // would give a negative count.
    r.zeros((kFaceNameChars - int(face.size())) * 2);
    return r.finish();
}

// EXTTEXTOUTW with the string at 76 and the spacing array after it.
QByteArray textOut(int x, int y, const QString& text, const QList<int>& spacing)
{
    const int stringBytes = int(text.size()) * 2;
    // The spacing array starts after the string rounded up to whole words: "ABCD" takes 8 bytes,
    // giving 84, and "#" takes 2 bytes, rounded to 4, giving 80.
    const int dxOffset = 76 + (stringBytes + 3) / 4 * 4;
    EmfRecordBuilder r(EMR_EXTTEXTOUTW);
    // Record bounds (0,0,-1,-1), graphics mode 1, and zero x and y scale.
    r.i32(0).i32(0).i32(-1).i32(-1).u32(1).f32(0).f32(0);
    // Reference point, character count, string offset, no options and an empty rectangle; 76 is
    // the 8-byte record header plus the 68 bytes written on this line, the line before and the
    // next one.
    r.i32(x).i32(y).u32(std::uint32_t(text.size())).u32(76).u32(0).i32(0).i32(0).i32(-1).i32(-1);
    // An offset of 0 means the record has no spacing array.
    r.u32(spacing.isEmpty() ? 0 : std::uint32_t(dxOffset));
    for (QChar c : text)
        r.u16(c.unicode());
    // Pads the string to a four-byte boundary so that the first spacing value sits exactly at
    // dxOffset.
    r.align4();
    for (int dx : spacing)
        r.i32(dx);
    return r.finish();
}

QFont pixelFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

TEST(EmfReplay, CoordinatesAreScaledThenShiftedAndCornerSizesOnlyScaled)
{
    const QByteArray page = metafile({createPen(1, PS_SOLID, 0, qRgb(0, 0, 0)), select(1),
                                      createBrush(2, qRgb(255, 200, 0)), select(2),
                                      box(EMR_RECTANGLE, 10, 10, 110, 60),
                                      rec(EMR_ROUNDRECT).i32(60).i32(50).i32(90).i32(70).i32(8).i32(6).finish()});
    // Scale 2 and shift (-50,-30) turn the rectangle (10,10)-(110,60) into (20,20)-(220,120) and
    // then (-30,-10)-(170,90), and the round rectangle (60,50)-(90,70) into (70,70)-(130,110). Its
    // 8x6 corner ellipse is scaled to 16x12 but not shifted, which is radii 8 and 6 in
    // drawRoundedRect.
    ReplayOptions options;
    options.scaleX = options.scaleY = 2;
    options.offsetX = -50;
    options.offsetY = -30;
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(QColor(255, 200, 0));
            p.drawRect(QRectF(QPointF(-30, -10), QPointF(170, 90)));
            p.drawRoundedRect(QRectF(QPointF(70, 70), QPointF(130, 110)), 8, 6);
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize, options)), 0);
}

// One pen width case: the width written into the record, the replay scale, and the width the
// direct painting must use. The extended field picks EMR_EXTCREATEPEN over EMR_CREATEPEN.
struct PenCase {
    const char* name;
    bool extended;
    int width;
    double scale;
    int expectedWidth;
};

// Lets gtest show a case by its name.
void PrintTo(const PenCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmfReplayPenWidth : public ::testing::TestWithParam<PenCase> {};

TEST_P(EmfReplayPenWidth, WidthAboveOneScalesWithX)
{
    const PenCase& c = GetParam();
    const QRgb red = qRgb(200, 0, 0);
    const QByteArray page = metafile({c.extended ? extCreatePen(1, c.width, red) : createPen(1, PS_SOLID, c.width, red),
                                      select(1), moveTo(10, 20), lineTo(60, 50)});
    ReplayOptions options;
    // Width 3 at scale 2 must give 6, while width 1 stays 1 and width 0 stays a hairline whatever
    // the scale.
    options.scaleX = options.scaleY = c.scale;
    const int w = c.expectedWidth;
    const QImage expected = paintDirect(
        [&](QPainter& p) {
            QPen pen(QColor(red), w);
            // Only pens wider than one get round caps and joins; width 1 and the width 0 hairline
            // keep the default QPen ends.
            if (w > 1) {
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
            }
            p.setPen(pen);
            // The endpoints scale by the same factor and are not shifted, since no offset is set.
            p.drawLine(QPointF(10 * c.scale, 20 * c.scale), QPointF(60 * c.scale, 50 * c.scale));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize, options)), 0);
}

// Each instance is named by its case's name field.
INSTANTIATE_TEST_SUITE_P(Pens, EmfReplayPenWidth,
                         ::testing::Values(PenCase{"WidthOneStaysOne", false, 1, 2, 1},
                                           PenCase{"WidthThreeDoubles", false, 3, 2, 6},
                                           PenCase{"WidthZeroIsHairline", false, 0, 3, 0},
                                           PenCase{"ExtendedPenScalesLikeSimplePen", true, 3, 2, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text page with a uniform or mixed spacing array in a mono-spaced font.
QByteArray spacedText(const QList<int>& spacing)
{
    // Baseline alignment puts the reference point on the baseline, where QPainter::drawText places
    // text. The text colour 0x0000C0 is a COLORREF with red 0xC0, hence QColor(0xC0, 0, 0) in the
    // expected pictures.
    return metafile({value(EMR_SETTEXTALIGN, TA_BASELINE), createFont(1, -20, QStringLiteral("Liberation Mono")),
                     select(1), value(EMR_SETTEXTCOLOR, 0x0000C0), textOut(20, 80, QStringLiteral("ABCD"), spacing)});
}

TEST(EmfReplayText, UniformSpacingIsScaledWithHalvesToEven)
{
    // At scale 0.5 the reference point (20,80) goes to (10,40) and the -20 font to 10 pixels. Each
    // spacing of 37 becomes 18.5, which rounds to the even 18, so glyph i is drawn alone at x = 10
    // + 18 * i.
    ReplayOptions half;
    half.scaleX = half.scaleY = 0.5;
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setFont(pixelFont(QStringLiteral("Liberation Mono"), 10));
            p.setPen(QColor(0xC0, 0, 0));
            const QString text = QStringLiteral("ABCD");
            for (int i = 0; i < 4; ++i)
                p.drawText(QPointF(10 + 18 * i, 40), text.mid(i, 1));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(spacedText({37, 37, 37, 37}), kSize, half)), 0);
}

TEST(EmfReplayText, MixedSpacingLeavesTheSpacingToTheFont)
{
    // The array {10, 40, 10, 40} is not uniform, so the whole string is drawn once, at the font's
    // own advances, from (20,80).
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setFont(pixelFont(QStringLiteral("Liberation Mono"), 20));
            p.setPen(QColor(0xC0, 0, 0));
            p.drawText(QPointF(20, 80), QStringLiteral("ABCD"));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(spacedText({10, 40, 10, 40}), kSize)), 0);
}

TEST(EmfReplayText, HandlerSeesEveryTextInOrderAndMayLengthenIt)
{
    const QByteArray page = metafile({value(EMR_SETTEXTALIGN, TA_BASELINE), createFont(1, -20, QStringLiteral("Liberation Mono")),
                                      select(1), textOut(10, 40, QStringLiteral("Page"), {30, 30, 30, 30}),
                                      textOut(10, 100, QStringLiteral("#"), {30})});
    QStringList seen;
    TEMFParser* sender = nullptr;
    ReplayOptions options;
    // Called once per text record with the parser and the decoded text, which it may replace; here
    // "#" grows to "12 of 30", longer than its one-entry spacing array.
    options.onParseText = [&](TEMFParser& parser, QString& text) {
        sender = &parser;
        seen << text;
        if (text == QLatin1String("#"))
            text = QStringLiteral("12 of 30");
    };
    const QImage played = replay(page, kSize, options);
    // Both texts arrive, in record order.
    EXPECT_EQ(seen, QStringList({QStringLiteral("Page"), QStringLiteral("#")}));
    EXPECT_NE(sender, nullptr);
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setFont(pixelFont(QStringLiteral("Liberation Mono"), 20));
            // The page has no EMR_SETTEXTCOLOR, so text is drawn black.
            p.setPen(Qt::black);
            const QString page = QStringLiteral("Page");
            for (int i = 0; i < 4; ++i)
                p.drawText(QPointF(10 + 30 * i, 40), page.mid(i, 1));
            // The replaced text is drawn as one run at the record's point, not spaced by the
            // array.
            p.drawText(QPointF(10, 100), QStringLiteral("12 of 30"));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, played), 0);
}

TEST(EmfReplayText, AnsiTextUsesTheCodePage)
{
    // The textOut layout written by hand: five characters, the string at 76 and a spacing offset
    // of 0, then the five raw bytes as the body.
    EmfRecordBuilder ansi(EMR_EXTTEXTOUTA);
    ansi.i32(0).i32(0).i32(-1).i32(-1).u32(1).f32(0).f32(0);
    ansi.i32(20).i32(60).u32(5).u32(76).u32(0).i32(0).i32(0).i32(-1).i32(-1).u32(0);
    ansi.bytes(QByteArray("K\xE4se\x80", 5));
    const QByteArray page = metafile({value(EMR_SETTEXTALIGN, TA_BASELINE), createFont(1, -24, QStringLiteral("Liberation Sans")),
                                      select(1), ansi.finish()});
    QString seen;
    ReplayOptions options;
    options.onParseText = [&](TEMFParser&, QString& text) { seen = text; };
    replay(page, kSize, options);
    // Only the text handed to the handler is checked: the bytes must arrive converted through the
    // code page to this Unicode string, and the painted image is not compared.
    EXPECT_EQ(seen, QStringLiteral("K\u00E4se\u20AC"));
}

TEST(EmfReplayObjects, HandlesOutsideTheTableAndDeletedObjectsAreIgnored)
{
    // Built with 2 handles, so handle 5 lies beyond them and its create and select must have no
    // effect. Pen 1 is deleted before it is selected, so that select must not bring it back.
    const QByteArray page = metafile({createPen(5, PS_SOLID, 7, qRgb(255, 0, 0)), select(5),
                                      createPen(1, PS_SOLID, 7, qRgb(0, 0, 255)), rec(EMR_DELETEOBJECT).u32(1).finish(),
                                      select(1), moveTo(10, 10), lineTo(150, 100)},
                                     2);
    // With both pens ignored, the line must match QPainter's default pen.
    const QImage expected = paintDirect([](QPainter& p) { p.drawLine(10, 10, 150, 100); }, kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize)), 0);
}

TEST(EmfReplayObjects, StockObjectsMapOntoPenAndBrush)
{
    // A handle ORed with kStockObjectFlag names a stock object. NULL_PEN draws no outline,
    // GRAY_BRUSH fills with 0x808080, BLACK_PEN is a black hairline, and NULL_BRUSH leaves the
    // inside unfilled.
    const QByteArray page = metafile({select(kStockObjectFlag | NULL_PEN), select(kStockObjectFlag | GRAY_BRUSH),
                                      box(EMR_RECTANGLE, 10, 10, 60, 60), select(kStockObjectFlag | BLACK_PEN),
                                      select(kStockObjectFlag | NULL_BRUSH), box(EMR_RECTANGLE, 80, 10, 130, 60)});
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x80, 0x80, 0x80));
            // The box (10,10)-(60,60) covers the same area as a 50 by 50 QRectF at (10,10).
            p.drawRect(QRectF(10, 10, 50, 50));
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(80, 10, 50, 50));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize)), 0);
}

TEST(EmfReplayState, WindowOriginAndExtentsApplyUnscaled)
{
    const QByteArray page = metafile({select(kStockObjectFlag | NULL_PEN), select(kStockObjectFlag | BLACK_BRUSH),
                                      rec(EMR_SETWINDOWORGEX).i32(10).i32(4).finish(), box(EMR_RECTANGLE, 20, 20, 40, 40),
                                      value(EMR_SETMAPMODE, MM_ANISOTROPIC), rec(EMR_SETWINDOWEXTEX).i32(100).i32(100).finish(),
                                      rec(EMR_SETVIEWPORTEXTEX).i32(200).i32(50).finish(), box(EMR_RECTANGLE, 30, 100, 50, 140)});
    // In MM_ANISOTROPIC the viewport extent over the window extent gives an x factor of 200/100 =
    // 2 and a y factor of 50/100 = 0.5.
    ReplayOptions options;
    options.scaleX = options.scaleY = 2;
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            // Before the map mode changes, the box (20,20)-(40,40) is scaled by 2 to
            // (40,40)-(80,80), and then the window origin (10,4) is subtracted without scaling,
            // giving (30,36)-(70,76).
            p.drawRect(QRectF(QPointF(30, 36), QPointF(70, 76)));
            // box (60,200)-(100,280), then (p - origin) * (2, 0.5)
            p.drawRect(QRectF(QPointF(100, 98), QPointF(180, 138)));
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize, options)), 0);
}

TEST(EmfReplayState, ArcsFollowTheArcDirection)
{
    // Pie in (20,20)-(120,120), centred at (70,70). It runs from the radial through (120,70), at 0
    // degrees, to the one through (70,20), straight up at 90 degrees. With the default direction
    // the arc runs counter-clockwise on screen and closes through the centre.
    const QByteArray pie = rec(EMR_PIE).i32(20).i32(20).i32(120).i32(120).i32(120).i32(70).i32(70).i32(20).finish();
    // Chord in (130,20)-(190,80), centred at (160,50), from (190,50) at 0 degrees to (160,80)
    // straight down. After AD_CLOCKWISE the sweep is -90 degrees, and the chord closes straight
    // between the ends.
    const QByteArray chord = rec(EMR_CHORD).i32(130).i32(20).i32(190).i32(80).i32(190).i32(50).i32(160).i32(80).finish();
    const QByteArray page = metafile({createBrush(1, qRgb(0, 128, 0)), select(1), pie,
                                      value(EMR_SETARCDIRECTION, AD_CLOCKWISE), chord});
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setBrush(QColor(0, 128, 0));
            QPainterPath quarter(QPointF(70, 70));
            quarter.arcTo(QRectF(20, 20, 100, 100), 0, 90);
            quarter.closeSubpath();
            p.drawPath(quarter);
            QPainterPath chord;
            chord.arcMoveTo(QRectF(130, 20, 60, 60), 0);
            chord.arcTo(QRectF(130, 20, 60, 60), 0, -90);
            chord.closeSubpath();
            p.drawPath(chord);
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize)), 0);
}

TEST(EmfReplayState, PathBracketFillsWithTheFillModeAndStrokesWithThePen)
{
    // Bounds of four zeros, a count of 5, then five x,y pairs of 16-bit values forming a
    // five-point star.
    const QByteArray star = rec(EMR_POLYGON16).i32(0).i32(0).i32(0).i32(0).u32(5)
        .u16(60).u16(10).u16(90).u16(140).u16(10).u16(50).u16(110).u16(50).u16(30).u16(140).finish();
    // Nothing is drawn inside the BEGINPATH/ENDPATH bracket. EMR_FILLPATH, given zero bounds
    // through box, then fills the closed star and the open triangle as one path with the WINDING
    // rule and no outline.
    const QByteArray page = metafile({createBrush(1, qRgb(120, 0, 160)), select(1), value(EMR_SETPOLYFILLMODE, WINDING),
                                      rec(EMR_BEGINPATH).finish(), star, moveTo(130, 20), lineTo(190, 20), lineTo(160, 80),
                                      rec(EMR_ENDPATH).finish(), box(EMR_FILLPATH, 0, 0, 0, 0)});
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 0, 160));
            QPainterPath path;
            path.setFillRule(Qt::WindingFill);
            path.addPolygon(QPolygonF({{60, 10}, {90, 140}, {10, 50}, {110, 50}, {30, 140}}));
            path.closeSubpath();
            path.moveTo(130, 20);
            path.lineTo(190, 20);
            path.lineTo(160, 80);
            // The open second subpath is filled as though closed.
            p.drawPath(path);
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize)), 0);
}

TEST(EmfReplayClip, IntersectExcludeAndReset)
{
    const QByteArray page = metafile({select(kStockObjectFlag | NULL_PEN), select(kStockObjectFlag | BLACK_BRUSH),
                                      box(EMR_INTERSECTCLIPRECT, 20, 20, 120, 100), box(EMR_EXCLUDECLIPRECT, 40, 40, 60, 60),
                                      box(EMR_RECTANGLE, 0, 0, 200, 150), rec(EMR_EXTSELECTCLIPRGN).u32(0).u32(RGN_COPY).finish(),
                                      box(EMR_RECTANGLE, 150, 110, 190, 140)});
    // At scale 0.5 the intersect box (20,20)-(120,100) clips to (10,10)-(60,50), and the excluded
    // box (40,40)-(60,60) cuts out (20,20)-(30,30). The full-page rectangle therefore leaves black
    // only in that frame.
    ReplayOptions options;
    options.scaleX = options.scaleY = 0.5;
    const QImage played = replay(page, kSize, options);
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.fillRect(QRect(10, 10, 50, 40), Qt::black);
            p.fillRect(QRect(20, 20, 10, 10), Qt::white);
            // EMR_EXTSELECTCLIPRGN with no region data and RGN_COPY removes the clip, so the last
            // box (150,110)-(190,140) paints unclipped at (75,55)-(95,70).
            p.fillRect(QRect(75, 55, 20, 15), Qt::black);
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, played), 0);
}

TEST(EmfReplayRaster, FloodFillStopsAtTheBorderColour)
{
    // The outline is drawn with the default pen and no brush. The fill starts at (50,50), uses the
    // red brush, and stops at border colour 0, which is black as a COLORREF.
    const QByteArray page = metafile({select(kStockObjectFlag | NULL_BRUSH), box(EMR_RECTANGLE, 20, 20, 100, 80),
                                      createBrush(1, qRgb(255, 0, 0)), select(1),
                                      rec(EMR_EXTFLOODFILL).i32(50).i32(50).u32(0).u32(FLOODFILLBORDER).finish()});
    const QImage played = replay(page, kSize);
    EXPECT_EQ(played.pixel(50, 50), qRgb(255, 0, 0));
    // A pixel next to the outline's lower-left corner must be reached, while the outline itself
    // stays black and the outside stays white.
    EXPECT_EQ(played.pixel(21, 79), qRgb(255, 0, 0));
    EXPECT_EQ(played.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(played.pixel(150, 50), qRgb(255, 255, 255));
}

TEST(EmfReplayRaster, PatternTransfersAndGrayFallback)
{
    EmfRecordBuilder patcopy(EMR_BITBLT);
    // EMR_BITBLT fields: zero bounds, a 40x30 destination at (10,10), PATCOPY, source (0,0), a
    // 24-byte zero transform, zero background colour and usage, and four zero words for the bitmap
    // offsets and sizes, so there is no source bitmap. PATCOPY paints the destination with the
    // selected brush.
    patcopy.zeros(16).i32(10).i32(10).i32(40).i32(30).u32(PATCOPY).i32(0).i32(0).zeros(24).u32(0).u32(0).zeros(16);
    EmfRecordBuilder noSource(EMR_STRETCHBLT);
    // The same layout with a source width and height of 0 appended for EMR_STRETCHBLT; SRCCOPY
    // without a source bitmap must fill the destination gray 0x808080.
    noSource.zeros(16).i32(60).i32(10).i32(40).i32(30).u32(SRCCOPY).i32(0).i32(0).zeros(24).u32(0).u32(0).zeros(16).i32(0).i32(0);
    const QByteArray page = metafile({select(kStockObjectFlag | NULL_PEN), createBrush(1, qRgb(0, 0, 255)), select(1),
                                      patcopy.finish(), noSource.finish(), box(EMR_RECTANGLE, 110, 10, 150, 40)});
    const QImage expected = paintDirect(
        [](QPainter& p) {
            p.fillRect(QRect(10, 10, 40, 30), Qt::blue);
            p.fillRect(QRect(60, 10, 40, 30), QColor(0x80, 0x80, 0x80));
            // The plain rectangle (110,10)-(150,40), drawn with no pen, covers the same 40x30 area
            // as the PATCOPY transfer.
            p.fillRect(QRect(110, 10, 40, 30), Qt::blue);
        },
        kSize);
    EXPECT_EQ(differingPixels(expected, replay(page, kSize)), 0);
}

// STRETCHDIBITS of a 2x2 24-bit bitmap, rows bottom-up (positive height) or top-down.
QByteArray stretchDib(int height)
{
    // Each row holds two 3-byte pixels padded to 8 bytes, the four-byte row alignment of DIBs.
    const char rows[2][8] = {{0, 0, char(255), char(255), 0, 0, 0, 0},   // red, blue
                             {0, char(255), 0, char(255), char(255), char(255), 0, 0}}; // green, white
    EmfRecordBuilder r(EMR_STRETCHDIBITS);
    // Destination (20,20), a 2x2 source at (0,0), a 40-byte info header at offset 80, 16 bytes of
    // pixels at 120, SRCCOPY, and a 100x100 destination. The 80 is the 8-byte header plus 16 bytes
    // of bounds plus the fourteen words of this record line.
    r.zeros(16).i32(20).i32(20).i32(0).i32(0).i32(2).i32(2).u32(80).u32(40).u32(120).u32(16).u32(DIB_RGB_COLORS)
        .u32(SRCCOPY).i32(100).i32(100);
    // A BITMAPINFOHEADER: 40 bytes, width 2, the given height, one plane, 24 bits per pixel, no
    // compression, 16 bytes of pixels, and zero resolution and colour counts.
    r.u32(40).i32(2).i32(height).u16(1).u16(24).u32(BI_RGB).u32(16).i32(0).i32(0).u32(0).u32(0);
    r.bytes(QByteArray(rows[0], 8)).bytes(QByteArray(rows[1], 8));
    return r.finish();
}

TEST(EmfReplayRaster, StretchedBitmapsKeepTheirRowOrder)
{
    // Each source pixel covers a 50x50 block of the destination, so the four probes sample the
    // four blocks. With a positive height the first stored row is the bottom row, so green and
    // white appear at the top.
    const QImage bottomUp = replay(metafile({stretchDib(2)}), kSize);
    EXPECT_EQ(bottomUp.pixel(40, 40), qRgb(0, 255, 0));
    EXPECT_EQ(bottomUp.pixel(100, 40), qRgb(255, 255, 255));
    EXPECT_EQ(bottomUp.pixel(40, 100), qRgb(255, 0, 0));
    EXPECT_EQ(bottomUp.pixel(100, 100), qRgb(0, 0, 255));
    const QImage topDown = replay(metafile({stretchDib(-2)}), kSize);
    // With a negative height the first stored row is the top row.
    EXPECT_EQ(topDown.pixel(40, 40), qRgb(255, 0, 0));
    EXPECT_EQ(topDown.pixel(100, 100), qRgb(255, 255, 255));
    // x = 150 lies right of the destination, which ends at x = 120.
    EXPECT_EQ(topDown.pixel(150, 40), qRgb(255, 255, 255)) << "outside the destination";
}

// A record type number and the name the refused record must report.
struct UnsupportedCase {
    std::uint32_t type;
    const char* name;
};

void PrintTo(const UnsupportedCase& c, std::ostream* os)
{
    *os << c.name;
}

class EmfReplayUnsupported : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(EmfReplayUnsupported, RefusedWithTheRecordName)
{
    // Each refused record gets two zero words of body, and the thrown Exception must carry "Not
    // implemented: " followed by the case's name.
    const QByteArray page = metafile({box(EMR_RECTANGLE, 1, 1, 5, 5), rec(GetParam().type).u32(0).u32(0).finish()});
    try {
        replay(page, kSize);
        // Reaching this line means replay returned without throwing.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not implemented: ") + QLatin1String(GetParam().name));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EmfReplayUnsupported,
                         ::testing::Values(UnsupportedCase{7, "DoPolyPolyLine"}, UnsupportedCase{8, "DoPolyPolyGon"},
                                           UnsupportedCase{56, "DoPolyDraw"}, UnsupportedCase{61, "DoCloseFigure"},
                                           UnsupportedCase{70, "DoGdiComment"}, UnsupportedCase{80, "DoSetDibitsToDevice"},
                                           UnsupportedCase{90, "DoPolyPolyLine16"}, UnsupportedCase{91, "DoPolyPolygon16"},
                                           UnsupportedCase{92, "DoPolyDraw16"}, UnsupportedCase{108, "DoSmallTextOut"},
                                           UnsupportedCase{115, "DoAlphaDibBlend"},
                                           UnsupportedCase{120, "DoSetTextJustification"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmfReplayUnsupportedInPage, CommentInARecordedPageFailsThePage)
{
    // A page written by EmfPaintDevice for a single line.
    const QByteArray recorded = record([](QPainter& p) { p.drawLine(0, 0, 10, 10); }, kSize);
    // The comment goes in front of the end record (the last 20 bytes).
    QByteArray page = recorded.left(recorded.size() - 20) + rec(EMR_GDICOMMENT).u32(0).finish() + recorded.right(20);
    // EMR_GDICOMMENT is refused even in a page the writer produced, and the whole replay throws.
    EXPECT_THROW(replay(page, kSize), Exception);
}

} // namespace
} // namespace vornal
