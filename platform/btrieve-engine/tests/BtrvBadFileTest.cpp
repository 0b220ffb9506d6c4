// Damaged and cut files give statuses, at open or at the operation that meets
// the damage, never a crash or a hang, and reading them changes nothing.
#include "BtrvCrc.h"
#include "BtrvEngine.h"
#include "BtrvFormat.h"
#include "EngineClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace btrv;
using namespace enginetest;

namespace {

// A fixture row has a 4-byte id, 8 letters and 8 filler bytes.
constexpr std::uint16_t kBadFileRecord = 20;

// zlib's CRC-32 a bit at a time, as every file's checksums were written.
std::uint32_t ReferenceCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t seed)
{
    // The seed is inverted on entry and the result inverted on exit, so a previous result chains:
    // Crc32 of a then b equals Crc32 of b seeded with Crc32 of a.
    std::uint32_t crc = ~seed;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The page and log checksums stay those of the files written before: the
// standard check value, and every length, alignment and chained seed.
TEST(BtrvChecksum, IsZlibsCrc32AtEveryLengthAndSeed)
{
    // 0xCBF43926 is the published CRC-32 check value for "123456789".
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    std::vector<std::uint8_t> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i * 131 + (i >> 7));
    for (const std::size_t size : {0, 1, 4, 15, 16, 63, 64, 255, 4092, 4096, 65537})
        for (const std::size_t offset : {0, 1, 7})
            for (const std::uint32_t seed : {0u, 1u, 0x5A17u, 0xFFFFFFFFu})
                EXPECT_EQ(Crc32(bytes.data() + offset, size, seed), ReferenceCrc32(bytes.data() + offset, size, seed))
                    << size << " bytes from " << offset << ", seed " << seed;
}

std::uint8_t* PageAt(Bytes& file, std::uint32_t page)
{
    // Page n starts at n * kPageSize; the page must lie inside the file.
    return reinterpret_cast<std::uint8_t*>(file.data()) + std::size_t(page) * kPageSize;
}

void Reseal(Bytes& file, std::uint32_t page)
{
    std::uint8_t* p = PageAt(file, page);
    // The checksum of the first kPageBody bytes is stored right after them. A spoiled and resealed
    // page therefore passes its checksum, and the engine has to catch the damage by structure.
    Store32(p + kPageBody, Crc32(p, kPageBody));
}

// The first page of a type (optionally of a tree of key 1), or 0.
std::uint32_t FindPage(Bytes& file, std::uint8_t type)
{
    // Page 0 is the header and is skipped. Types below kLeafPage match any page, while tree pages
    // must belong to key 1.
    for (std::uint32_t page = 1; page < file.size() / kPageSize; ++page)
        if (PageAt(file, page)[0] == type && (type < format::kLeafPage || PageAt(file, page)[format::kTreeKeyAt] == 1))
            return page;
    return 0;
}

// The leaves of key 1 in their chain's order.
std::vector<std::uint32_t> LeafChain(Bytes& file)
{
    std::vector<std::uint32_t> chain;
    for (std::uint32_t page = 1; page < file.size() / kPageSize; ++page)
        if (PageAt(file, page)[0] == format::kLeafPage && PageAt(file, page)[format::kTreeKeyAt] == 1 &&
            Load32(PageAt(file, page) + format::kTreePrevAt) == 0)
            chain.push_back(page);
    // From the head, the one leaf of key 1 with no previous link, the walk follows next links. It
    // is capped at the page count so that a looping chain still ends.
    while (chain.size() < file.size() / kPageSize && Load32(PageAt(file, chain.back()) + format::kTreeNextAt) != 0)
        chain.push_back(Load32(PageAt(file, chain.back()) + format::kTreeNextAt));
    return chain;
}

