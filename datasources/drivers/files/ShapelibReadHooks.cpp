/*
 * Gives shapelib read-only file hooks whose handle is a heap-allocated BufferedFile cast to
 * SAFile. Seek and tell only move or report a position kept in the struct. Reads copy from the
 * block last fetched with pread, and fetch a new block at the position only when the position
 * falls outside that block, so nearby reads after seeks touch the disk once per block. Open
 * creates the struct and close closes the descriptor and frees it; write and flush do nothing.
 */
#include "ShapelibReadHooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vornal {

namespace {

constexpr size_t kReadBlock = 16 * 1024;

// An open file, and the block of it last read from position start.
struct BufferedFile {
    int handle = -1;
    // The offset the next read starts from; seeks change only this.
    SAOffset position = 0;
    // start and filled mark the bytes the block holds, from start up to start + filled.
    SAOffset start = 0;
    size_t filled = 0;
    std::vector<char> block = std::vector<char>(kReadBlock);
};

BufferedFile& Of(SAFile file)
{
    return *reinterpret_cast<BufferedFile*>(file);
}

SAFile BufferedOpen(const char* name, const char* access)
{
    // A mode that does not start with r, or that holds a +, is refused, so these hooks never open
    // a file for writing.
    if (!access || access[0] != 'r' || std::strchr(access, '+'))
        return nullptr;
    const int handle = ::open(name, O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return nullptr;
    auto* file = new BufferedFile();
    file->handle = handle;
    return reinterpret_cast<SAFile>(file);
}

// Reads the block at the position; false at the end of the file or on an error.
bool Refill(BufferedFile& file)
{
    ssize_t read = 0;
    do {
        // pread reads at the given offset without moving the descriptor's own offset, so a seek
        // never needs a system call.
        read = ::pread(file.handle, file.block.data(), file.block.size(), off_t(file.position));
    } while (read < 0 && errno == EINTR);
    if (read <= 0)
        return false;
    file.start = file.position;
    file.filled = size_t(read);
    return true;
}

SAOffset BufferedRead(void* to, SAOffset size, SAOffset count, SAFile handle)
{
    BufferedFile& file = Of(handle);
    if (size == 0)
        return 0;
    const SAOffset wanted = size * count;
    SAOffset done = 0;
    while (done < wanted) {
        // Example: a block read at start 0 with filled 16384; a seek to 20000 falls outside it, so
        // the next read refills from 20000.
        const bool inBlock = file.position >= file.start && file.position - file.start < file.filled;
        if (!inBlock && !Refill(file))
            break;
        const SAOffset at = file.position - file.start;
        const SAOffset part = std::min<SAOffset>(wanted - done, file.filled - at);
        std::memcpy(static_cast<char*>(to) + done, file.block.data() + at, part);
        done += part;
        file.position += part;
    }
    // Counts whole items only: size 4 and count 3 with 10 bytes left gives 2, though position has
    // already moved on by 10.
    return done / size;
}

SAOffset RefuseWrite(void*, SAOffset, SAOffset, SAFile)
{
    return 0;
}

SAOffset BufferedSeek(SAFile handle, SAOffset offset, int whence)
{
    BufferedFile& file = Of(handle);
    if (whence == SEEK_SET) {
        file.position = offset;
    } else if (whence == SEEK_CUR) {
        file.position += offset;
    } else {
        struct stat status {};
        if (::fstat(file.handle, &status) != 0)
            return SAOffset(-1);
        // Any whence other than SEEK_SET or SEEK_CUR counts from the end, taking the size from
        // fstat.
        file.position = SAOffset(status.st_size) + offset;
    }
    // 0 on success; the position is not checked against the size, and a read past the end returns
    // 0 items.
    return 0;
}

SAOffset BufferedTell(SAFile handle)
{
    return Of(handle).position;
}

int NothingToFlush(SAFile)
{
    return 0;
}

int BufferedClose(SAFile handle)
{
    BufferedFile* file = &Of(handle);
    const int result = ::close(file->handle);
    delete file;
    return result;
}

} // namespace

SAHooks BufferedReadHooks()
{
    SAHooks hooks{};
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = BufferedOpen;
    hooks.FRead = BufferedRead;
    hooks.FWrite = RefuseWrite;
    hooks.FSeek = BufferedSeek;
    hooks.FTell = BufferedTell;
    hooks.FFlush = NothingToFlush;
    hooks.FClose = BufferedClose;
    return hooks;
}

} // namespace vornal
