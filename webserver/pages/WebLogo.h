#pragma once
// The product logo of the page headers, painted once as PNG.
#include <QByteArray>

namespace vornal::web {

// A w x h picture (cached per size); safe on any thread.
QByteArray LogoPng(int w, int h);

} // namespace vornal::web
