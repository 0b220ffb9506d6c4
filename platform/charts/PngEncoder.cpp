#include "PngEncoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <QtEndian>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vornal {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Measured on a bar chart: ISA-L's level 1 without row filters deflates ten
// times as fast as libdeflate's level 1, the picture 7% larger; flat colours
// leave the row filters little to gain.
constexpr int kDeflateLevel = 1;
constexpr unsigned char kFilterNone = 0;

// A deflate stream and its level's work space (both too large for a
// stack), one per thread: pictures are encoded on any thread.
struct Deflater {
    isal_zstream stream;
    std::vector<uint8_t> levelBuffer = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
    std::vector<uint8_t> out;
};

Deflater& ThreadDeflater()
{
    thread_local const std::unique_ptr<Deflater> deflater = std::make_unique<Deflater>();
    return *deflater;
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
    qToBigEndian(quint32(crc32_gzip_refl(0, chunk + 4, 4 + size)), chunk + 8 + size);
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

// The zlib stream of size bytes, in the thread's deflater.
const std::vector<uint8_t>& Deflate(unsigned char* data, size_t size)
{
    Deflater& deflater = ThreadDeflater();
    isal_zstream& stream = deflater.stream;
    isal_deflate_init(&stream);
    stream.level = kDeflateLevel;
    stream.level_buf = deflater.levelBuffer.data();
    stream.level_buf_size = uint32_t(deflater.levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;
    stream.end_of_stream = 1;
    stream.flush = NO_FLUSH;
    stream.next_in = data;
    stream.avail_in = uint32_t(size);
    std::vector<uint8_t>& out = deflater.out;
    out.resize(size / 8 + 1024);
    for (;;) {
        stream.next_out = out.data() + stream.total_out;
        stream.avail_out = uint32_t(out.size() - stream.total_out);
        if (isal_deflate(&stream) != COMP_OK)
            throw std::runtime_error("The picture could not be compressed.");
        if (stream.internal_state.state == ZSTATE_END)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(stream.total_out);
    return out;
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
    const std::vector<uint8_t>& compressed = Deflate(rows.get(), rowBytes);
    AppendChunk(png, "IDAT", compressed.size(), [&](unsigned char* data, size_t) {
        std::memcpy(data, compressed.data(), compressed.size());
        return compressed.size();
    });
    AppendChunk(png, "IEND", 0, [](unsigned char*, size_t) { return size_t(0); });
    return png;
}

} // namespace vornal
