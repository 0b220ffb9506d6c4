// CRC-32 (the zlib polynomial) for page and log checksums.
#pragma once

#include <cstddef>
#include <cstdint>

namespace btrv {

// Chained like zlib: passing an earlier result as `seed` continues the checksum over further
// bytes.
std::uint32_t Crc32(const void* data, std::size_t size, std::uint32_t seed = 0);

inline std::uint32_t Load32(const std::uint8_t* p)
{
    // Little-endian whatever the host's order: byte 0 is least significant, so bytes 01 02 03 04
    // load as 0x04030201.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t Load16(const std::uint8_t* p)
{
    // The shift is done in int and the result is then cut to 16 bits.
    return std::uint16_t(p[0] | p[1] << 8);
}
inline void Store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
inline void Store16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline std::uint64_t Load64(const std::uint8_t* p)
{
    // Low word first, matching Store64, so storing and then loading eight bytes gives back the
    // same value.
    return std::uint64_t(Load32(p)) | std::uint64_t(Load32(p + 4)) << 32;
}
inline void Store64(std::uint8_t* p, std::uint64_t v)
{
    Store32(p, std::uint32_t(v));
    Store32(p + 4, std::uint32_t(v >> 32));
}

} // namespace btrv
