/*
 * Keeps two failure tables under one mutex, one keyed by UserNameKey of the user name and one by
 * client address. failed updates both, succeeded drops only the name's entry, and waitBefore reads
 * the name first and the address only when the name is held back.
 */
#include "LoginThrottle.h"

#include "UsersFile.h"

#include <algorithm>

namespace vornal::web {

namespace {

using TimePoint = std::chrono::steady_clock::time_point;

} // namespace

// An empty clock falls back to the steady clock; a given one sets the time for every count and
// delay.
LoginThrottle::LoginThrottle(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); }))
{
}

std::chrono::milliseconds LoginThrottle::waitBefore(const QString& userName, const QString& address) const
{
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    TimePoint latest = now;
    const auto name = byName_.constFind(UserNameKey(userName));
    // The address's delay counts only once the name itself has more than its free failures within
    // the last quarter hour, so a name with few failures never waits for its neighbours.
    if (name == byName_.constEnd() || now - name->last > ForgetAfter || name->count <= FreeFailures)
        return std::chrono::milliseconds(0); // not held back by its own failures
    latest = std::max(latest, name->until);
    if (auto it = byAddress_.constFind(address); it != byAddress_.constEnd())
        latest = std::max(latest, it->until);
    return std::chrono::ceil<std::chrono::milliseconds>(latest - now);
}

void LoginThrottle::failedOne(QHash<QString, Failures>& table, const QString& key, int free, TimePoint now)
{
    if (!table.contains(key) && table.size() >= MaxEntries) {
        // Forget the entries without a recent failure, or else the oldest.
        for (auto it = table.begin(); it != table.end();)
            it = now - it->last > ForgetAfter ? table.erase(it) : std::next(it);
        if (table.size() >= MaxEntries)
            table.erase(std::min_element(table.begin(), table.end(),
                                         [](const Failures& a, const Failures& b) { return a.last < b.last; }));
    }
    Failures& f = table[key];
    if (now - f.last > ForgetAfter)
        f.count = 0;
    ++f.count;
    f.last = now;
    if (f.count > free) {
        // With free 4, the fifth failure gives 1 s, the sixth 2 s, and the tenth 32 s, cut to
        // MaxDelay; doublings stop at 8, so the shift stays small.
        const int doublings = std::min(f.count - free - 1, 8);
        f.until = now + std::min<std::chrono::milliseconds>(FirstDelay * (1 << doublings), MaxDelay);
    }
}

void LoginThrottle::failed(const QString& userName, const QString& address)
{
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    failedOne(byName_, UserNameKey(userName), FreeFailures, now);
    failedOne(byAddress_, address, FreeAddressFailures, now);
}

void LoginThrottle::succeeded(const QString& userName)
{
    std::lock_guard lock(mutex_);
    byName_.remove(UserNameKey(userName));
}

} // namespace vornal::web
