#pragma once
// Slows down password guessing: failed logins are counted per user name (as
// the users file matches names) and per client address. From the fifth
// failure in a row a name must wait before its next try: 1 s, doubling with
// every further failure, at most 30 s. An address has a budget of a hundred
// failures, past which the names that wait for their own failures wait for
// the address as well; a name with fewer failures is never held back by what
// others at its address did (behind a load balancer every visitor shares
// one). A successful login clears the name's count, and a count starts again
// after a quarter of an hour without failures. Names never seen fail like
// known ones, so the delay tells nothing of them.
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

namespace vornal::web {

class LoginThrottle {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int FreeFailures = 4;
    static constexpr int FreeAddressFailures = 100;
    static constexpr std::chrono::seconds FirstDelay{1};
    static constexpr std::chrono::seconds MaxDelay{30};
    static constexpr std::chrono::minutes ForgetAfter{15};
    // Entries kept per table at most; past it the oldest go.
    static constexpr qsizetype MaxEntries = 10000;

    explicit LoginThrottle(Clock clock = {});

    // How long that name and address must still wait; zero when they may try.
    std::chrono::milliseconds waitBefore(const QString& userName, const QString& address) const;
    void failed(const QString& userName, const QString& address);
    // The address keeps its count: one account of its own must not clear it.
    void succeeded(const QString& userName);

private:
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point last;  // of the latest failure
        std::chrono::steady_clock::time_point until; // no try before this
    };

    static void failedOne(QHash<QString, Failures>& table, const QString& key, int free,
                          std::chrono::steady_clock::time_point now);

    Clock clock_;
    mutable std::mutex mutex_;
    QHash<QString, Failures> byName_;
    QHash<QString, Failures> byAddress_;
};

} // namespace vornal::web
