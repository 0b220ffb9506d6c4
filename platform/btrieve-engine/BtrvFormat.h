// Byte layout of the engine's pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace btrv::format {

// page types
constexpr std::uint8_t kDataPage = 1;
constexpr std::uint8_t kTailPage = 2;
constexpr std::uint8_t kFreePage = 3;
constexpr std::uint8_t kLeafPage = 4;
constexpr std::uint8_t kInnerPage = 5;

// header page
constexpr char kMagic[8] = {'V', 'B', 'T', 'R', 'V', 'D', 'A', 'T'};
// Version 2 files keep each tree page's own number in it and give float keys
// one zero (-0.0 is +0.0); version 1 files are read and written as before.
constexpr std::uint16_t kVersion = 2;
constexpr std::uint16_t kVersionWithoutPageNumbers = 1;
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kPageSizeAt = 10;
constexpr std::size_t kRecordLengthAt = 12;
constexpr std::size_t kFlagsAt = 14;
constexpr std::size_t kKeyCountAt = 16;
constexpr std::size_t kSegmentCountAt = 17;
constexpr std::size_t kPageCountAt = 20;
constexpr std::size_t kRecordCountAt = 24;
constexpr std::size_t kFreePagesAt = 28;
constexpr std::size_t kFreeSlotsAt = 32;
constexpr std::size_t kNextSeqAt = 36; // 8 bytes
constexpr std::size_t kHasOwnerAt = 44;
constexpr std::size_t kOwnerSaltAt = 48; // 16 bytes
constexpr std::size_t kOwnerHashAt = 64; // 32 bytes
constexpr std::size_t kFoldAt = 96;      // 256 bytes
constexpr std::size_t kRootsAt = 352;    // 4 bytes per key
constexpr std::size_t kSegmentsAt = 828; // 16 bytes per segment, the Stat layout

// data page: slots of 17 + record length bytes: used flag, insertion number
// (8), tail head page (4), tail length (4), the fixed record
constexpr std::size_t kDataCapacityAt = 2;
constexpr std::size_t kDataUsedAt = 4;
constexpr std::size_t kDataNextFreeAt = 8;
constexpr std::size_t kDataInChainAt = 12;
constexpr std::size_t kSlotsAt = 16;
constexpr std::size_t kSlotSeqAt = 1;
constexpr std::size_t kSlotTailAt = 9;
constexpr std::size_t kSlotTailLengthAt = 13;
constexpr std::size_t kSlotRecordAt = 17;

// tail page: next page, the owning record's address, data
constexpr std::size_t kTailNextAt = 4;
constexpr std::size_t kTailOwnerAt = 8;
constexpr std::size_t kTailDataAt = 12;

// free page
constexpr std::size_t kFreeNextAt = 4;

// tree pages: key number, entry count, next and previous leaf, the page's own
// number (0 in pages of version 1 files); an inner page holds child 0, then
// (entry, child) pairs
constexpr std::size_t kTreeKeyAt = 1;
constexpr std::size_t kTreeCountAt = 2;
constexpr std::size_t kTreeNextAt = 4;
constexpr std::size_t kTreePrevAt = 8;
constexpr std::size_t kTreePageAt = 12;
constexpr std::size_t kTreeEntriesAt = 16;
constexpr std::size_t kInnerEntriesAt = 20;

} // namespace btrv::format
