/*
 * Encodes a page's change as ranges of offset, length and new bytes, and applies such ranges back.
 * AppendPatches compares the two copies eight bytes at a time and skips a whole 64-byte block with
 * one memcmp when it is equal. It merges changed words whose gap is at most kJoinGap bytes into
 * one range. It appends to `out` without clearing it, so one buffer can collect the ranges of
 * several pages. ApplyPatches checks each range against both the patch buffer and the page before
 * copying it.
 */
#include "BtrvPatch.h"

#include "BtrvCrc.h"

#include <cstring>

namespace btrv {

namespace {

// Two changed runs closer than this become one range (a range costs 4 bytes).
constexpr std::size_t kJoinGap = 8;
// Bytes compared at once before looking at the words within.
constexpr std::size_t kBlock = 64;
constexpr std::size_t kMaxSize = 32768;
// A null `before` is compared against this array, so `size` must not exceed kMaxSize.
constexpr std::uint8_t kZeros[kMaxSize] = {};

bool WordDiffers(const std::uint8_t* before, const std::uint8_t* now, std::size_t at)
{
    std::uint64_t a, b;
    std::memcpy(&a, before + at, 8);
    std::memcpy(&b, now + at, 8);
    return a != b;
}

void AppendRange(const std::uint8_t* now, std::size_t begin, std::size_t end, std::vector<std::uint8_t>& out)
{
    const std::size_t at = out.size();
    out.resize(at + 4 + (end - begin));
    Store16(out.data() + at, std::uint16_t(begin));
    Store16(out.data() + at + 2, std::uint16_t(end - begin));
    std::memcpy(out.data() + at + 4, now + begin, end - begin);
}

} // namespace

void AppendPatches(const std::uint8_t* before, const std::uint8_t* now, std::size_t size,
                   std::vector<std::uint8_t>& out)
{
    if (!before)
        before = kZeros;
    const std::size_t start = out.size();
    std::size_t begin = 0, end = 0; // the open run; empty when begin == end
    for (std::size_t at = 0; at < size; at += 8) {
        // The block shortcut is taken only at a block boundary with a whole block left. The added
        // kBlock - 8 plus the loop's own += 8 moves `at` to the next block.
        if (at % kBlock == 0 && size - at >= kBlock && std::memcmp(before + at, now + at, kBlock) == 0) {
            at += kBlock - 8;
            continue;
        }
        if (!WordDiffers(before, now, at))
            continue;
        // Example: with a run ending at 16, a changed word at 32 leaves a gap of 16, so [begin,16)
        // is emitted and a new run starts at 32. A changed word at 24 leaves a gap of 8 and joins
        // the run, carrying the equal bytes 16..24 along.
        if (begin != end && at - end > kJoinGap) {
            AppendRange(now, begin, end, out);
            begin = at;
        } else if (begin == end) {
            begin = at;
        }
        end = at + 8;
    }
    if (begin != end)
        AppendRange(now, begin, end, out);
    // Scattered changes can cost more range headers than they save. Past size + 4 bytes, the
    // output is replaced by one range covering the whole page.
    if (out.size() - start > size + 4) {
        out.resize(start);
        AppendRange(now, 0, size, out);
    }
}

bool ApplyPatches(const std::uint8_t* patches, std::size_t length, std::uint8_t* page, std::size_t size)
{
    std::size_t at = 0;
    while (at < length) {
        if (length - at < 4)
            return false;
        const std::size_t offset = Load16(patches + at), n = Load16(patches + at + 2);
        at += 4;
        // Each test subtracts rather than adds, so no sum can overflow: n against the bytes left,
        // then offset against size, then n against the room after offset.
        if (n > length - at || offset > size || n > size - offset)
            return false;
        std::memcpy(page + offset, patches + at, n);
        at += n;
    }
    return true;
}

} // namespace btrv
