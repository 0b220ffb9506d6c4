#pragma once
// PNG writing tuned for painted charts: flat colours and few gradients. Opaque
// pictures are written as 8-bit RGB, others as 8-bit RGBA (not premultiplied);
// rows go unfiltered, the data through a fast deflate level. Any PNG reader
// decodes the result to the same pixels.
#include <QByteArray>
#include <QImage>

namespace vornal {

// Empty for a null image.
QByteArray encodePng(const QImage& image);

} // namespace vornal
