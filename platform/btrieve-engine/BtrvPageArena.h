// Page buffers carved from slabs that grow with use. Slabs of 2 MiB and more
// are aligned so that the kernel may back them with huge pages: a walk over a
// large file then meets far fewer page faults and TLB misses than with one
// heap block per page. A buffer given back is reused before a new one is
// carved; the slabs go back to the OS only on Clear or destruction.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace btrv {

class PageArena {
public:
    explicit PageArena(std::size_t pageSize) : pageSize_(pageSize) {}
    ~PageArena() { Clear(); }
    PageArena(const PageArena&) = delete;
    PageArena& operator=(const PageArena&) = delete;

    // A buffer of one page, its bytes undefined; throws std::bad_alloc when
    // no slab can be mapped.
    std::uint8_t* Take();
    void Give(std::uint8_t* page);
    // Unmaps every slab: every buffer taken before is invalid afterwards.
    void Clear();

private:
    struct Slab {
        void* base;
        std::size_t size;
    };
    bool Grow();

    std::size_t pageSize_;
    std::vector<Slab> slabs_;
    std::vector<std::uint8_t*> free_;
    std::uint8_t* next_ = nullptr; // the uncarved rest of the newest slab
    std::uint8_t* end_ = nullptr;
};

} // namespace btrv
