#pragma once
// Asks long-running work to stop. The web server gives the work of each
// session a flag and raises it when the session is reaped or the server stops;
// a database connection keeps the flag of the thread that opened it and ends
// its running statement once the flag is up: by looking at the flag between
// steps, or, for a server that runs the statement, through a hook that asks
// the server to cancel it. Work may also have a time limit: past it the flag
// is up, with its own message, until that work ends.
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vornal {

class StopState {
public:
    // The running work must stop: raise() was called, or the work ran past
    // its time limit.
    bool raised() const { return ended() || overrun_.load(std::memory_order_relaxed); }
    // raise() was called: nothing more is to run.
    bool ended() const { return raised_.load(std::memory_order_relaxed); }
    // Raises the flag and runs the hooks set at this moment, once each.
    void raise();
    // Why the work stopped, for its error.
    QString message() const;
    // The time limit of that timed work has passed (when it still runs).
    void overrun(unsigned long work);

private:
    friend class StopHook;
    friend class TimedWork;

    // The hooks set, under the lock.
    void runHooks();

    std::atomic<bool> raised_{false};
    std::atomic<bool> overrun_{false};
    unsigned long work_ = 0; // the timed work running, counted
    std::chrono::seconds limit_{0};
    std::mutex mutex_;
    std::map<long, std::function<void()>> hooks_;
    long nextHook_ = 0;
};

using StopFlag = std::shared_ptr<StopState>;

// The error of a statement ended by its stop flag.
inline constexpr const char* kQueryStopped = "The query was stopped: its session ended or the server is stopping.";

// The error of a statement stopped by the time limit of its work.
QString TimeLimitMessage(std::chrono::seconds limit);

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

// While it lives, raising the flag runs the action (on the raising thread,
// under the flag's lock: it must only start the cancelling, never wait for
// it). A flag already raised runs it at once; a null flag never.
class StopHook {
public:
    StopHook(StopFlag flag, std::function<void()> action);
    ~StopHook();
    StopHook(const StopHook&) = delete;
    StopHook& operator=(const StopHook&) = delete;

private:
    StopFlag flag_;
    long id_ = -1;
};

// Gives the flag's work a time limit for the lifetime of this object: once
// it has passed, the flag is up and its hooks run, as if raised, until this
// object ends. A null flag or a zero limit sets none.
class TimedWork {
public:
    TimedWork(StopFlag flag, std::chrono::seconds limit);
    ~TimedWork();
    TimedWork(const TimedWork&) = delete;
    TimedWork& operator=(const TimedWork&) = delete;

private:
    StopFlag flag_;
    unsigned long work_ = 0;
    std::chrono::steady_clock::time_point due_;
};

// Runs a statement's work with the cancel action hooked to the flag; once
// the flag is raised the work ends with the stopped error, whatever its own.
// Work whose flag is raised before it starts does not start: a cancel sent
// before the statement reaches its server would be lost.
void RunStoppable(const StopFlag& flag, const std::function<void()>& cancel, const std::function<void()>& work);

} // namespace vornal
