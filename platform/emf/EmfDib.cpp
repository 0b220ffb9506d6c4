/*
 * Turns metafile bitmaps (a BITMAPINFO header plus pixel bits) into top-down ARGB32 QImages, and
 * writes images back out as PNG. DecodeDib parses the header and hands PNG bits to its own fast
 * decoder, with Qt's reader as the fallback; JPEG goes to Qt. Uncompressed and bit-field pixels
 * are unpacked here, through a colour table or per-channel masks. PNG decoding and EncodeDibPng
 * share one per-thread row buffer, which is trimmed after use when it has grown large. Each PNG
 * decode also remembers its source bytes per thread, so DecodedPng can return the original PNG for
 * an unchanged image.
 */
#include "EmfDib.h"

#include "EmfFormat.h"
#include "EmfReader.h"
#include "PngWriter.h"

#include <QByteArray>
#include <QSysInfo>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <memory>
#include <vector>

namespace vornal::emf {

namespace {

// Reads a 1- to 4-byte little-endian unsigned field at offset and throws EInvalidMetafile when any
// of its bytes lies outside data. Every header and colour-table read in DecodeDib goes through it,
// so a short header fails here.
std::uint32_t field(QByteArrayView data, qsizetype offset, int bytes)
{
    if (offset < 0 || offset + bytes > data.size())
        throw EInvalidMetafile();
    std::uint32_t v = 0;
    std::memcpy(&v, data.data() + offset, bytes);
    return qFromLittleEndian(v);
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // Precomputes the mask's lowest set bit and the mask shifted down: mask 0x7C00 gives shift 10
    // and max 31, while a zero mask leaves max at 0.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    // Scales the channel linearly to 0..255. With mask 0x7C00, a field of 16 gives 16 * 255 / 31 =
    // 131 and 31 gives 255; a zero mask always gives 0.
    int operator()(std::uint32_t pixel) const
    {
        return max ? int(((pixel & mask) >> shift) * 255u / max) : 0;
    }
};

// Plain 32-bit pixels are the bytes of ARGB32 on a little-endian machine: rows
// are copied whole; with no alpha anywhere, every pixel is opaque.
void copy32(QImage& image, const char* bits, std::int64_t stride, bool bottomUp)
{
    const int rows = image.height(), width = image.width();
    std::uint32_t alphaBits = 0;
    for (int y = 0; y < rows; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Picks the stored row for output row y: bottom-up bitmaps store the last image row first.
        const char* row = bits + stride * (bottomUp ? rows - 1 - y : y);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(out, row, std::size_t(width) * 4);
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = qFromLittleEndian<std::uint32_t>(row + 4 * x);
        }
        // ORs every pixel together so that the top byte shows whether any pixel has nonzero alpha.
        for (int x = 0; x < width; ++x)
            alphaBits |= out[x];
    }
    if (alphaBits >> 24 != 0)
        return;
    for (int y = 0; y < rows; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] |= 0xFF000000u;
    }
}

// The rows of a PNG, kept per thread: pages are recorded on any thread, and
// fresh page-sized buffers cost more than the packing.
std::vector<uint8_t>& threadPngRows()
{
    thread_local std::vector<uint8_t> rows;
    return rows;
}

// Larger PNGs are left to Qt's reader and its allocation limit.
constexpr std::uint64_t kLargestOwnPngBytes = 256 << 20;

// Buffers grown beyond this for a very large bitmap are not kept.
constexpr std::size_t kKeptBufferBytes = 16 << 20;

// Frees the per-thread buffer when its capacity has passed 16 MiB, so one huge bitmap does not
// hold that memory for the thread's life; smaller buffers stay for reuse.
void releaseLarge(std::vector<uint8_t>& buffer)
{
    if (buffer.capacity() > kKeptBufferBytes)
        std::vector<uint8_t>().swap(buffer);
}

