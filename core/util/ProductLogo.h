#pragma once
// The product logo of the web page headers and the designer's About box,
// painted once per size as PNG.
#include <QByteArray>

namespace vornal {

// A w x h picture (cached per size); safe on any thread.
QByteArray LogoPng(int w, int h);

} // namespace vornal
