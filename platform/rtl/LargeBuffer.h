#pragma once
// Buffers of many megabytes, such as a whole file's text: their memory is
// asked for in large pages where the system offers them, so that filling
// them does not stop at every small page.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace vornal {

// Uninitialised buffers of size elements.
QByteArray LargeByteArray(qsizetype size);
QString LargeString(qsizetype size);

// Advice for memory about to be filled; nothing where it cannot be given.
void AdviseLargePages(void* data, qsizetype bytes);

// Memory of at least bytes that starts on a large-page boundary and asks for
// large pages, for a buffer filled soon after; plain memory where the system
// has no such pages. Freed with FreeLargePages and the same size.
inline constexpr std::size_t kLargePageBytes = std::size_t(2) << 20;
void* AllocateLargePages(std::size_t bytes);
void FreeLargePages(void* data, std::size_t bytes);

// An allocator that gives the advice for every allocation.
template <typename T>
struct LargePageAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = LargePageAllocator<U>;
    };
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&)
    {
    }
    T* allocate(std::size_t n)
    {
        T* data = std::allocator<T>::allocate(n);
        AdviseLargePages(data, qsizetype(n * sizeof(T)));
        return data;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

} // namespace vornal
