// The page cache: pages read once stay in memory as long as the file fits in
// the largest cache, so a second walk reads nothing from the file.
#include "BtrvPager.h"

#include <gtest/gtest.h>

#include <unistd.h>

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
