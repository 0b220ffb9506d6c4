// The page cache: pages read once stay in memory as long as the file fits in
// the largest cache, so a second walk reads nothing from the file; buffers
// that changes give back come back clean.
#include "BtrvPager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace btrv;

namespace {

// PosixIo with the page reads counted.
class CountingIo : public IoLayer {
public:
    long long reads = 0;

    std::unique_ptr<IoFile> Open(const std::string& path, bool create, bool exclusiveCreate, int& error) override
    {
        std::unique_ptr<IoFile> file = PosixIo().Open(path, create, exclusiveCreate, error);
        return file ? std::make_unique<File>(std::move(file), reads) : nullptr;
    }
    bool Exists(const std::string& path) override { return PosixIo().Exists(path); }
    void Remove(const std::string& path) override { PosixIo().Remove(path); }

private:
    class File : public IoFile {
    public:
        File(std::unique_ptr<IoFile> file, long long& reads) : file_(std::move(file)), reads_(reads) {}
        long long ReadAt(std::uint64_t offset, void* data, std::size_t size) override
        {
            ++reads_;
            return file_->ReadAt(offset, data, size);
        }
        int WriteAt(std::uint64_t offset, const void* data, std::size_t size) override
        {
            return file_->WriteAt(offset, data, size);
        }
        int Sync() override { return file_->Sync(); }
        int Truncate(std::uint64_t size) override { return file_->Truncate(size); }
        std::uint64_t Size() override { return file_->Size(); }
        bool Lock(OsLock mode) override { return file_->Lock(mode); }

    private:
        std::unique_ptr<IoFile> file_;
        long long& reads_;
    };
};

constexpr std::uint32_t kPages = 200;

void WritePages(const std::string& path)
{
    Pager pager(PosixIo(), {});
    ASSERT_EQ(pager.Open(path, true), kOk);
    pager.BeginOperation();
    for (std::uint32_t n = 0; n < kPages; ++n) {
        std::uint32_t page = 0;
        std::uint8_t* data = nullptr;
        ASSERT_EQ(pager.Append(page, data), kOk);
        data[0] = std::uint8_t(n);
    }
    ASSERT_EQ(pager.EndOperation(false), kOk);
    ASSERT_EQ(pager.Close(), kOk);
}

// File reads of the second of two walks over every page, each read trimmed.
long long SecondWalkReads(const std::string& path, PagerOptions options)
{
    CountingIo io;
    Pager pager(io, options);
    EXPECT_EQ(pager.Open(path, false), kOk);
    long long before = 0;
    for (int walk = 0; walk < 2; ++walk) {
        before = io.reads;
        for (std::uint32_t n = 0; n < kPages; ++n) {
            const std::uint8_t* data = nullptr;
            EXPECT_EQ(pager.Read(n, data), kOk);
            EXPECT_EQ(data[0], std::uint8_t(n));
            pager.Trim();
        }
    }
    EXPECT_EQ(pager.Close(), kOk);
    return io.reads - before;
}

} // namespace

TEST(BtrvPagerCache, GrowsWithTheFileUpToItsBound)
{
    const auto folder = std::filesystem::temp_directory_path() / ("btrvcache" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "pages.btr").string();
    WritePages(path);
    EXPECT_EQ(SecondWalkReads(path, {.cachePages = 16, .maxCachePages = 1000}), 0);
    // A bound below the file: the walk reads again what it dropped.
    EXPECT_GT(SecondWalkReads(path, {.cachePages = 16, .maxCachePages = 32}), kPages / 2);
    EXPECT_GT(SecondWalkReads(path, {.cachePages = 16, .maxCachePages = 0}), kPages / 2);
    std::filesystem::remove_all(folder);
}

// Changes undone (an operation rolled back, a transaction aborted) give their
// buffers back: the cache holds what it held before, the changed page reads as
// committed, and a page appended afterwards in a reused buffer reads as zeros.
TEST(BtrvPagerCache, UndoneChangesGiveBackTheirBuffers)
{
    const auto folder = std::filesystem::temp_directory_path() / ("btrvundo" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "pages.btr").string();
    WritePages(path);
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted transaction" : "rolled back operation");
        Pager pager(PosixIo(), {});
        ASSERT_EQ(pager.Open(path, false), kOk);
        const std::uint8_t* read = nullptr;
        ASSERT_EQ(pager.Read(5, read), kOk);
        const std::size_t cached = pager.CachedPages();
        for (int round = 0; round < 3; ++round) {
            pager.BeginOperation();
            std::uint8_t* data = nullptr;
            ASSERT_EQ(pager.Write(5, data), kOk);
            data[0] = 0xEE;
            for (int n = 0; n < 8; ++n) {
                std::uint32_t page = 0;
                ASSERT_EQ(pager.Append(page, data), kOk);
                EXPECT_EQ(page, kPages + std::uint32_t(n));
                EXPECT_EQ(std::count(data, data + kPageSize, 0), std::ptrdiff_t(kPageSize));
                std::memset(data, 0xAB, kPageSize);
            }
            if (abort) {
                ASSERT_EQ(pager.EndOperation(true), kOk);
                pager.AbortTransaction();
            } else {
                pager.RollbackOperation();
            }
            EXPECT_EQ(pager.CachedPages(), cached);
            EXPECT_EQ(pager.PageCount(), kPages);
            EXPECT_FALSE(pager.HasPendingChanges());
            ASSERT_EQ(pager.Read(5, read), kOk);
            EXPECT_EQ(read[0], 5);
        }
        EXPECT_EQ(pager.Close(), kOk);
    }
    std::filesystem::remove_all(folder);
}
