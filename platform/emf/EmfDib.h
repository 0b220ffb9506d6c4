#pragma once
// Device-independent bitmaps as stored in metafile records: a BITMAPINFO part
// (header, masks, colour table) and the pixel bits.
#include <QByteArrayView>
#include <QImage>
#include <optional>

namespace vornal::emf {

struct Dib {
    QImage image;   // top-down, ARGB32
    bool bottomUp;  // rows were stored bottom row first
};

// Decodes a bitmap. Returns nothing for kinds that are not drawn (run-length
// encoded, palette-index colours, an empty bitmap); raises EInvalidMetafile
// when the header, colour table or bits do not fit the sizes given.
std::optional<Dib> DecodeDib(QByteArrayView info, QByteArrayView bits, bool paletteIndices);

// An image of 32-bit pixels (RGB32 or ARGB32, not premultiplied) as PNG bits:
// 8-bit RGB when every pixel is opaque, else RGBA.
QByteArray EncodeDibPng(const QImage& image);

} // namespace vornal::emf
