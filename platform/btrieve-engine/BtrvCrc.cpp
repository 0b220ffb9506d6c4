#include "BtrvCrc.h"

#include <isa-l/crc.h>

namespace btrv {

// zlib's CRC-32, chained the same way; ISA-L's runs on the processor's
// carry-less multiply where it has one.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t seed)
{
    return crc32_gzip_refl(seed, static_cast<const unsigned char*>(data), size);
}

} // namespace btrv
