/*
 * Limits how many hash iterations run at once for each client address. enter grants a Pass at
 * once, makes the caller wait, or refuses when WaitingPerAddress callers already wait. Each Pass
 * gives its iterations back through leave when destroyed, waking every waiter to check again. All
 * counts are kept under mutex_.
 */
#include "LoginHashGate.h"

#include "BlockingWork.h"

namespace vornal::web {

LoginHashGate::Pass::Pass(LoginHashGate* gate, QString address, quint64 iterations)
    : gate_(gate), address_(std::move(address)), iterations_(iterations)
{
}

// The moved-from Pass gets a null gate, so only one leave happens.
LoginHashGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), address_(std::move(other.address_)), iterations_(other.iterations_)
{
}

LoginHashGate::Pass::~Pass()
{
    if (gate_)
        gate_->leave(address_, iterations_);
}

std::optional<LoginHashGate::Pass> LoginHashGate::enter(const QString& address, quint64 iterations)
{
    const auto fits = [&] {
        const Work& work = byAddress_[address];
        // A request larger than WorkPerAddress still runs when nothing else of its address does,
        // so it never waits forever.
        return work.running == 0 || work.running + iterations <= WorkPerAddress;
    };
    {
        std::lock_guard lock(mutex_);
        if (fits()) {
            byAddress_[address].running += iterations;
            return Pass(this, address, iterations);
        }
        if (byAddress_[address].waiting >= WaitingPerAddress)
            return std::nullopt;
        ++byAddress_[address].waiting;
    }
    // Waiting gives up the page builder's place, like a database wait.
    BlockingWork wait;
    std::unique_lock lock(mutex_);
    freed_.wait(lock, fits);
    Work& work = byAddress_[address];
    --work.waiting;
    work.running += iterations;
    return Pass(this, address, iterations);
}

void LoginHashGate::leave(const QString& address, quint64 iterations)
{
    {
        std::lock_guard lock(mutex_);
        Work& work = byAddress_[address];
        work.running -= iterations;
        // The entry is dropped once nothing runs or waits, so idle addresses keep no memory.
        if (work.running == 0 && work.waiting == 0)
            byAddress_.remove(address);
    }
    freed_.notify_all();
}

} // namespace vornal::web
