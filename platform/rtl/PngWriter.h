#pragma once
// PNG files of 8-bit RGB or RGBA rows, each a filter byte then its pixels,
// deflated at ISA-L's fastest level. The deflater's work space is kept per
// thread: pictures are written on any thread, and fresh page-sized buffers
// would cost more than the packing.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace vornal {

// rows holds height rows of 1 + width * (alpha ? 4 : 3) bytes. Throws
// std::runtime_error when the deflater fails.
QByteArray WritePng(std::uint32_t width, std::uint32_t height, bool alpha, const std::uint8_t* rows,
                    std::size_t size);

} // namespace vornal
