#include "EmfDib.h"

#include "EmfFormat.h"
#include "EmfReader.h"

#include <QSysInfo>
#include <QtEndian>
#include <bit>
#include <cstring>
#include <vector>

namespace vornal::emf {

namespace {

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

    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (mask) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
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
        const char* row = bits + stride * (bottomUp ? rows - 1 - y : y);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(out, row, std::size_t(width) * 4);
        } else {
            for (int x = 0; x < width; ++x)
                out[x] = qFromLittleEndian<std::uint32_t>(row + 4 * x);
        }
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

} // namespace

std::optional<Dib> DecodeDib(QByteArrayView info, QByteArrayView bits, bool paletteIndices)
{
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

    if (compression == BI_JPEG || compression == BI_PNG) {
        QImage image = QImage::fromData(bits);
        if (image.isNull())
            return std::nullopt;
        return Dib{image.convertToFormat(QImage::Format_ARGB32), height > 0};
    }
    if ((compression != BI_RGB && compression != BI_BITFIELDS) || paletteIndices)
        return std::nullopt;
    if (width < 0 || (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
        throw EInvalidMetafile();
    if (width == 0 || height == 0)
        return std::nullopt;
    const bool bottomUp = height > 0;
    const std::int64_t rows = bottomUp ? height : -height;
    const std::int64_t stride = (width * bitCount + 31) / 32 * 4;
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
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000;
    }

    std::vector<QRgb> palette;
    if (bitCount <= 8) {
        const std::uint32_t entries = colorsUsed && colorsUsed < (1u << bitCount) ? colorsUsed : (1u << bitCount);
        palette.reserve(entries);
        for (std::uint32_t i = 0; i < entries; ++i) {
            const qsizetype at = tableOffset + qsizetype(i) * paletteEntrySize;
            palette.push_back(qRgb(int(field(info, at + 2, 1)), int(field(info, at + 1, 1)), int(field(info, at, 1))));
        }
    }

    QImage image(int(width), int(rows), QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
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
                const unsigned index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                out[x] = index < palette.size() ? palette[index] : qRgb(0, 0, 0);
                continue;
            }
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + x * bitCount / 8, std::size_t(bitCount / 8));
            pixel = qFromLittleEndian(pixel);
            if (bitCount == 24) {
                out[x] = qRgb(int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF));
                continue;
            }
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
