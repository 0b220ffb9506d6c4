/*
 * Maps anonymous memory in slabs and hands out page-sized pieces of the newest slab in order. Give
 * pushes a buffer onto a free list, and Take pops the most recently given buffer before carving a
 * new one. Slabs of 2 MiB or more go through MapHuge.
 */
#include "BtrvPageArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace btrv {

namespace {

constexpr std::size_t kHugePage = 2u << 20;
constexpr std::size_t kFirstSlab = 64u << 10;
constexpr std::size_t kLargestSlab = 16u << 20;

// A mapping of `size` bytes aligned to a huge page, with the hint that the
// kernel back it with huge pages.
void* MapHuge(std::size_t size)
{
    // Over-mapping by one huge page guarantees an aligned start inside the mapping. The excess
    // before the start and after start + size is unmapped, so Clear can later unmap exactly size
    // bytes from base.
    void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned)
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* base = reinterpret_cast<void*>(aligned);
    madvise(base, size, MADV_HUGEPAGE);
    return base;
}

} // namespace

std::uint8_t* PageArena::Take()
{
    if (!free_.empty()) {
        std::uint8_t* page = free_.back();
        free_.pop_back();
        return page;
    }
    if (next_ == end_ && !Grow())
        throw std::bad_alloc();
    std::uint8_t* page = next_;
    next_ += pageSize_;
    return page;
}

void PageArena::Give(std::uint8_t* page)
{
    if (page)
        free_.push_back(page);
}

bool PageArena::Grow()
{
    // Sizes run 64 KiB, 128 KiB and so on up to 16 MiB, then stay at 16 MiB.
    const std::size_t size = slabs_.empty() ? kFirstSlab : std::min(2 * slabs_.back().size, kLargestSlab);
    void* base = nullptr;
    if (size >= kHugePage) {
        base = MapHuge(size);
    } else {
        base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            base = nullptr;
    }
    if (!base)
        return false;
    slabs_.push_back({base, size});
    next_ = static_cast<std::uint8_t*>(base);
    // Rounded down to whole pages; a leftover shorter than a page is never handed out.
    end_ = next_ + size / pageSize_ * pageSize_;
    return true;
}

void PageArena::Clear()
{
    for (const Slab& slab : slabs_)
        munmap(slab.base, slab.size);
    slabs_.clear();
    free_.clear();
    next_ = end_ = nullptr;
}

} // namespace btrv
