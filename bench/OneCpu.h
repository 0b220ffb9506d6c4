#pragma once
// The virtual machines these benchmarks run on give each CPU its own speed,
// and it changes from minute to minute. A benchmark that compares its work
// with an anchor runs both on one CPU, so that both meet the same speed;
// processes it starts inherit the CPU.
#include <sched.h>

#include <cstdio>

namespace vornal::bench {

inline void StayOnOneCpu()
{
    const int cpu = sched_getcpu();
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (cpu < 0 || sched_setaffinity(0, sizeof set, &set) != 0)
        std::perror("sched_setaffinity");
}

} // namespace vornal::bench
