// A page's change as the byte ranges that differ: each range is its offset
// and length (2 bytes each, little-endian) followed by its new bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace btrv {

// Appends the ranges in which `now` differs from `before` (null: a page of
// zeros); both are `size` bytes, a multiple of 8 and at most 32 KiB. Never
// more than size + 4 bytes: a page changed all over is one range.
void AppendPatches(const std::uint8_t* before, const std::uint8_t* now, std::size_t size,
                   std::vector<std::uint8_t>& out);

// Writes the ranges into `page` of `size` bytes; false, with the page
// partly written, when they do not parse or do not fit.
bool ApplyPatches(const std::uint8_t* patches, std::size_t length, std::uint8_t* page, std::size_t size);

} // namespace btrv
