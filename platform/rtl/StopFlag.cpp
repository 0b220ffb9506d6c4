#include "StopFlag.h"

#include <utility>

namespace vornal {

namespace {
thread_local StopFlag current;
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

} // namespace vornal
