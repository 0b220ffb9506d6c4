#include "PngEncoder.h"

#include "PngWriter.h"

#include <cstring>
#include <memory>

namespace vornal {

namespace {

// Measured on a bar chart: flat colours leave row filters little to gain,
// and without them the deflater runs fastest.
constexpr unsigned char kFilterNone = 0;

// The PNG rows (each a filter byte, then the pixels) of a 32-bit image: RGB
// when every pixel is opaque (premultiplied ones are then their plain colours),
// else empty: the caller writes RGBA.
std::unique_ptr<unsigned char[]> RgbRows(const QImage& image, size_t& size)
{
    const int width = image.width();
    const size_t stride = size_t(width) * 3 + 1;
    size = stride * size_t(image.height());
    std::unique_ptr<unsigned char[]> rows(new unsigned char[size]); // every byte is written below
    QRgb alpha = 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        unsigned char* out = rows.get() + stride * size_t(y);
        *out++ = kFilterNone;
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x, out += 3) {
            const QRgb pixel = pixels[x];
            alpha &= pixel;
            out[0] = uchar(qRed(pixel));
            out[1] = uchar(qGreen(pixel));
            out[2] = uchar(qBlue(pixel));
        }
    }
    if (image.hasAlphaChannel() && (alpha & 0xFF000000u) != 0xFF000000u)
        return nullptr;
    return rows;
}

std::unique_ptr<unsigned char[]> RgbaRows(const QImage& source, size_t& size)
{
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const size_t stride = size_t(image.width()) * 4 + 1;
    size = stride * size_t(image.height());
    std::unique_ptr<unsigned char[]> rows(new unsigned char[size]);
    for (int y = 0; y < image.height(); ++y) {
        unsigned char* out = rows.get() + stride * size_t(y);
        *out = kFilterNone;
        std::memcpy(out + 1, image.constScanLine(y), stride - 1);
    }
    return rows;
}

} // namespace

QByteArray encodePng(const QImage& source)
{
    if (source.isNull())
        return {};
    QImage image = source;
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
        image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    size_t rowBytes = 0;
    std::unique_ptr<unsigned char[]> rows = RgbRows(image, rowBytes);
    const bool opaque = rows != nullptr;
    if (!opaque)
        rows = RgbaRows(image, rowBytes);
    return WritePng(image.width(), image.height(), !opaque, rows.get(), rowBytes);
}

} // namespace vornal
