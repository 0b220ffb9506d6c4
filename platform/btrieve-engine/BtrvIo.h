// The engine's file I/O: every read, write, sync and OS lock passes through an
// IoLayer, so that tests can stop the engine's writes after the n-th one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace btrv {

enum class OsLock { kNone, kShared, kExclusive };

class IoFile {
public:
    virtual ~IoFile() = default;
    // Bytes read; fewer at the end of the file, -1 on an error.
    virtual long long ReadAt(std::uint64_t offset, void* data, std::size_t size) = 0;
    // 0, or an errno value.
    virtual int WriteAt(std::uint64_t offset, const void* data, std::size_t size) = 0;
    virtual int Sync() = 0;
    virtual int Truncate(std::uint64_t size) = 0;
    virtual std::uint64_t Size() = 0;
    // Takes or changes the process's lock without waiting; false when another
    // process holds a lock that conflicts.
    virtual bool Lock(OsLock mode) = 0;
};

class IoLayer {
public:
    virtual ~IoLayer() = default;
    // Null with errno-style `error` set when the file cannot be opened.
    virtual std::unique_ptr<IoFile> Open(const std::string& path, bool create, bool exclusiveCreate,
                                         int& error) = 0;
    virtual bool Exists(const std::string& path) = 0;
    virtual void Remove(const std::string& path) = 0;
};

// The real files.
IoLayer& PosixIo();

// Passes everything to PosixIo until `limit` writes, syncs and truncations
// have happened; from then on it behaves like a process that died at that
// instant (the write that meets the limit arrives half): nothing more
// reaches the files, and the engine is not told.
class CrashingIo : public IoLayer {
public:
    explicit CrashingIo(long long limit) : left_(limit) {}
    std::unique_ptr<IoFile> Open(const std::string& path, bool create, bool exclusiveCreate, int& error) override;
    bool Exists(const std::string& path) override;
    void Remove(const std::string& path) override;
    bool Crashed() const { return left_ < 0; }
    // Counts a change; false once the limit is passed.
    bool Spend() { return --left_ >= 0; }

private:
    long long left_;
};

} // namespace btrv
