/*
 * Gives the engine its file access: a POSIX layer of positioned reads and writes with non-blocking
 * whole-file locks, and a CrashingIo wrapper for crash simulation. Each CrashingFile write, sync,
 * truncate, and each remove, asks CrashingIo::Spend first and is skipped when it returns false.
 * The write at which Spend first fails is torn, with half its bytes written. Reads, size and locks
 * always pass through to the real file.
 */
#include "BtrvIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace btrv {

namespace {

class PosixFile : public IoFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    long long ReadAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            // Loops because pread may return fewer bytes than asked; EINTR restarts, and a zero
            // return ends the loop at end of file with a short count.
            const ssize_t n = ::pread(fd_, static_cast<char*>(data) + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += std::size_t(n);
        }
        return (long long)done;
    }

    int WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n =
                ::pwrite(fd_, static_cast<const char*>(data) + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            done += std::size_t(n);
        }
        return 0;
    }

    // fdatasync flushes the file data, and metadata only where needed to read it back.
    int Sync() override { return ::fdatasync(fd_) == 0 ? 0 : errno; }
    int Truncate(std::uint64_t size) override { return ::ftruncate(fd_, off_t(size)) == 0 ? 0 : errno; }

    std::uint64_t Size() override
    {
        struct stat st {};
        return ::fstat(fd_, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    }

    bool Lock(OsLock mode) override
    {
        const int op = mode == OsLock::kNone ? LOCK_UN : mode == OsLock::kShared ? LOCK_SH : LOCK_EX;
        // LOCK_NB makes the call fail at once when another descriptor holds a conflicting lock, so
        // a false return means busy or error, never a wait.
        while (::flock(fd_, op | LOCK_NB) != 0)
            if (errno != EINTR)
                return false;
        return true;
    }

private:
    int fd_;
};

class PosixLayer : public IoLayer {
public:
    std::unique_ptr<IoFile> Open(const std::string& path, bool create, bool exclusiveCreate, int& error) override
    {
        int flags = O_RDWR | O_CLOEXEC;
        if (create)
            flags |= O_CREAT | (exclusiveCreate ? O_EXCL : 0);
        int fd = ::open(path.c_str(), flags, 0644);
        // Opening an existing file falls back to read-only when write access is denied or the
        // filesystem is read-only.
        if (fd < 0 && !create && (errno == EACCES || errno == EROFS))
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        struct stat st {};
        // Directories and other non-regular files are refused, all reported as EISDIR.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            error = EISDIR;
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd);
    }

    bool Exists(const std::string& path) override { return ::access(path.c_str(), F_OK) == 0; }
    void Remove(const std::string& path) override { ::unlink(path.c_str()); }
};

class CrashingFile : public IoFile {
public:
    CrashingFile(CrashingIo& io, std::unique_ptr<IoFile> inner) : io_(io), inner_(std::move(inner)) {}
    long long ReadAt(std::uint64_t offset, void* data, std::size_t size) override
    {
        return inner_->ReadAt(offset, data, size);
    }
    // The write that meets the limit is torn: only its first half arrives.
    int WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
    {
        // alive is taken before Spend, so only the write that exhausts the budget is torn, and
        // later writes write nothing. A skipped write still reports success.
        const bool alive = !io_.Crashed();
        if (io_.Spend())
            return inner_->WriteAt(offset, data, size);
        if (alive && size > 1)
            inner_->WriteAt(offset, data, size / 2);
        return 0;
    }
    int Sync() override { return io_.Spend() ? inner_->Sync() : 0; }
    int Truncate(std::uint64_t size) override { return io_.Spend() ? inner_->Truncate(size) : 0; }
    std::uint64_t Size() override { return inner_->Size(); }
    bool Lock(OsLock mode) override { return inner_->Lock(mode); }

private:
    CrashingIo& io_;
    std::unique_ptr<IoFile> inner_;
};

} // namespace

IoLayer& PosixIo()
{
    static PosixLayer layer;
    return layer;
}

std::unique_ptr<IoFile> CrashingIo::Open(const std::string& path, bool create, bool exclusiveCreate, int& error)
{
    // After the crash, creating a file that does not exist fails with EIO, while existing files
    // still open.
    if (Crashed() && create && !PosixIo().Exists(path)) {
        error = EIO;
        return nullptr;
    }
    auto inner = PosixIo().Open(path, create, exclusiveCreate, error);
    if (!inner)
        return nullptr;
    return std::make_unique<CrashingFile>(*this, std::move(inner));
}

bool CrashingIo::Exists(const std::string& path)
{
    return PosixIo().Exists(path);
}

void CrashingIo::Remove(const std::string& path)
{
    if (Spend())
        PosixIo().Remove(path);
}

} // namespace btrv
