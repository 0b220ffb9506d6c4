// The write-ahead log: a commit logs the byte ranges its pages changed, and a
// log of version 1 (whole pages) that a dead process left behind is still
// replayed.
#include "BtrvCrc.h"
#include "BtrvEngine.h"
#include "BtrvPatch.h"
#include "EngineClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace btrv;
using namespace enginetest;

namespace {

constexpr std::uint16_t kLogRecord = 100;

Bytes LogRow(std::uint32_t id)
{
    return Le(id, 4) + Bytes(8, char('A' + id % 7)) + Bytes(kLogRecord - 12, char('a' + id % 26));
}

std::filesystem::path LogRoot(const char* name)
{
    const auto root = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

// Inserts the rows from `first` to `last` and closes the file.
void InsertRows(const std::string& path, std::uint32_t first, std::uint32_t last)
{
    Engine engine;
    EngineClient c(engine);
    ASSERT_EQ(c.Open(path), 0);
    for (std::uint32_t id = first; id <= last; ++id)
        ASSERT_EQ(c.Simple(kOpInsert, LogRow(id)), 0) << id;
    ASSERT_EQ(c.Close(), 0);
}

// A log as version 1 wrote it: a whole-page frame for each page of `after`
// that differs from `before`, the last one marking the commit when `commit`.
Bytes VersionOneLog(const Bytes& before, const Bytes& after, bool commit)
{
    const std::uint32_t salt = 0x1234567u;
    Bytes header(32, '\0');
    auto* h = reinterpret_cast<std::uint8_t*>(header.data());
    std::memcpy(h, "VBTRVLOG", 8);
    Store32(h + 8, kPageSize);
    Store32(h + 12, salt);
    Store32(h + 28, Crc32(h, 28));
    std::vector<std::uint32_t> changed;
    for (std::uint32_t page = 0; page < after.size() / kPageSize; ++page)
        if (after.compare(page * kPageSize, kPageSize, before, std::min<std::size_t>(page * kPageSize, before.size()),
                          kPageSize) != 0)
            changed.push_back(page);
    Bytes log = header;
    std::uint32_t checksum = salt;
    for (std::size_t i = 0; i < changed.size(); ++i) {
        Bytes frame(16, '\0');
        auto* f = reinterpret_cast<std::uint8_t*>(frame.data());
        Store32(f, changed[i]);
        Store32(f + 4, commit && i + 1 == changed.size() ? std::uint32_t(after.size() / kPageSize) : 0);
        Store32(f + 8, salt);
        const Bytes page = after.substr(changed[i] * kPageSize, kPageSize);
        checksum = Crc32(page.data() + kPageBody, 4, Crc32(f, 12, checksum));
        Store32(f + 12, checksum);
        log += frame + page;
    }
    return log;
}

Bytes StateOf(const std::string& path)
{
    Engine engine;
    EngineClient c(engine);
    EXPECT_EQ(c.Open(path), 0);
    Bytes state = c.Snapshot();
    c.Close();
    return state;
}

} // namespace

TEST(BtrvPatch, RangesRebuildThePageAndStaySmall)
{
    using Page = std::vector<std::uint8_t>;
    const struct {
        const char* what;
        bool fromZeros;
        std::function<void(Page&)> change;
        std::size_t size; // of the ranges; 0: only bounded by a page
    } cases[] = {
        {"nothing changed", false, [](Page&) {}, 0},
        {"one byte", false, [](Page& p) { p[1000] ^= 1; }, 4 + 8},
        {"first and last byte", false, [](Page& p) { p[0] ^= 1, p[kPageSize - 1] ^= 1; }, 2 * (4 + 8)},
        {"a word apart: one range", false, [](Page& p) { p[0] ^= 1, p[16] ^= 1; }, 4 + 24},
        {"two words apart: two ranges", false, [](Page& p) { p[0] ^= 1, p[24] ^= 1; }, 2 * (4 + 8)},
        {"a new page from zeros", true, [](Page& p) { p[0] = 4, p[kPageSize - 4] = 9; }, 2 * (4 + 8)},
        {"every byte", false, [](Page& p) { for (auto& b : p) b ^= 0xFF; }, 4 + kPageSize},
        {"every third word", false, [](Page& p) { for (std::size_t i = 0; i < kPageSize; i += 24) p[i] ^= 1; }, 0},
        {"every other byte", false, [](Page& p) { for (std::size_t i = 0; i < kPageSize; i += 2) p[i] ^= 1; },
         4 + kPageSize},
    };
    for (const auto& c : cases) {
        Page before(kPageSize);
        for (std::size_t i = 0; i < kPageSize; ++i)
            before[i] = c.fromZeros ? 0 : std::uint8_t(i * 7 + 3);
        Page after = before;
        c.change(after);
        std::vector<std::uint8_t> ranges = {0xEE}; // appended after what is there
        AppendPatches(c.fromZeros ? nullptr : before.data(), after.data(), kPageSize, ranges);
        ASSERT_EQ(ranges.front(), 0xEE) << c.what;
        ranges.erase(ranges.begin());
        if (c.size) {
            EXPECT_EQ(ranges.size(), c.size) << c.what;
        }
        EXPECT_LE(ranges.size(), kPageSize + 4) << c.what;
        Page rebuilt = before;
        ASSERT_TRUE(ApplyPatches(ranges.data(), ranges.size(), rebuilt.data(), kPageSize)) << c.what;
        EXPECT_EQ(rebuilt, after) << c.what;
    }
    // ranges that do not parse or leave the page
    Page page(kPageSize);
    const std::vector<std::vector<std::uint8_t>> bad = {
        {0, 0, 8},                    // a cut range header
        {0, 0, 8, 0, 1, 2, 3},        // fewer bytes than its length
        {0xFC, 0x0F, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8}, // past the page's end
        {0x00, 0x10, 1, 0, 1},        // starts at the end
    };
    for (const auto& b : bad)
        EXPECT_FALSE(ApplyPatches(b.data(), b.size(), page.data(), kPageSize)) << b.size() << " bytes";
}

// The log of a run of single inserts holds what they changed, not whole pages.
TEST(EngineLog, AnInsertLogsItsChangedBytes)
{
    const auto root = LogRoot("btrvlogsize");
    const std::string path = (root / "file").string();
    Engine engine;
    EngineClient c(engine);
    ASSERT_EQ(c.Create(path, TwoKeySpec(kLogRecord)), 0);
    ASSERT_EQ(c.Open(path), 0);
    // each changes four pages (header, data, a leaf of each key); no checkpoint on the way
    constexpr std::uint32_t kRows = 500;
    for (std::uint32_t id = 1; id <= kRows; ++id)
        ASSERT_EQ(c.Simple(kOpInsert, LogRow(id)), 0) << id;
    EXPECT_LT(std::filesystem::file_size(path + ".vwal"), kRows * kPageSize) << "less than a page per insert";
    ASSERT_EQ(c.Close(), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".vwal"));
    std::filesystem::remove_all(root);
}

TEST(EngineLog, AVersionOneLogLeftBehindIsReplayedWhenCommitted)
{
    const auto root = LogRoot("btrvlogv1");
    const std::string path = (root / "file").string();
    {
        Engine engine;
        EngineClient c(engine);
        ASSERT_EQ(c.Create(path, TwoKeySpec(kLogRecord)), 0);
    }
    InsertRows(path, 1, 40);
    const Bytes before = ReadAll(path);
    const Bytes beforeState = StateOf(path);
    InsertRows(path, 41, 600);
    const Bytes after = ReadAll(path);
    const Bytes afterState = StateOf(path);
    ASSERT_GT(after.size(), before.size() + 10 * kPageSize);
    for (const bool commit : {true, false}) {
        WriteAll(path, before);
        WriteAll(path + ".vwal", VersionOneLog(before, after, commit));
        EXPECT_EQ(StateOf(path), commit ? afterState : beforeState) << "committed " << commit;
        EXPECT_EQ(ReadAll(path), commit ? after : before) << "committed " << commit;
        EXPECT_FALSE(std::filesystem::exists(path + ".vwal")) << "committed " << commit;
    }
    std::filesystem::remove_all(root);
}
