#include "BtrvCrc.h"

#include <zlib.h>

namespace btrv {

std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t seed)
{
    return std::uint32_t(crc32_z(seed, static_cast<const Bytef*>(data), size));
}

} // namespace btrv
