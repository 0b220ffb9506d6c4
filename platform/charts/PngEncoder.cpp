#include "PngEncoder.h"

#include <libdeflate.h>

#include <QtEndian>

#include <cstring>
#include <memory>

namespace vornal {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Measured on a bar chart: level 1 without row filters encodes twice as fast
// as level 2 with the "Up" filter, the picture 2% larger; flat colours leave
// the row filters little to gain.
constexpr int kDeflateLevel = 1;
constexpr unsigned char kFilterNone = 0;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor per thread: pictures are encoded on any thread.
libdeflate_compressor& Compressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kDeflateLevel));
    if (!compressor)
        throw std::bad_alloc();
    return *compressor;
}

// A chunk at the end of out: length, type, the data that fill(destination,
// room) writes (answering its size), CRC.
template <class Fill>
void AppendChunk(QByteArray& out, const char type[4], size_t room, Fill fill)
{
    const qsizetype start = out.size();
    out.resize(start + 8 + qsizetype(room) + 4); // new bytes stay uninitialised
    auto* chunk = reinterpret_cast<unsigned char*>(out.data()) + start;
    std::memcpy(chunk + 4, type, 4);
    const size_t size = fill(chunk + 8, room);
    qToBigEndian(quint32(size), chunk);
    qToBigEndian(quint32(libdeflate_crc32(0, chunk + 4, 4 + size)), chunk + 8 + size);
    out.resize(start + 8 + qsizetype(size) + 4);
}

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

    QByteArray png;
    png.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    AppendChunk(png, "IHDR", 13, [&](unsigned char* header, size_t) {
        qToBigEndian(quint32(image.width()), header);
        qToBigEndian(quint32(image.height()), header + 4);
        header[8] = 8;                            // bits per channel
        header[9] = opaque ? 2 : 6;               // colour type: RGB or RGBA
        header[10] = header[11] = header[12] = 0; // deflate, adaptive filtering, no interlace
        return size_t(13);
    });
    libdeflate_compressor& compressor = Compressor();
    AppendChunk(png, "IDAT", libdeflate_zlib_compress_bound(&compressor, rowBytes),
                [&](unsigned char* data, size_t room) {
                    return libdeflate_zlib_compress(&compressor, rows.get(), rowBytes, data, room);
                });
    AppendChunk(png, "IEND", 0, [](unsigned char*, size_t) { return size_t(0); });
    return png;
}

} // namespace vornal
