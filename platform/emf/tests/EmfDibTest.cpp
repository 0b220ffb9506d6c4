// Bitmaps of metafile records: the bit depths and layouts that are drawn, the
// kinds that are passed over, and sizes that do not fit.
#include "EmfDib.h"
#include "EmfFormat.h"
#include "EmfReader.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace vornal::emf {
namespace {

// Builds a 40-byte BITMAPINFOHEADER with size, width, height, one plane, bit depth, compression
// and, at byte 32, the count of palette colours used; the image-size and resolution fields stay
// zero.
QByteArray infoHeader(int width, int height, int bitCount, std::uint32_t compression = BI_RGB, std::uint32_t colorsUsed = 0)
{
    QByteArray h(40, '\0');
    qToLittleEndian<std::uint32_t>(40, h.data());
    qToLittleEndian<std::int32_t>(width, h.data() + 4);
    qToLittleEndian<std::int32_t>(height, h.data() + 8);
    qToLittleEndian<std::uint16_t>(1, h.data() + 12);
    qToLittleEndian<std::uint16_t>(std::uint16_t(bitCount), h.data() + 14);
    qToLittleEndian<std::uint32_t>(compression, h.data() + 16);
    qToLittleEndian<std::uint32_t>(colorsUsed, h.data() + 32);
    return h;
}

// Each value becomes four little-endian bytes, the layout of palette entries and of 16- and 32-bit
// pixel rows.
QByteArray dwords(std::initializer_list<std::uint32_t> values)
{
    QByteArray out;
    for (std::uint32_t v : values) {
        char le[4];
        qToLittleEndian(v, le);
        out.append(le, 4);
    }
    return out;
}

// Palette dwords are read as 0x00RRGGBB. In FourBitPalette, entries 0, 1 and 2 are therefore blue,
// green and red. Its bottom row byte 0x01 gives pixels 0 and 1, and its top row byte 0x20 gives
// pixels 2 and 0. That makes the top-left pixel red and the bottom-right pixel green.
struct DibCase {
    const char* name;
    QByteArray info;
    QByteArray bits;
    QRgb topLeft;
    QRgb bottomRight;
};

void PrintTo(const DibCase& c, std::ostream* os)
{
    *os << c.name;
}

// Two-by-two bitmaps; rows are stored bottom row first unless the height is negative.
const DibCase kCases[] = {
    {"OneBitPalette", infoHeader(2, 2, 1) + dwords({0x000000, 0xFFFFFF}), QByteArray("\x40\0\0\0\x80\0\0\0", 8),
     qRgb(255, 255, 255), qRgb(255, 255, 255)},
    {"FourBitPalette", infoHeader(2, 2, 4, BI_RGB, 3) + dwords({0x0000FF, 0x00FF00, 0xFF0000}),
     QByteArray("\x01\0\0\0\x20\0\0\0", 8), qRgb(255, 0, 0), qRgb(0, 255, 0)},
    {"EightBitTopDown", infoHeader(2, -2, 8, BI_RGB, 2) + dwords({0x123456, 0xABCDEF}), QByteArray("\0\x01\0\0\0\x01\0\0", 8),
     qRgb(0x12, 0x34, 0x56), qRgb(0xAB, 0xCD, 0xEF)},
    {"SixteenBit555", infoHeader(2, 2, 16), dwords({0x7C000000, 0x001F03E0}), qRgb(0, 255, 0), qRgb(255, 0, 0)},
    {"SixteenBit565", infoHeader(2, 2, 16, BI_BITFIELDS) + dwords({0xF800, 0x07E0, 0x001F}), dwords({0xF8000000, 0x001F07E0}),
     qRgb(0, 255, 0), qRgb(255, 0, 0)},
    {"TwentyFourBit", infoHeader(2, 2, 24), QByteArray("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16),
     qRgb(9, 8, 7), qRgb(6, 5, 4)},
    {"ThirtyTwoBitReservedZeroIsOpaque", infoHeader(2, 2, 32), dwords({0x00000010, 0x00000020, 0x00000030, 0x00000040}),
     qRgb(0, 0, 0x30), qRgb(0, 0, 0x20)},
    {"ThirtyTwoBitWithAlpha", infoHeader(2, 2, 32), dwords({0x00000000, 0x80FF0000, 0xFF0000FF, 0x00000000}),
     qRgba(0, 0, 255, 255), qRgba(255, 0, 0, 128)},
};

class EmfDibDecode : public ::testing::TestWithParam<DibCase> {};

// Only the two corners are checked, which is enough to catch a flipped row order. In
// SixteenBit555, the bottom row 0x7C000000 holds pixels 0x0000 and 0x7C00, which is red. The top
// row 0x001F03E0 holds 0x03E0, which is green, then 0x001F.
TEST_P(EmfDibDecode, PixelsInPageOrder)
{
    const DibCase& c = GetParam();
    const auto dib = DecodeDib(c.info, c.bits, false);
    ASSERT_TRUE(dib.has_value());
    EXPECT_EQ(dib->image.size(), QSize(2, 2));
    EXPECT_EQ(dib->image.pixel(0, 0), c.topLeft);
    EXPECT_EQ(dib->image.pixel(1, 1), c.bottomRight);
}

INSTANTIATE_TEST_SUITE_P(Depths, EmfDibDecode, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmfDib, KindsThatAreNotDrawn)
{
    // Run-length compressed bits are not drawn.
    EXPECT_FALSE(DecodeDib(infoHeader(2, 2, 8, BI_RLE8), QByteArray(8, '\0'), false).has_value());
    // A well-formed 8-bit bitmap with its full 256-colour palette still gives nothing when the
    // last argument is true.
    EXPECT_FALSE(DecodeDib(infoHeader(2, 2, 8) + QByteArray(1024, '\0'), QByteArray(8, '\0'), true).has_value());
    // Zero width yields no image rather than an error.
    EXPECT_FALSE(DecodeDib(infoHeader(0, 2, 24), QByteArray(), false).has_value());
}

TEST(EmfDib, SizesThatDoNotFitAreInvalid)
{
    // Two 24-bit rows of 6 bytes, each padded to 8, need 16 bytes; 15 is one short.
    EXPECT_THROW(DecodeDib(infoHeader(2, 2, 24), QByteArray(15, '\0'), false), EInvalidMetafile);
    // The rows these dimensions describe run far past the 64 bytes given.
    EXPECT_THROW(DecodeDib(infoHeader(0x7FFFFFFF, 0x7FFFFFFF, 32), QByteArray(64, '\0'), false), EInvalidMetafile);
    // A colours-used count of 0 at 8 bits per pixel means 256 palette entries, and the header has
    // none after it.
    EXPECT_THROW(DecodeDib(infoHeader(2, 2, 8), QByteArray(8, '\0'), false), EInvalidMetafile) << "palette missing";
    // Seven bits per pixel is not a bitmap depth.
    EXPECT_THROW(DecodeDib(infoHeader(2, 2, 7), QByteArray(8, '\0'), false), EInvalidMetafile);
    // The header's size field claims 8 bytes, less than the 40-byte info header.
    EXPECT_THROW(DecodeDib(QByteArray("\x08\0\0\0", 4), QByteArray(8, '\0'), false), EInvalidMetafile);
    // Two bytes cannot even hold the header-size field.
    EXPECT_THROW(DecodeDib(QByteArray(2, '\0'), QByteArray(8, '\0'), false), EInvalidMetafile);
}

// A picture with smooth and sharp changes, transparent and half-transparent parts.
QImage pngScene(bool opaque)
{
    QImage image(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 11 % 256, (x ^ y) * 5 % 256, opaque ? 255 : (x * y) % 256));
    return image;
}

QByteArray qtPng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Qt's own PNG writer gives a stream from an encoder other than EncodeDibPng.
    image.save(&buffer, "PNG");
    return png;
}

