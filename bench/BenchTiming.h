#pragma once
// Wall-clock timing for the benchmarks.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <cstdio>
#include <stdexcept>

namespace vornal::bench {

using Clock = std::chrono::steady_clock;

// Seconds from start until now.
inline double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds one call of f takes.
template <std::invocable F> double Seconds(F&& f)
{
    const Clock::time_point start = Clock::now();
    f();
    return Seconds(start);
}

struct AnchorAndOurs {
    double anchor = 1e9, ours = 1e9;
};

// The anchor and ours called in turn, `rounds` times each; each side's
// fastest, as on a shared machine one disturbed round decides nothing.
template <std::invocable Anchor, std::invocable Ours>
AnchorAndOurs FastestInTurn(int rounds, Anchor&& anchor, Ours&& ours)
{
    AnchorAndOurs best;
    for (int round = 0; round < rounds; ++round) {
        best.anchor = std::min(best.anchor, Seconds(anchor));
        best.ours = std::min(best.ours, Seconds(ours));
    }
    return best;
}

// A double worked out by f in a child process forked from this one: the
// child starts from this process's state as it is now, and whatever f keeps
// in memory dies with it. Throws when the child fails.
template <std::invocable F> double InFreshProcess(F&& f)
{
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(fds[0]);
        double value = -1;
        try {
            value = f();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "failed in the fresh process: %s\n", e.what());
        }
        const bool written = write(fds[1], &value, sizeof value) == sizeof value;
        std::fflush(nullptr);
        _exit(written && value >= 0 ? 0 : 1);
    }
    close(fds[1]);
    double value = -1;
    const bool read = ::read(fds[0], &value, sizeof value) == sizeof value;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the fresh process failed");
    return value;
}

// The anchor's and our first call, each in a fresh process forked before
// either has run here: what a user opening a dashboard waits for. In turn,
// kFreshProcesses fresh processes each; each side's fastest.
constexpr int kFreshProcesses = 3;
template <std::invocable Anchor, std::invocable Ours> AnchorAndOurs FirstInFreshProcess(Anchor&& anchor, Ours&& ours)
{
    AnchorAndOurs best;
    for (int round = 0; round < kFreshProcesses; ++round) {
        best.anchor = std::min(best.anchor, InFreshProcess([&] { return Seconds(anchor); }));
        best.ours = std::min(best.ours, InFreshProcess([&] { return Seconds(ours); }));
    }
    return best;
}

// The first open in a fresh process beside the best of the warm rounds; the
// goal is on the first.
inline void PrintFirstAndBest(const AnchorAndOurs& first, const AnchorAndOurs& best)
{
    std::printf("first open in a fresh process (fastest of %d), anchor: %.3f s\n", kFreshProcesses, first.anchor);
    std::printf("first open in a fresh process (fastest of %d), ours: %.3f s\n", kFreshProcesses, first.ours);
    std::printf("first open ratio: %.2f\n", first.anchor / first.ours);
    std::printf("best warm round, anchor: %.3f s\n", best.anchor);
    std::printf("best warm round, ours: %.3f s\n", best.ours);
    std::printf("ratio: %.2f\n", best.anchor / best.ours);
}

} // namespace vornal::bench