// A file with 1000 rows; every 100th has a tail of three pages.
std::string MakeFixture(const std::filesystem::path& root)
{
    const std::string path = (root / "fixture").string();
    Engine engine;
    EngineClient c(engine);
    EXPECT_EQ(c.Create(path, TwoKeySpec(kBadFileRecord)), 0);
    EXPECT_EQ(c.Open(path), 0);
    for (std::uint32_t id = 1; id <= 1000; ++id) {
        Bytes row = Le(id, 4) + Bytes(8, char('A' + id % 26)) + Bytes(kBadFileRecord - 12, 'r');
        if (id % 100 == 0)
            row += Bytes(10000, 't');
        EXPECT_EQ(c.Simple(kOpInsert, row), 0);
    }
    EXPECT_EQ(c.Close(), 0);
    return path;
}

// Opens and walks the file every way; the statuses met.
std::vector<std::int16_t> Walk(const std::string& path)
{
    // A fresh Engine for each walk means no state carries over from the previous walk or case.
    Engine engine;
    EngineClient c(engine);
    std::vector<std::int16_t> met;
    const std::int16_t opened = c.Open(path);
    met.push_back(opened);
    if (opened != 0)
        return met;
    // No walk of the 1000 rows (and the one inserted) takes more steps.
    auto run = [&](std::uint16_t first, std::uint16_t next, std::int8_t key) {
        std::int16_t s = c.Get(first, key);
        int steps = 0;
        // The first Get and every successful next are counted. For the 1001 rows of the clean
        // file, 1000 nexts succeed, and the 1001st returns end of file, so steps is 1001.
        for (; s == 0 && steps < 5000; ++steps)
            s = c.Get(next, key);
        EXPECT_LE(steps, 1001) << "an endless walk, key " << int(key);
        // On an intact file each walk ends with kEndOfFile, which is what is recorded.
        met.push_back(s);
    };
    // Key -1 steps in physical order, while keys 0 and 1 walk their trees both ways.
    run(kOpStepFirst, kOpStepNext, -1);
    run(kOpStepLast, kOpStepPrevious, -1);
    for (std::int8_t key : {0, 1}) {
        run(kOpGetFirst, kOpGetNext, key);
        run(kOpGetLast, kOpGetPrevious, key);
    }
    Bytes insert = Le(5000, 4) + Bytes(kBadFileRecord - 4, 'n');
    met.push_back(c.Simple(kOpInsert, insert));
    c.Close();
    return met;
}

bool Met(const std::vector<std::int16_t>& statuses, std::int16_t status)
{
    return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
}

} // namespace