// Each row filtered by the byte above it ("Up"): smooth fills pack well.
// Premultiplied pixels go through Qt's own conversion a band of rows at a
// time, which keeps page-sized copies away.
void pngRows(const QImage& image, bool opaque, std::vector<uint8_t>& rows)
{
    // Each PNG row is one filter byte followed by 3 (RGB) or 4 (RGBA) bytes per pixel, so an
    // opaque image 100 pixels wide gives a stride of 301.
    const int width = image.width(), channels = opaque ? 3 : 4;
    const std::size_t stride = std::size_t(width) * channels + 1;
    rows.resize(stride * std::size_t(image.height()));
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    // previous starts as zeros, so the first row's Up differences equal its own bytes, since PNG
    // treats the row above the first as zero.
    std::vector<uint8_t> previous(stride - 1, 0), current(stride - 1);
    constexpr int kBand = 16;
    QImage band;
    for (int y = 0; y < image.height(); ++y) {
        // Every 16th row wraps the next 16 or fewer rows of the source in a QImage without
        // copying, and converts only those rows to non-premultiplied ARGB32; y % kBand then
        // indexes into that band.
        if (premultiplied && y % kBand == 0)
            band = QImage(image.constScanLine(y), width, std::min(kBand, image.height() - y), image.bytesPerLine(),
                          image.format())
                       .convertToFormat(QImage::Format_ARGB32);
        const auto* pixels = reinterpret_cast<const QRgb*>(premultiplied ? band.constScanLine(y % kBand)
                                                                         : image.constScanLine(y));
        uint8_t* c = current.data();
        for (int x = 0; x < width; ++x, c += channels) {
            c[0] = uint8_t(qRed(pixels[x]));
            c[1] = uint8_t(qGreen(pixels[x]));
            c[2] = uint8_t(qBlue(pixels[x]));
            if (!opaque)
                c[3] = uint8_t(qAlpha(pixels[x]));
        }
        uint8_t* out = rows.data() + stride * std::size_t(y);
        *out++ = 2; // Up
        // Byte differences wrap modulo 256, and the decoder undoes them by adding the byte above.
        for (std::size_t i = 0; i < stride - 1; ++i)
            out[i] = uint8_t(current[i] - previous[i]);
        // The swap makes this row the row above for the next pass; current is fully overwritten on
        // that pass.
        previous.swap(current);
    }
}

// The PNG bits last decoded on this thread and the key of the image they gave.
struct DecodedPngBits {
    qint64 imageKey = 0;
    QByteArray bits;
};

DecodedPngBits& lastDecodedPng()
{
    thread_local DecodedPngBits last;
    return last;
}

std::uint32_t bigEndian32(const uint8_t* p)
{
    return qFromBigEndian<std::uint32_t>(p);
}

// PNGs as EncodeDibPng writes them (8-bit RGB or RGBA, rows unfiltered or
// filtered by the row above, not interlaced) decoded here at full speed;
// others give a null image, for Qt's reader.
QImage decodeOwnPng(QByteArrayView png)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const uint8_t*>(png.data());
    const std::size_t size = std::size_t(png.size());
    // 33 bytes covers the signature plus a whole IHDR chunk (length, type, 13 data bytes and CRC).
    if (size < 8 + 25 || std::memcmp(data, signature, 8) != 0)
        return {};
    std::size_t at = 8;
    const auto chunkLength = [&] { return bigEndian32(data + at); };
    if (chunkLength() != 13 || std::memcmp(data + at + 4, "IHDR", 4) != 0)
        return {};
    const uint8_t* header = data + at + 8;
    const std::uint32_t width = bigEndian32(header), height = bigEndian32(header + 4);
    const bool rgba = header[9] == 6;
    // Only bit depth 8, colour type 2 or 6, and zero compression, filter and interlace bytes are
    // handled here; anything else goes to Qt.
    if (header[8] != 8 || (header[9] != 2 && !rgba) || header[10] || header[11] || header[12] || width == 0
        || height == 0)
        return {};
    const std::size_t channels = rgba ? 4 : 3, stride = width * channels + 1;
    // Caps the decoded rows at 256 MiB, dividing instead of multiplying so that a huge height
    // cannot overflow.
    if (height > kLargestOwnPngBytes / stride)
        return {};
    std::vector<uint8_t>& rows = threadPngRows();
    // Trims the shared row buffer on every return, including the early null ones.
    const std::unique_ptr<std::vector<uint8_t>, void (*)(std::vector<uint8_t>*)> release(
        &rows, [](std::vector<uint8_t>* buffer) { releaseLarge(*buffer); });
    rows.resize(stride * height);
    inflate_state state;
    isal_inflate_init(&state);
    // ISAL_ZLIB makes the inflater expect the zlib header and trailer that IDAT data carries.
    state.crc_flag = ISAL_ZLIB;
    state.next_out = rows.data();
    state.avail_out = std::uint32_t(rows.size());
    // Steps past IHDR, then walks the chunks: 12 bytes of length, type and CRC surround each
    // payload. Only IDAT payloads go to the inflater, in order, into the one output buffer; other
    // chunks are skipped.
    for (at += 25; at + 12 <= size; at += 12 + std::size_t(chunkLength())) {
        const std::uint32_t length = chunkLength();
        // A chunk that claims more bytes than remain ends decoding with a null image.
        if (length > size - at - 12)
            return {};
        if (std::memcmp(data + at + 4, "IDAT", 4) != 0)
            continue;
        state.next_in = const_cast<uint8_t*>(data + at + 8);
        state.avail_in = length;
        if (isal_inflate(&state) != ISAL_DECOMP_OK)
            return {};
    }
    // The deflate stream must have ended and filled the row buffer exactly; otherwise the image
    // goes to Qt.
    if (state.block_state != ISAL_BLOCK_FINISH || state.avail_out != 0)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    const uint8_t* previous = nullptr;
    for (std::uint32_t y = 0; y < height; ++y) {
        uint8_t* row = rows.data() + stride * y;
        const uint8_t filter = *row++;
        // Up filter: add the byte above. The first row has no row above, so its bytes stay as
        // stored, the same as adding zero.
        if (filter == 2 && previous) {
            for (std::size_t i = 0; i + 1 < stride; ++i)
                row[i] = uint8_t(row[i] + previous[i]);
        } else if (filter != 0 && filter != 2) {
            // Any other filter type is not handled here, so such images fall back to Qt's reader.
            return {};
        }
        // previous points into the row just unfiltered, which the next Up row needs.
        previous = row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < width; ++x, row += channels)
            out[x] = qRgba(row[0], row[1], row[2], rgba ? row[3] : 255);
    }
    return image;
}

} // namespace

