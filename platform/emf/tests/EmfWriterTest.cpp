// The metafile writer: header and framing, the record kinds it may write,
// device coordinates, pens, fonts and text, bitmaps.
#include "EmfDib.h"
#include "EmfFormat.h"
#include "EmfPaintDevice.h"
#include "EmfReader.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace vornal::emf {
namespace {

using Scene = std::function<void(QPainter&)>;

// Each EmfRecord points into data, so the records are valid only while these bytes are.
struct Recorded {
    QByteArray data;
    std::vector<EmfRecord> records; // after the header, up to and including the end record

    // Keeps file order, so front() and back() are the first and last record of that kind.
    std::vector<EmfRecord> ofType(std::uint32_t type) const
    {
        std::vector<EmfRecord> result;
        for (const EmfRecord& r : records)
            if (r.type() == type)
                result.push_back(r);
        return result;
    }
};

// Paints the scene on a fresh page and ends the painter before taking the bytes. It then reads
// every record back. Any framing fault throws from the reader and fails the test.
Recorded recordScene(const Scene& scene, QSize size = {300, 200}, int dpi = 96)
{
    EmfPaintDevice page(size, dpi, dpi);
    QPainter painter(&page);
    scene(painter);
    painter.end();
    Recorded result{page.data(), {}};
    EmfReader reader(result.data);
    while (auto r = reader.next())
        result.records.push_back(*r);
    return result;
}

// Four int32 fields from at onward (left, top, right and bottom) taken as inclusive corners.
QRect corners(const EmfRecord& r, std::uint64_t at)
{
    return QRect(QPoint(r.i32(at), r.i32(at + 4)), QPoint(r.i32(at + 8), r.i32(at + 12)));
}

TEST(EmfWriter, HeaderDescribesThePage)
{
    const Recorded page = recordScene(
        [](QPainter& p) {
            p.setBrush(Qt::red);
            p.drawRect(20, 30, 100, 50);
            p.setBrush(Qt::blue);
            p.drawEllipse(150, 40, 60, 60);
        },
        {300, 200}, 150);
    EmfReader reader(page.data);
    const EmfRecord& header = reader.header();
    EXPECT_EQ(header.u32(40), kHeaderSignature);
    EXPECT_EQ(header.u32(48), std::uint32_t(page.data.size()));
    // The + 1 counts the header, which the reader gives through header() rather than next().
    EXPECT_EQ(header.u32(52), std::uint32_t(page.records.size() + 1));
    EXPECT_EQ(QSize(header.i32(72), header.i32(76)), QSize(300, 200));
    // 300 by 200 pixels at 150 dpi is 50.8 by 33.87 millimetres, which rounds to 51 by 34.
    EXPECT_EQ(QSize(header.i32(80), header.i32(84)), QSize(51, 34));
    // The frame is 5080 by 3387 hundredths of a millimetre, so its inclusive corner is 5079,3386.
    EXPECT_EQ(corners(header, 24), QRect(QPoint(0, 0), QPoint(5079, 3386)));
    // The drawn union runs from the rectangle's corner 20,30 to the ellipse's far edge at 210,100.
    EXPECT_TRUE(corners(header, 8).contains(QRect(QPoint(20, 30), QPoint(210, 100))));
    EXPECT_EQ(page.records.back().type(), std::uint32_t(EMR_EOF));

    // Every handle the records use lies inside the table the header sizes.
    const std::uint32_t handles = reader.handleCount();
    for (const EmfRecord& r : page.records) {
        // For these kinds the handle index is at offset 8. A select carrying the stock flag names
        // a stock object, so it lies outside the table.
        if (r.type() == EMR_CREATEPEN || r.type() == EMR_CREATEBRUSHINDIRECT || r.type() == EMR_EXTCREATEFONTINDIRECTW
            || r.type() == EMR_DELETEOBJECT || (r.type() == EMR_SELECTOBJECT && !(r.u32(8) & kStockObjectFlag))) {
            // Slot 0 belongs to the metafile itself.
            EXPECT_GT(r.u32(8), 0u);
            EXPECT_LT(r.u32(8), handles);
        }
    }
}

TEST(EmfWriter, UnpaintedPageAndRepaintedPage)
{
    EmfPaintDevice page({100, 100}, 96, 96);
    // A page never painted still reads back as a valid metafile with only the end-of-file record
    // after the header.
    EmfReader empty(page.data());
    EXPECT_EQ(empty.next()->type(), std::uint32_t(EMR_EOF));

    QPainter first(&page);
    first.drawLine(0, 0, 50, 50);
    first.end();
    QPainter second(&page);
    second.drawEllipse(10, 10, 20, 20);
    second.end();
    EmfReader reader(page.data());
    // Only the presence of each kind matters here, so a set is enough.
    std::set<std::uint32_t> types;
    while (auto r = reader.next())
        types.insert(r->type());
    EXPECT_TRUE(types.count(EMR_ELLIPSE));
    EXPECT_FALSE(types.count(EMR_LINETO)) << "a new painting session starts the page anew";
}

// Only kinds that the replay draws or applies; never window or viewport origins.
const std::set<std::uint32_t> kWritable = {
    EMR_HEADER, EMR_EOF, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO, EMR_POLYGON16, EMR_POLYLINE16,
    EMR_POLYBEZIERTO16, EMR_POLYLINETO16, EMR_MOVETOEX, EMR_LINETO, EMR_RECTANGLE, EMR_ELLIPSE, EMR_SETPIXELV,
    EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_EXTCREATEFONTINDIRECTW, EMR_SELECTOBJECT, EMR_DELETEOBJECT,
    EMR_SETTEXTCOLOR, EMR_SETBKMODE, EMR_SETTEXTALIGN, EMR_SETPOLYFILLMODE, EMR_SETSTRETCHBLTMODE, EMR_STRETCHDIBITS,
    EMR_EXTTEXTOUTW, EMR_INTERSECTCLIPRECT, EMR_EXTSELECTCLIPRGN, EMR_BEGINPATH, EMR_ENDPATH, EMR_FILLPATH,
    EMR_STROKEPATH, EMR_STROKEANDFILLPATH, EMR_SELECTCLIPPATH, EMR_GDICOMMENT};

TEST(EmfWriter, WritesOnlyReplayableKindsAndDeviceCoordinates)
{
    const Recorded page = recordScene([](QPainter& p) {
        p.setWindow(0, 0, 150, 100);
        p.setViewport(0, 0, 300, 200);
        p.translate(5, 5);
        p.setPen(QPen(Qt::black, 0));
        p.drawRect(10, 10, 20, 20);
        p.setClipRect(0, 0, 60, 60);
        p.drawLine(0, 0, 40, 40);
        QPainterPath round;
        round.addEllipse(QRectF(0, 0, 50, 50));
        p.setClipPath(round);
        p.setPen(QPen(Qt::blue, 2, Qt::DashLine));
        p.drawPath(round);
        p.setClipping(false);
        p.drawPoint(3, 3);
        p.drawText(QPointF(10, 90), QStringLiteral("Text"));
        p.drawImage(QRect(60, 10, 20, 20), QImage(4, 4, QImage::Format_ARGB32));
        QLinearGradient gradient(0, 0, 50, 0);
        gradient.setColorAt(0, Qt::red);
        gradient.setColorAt(1, Qt::green);
        p.fillRect(QRect(90, 10, 40, 40), gradient);
        p.rotate(20);
        p.drawEllipse(60, 60, 20, 10);
    });
    // Any kind outside kWritable fails and reports its type number.
    for (const EmfRecord& r : page.records)
        EXPECT_TRUE(kWritable.count(r.type())) << "record type " << r.type();
    // The window and viewport set above must be folded into the coordinates, so no origin records
    // appear.
    EXPECT_TRUE(page.ofType(EMR_SETWINDOWORGEX).empty());
    EXPECT_TRUE(page.ofType(EMR_SETVIEWPORTORGEX).empty());
    // Even the dashed pen two units wide goes out as a plain EMR_CREATEPEN.
    EXPECT_TRUE(page.ofType(EMR_EXTCREATEPEN).empty());
    const auto rects = page.ofType(EMR_RECTANGLE);
    ASSERT_FALSE(rects.empty());
    // Window 150 onto viewport 300 scales by 2 after the translate by 5, so the rectangle's corner
    // 10 becomes 2 * 15 = 30 and its corner 30 becomes 70.
    EXPECT_EQ(corners(rects.front(), 8), QRect(QPoint(30, 30), QPoint(70, 70)));
    const auto clip = page.ofType(EMR_INTERSECTCLIPRECT);
    ASSERT_FALSE(clip.empty());
    // The clip 0..60 maps the same way: 2 * 5 = 10 and 2 * 65 = 130.
    EXPECT_EQ(corners(clip.front(), 8), QRect(QPoint(10, 10), QPoint(130, 130)));
}

// A gradient is one comment record whatever the resolution: a printer's page
// never holds it as a bitmap of the printer's pixels.
TEST(EmfWriter, GradientsAreCommentsNotBitmaps)
{
    const Recorded page = recordScene(
        [](QPainter& p) {
            QRadialGradient face(QPointF(2000, 1800), 2000);
            face.setColorAt(0, Qt::white);
            face.setColorAt(1, Qt::darkBlue);
            p.setBrush(face);
            p.setPen(QPen(QBrush(QLinearGradient(0, 0, 4000, 0)), 40));
            p.drawEllipse(QPointF(2000, 2000), 1900, 1900);
            p.fillRect(QRect(0, 0, 4000, 100), QLinearGradient(0, 0, 0, 100));
        },
        QSize(4000, 4000), 1200);
    EXPECT_TRUE(page.ofType(EMR_STRETCHDIBITS).empty());
    // Three gradients make three comments: the radial brush, the linear gradient on the pen and
    // the linear fill.
    EXPECT_EQ(page.ofType(EMR_GDICOMMENT).size(), 3u);
    // A bitmap of 4000 by 4000 pixels at 4 bytes each would be 64 megabytes, far over this bound.
    EXPECT_LT(page.data.size(), 64 * 1024);
}

// The painter is scaled by scale before drawing; style and width are the values expected in the
// EMR_CREATEPEN record.
struct PenCase {
    const char* name;
    QPen pen;
    qreal scale;
    std::uint32_t style;
    int width;
};

void PrintTo(const PenCase& c, std::ostream* os)
{
    *os << c.name;
}

// A cosmetic pen keeps its width in device pixels whatever the transform.
QPen cosmetic(int width)
{
    QPen pen(Qt::red, width);
    pen.setCosmetic(true);
    return pen;
}

class EmfWriterPen : public ::testing::TestWithParam<PenCase> {};

TEST_P(EmfWriterPen, CreatedWithDeviceWidth)
{
    const PenCase& c = GetParam();
    const Recorded page = recordScene([&](QPainter& p) {
        p.scale(c.scale, c.scale);
        p.setPen(c.pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(10, 10, 20, 20);
    });
    const auto pens = page.ofType(EMR_CREATEPEN);
    ASSERT_FALSE(pens.empty());
    const EmfRecord& pen = pens.back();
    // The pen style is at offset 12, the width's x at 16 and the COLORREF at 24.
    EXPECT_EQ(pen.u32(12), c.style);
    EXPECT_EQ(pen.i32(16), c.width);
    if (c.style != PS_NULL) {
        // A COLORREF keeps red in the low byte, so pure red is 0x0000FF.
        EXPECT_EQ(pen.u32(24), 0x0000FFu);
    }
}

// Width 0 stays a hairline, width 2 scaled by 3 becomes 6, and the cosmetic width 2 ignores the
// scale.
INSTANTIATE_TEST_SUITE_P(Pens, EmfWriterPen,
                         ::testing::Values(PenCase{"Hairline", QPen(Qt::red, 0), 3, PS_SOLID, 0},
                                           PenCase{"ScaledWidth", QPen(Qt::red, 2), 3, PS_SOLID, 6},
                                           PenCase{"CosmeticWidth", cosmetic(2), 3, PS_SOLID, 2},
                                           PenCase{"Dashed", QPen(Qt::red, 1, Qt::DashLine), 1, PS_DASH, 1},
                                           PenCase{"DashDot", QPen(Qt::red, 1, Qt::DashDotLine), 1, PS_DASHDOT, 1},
                                           PenCase{"NoPen", QPen(Qt::NoPen), 1, PS_NULL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmfWriter, TextWithFontInDevicePixels)
{
    const Recorded page = recordScene(
        [](QPainter& p) {
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPointSize(12);
            font.setBold(true);
            p.setFont(font);
            p.setPen(QColor(0x10, 0x20, 0x30));
            p.drawText(QPointF(100, 200), QStringLiteral("Q3 Sales"));
        },
        {1000, 1000}, 300);
    const auto fonts = page.ofType(EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(fonts.size(), 1u);
    // 12 pt is 12 * 300 / 72 = 50 pixels at 300 dpi. In LOGFONT a negative height asks for
    // character height rather than cell height.
    EXPECT_EQ(fonts[0].i32(12), -50); // 12 pt at 300 dpi
    // Weight 700 is bold.
    EXPECT_EQ(fonts[0].i32(28), 700);
    QString face;
    // The face name is UTF-16 at offset 40, up to kFaceNameChars units, ending at the first zero.
    for (int i = 0; i < kFaceNameChars && fonts[0].u16(40 + 2 * i); ++i)
        face.append(QChar(fonts[0].u16(40 + 2 * i)));
    EXPECT_EQ(face, QStringLiteral("Liberation Sans"));

    const auto colors = page.ofType(EMR_SETTEXTCOLOR);
    ASSERT_FALSE(colors.empty());
    // The colour 0x10, 0x20, 0x30 becomes 0x302010 with red in the low byte.
    EXPECT_EQ(colors.back().u32(8), 0x302010u);

    const auto texts = page.ofType(EMR_EXTTEXTOUTW);
    ASSERT_EQ(texts.size(), 1u);
    const EmfRecord& text = texts[0];
    // The reference point is at 36 and the character count at 44. The string offset at 48 and the
    // advance array offset at 72 both count from the record start.
    EXPECT_EQ(QPoint(text.i32(36), text.i32(40)), QPoint(100, 200));
    const std::uint32_t count = text.u32(44);
    ASSERT_EQ(count, 8u);
    QString written;
    for (std::uint32_t i = 0; i < count; ++i)
        written.append(QChar(text.u16(text.u32(48) + 2 * i)));
    EXPECT_EQ(written, QStringLiteral("Q3 Sales"));
    // The summed advances must match Qt's measure of the same bold face at 50 pixels to within one
    // pixel.
    int advance = 0;
    for (std::uint32_t i = 0; i < count; ++i)
        advance += text.i32(text.u32(72) + 4 * i);
    QFont measured(QStringLiteral("Liberation Sans"));
    measured.setPixelSize(50);
    measured.setBold(true);
    EXPECT_NEAR(advance, QFontMetricsF(measured).horizontalAdvance(QStringLiteral("Q3 Sales")), 1.0);
}

TEST(EmfWriter, ImagesAsStretchedBitmaps)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 1, qRgba(0, 0, 255, 200));
    const Recorded page = recordScene([&](QPainter& p) {
        p.translate(10, 20);
        p.drawImage(QRect(0, 0, 30, 20), image);
    });
    const auto bitmaps = page.ofType(EMR_STRETCHDIBITS);
    ASSERT_EQ(bitmaps.size(), 1u);
    const EmfRecord& r = bitmaps[0];
    // x and y are at 24 and 28, and width and height at 72 and 76. The translate moves the origin
    // to 10,20 and the size stays 30 by 20.
    EXPECT_EQ(QRect(r.i32(24), r.i32(28), r.i32(72), r.i32(76)), QRect(10, 20, 30, 20));
    // The source size is the image's own 3 by 2 pixels.
    EXPECT_EQ(QSize(r.i32(40), r.i32(44)), QSize(3, 2));
    EXPECT_EQ(r.u32(68), std::uint32_t(SRCCOPY));
    // Slicing through bytes() checks both offsets and lengths against the record before decoding.
    const auto dib = DecodeDib(r.bytes(r.u32(48), r.u32(52)), r.bytes(r.u32(56), r.u32(60)), false);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->image.pixel(0, 0), qRgba(255, 0, 0, 255));
    // A fully transparent pixel must decode as all zeros.
    EXPECT_EQ(dib->image.pixel(1, 0), qRgba(0, 0, 0, 0));
    EXPECT_EQ(dib->image.pixel(2, 1), qRgba(0, 0, 255, 200));

    // A wholly transparent image writes nothing.
    QImage clear(4, 4, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_TRUE(recordScene([&](QPainter& p) { p.drawImage(0, 0, clear); }).ofType(EMR_STRETCHDIBITS).empty());
}

// Large bitmaps go as PNG: the same pixels, whether the image was plain,
// premultiplied (as Qt hands over the fills it renders) or opaque.
TEST(EmfWriter, LargeImagesAsPngWithTheSamePixels)
{
    QImage plain(300, 240, QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            plain.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, x < 20 ? 0 : (x + y) % 256));
    const QImage images[] = {plain, plain.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                             plain.convertToFormat(QImage::Format_RGB32)};
    for (const QImage& image : images) {
        // A 400 by 300 page holds the 300 by 240 image drawn at 5,6.
        const Recorded page = recordScene([&](QPainter& p) { p.drawImage(5, 6, image); }, {400, 300});
        const auto bitmaps = page.ofType(EMR_STRETCHDIBITS);
        ASSERT_EQ(bitmaps.size(), 1u);
        const EmfRecord& r = bitmaps[0];
        // The compression field is read on the assumption that the bitmap header starts right
        // after the 80 bytes of fixed fields; 16 more bytes reach that field.
        EXPECT_EQ(r.u32(48 + 32 + 16), std::uint32_t(BI_PNG)) << image.format();
        // The PNG must be smaller than raw 32-bit pixels, which here take 300 * 240 * 4 = 288000
        // bytes.
        EXPECT_LT(r.u32(60), std::uint32_t(image.width() * image.height() * 4));
        const auto dib = DecodeDib(r.bytes(r.u32(48), r.u32(52)), r.bytes(r.u32(56), r.u32(60)), false);
        ASSERT_TRUE(dib.has_value());
        // Every source form is compared in plain ARGB32, so premultiplied and RGB32 inputs must
        // decode to the same unpremultiplied pixels.
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(dib->image.size(), expected.size());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_EQ(dib->image.pixel(x, y), expected.pixel(x, y)) << image.format() << " at " << x << "," << y;
    }
}

} // namespace
} // namespace vornal::emf
