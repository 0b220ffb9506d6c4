#pragma once
// Asks long-running work to stop. The web server gives the work of each
// session a flag and raises it when the session is reaped or the server stops;
// a database connection keeps the flag of the thread that opened it and ends
// its running statement once the flag is up.
#include <atomic>
#include <memory>

namespace vornal {

using StopFlag = std::shared_ptr<std::atomic<bool>>;

// The error of a statement ended by its stop flag.
inline constexpr const char* kQueryStopped = "The query was stopped: its session ended or the server is stopping.";

// The flag of the work the calling thread runs; null outside such work.
StopFlag CurrentStopFlag();

// Makes a flag the calling thread's for the lifetime of this object.
class ScopedStopFlag {
public:
    explicit ScopedStopFlag(StopFlag flag);
    ~ScopedStopFlag();
    ScopedStopFlag(const ScopedStopFlag&) = delete;
    ScopedStopFlag& operator=(const ScopedStopFlag&) = delete;

private:
    StopFlag previous_;
};

} // namespace vornal
