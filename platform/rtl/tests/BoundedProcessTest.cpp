// Helper programs that misbehave end within their bounds, and the caller
// learns how.
#include "BoundedProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace vornal;
using namespace std::chrono_literals;

namespace {

// Runs the script through /bin/sh -c, so the script's exit status or signal is what the outcome
// reports.
ProcessOutcome RunShell(const QString& script, ProcessBounds bounds, const StopFlag& flag = nullptr)
{
    return RunBoundedProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, bounds, flag);
}

TEST(BoundedProcess, EndingsWithinTheBounds)
{
    // The bound fields run time limit, memory, output, judging from the cases below, which each
    // tighten the one bound that should end the program.
    const ProcessBounds roomy{60s, 512 * 1024 * 1024, 1024 * 1024};
    const qint64 mb = 1024 * 1024;
    struct Case {
        const char* what;
        QString program;
        QStringList arguments;
        ProcessBounds bounds;
        ProcessOutcome::Ending ending;
        int code;
        QByteArray output;
    };
    const Case cases[] = {
        {"output and exit code", "/bin/sh", {"-c", "printf 'a\\0b'; echo oops >&2; exit 7"}, roomy,
         ProcessOutcome::Exited, 7, QByteArray("a\0b", 3)},
        {"a crash", "/bin/sh", {"-c", "kill -SEGV $$"}, roomy, ProcessOutcome::Signalled, SIGSEGV, {}},
        {"a hang", "/bin/sleep", {"600"}, {1s, 0, 0}, ProcessOutcome::TimedOut, 0, {}},
        {"a busy loop", "/bin/sh", {"-c", "while :; do :; done"}, {1s, 0, 0}, ProcessOutcome::TimedOut, 0, {}},
        {"endless output", "/usr/bin/yes", {}, {60s, 0, mb}, ProcessOutcome::OutputExceeded, 0, {}},
        // Python reports the allocation refused by the bound (and 0 without it).
        {"a memory bound", "/usr/bin/python3", {"-c", "b = bytearray(400 * 1024 * 1024)"}, {60s, 200 * mb, 0},
         ProcessOutcome::Exited, 1, {}},
        {"no program", "/no/such/program", {}, roomy, ProcessOutcome::NotStarted, 0, {}},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the case's what text.
        SCOPED_TRACE(c.what);
        const ProcessOutcome outcome = RunBoundedProcess(c.program, c.arguments, c.bounds, nullptr);
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.output, c.output);
    }
}

TEST(BoundedProcess, TheStopFlagEndsTheProgram)
{
    const StopFlag flag = std::make_shared<StopState>();
    // Raising the flag from a second thread after 200 ms leaves the 600-second time limit unable
    // to be the cause, so only the flag can end the program.
    std::thread raiser([flag] {
        std::this_thread::sleep_for(200ms);
        flag->raise();
    });
    const ProcessOutcome outcome = RunShell(QStringLiteral("sleep 600"), {600s, 0, 0}, flag);
    // Joined before checking, so the thread has finished before the test ends.
    raiser.join();
    EXPECT_EQ(outcome.ending, ProcessOutcome::Stopped);
}

} // namespace