QByteArray DecodedPng(const QImage& image)
{
    const DecodedPngBits& last = lastDecodedPng();
    // Matches by QImage cacheKey, which changes when the image is modified. Only the last PNG
    // decoded on this thread is remembered, so decoding another PNG forgets the one before.
    return !image.isNull() && image.cacheKey() == last.imageKey ? last.bits : QByteArray();
}

QByteArray EncodeDibPng(const QImage& source)
{
    // Other formats are converted once, to ARGB32 or RGB32 depending on whether they have alpha,
    // so pngRows can read QRgb pixels.
    const bool direct = source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32
        || source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage image = direct ? source
                                : source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                                  : QImage::Format_RGB32);
    bool opaque = true;
    // Images without an alpha channel stay opaque without a scan. Otherwise the scan stops at the
    // first pixel below 255, so one translucent pixel makes the whole PNG RGBA.
    for (int y = 0; y < image.height() && opaque && image.hasAlphaChannel(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && opaque; ++x)
            opaque = qAlpha(pixels[x]) == 255;
    }
    std::vector<uint8_t>& rows = threadPngRows();
    pngRows(image, opaque, rows);
    QByteArray png = WritePng(image.width(), image.height(), !opaque, rows.data(), rows.size());
    // The trim comes after WritePng has built the PNG from the rows.
    releaseLarge(rows);
    return png;
}

