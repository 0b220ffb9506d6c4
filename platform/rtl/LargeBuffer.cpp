#include "LargeBuffer.h"

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace vornal {

void AdviseLargePages(void* data, qsizetype bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // Only whole large pages inside the buffer; the ends stay as they are.
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t end = (start + std::uintptr_t(bytes)) & ~(kLargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    static_cast<void>(data);
    static_cast<void>(bytes);
#endif
}

QByteArray LargeByteArray(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    AdviseLargePages(bytes.data(), size);
    return bytes;
}

QString LargeString(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    AdviseLargePages(text.data(), size * qsizetype(sizeof(QChar)));
    return text;
}

} // namespace vornal
