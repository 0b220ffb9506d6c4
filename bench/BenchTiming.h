#pragma once
// Wall-clock timing for the benchmarks.
#include <algorithm>
#include <chrono>
#include <concepts>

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

} // namespace vornal::bench