TEST(EngineBadFiles, TableOfDamage)
{
    const auto root = std::filesystem::temp_directory_path() / ("btrvbad" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string fixture = MakeFixture(root);
    // The clean walk also inserts a row, so good holds 1001 rows, and every damage case starts
    // from these bytes.
    ASSERT_EQ(Walk(fixture).back(), 0) << "the clean file walks and takes an insert";
    const Bytes good = ReadAll(fixture);

    // Each case names the damage, spoils a copy of the file, and gives a status expected anywhere
    // among those the walk meets.
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> spoil;
        std::int16_t status;
    };
    const std::vector<Damage> table = {
        {"magic", [](Bytes& f) { PageAt(f, 0)[0] = 'X'; }, kNotAnEngineFile},
        {"header checksum", [](Bytes& f) { PageAt(f, 0)[2000] ^= 1; }, kDamagedFile},
        {"data page checksum", [](Bytes& f) { PageAt(f, FindPage(f, format::kDataPage))[100] ^= 1; }, kDamagedFile},
        {"inner page pointing to itself",
         [](Bytes& f) {
             const std::uint32_t page = FindPage(f, format::kInnerPage);
             // The inner page's leading child now names the inner page itself, which the descent
             // rejects because the child equals the page.
             Store32(PageAt(f, page) + format::kTreeEntriesAt, page);
             Reseal(f, page);
         },
         kDamagedFile},
        {"leaf chained to itself",
         [](Bytes& f) {
             const std::uint32_t page = FindPage(f, format::kLeafPage);
             // Both links of the leaf point at itself, which the link walk rejects as next equal
             // to page.
             Store32(PageAt(f, page) + format::kTreeNextAt, page);
             Store32(PageAt(f, page) + format::kTreePrevAt, page);
             Reseal(f, page);
         },
         kDamagedFile},
        {"two leaves swapped, both sealed",
         [](Bytes& f) {
             const std::vector<std::uint32_t> chain = LeafChain(f);
             ASSERT_GE(chain.size(), 3u);
             // The first and third leaves trade bytes. Each checksum still holds, but each stored
             // page number no longer matches the position.
             std::swap_ranges(PageAt(f, chain[0]), PageAt(f, chain[0]) + kPageSize, PageAt(f, chain[2]));
         },
         kDamagedFile},
        {"leaf chain A to B to A",
         [](Bytes& f) {
             const std::vector<std::uint32_t> chain = LeafChain(f);
             ASSERT_GE(chain.size(), 2u);
             // The second leaf links forward to the first. A forward step then meets entries below
             // the probe, which Find reports as damage.
             Store32(PageAt(f, chain[1]) + format::kTreeNextAt, chain[0]);
             Reseal(f, chain[1]);
         },
         kDamagedFile},
        {"key root out of range",
         [](Bytes& f) {
             // The slot at kRootsAt + 4 is key 1's root, now set past the file's last page.
             Store32(PageAt(f, 0) + format::kRootsAt + 4, 0xFFFF0);
             Reseal(f, 0);
         },
         kDamagedFile},
        {"looping tail chain",
         [](Bytes& f) {
             const std::uint32_t page = FindPage(f, format::kTailPage);
             // The tail chain now loops on one page.
             Store32(PageAt(f, page) + format::kTailNextAt, page);
             Reseal(f, page);
         },
         kDamagedFile},
        {"page type unknown",
         [](Bytes& f) {
             const std::uint32_t page = FindPage(f, format::kLeafPage);
             // 77 is not a page type the engine writes.
             PageAt(f, page)[0] = 77;
             Reseal(f, page);
         },
         kDamagedFile},
    };
    for (const Damage& d : table) {
        Bytes spoiled = good;
        d.spoil(spoiled);
        // This guards against a spoil function that changed nothing.
        ASSERT_NE(spoiled, good) << d.what;
        WriteAll(fixture, spoiled);
        const std::vector<std::int16_t> met = Walk(fixture);
        EXPECT_TRUE(Met(met, d.status)) << d.what << ": first status " << met.front();
        // When open succeeded, the final insert must still fail.
        if (met.front() == 0) {
            EXPECT_NE(met.back(), kOk) << d.what << ": an insert into a damaged file";
        }
        // Walking the file, including the failed insert, must leave its bytes exactly as they
        // were.
        EXPECT_EQ(ReadAll(fixture), spoiled) << d.what << ": the file stays as it was";
        // Any .vwal file beside the fixture is removed, so the next case starts from the spoiled
        // bytes alone.
        std::filesystem::remove(fixture + ".vwal");
    }
    std::filesystem::remove_all(root);
}

