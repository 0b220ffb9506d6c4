#include "StopFlag.h"

#include "Exception.h"

#include <utility>

namespace vornal {

namespace {
thread_local StopFlag current;
}

void StopState::raise()
{
    std::lock_guard lock(mutex_);
    if (raised_.exchange(true))
        return;
    for (const auto& [id, action] : hooks_)
        action();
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
    if (stopped())
        throw Exception(QString::fromLatin1(kQueryStopped));
    {
        StopHook hook(flag, cancel);
        try {
            work();
        } catch (const Exception&) {
            if (stopped())
                throw Exception(QString::fromLatin1(kQueryStopped));
            throw;
        }
    }
    // A cancelled statement may answer as if it had ended (a SLEEP does).
    if (stopped())
        throw Exception(QString::fromLatin1(kQueryStopped));
}

} // namespace vornal
