#pragma once
// The memory this process holds, for the benchmarks that weigh it.
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace vornal::bench {

// Resident memory in bytes: what the process has touched and still holds.
inline std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(sysconf(_SC_PAGESIZE));
}

// The most resident memory in bytes since the start or the last ResetPeakResident().
inline std::size_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::size_t(std::stoll(line.substr(6))) * 1024;
    return 0;
}

inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace vornal::bench