// Our own PNGs and any other reader's read back to the same pixels.
TEST(EmfDib, PngBitsDecodeToTheirPixels)
{
    for (const bool opaque : {false, true}) {
        const QImage image = pngScene(opaque);
        const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const std::pair<QByteArray, QImage> cases[] = {
            {EncodeDibPng(image), image},
            {qtPng(image), image},
            {EncodeDibPng(premultiplied), premultiplied.convertToFormat(QImage::Format_ARGB32)},
        };
        for (const auto& [png, expected] : cases) {
            // Bit count 0 with BI_PNG leaves the pixels to the PNG stream itself.
            const auto dib = DecodeDib(infoHeader(image.width(), image.height(), 0, BI_PNG), png, false);
            ASSERT_TRUE(dib.has_value());
            ASSERT_EQ(dib->image.size(), image.size());
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_EQ(dib->image.pixel(x, y), expected.pixel(x, y)) << "opaque " << opaque << " at " << x << "," << y;
        }
    }
    const QByteArray png = EncodeDibPng(pngScene(false));
    // Half a PNG yields no image rather than an exception.
    EXPECT_FALSE(DecodeDib(infoHeader(37, 23, 0, BI_PNG), png.left(png.size() / 2), false).has_value());
}

// A bitmap decoded from PNG gives its bits back while it is unchanged.
TEST(EmfDib, DecodedPngBitsFollowTheImage)
{
    const QByteArray png = EncodeDibPng(pngScene(false));
    auto dib = DecodeDib(infoHeader(37, 23, 0, BI_PNG), png, false);
    ASSERT_TRUE(dib.has_value());
    // A shallow copy that shares its pixel data with dib->image.
    const QImage shared = dib->image;
    // DecodedPng maps a decoded image back to the PNG bytes it came from.
    EXPECT_EQ(DecodedPng(shared), png);
    EXPECT_TRUE(DecodedPng(pngScene(false)).isEmpty());
    // Writing one pixel detaches dib->image from shared, so only the changed copy loses its bytes.
    dib->image.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_TRUE(DecodedPng(dib->image).isEmpty());
    EXPECT_EQ(DecodedPng(shared), png);
    // Decoding a second PNG replaces the one remembered, so shared loses its bytes though its
    // pixels are unchanged.
    DecodeDib(infoHeader(37, 23, 0, BI_PNG), EncodeDibPng(pngScene(true)), false);
    EXPECT_TRUE(DecodedPng(shared).isEmpty()) << "only the last decoded";
}

} // namespace
} // namespace vornal::emf
