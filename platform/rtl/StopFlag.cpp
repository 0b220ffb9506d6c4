/*
 * Stops running work on request. A StopState holds a raised flag, the hooks to run when it is
 * raised, and the id and limit of its current timed work. TimedWork registers a due time with one
 * process-wide LimitWatch thread, which calls overrun once that time passes; the work id lets a
 * late overrun for finished work be ignored. Hooks run under the state's mutex, both on raise and
 * on overrun. ScopedStopFlag sets the per-thread flag that CurrentStopFlag returns.
 */
#include "StopFlag.h"

#include "Exception.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace vornal {

namespace {

thread_local StopFlag current;
// Ids start at 1 and only grow, so a work_ of 0 in a StopState means no timed work.
std::atomic<unsigned long> lastWork{0};

using TimePoint = std::chrono::steady_clock::time_point;

// Ends timed work at its limit, on a thread of its own that lives as long as
// the process.
class LimitWatch {
public:
    static LimitWatch& instance()
    {
        // The watch is never deleted, so its detached thread's pointer to it stays valid until the
        // process ends.
        static LimitWatch* watch = new LimitWatch;
        return *watch;
    }

    void add(TimePoint due, unsigned long work, std::weak_ptr<StopState> flag)
    {
        std::lock_guard lock(mutex_);
        // Entries are keyed by due time, then by work id, so two works due at the same instant
        // stay apart and begin() is the earliest.
        due_.emplace(std::make_pair(due, work), std::move(flag));
        wake_.notify_one();
    }

    void remove(TimePoint due, unsigned long work)
    {
        std::lock_guard lock(mutex_);
        due_.erase(std::make_pair(due, work));
    }

private:
    LimitWatch()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto first = due_.begin();
            // A copy: the entry may be removed while this waits.
            const TimePoint due = first->first.first;
            if (std::chrono::steady_clock::now() < due) {
                // An early wake, from a newer add or a spurious one, loops back and looks at the
                // earliest entry again.
                wake_.wait_until(lock, due);
                continue;
            }
            const unsigned long work = first->first.second;
            const std::weak_ptr<StopState> flag = first->second;
            due_.erase(first);
            // The watch lock is released before overrun takes the state's mutex, because
            // ~TimedWork takes those two locks in the opposite order.
            lock.unlock();
            if (const StopFlag target = flag.lock())
                target->overrun(work);
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::pair<TimePoint, unsigned long>, std::weak_ptr<StopState>> due_;
};

} // namespace

void StopState::raise()
{
    std::lock_guard lock(mutex_);
    // exchange makes the hooks run on the first raise only.
    if (!raised_.exchange(true))
        runHooks();
}

void StopState::overrun(unsigned long work)
{
    std::lock_guard lock(mutex_);
    // An overrun counts only for the work that is still current, only when no raise came first,
    // and once per work.
    if (work_ == work && !raised_ && !overrun_.exchange(true))
        runHooks();
}

void StopState::runHooks()
{
    for (const auto& [id, action] : hooks_)
        action();
}

QString StopState::message() const
{
    if (ended() || !overrun_)
        return QString::fromLatin1(kQueryStopped);
    return TimeLimitMessage(limit_);
}

QString TimeLimitMessage(std::chrono::seconds limit)
{
    return QStringLiteral("The query was stopped: it ran longer than the time limit of %1 seconds.")
        .arg(limit.count());
}

TimedWork::TimedWork(StopFlag flag, std::chrono::seconds limit)
{
    // With no flag or a limit of zero or less, flag_ stays empty and the destructor does nothing.
    if (!flag || limit.count() <= 0)
        return;
    flag_ = std::move(flag);
    work_ = ++lastWork;
    due_ = std::chrono::steady_clock::now() + limit;
    {
        std::lock_guard lock(flag_->mutex_);
        flag_->work_ = work_;
        flag_->limit_ = limit;
        // Clearing overrun_ keeps an overrun of earlier work on the same flag from carrying over.
        flag_->overrun_ = false;
    }
    LimitWatch::instance().add(due_, work_, flag_);
}

TimedWork::~TimedWork()
{
    if (!flag_)
        return;
    std::lock_guard lock(flag_->mutex_);
    // Both steps happen under the state's mutex, so an overrun already taken from the watch either
    // ran before this or finds work_ at 0 and does nothing.
    LimitWatch::instance().remove(due_, work_);
    flag_->work_ = 0;
    flag_->overrun_ = false;
}

StopFlag CurrentStopFlag()
{
    return current;
}

ScopedStopFlag::ScopedStopFlag(StopFlag flag) : previous_(std::exchange(current, std::move(flag))) {}

ScopedStopFlag::~ScopedStopFlag()
{
    current = std::move(previous_);
}

StopHook::StopHook(StopFlag flag, std::function<void()> action) : flag_(std::move(flag))
{
    if (!flag_)
        return;
    std::lock_guard lock(flag_->mutex_);
    // When the flag is already raised, the action runs at once and no hook is stored.
    if (flag_->raised()) {
        action();
        return;
    }
    id_ = flag_->nextHook_++;
    flag_->hooks_.emplace(id_, std::move(action));
}

StopHook::~StopHook()
{
    if (!flag_ || id_ < 0)
        return;
    std::lock_guard lock(flag_->mutex_);
    flag_->hooks_.erase(id_);
}

void RunStoppable(const StopFlag& flag, const std::function<void()>& cancel, const std::function<void()>& work)
{
    const auto stopped = [&] { return flag && flag->raised(); };
    const auto stoppedError = [&] { return Exception(flag->message()); };
    if (stopped())
        throw stoppedError();
    {
        // The hook lasts only while work runs. cancel runs on the thread that raises the flag, or
        // on the watch thread for an overrun.
        StopHook hook(flag, cancel);
        try {
            work();
        } catch (const Exception&) {
            // An Exception thrown after a stop is replaced by the stop message, so the caller
            // learns why the work ended rather than seeing the error the cancel caused.
            if (stopped())
                throw stoppedError();
            throw;
        }
    }
    // A cancelled statement may answer as if it had ended (a SLEEP does).
    if (stopped())
        throw stoppedError();
}

} // namespace vornal
