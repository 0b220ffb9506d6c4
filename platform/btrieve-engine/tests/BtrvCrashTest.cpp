// Crash safety: the engine's writes stop after the n-th write or sync (the
// last one torn), for every n over a sequence of changes; the file reopened
// holds the state before or after the operation that was cut, and the file
// walk finds no damage.
#include "BtrvEngine.h"
#include "EngineClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace btrv;
using namespace enginetest;

namespace {

constexpr std::uint16_t kCrashRecord = 24;

// Builds a row of exactly kCrashRecord bytes: the id in 4 little-endian bytes, the name padded
// with spaces or cut to 8 bytes by resize, then 12 filler bytes of the letter 'a' + id % 26. For
// example, id 3 with "N1" gives "N1" plus six spaces, then twelve 'd'.
Bytes CrashRow(std::uint32_t id, const std::string& name)
{
    Bytes n = name;
    n.resize(8, ' ');
    return Le(id, 4) + n + Bytes(kCrashRecord - 12, char('a' + id % 26));
}

using Group = std::function<void(EngineClient&)>;

void Expect(std::int16_t status)
{
    // a cut engine may answer anything afterwards; the reference run checks statuses
    (void)status;
}

// Returns the same ordered list of groups on every call, so group i in a cut run matches states[i]
// of the reference run. Each group is one unit whose cut must leave the state before or after it.
// With check true each status must be 0; with false, statuses are dropped.
std::vector<Group> Groups(bool check)
{
    auto ok = [check](std::int16_t s) {
        if (check)
            EXPECT_EQ(s, 0);
        else
            Expect(s);
    };
    // Reads the row whose key 0 equals id; every Update and Delete below follows such a read.
    auto at = [ok](EngineClient& c, std::uint32_t id) { ok(c.Get(kOpGetEqual, 0, Le(id, 4))); };
    std::vector<Group> g;
    for (std::uint32_t id = 1; id <= 6; ++id)
        g.push_back([=](EngineClient& c) { ok(c.Simple(kOpInsert, CrashRow(id, "N" + std::to_string(id % 2)))); });
    g.push_back([=](EngineClient& c) { at(c, 3), ok(c.Simple(kOpUpdate, CrashRow(3, "N1") )); });
    g.push_back([=](EngineClient& c) { at(c, 4), ok(c.Simple(kOpUpdate, CrashRow(4, "CHANGED"))); });
    // The row read is id 2, but the new image carries id 20, so this update changes the row's
    // key-0 value.
    g.push_back([=](EngineClient& c) { at(c, 2), ok(c.Simple(kOpUpdate, CrashRow(20, "N0"))); });
    g.push_back([=](EngineClient& c) { at(c, 5), ok(c.Simple(kOpDelete, Bytes(1, '\0'))); });
    g.push_back([=](EngineClient& c) {
        at(c, 1);
        Bytes chunk = Le(0x80000000u, 4) + Le(1, 4) + Le(kCrashRecord + 100, 4) + Le(6000, 4) + Le(0, 4) + Bytes(6000, 'T');
        ok(c.Call(kOpUpdateChunk, chunk, 0));
    });
    g.push_back([=](EngineClient& c) {
        at(c, 1);
        Bytes cut = Le(0x80000004u, 4) + Le(kCrashRecord + 50, 4);
        ok(c.Call(kOpUpdateChunk, cut, 0));
    });
    // Everything between begin and end is a single group, so a cut anywhere inside must leave
    // either none or all of the insert, update and delete.
    g.push_back([=](EngineClient& c) {
        Bytes none(1, '\0');
        ok(c.Call(kOpBeginTransaction, none, 0));
        ok(c.Simple(kOpInsert, CrashRow(7, "T")));
        at(c, 6), ok(c.Simple(kOpUpdate, CrashRow(6, "T")));
        at(c, 1), ok(c.Simple(kOpDelete, Bytes(1, '\0')));
        ok(c.Call(kOpEndTransaction, none, 0));
    });
    // The row passed is 9000 bytes longer than the record length.
    g.push_back([=](EngineClient& c) { ok(c.Simple(kOpInsert, CrashRow(8, "BIG") + Bytes(9000, 'B'))); });
    // Close is a group of its own, so cuts during the final writes are tried as well.
    g.push_back([=](EngineClient& c) { ok(c.Close()); });
    return g;
}

// Both the reference run (null io) and every cut run (a CrashingIo) use these pager settings.
EngineOptions SmallCheckpoints(IoLayer* io)
{
    EngineOptions o;
    o.io = io;
    o.pager.checkpointFrames = 6;
    return o;
}

// Opens the file with plain PosixIo and collects what Check reports; a failed open becomes the
// single problem. Close runs in either case.
std::vector<std::string> CheckFile(const std::string& path)
{
    EngineFile file(PosixIo(), {});
    std::vector<std::string> problems;
    if (const Status s = file.Open(path); s != kOk)
        problems.push_back(std::string("open: ") + StatusMessage(s));
    else
        file.Check(problems);
    file.Close();
    return problems;
}

} // namespace

