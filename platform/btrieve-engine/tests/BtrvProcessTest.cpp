// Processes: a loader killed at random moments leaves a file that opens,
// checks clean and holds a prefix of its rows; a second process cannot change
// a file that another process has open.
#include "BtrvEngine.h"
#include "EngineClient.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace btrv;
using namespace enginetest;

namespace {

constexpr std::uint16_t kProcessRecord = 40;

// The row depends only on id, so a reader can rebuild the expected row at each position. For id
// 27: four little-endian id bytes, eight 'B' (27 % 26 = 1), then 28 'x', 40 bytes in all.
Bytes ProcessRow(std::uint32_t id)
{
    Bytes r = Le(id, 4) + Bytes(8, char('A' + id % 26)) + Bytes(kProcessRecord - 12, 'x');
    return r;
}

// The folder name carries the pid, and it is cleared and created again so each run starts empty.
std::filesystem::path TempRoot(const char* name)
{
    const auto root = std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    return root;
}

// Runs `child` in a forked process and gives its exit code.
template <typename F> int InChild(F&& child)
{
    // The child ends through _exit with the callable's result. WEXITSTATUS keeps only the low 8
    // bits, which is why callers keep results below 256.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Gives -1 when the child did not exit normally, for example when a signal killed it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(EngineProcess, LoaderKilledAtRandomMomentsLeavesAPrefix)
{
    const auto root = TempRoot("btrvkill");
    std::mt19937 random(11);
    for (int round = 0; round < 4; ++round) {
        const std::string path = (root / ("load" + std::to_string(round))).string();
        {
            Engine engine;
            EngineClient c(engine);
            ASSERT_EQ(c.Create(path, TwoKeySpec(kProcessRecord, 0)), 0);
        }
        // The parent waits on this pipe until the loader has stored row 1, so the kill never comes
        // before any insert. The check that some rows were loaded depends on this.
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            Engine engine;
            EngineClient c(engine);
            if (c.Open(path) != 0)
                ::_exit(2);
            // The loader never stops by itself. Only the kill or a failed step ends it, and exit
            // codes 2, 3 and 4 name that step. Any of those exits then fails the WIFSIGNALED
            // check.
            for (std::uint32_t id = 1;; ++id) {
                if (c.Simple(kOpInsert, ProcessRow(id)) != 0)
                    ::_exit(3);
                if (id == 1 && ::write(started[1], "1", 1) != 1)
                    ::_exit(4);
            }
        }
        char signal = 0;
        ASSERT_EQ(::read(started[0], &signal, 1), 1) << "the loader wrote its first row";
        ::close(started[0]);
        ::close(started[1]);
        ::usleep(useconds_t(random() % 150000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the loader was still loading";

        Engine engine;
        EngineClient c(engine);
        ASSERT_EQ(c.Open(path), 0) << "round " << round;
        // `expected` counts positions in key 0 order, and the n-th record found must equal
        // ProcessRow(n). So the survivors are exactly ids 1..n, with none missing and none extra.
        std::uint32_t expected = 1;
        for (std::int16_t s = c.Get(kOpGetFirst, 0); s == 0; s = c.Get(kOpGetNext, 0), ++expected)
            ASSERT_EQ(c.last.substr(0, kProcessRecord), ProcessRow(expected)) << "round " << round;
        // The loop leaves `expected` one past the last row read, so a value above 1 means at least
        // row 1 survived.
        EXPECT_GT(expected, 1u) << "some rows were loaded in round " << round;
        c.Close();
        // The file is opened again without the engine so Check can run on it; the first problem
        // found is printed if the check fails.
        EngineFile file(PosixIo(), {});
        std::vector<std::string> problems;
        ASSERT_EQ(file.Open(path), kOk);
        EXPECT_EQ(file.Check(problems), kOk) << (problems.empty() ? "" : problems.front());
        file.Close();
    }
    std::filesystem::remove_all(root);
}

TEST(EngineProcess, AChangeWhileAnotherProcessHasTheFileOpenGetsFileInUse)
{
    const auto root = TempRoot("btrvinuse");
    const std::string path = (root / "shared").string();
    Engine engine;
    EngineClient c(engine);
    ASSERT_EQ(c.Create(path, TwoKeySpec(kProcessRecord, 0)), 0);
    ASSERT_EQ(c.Open(path), 0);
    ASSERT_EQ(c.Get(kOpGetFirst, 0), kEndOfFile); // reading: a shared lock

    // Statuses are reduced modulo 100 so they fit the 8-bit exit code. A failed open adds 100, so
    // it can be told apart from a failed insert: an open refused with kFileInUse returns 100 +
    // kFileInUse % 100.
    auto childInsert = [&] {
        Engine other;
        EngineClient o(other);
        const std::int16_t opened = o.Open(path);
        if (opened != 0)
            return 100 + opened % 100;
        return int(o.Simple(kOpInsert, ProcessRow(1)) % 100);
    };
    // While this process only reads, the other one can open the file but its insert is refused.
    EXPECT_EQ(InChild(childInsert), kFileInUse % 100) << "opens, then cannot change";
    ASSERT_EQ(c.Simple(kOpInsert, ProcessRow(2)), 0) << "this process still can";
    // After this process has changed the file, the other one is refused already at Open.
    EXPECT_EQ(InChild(childInsert), 100 + kFileInUse % 100) << "a changed file keeps others from opening";
    ASSERT_EQ(c.Close(), 0);
    // Once this process closes the file, the other one can open it and insert, and exits with 0.
    EXPECT_EQ(InChild(childInsert), 0) << "closed: the other process changes it";
    std::filesystem::remove_all(root);
}
