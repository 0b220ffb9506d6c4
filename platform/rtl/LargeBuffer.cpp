/*
 * Gets large-page backing for big buffers in two ways. One is advice on memory already allocated,
 * covering only the whole 2 MiB pages inside it; the other is a mapping of its own that starts on
 * a large-page boundary. Where MADV_HUGEPAGE is unavailable, the advice does nothing and
 * allocation falls back to malloc and free.
 */
#include "LargeBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace vornal {

void AdviseLargePages(void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the buffer; the ends stay as they are.
    constexpr std::uintptr_t kLargePage = kLargePageBytes;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // begin rounds the start up to 2 MiB and end rounds the finish down. A 5 MiB buffer at 3 MiB
    // gives begin 4 MiB and end 8 MiB, so only those two pages are advised.
    const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(bytes)) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
namespace {
std::size_t WholeSmallPages(std::size_t bytes)
{
    constexpr std::size_t kSmallPage = 4096;
    return (bytes + kSmallPage - 1) & ~(kSmallPage - 1);
}
} // namespace

// A mapping one large page longer than asked, trimmed to the aligned part, so
// that every whole large page of it can be a large page.
void* AllocateLargePages(std::size_t bytes)
{
    // Rounding up to 4096 gives the same length that FreeLargePages passes to munmap.
    bytes = WholeSmallPages(bytes);
    const std::size_t span = bytes + kLargePageBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // If the mapping starts 1 MiB past a boundary, begin lies 1 MiB in and that first MiB is
    // unmapped. The tail beyond begin + bytes is unmapped as well, leaving exactly bytes at an
    // aligned address.
    const std::uintptr_t begin = (start + kLargePageBytes - 1) & ~std::uintptr_t(kLargePageBytes - 1);
    const std::uintptr_t end = begin + bytes;
    if (begin > start)
        munmap(mapped, begin - start);
    if (start + span > end)
        munmap(reinterpret_cast<void*>(end), start + span - end);
    madvise(reinterpret_cast<void*>(begin), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(begin);
}

void FreeLargePages(void* data, std::size_t bytes)
{
    if (data)
        munmap(data, WholeSmallPages(bytes));
}
#else
void* AllocateLargePages(std::size_t bytes)
{
    void* data = std::malloc(bytes);
    if (!data)
        throw std::bad_alloc();
    return data;
}

void FreeLargePages(void* data, std::size_t)
{
    std::free(data);
}
#endif

QByteArray LargeByteArray(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    AdviseLargePages(bytes.data(), size);
    return bytes;
}

QString LargeString(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    // The advice takes bytes, so the length is the count of UTF-16 units times two.
    AdviseLargePages(text.data(), size * qsizetype(sizeof(QChar)));
    return text;
}

} // namespace vornal