// Files of version 1 keep no page numbers in their tree pages: they read,
// take inserts and pass the check as before.
TEST(EngineBadFiles, VersionOneFilesWithoutPageNumbersStayReadable)
{
    const auto root = std::filesystem::temp_directory_path() / ("btrvv1" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string fixture = MakeFixture(root);
    Bytes file = ReadAll(fixture);
    // The header is marked as version one, and every tree page's stored number is zeroed, after
    // first asserting that it held its own page number.
    Store16(PageAt(file, 0) + format::kVersionAt, format::kVersionWithoutPageNumbers);
    Reseal(file, 0);
    int cleared = 0;
    for (std::uint32_t page = 1; page < file.size() / kPageSize; ++page)
        if (PageAt(file, page)[0] == format::kLeafPage || PageAt(file, page)[0] == format::kInnerPage) {
            ASSERT_EQ(Load32(PageAt(file, page) + format::kTreePageAt), page);
            Store32(PageAt(file, page) + format::kTreePageAt, 0);
            Reseal(file, page);
            ++cleared;
        }
    // More than four tree pages were cleared, so the walks cross inner pages as well as leaves.
    ASSERT_GT(cleared, 4);
    WriteAll(fixture, file);
    const std::vector<std::int16_t> met = Walk(fixture);
    EXPECT_EQ(met.front(), 0);
    EXPECT_EQ(met.back(), 0) << "the insert";
    // The met list holds open, the six walk endings and the insert; every walk must reach the end
    // of the file.
    for (std::size_t i = 1; i + 1 < met.size(); ++i)
        EXPECT_EQ(met[i], kEndOfFile) << i;
    std::filesystem::remove_all(root);
}

TEST(EngineBadFiles, FileCutAtEveryPageBoundary)
{
    const auto root = std::filesystem::temp_directory_path() / ("btrvcut" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string fixture = MakeFixture(root);
    const Bytes whole = ReadAll(fixture);
    const std::size_t pages = whole.size() / kPageSize;
    ASSERT_GT(pages, 20u);
    const std::string cut = (root / "cut").string();
    // keep runs from 0 to pages-1. An empty file is not an engine file at all, and every other cut
    // is damaged at open; the file's size is left unchanged.
    for (std::size_t keep = 0; keep < pages; ++keep) {
        WriteAll(cut, whole.substr(0, keep * kPageSize));
        const std::vector<std::int16_t> met = Walk(cut);
        EXPECT_EQ(met.front(), keep == 0 ? kNotAnEngineFile : kDamagedFile) << keep << " pages";
        EXPECT_EQ(ReadAll(cut).size(), keep * kPageSize);
    }
    std::filesystem::remove_all(root);
}

// The check follows the leaves' links both ways: a previous link that skips
// ahead or back, its page sealed again, is damage even though every forward
// walk still succeeds.
TEST(EngineBadFiles, CheckFollowsPreviousLeafLinks)
{
    const auto root = std::filesystem::temp_directory_path() / ("btrvprev" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string fixture = MakeFixture(root);
    const auto check = [&fixture] {
        // The file is opened directly as an EngineFile, and Check collects one message per problem
        // found.
        EngineFile file(PosixIo(), {});
        std::vector<std::string> problems;
        EXPECT_EQ(file.Open(fixture), kOk);
        file.Check(problems);
        file.Close();
        return problems;
    };
    EXPECT_EQ(check(), std::vector<std::string>{}) << "the clean file";
    Bytes good = ReadAll(fixture);
    const std::vector<std::uint32_t> chain = LeafChain(good);
    ASSERT_GE(chain.size(), 8u);
    const struct {
        std::size_t leaf;
        std::uint32_t previous;
    } cases[] = {{0, chain[7]}, {1, chain[7]}, {5, chain[2]}, {3, 0}};
    for (const auto& c : cases) {
        Bytes spoiled = good;
        Store32(PageAt(spoiled, chain[c.leaf]) + format::kTreePrevAt, c.previous);
        Reseal(spoiled, chain[c.leaf]);
        WriteAll(fixture, spoiled);
        // The message names the spoiled page, its wrong previous link, and the page the forward
        // walk came from, which is 0 for the head.
        const std::string expected = "page " + std::to_string(chain[c.leaf]) + ": previous leaf " +
                                     std::to_string(c.previous) + ", reached from " +
                                     std::to_string(c.leaf == 0 ? 0 : chain[c.leaf - 1]);
        EXPECT_EQ(check(), std::vector<std::string>{expected}) << "leaf " << c.leaf;
        std::filesystem::remove(fixture + ".vwal");
    }
    std::filesystem::remove_all(root);
}
