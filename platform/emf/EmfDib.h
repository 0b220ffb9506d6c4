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

// The PNG bits the image was decoded from, when it is the last image DecodeDib
// decoded from PNG on this thread and is unchanged since; else empty.
QByteArray DecodedPng(const QImage& image);

// An image as PNG bits: 8-bit RGB when every pixel is opaque, else RGBA (not
// premultiplied).
QByteArray EncodeDibPng(const QImage& image);

} // namespace vornal::emf