std::optional<Dib> DecodeDib(QByteArrayView info, QByteArrayView bits, bool paletteIndices)
{
    // The header's first field is its own size and selects the layout. A size of 12 is the short
    // core header, with 16-bit sizes and 3-byte colour entries. A size of 40 or more, when info
    // holds it, is the longer header, with signed 32-bit sizes.
    const std::uint32_t headerSize = field(info, 0, 4);
    std::int64_t width, height;
    int bitCount;
    std::uint32_t compression = BI_RGB, colorsUsed = 0;
    int paletteEntrySize = 4;
    if (headerSize == 12) {
        width = field(info, 4, 2);
        height = field(info, 6, 2);
        bitCount = int(field(info, 10, 2));
        paletteEntrySize = 3;
    } else if (headerSize >= kBitmapInfoHeaderSize && headerSize <= std::uint32_t(info.size())) {
        width = std::int32_t(field(info, 4, 4));
        height = std::int32_t(field(info, 8, 4));
        bitCount = int(field(info, 14, 2));
        compression = field(info, 16, 4);
        colorsUsed = field(info, 32, 4);
    } else {
        throw EInvalidMetafile();
    }

    // PNG bits go first to the decoder above, and then to Qt's reader converted to ARGB32.
    if (compression == BI_PNG) {
        QImage image = decodeOwnPng(bits);
        if (image.isNull())
            image = QImage::fromData(bits).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull())
            return std::nullopt;
        // Remembers the bits so that DecodedPng can return them for this image while it stays
        // unchanged.
        lastDecodedPng() = {image.cacheKey(), bits.toByteArray()};
        // bottomUp still reports the sign of the header's height, although the PNG's own row order
        // gives the image.
        return Dib{image, height > 0};
    }
    if (compression == BI_JPEG) {
        QImage image = QImage::fromData(bits);
        if (image.isNull())
            return std::nullopt;
        return Dib{image.convertToFormat(QImage::Format_ARGB32), height > 0};
    }
    // Run-length data and palette-index colour tables are not drawn.
    if ((compression != BI_RGB && compression != BI_BITFIELDS) || paletteIndices)
        return std::nullopt;
    // A negative width, or a bit count other than 1, 4, 8, 16, 24 or 32, throws; zero sizes just
    // return nothing.
    if (width < 0 || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
        throw EInvalidMetafile();
    if (width == 0 || height == 0)
        return std::nullopt;
    const bool bottomUp = height > 0;
    // A negative height marks top-down rows, and its magnitude is the row count.
    const std::int64_t rows = bottomUp ? height : -height;
    // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12, and width 3 at
    // 1 bit gives 4.
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
    // Checks that rows * stride fits in bits without multiplying, so wild sizes throw instead of
    // overflowing.
    if (stride > bits.size() || rows > bits.size() / stride)
        throw EInvalidMetafile();

    // Masks follow a plain 40-byte header; later headers hold them inside.
    qsizetype tableOffset = headerSize;
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == BI_BITFIELDS) {
        if (bitCount != 16 && bitCount != 32)
            throw EInvalidMetafile();
        for (int i = 0; i < 3; ++i)
            masks[i] = field(info, 40 + 4 * i, 4);
        if (headerSize >= 56)
            masks[3] = field(info, 52, 4);
        if (headerSize == kBitmapInfoHeaderSize)
            tableOffset += 12;
    } else if (bitCount == 16) {
        // 16-bit BI_RGB is 5-5-5 with no alpha. 32-bit BI_RGB gets byte-order masks here, though
        // it takes the copy32 path below.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
    }

    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        // A colorsUsed of zero, or of at least 2^bitCount, means the full table: at 8 bits,
        // colorsUsed 20 reads 20 entries and 0 reads 256.
        const std::uint32_t entries = colorsUsed && colorsUsed < (1u << bitCount) ? colorsUsed : (1u << bitCount);
        palette.reserve(entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const qsizetype at = tableOffset + qsizetype(i) * paletteEntrySize;
            // Entries are stored blue, green, red, so byte 2 is red.
            palette.push_back(qRgb(int(field(info, at + 2, 1)), int(field(info, at + 1, 1)), int(field(info, at, 1))));
        }
    }

    QImage image(int(width), int(rows), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    // Uncompressed 32-bit rows are copied whole; every other format is unpacked pixel by pixel.
    if (bitCount == 32 && compression == BI_RGB) {
        copy32(image, bits.data(), stride, bottomUp);
        return Dib{image, bottomUp};
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    bool anyAlpha = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bits.data());
    for (std::int64_t y = 0; y < rows; ++y) {
        const unsigned char* row = data + stride * (bottomUp ? rows - 1 - y : y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (std::int64_t x = 0; x < width; ++x) {
            if (bitCount <= 8) {
                const std::int64_t bit = x * bitCount;
                // Packed indices fill each byte from its high bits. At 4 bits, x = 3 is bit 12, in
                // byte 1, with shift 8 - 4 - 4 = 0, which selects the low nibble. An index beyond
                // the table gives black.
                const unsigned index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                out[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                continue;
            }
            std::uint32_t pixel = 0;
            // Reads 2, 3 or 4 bytes as little-endian. A 24-bit pixel is stored blue, green, red,
            // so red ends up in bits 16 to 23.
            std::memcpy(&pixel, row + x * bitCount / 8, std::size_t(bitCount / 8));
            pixel = qFromLittleEndian(pixel);
            if (bitCount == 24) {
                out[x] = qRgb(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
                continue;
            }
            // Without an alpha mask, a is 0 for every pixel, and the pass below then makes every
            // pixel opaque.
            const int a = alpha(pixel);
            anyAlpha = anyAlpha || a != 0;
            out[x] = qRgba(red(pixel), green(pixel), blue(pixel), a);
        }
    }
    // The fourth byte is reserved in most writers: all zero means opaque.
    if (bitCount >= 16 && !anyAlpha) {
        for (int y = 0; y < image.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                out[x] |= 0xFF000000u;
        }
    }
    return Dib{image, bottomUp};
}

} // namespace vornal::emf