TEST(EngineCrash, EveryCutLeavesTheStateBeforeOrAfterTheCutOperation)
{
    // A per-process directory, emptied first.
    const auto root = std::filesystem::temp_directory_path() / ("btrvcrash" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::string spec = TwoKeySpec(kCrashRecord);

    // the reference run: the state before each group and after the last
    std::vector<Bytes> states;
    {
        const std::string path = (root / "reference").string();
        Engine engine(SmallCheckpoints(nullptr));
        EngineClient c(engine);
        ASSERT_EQ(c.Create(path, spec), 0);
        ASSERT_EQ(c.Open(path), 0);
        EngineClient reader(engine, 2);
        ASSERT_EQ(reader.Open(path), 0);
        // A second client snapshots before each group and once after the last, giving groups + 1
        // states: states[i] is the state before group i, and states[i + 1] the state after it.
        for (const Group& g : Groups(true)) {
            states.push_back(reader.Snapshot());
            g(c);
        }
        states.push_back(reader.Snapshot());
    }
    const std::size_t groups = states.size() - 1;
    int cuts = 0;
    // n is the count of writes and syncs CrashingIo lets through before the cut. The loop ends
    // with the first n at which every group runs without a crash.
    for (long long n = 0;; ++n) {
        const std::string path = (root / ("cut" + std::to_string(n))).string();
        {
            // An uncut engine creates the file, so each cut run starts from the same new file.
            Engine maker;
            EngineClient c(maker);
            ASSERT_EQ(c.Create(path, spec), 0);
        }
        // groups here means no group was cut.
        std::size_t cutIn = groups;
        {
            CrashingIo io(n);
            Engine engine(SmallCheckpoints(&io));
            EngineClient c(engine);
            ASSERT_EQ(c.Open(path), 0);
            const std::vector<Group> all = Groups(false);
            for (std::size_t i = 0; i < all.size(); ++i) {
                all[i](c);
                // Stops at the first group during which the io reports the cut; groups after it
                // are not run.
                if (io.Crashed()) {
                    cutIn = i;
                    break;
                }
            }
            if (cutIn == groups)
                break; // n is past the last write: every cut was tried
        }
        ++cuts;
        Bytes state;
        {
            // A fresh engine with default options opens whatever the cut left behind.
            Engine engine;
            EngineClient c(engine);
            ASSERT_EQ(c.Open(path), 0) << "cut " << n;
            state = c.Snapshot();
        }
        // A cut in group i must leave states[i] or states[i + 1].
        EXPECT_TRUE(state == states[cutIn] || state == states[cutIn + 1])
            << "cut " << n << " in operation " << cutIn;
        const std::vector<std::string> problems = CheckFile(path);
        EXPECT_TRUE(problems.empty()) << "cut " << n << ": " << (problems.empty() ? "" : problems.front());
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".vwal");
    }
    // Guards against the loop ending early without really trying the cuts.
    EXPECT_GT(cuts, 30) << "the sequence writes and syncs more than that";
    std::filesystem::remove_all(root);
}
