#pragma once
// Bounds the password-hash work that the logins of one client address have
// running at once, so that wrong logins with ever new names from one address
// take neither every page builder nor every processor: past the bound a login
// waits for its turn without holding a page builder, and past a few waiting
// logins one is refused at once. Logins from other addresses never wait for it.
#include "UsersFile.h"

#include <QHash>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace vornal::web {

// Shown to a login refused by the gate.
inline constexpr const char* kOtherLoginsOfTheAddress =
    "The server is checking other logins from your address: try again in a moment.";

class LoginHashGate {
public:
    // Two logins of the default strength at once, per address.
    static constexpr quint64 WorkPerAddress = 2 * quint64(PasswordHashIterations);
    static constexpr int WaitingPerAddress = 8;

    // A place taken for hashing; given back when it goes.
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        Pass& operator=(Pass&&) = delete;
        ~Pass();

    private:
        friend class LoginHashGate;
        Pass(LoginHashGate* gate, QString address, quint64 iterations);
        LoginHashGate* gate_;
        QString address_;
        quint64 iterations_;
    };

    // A place for hashing that many iterations for a login from the address:
    // at once while what the address has running leaves room for it (or it
    // has nothing running), else once it does; none when WaitingPerAddress
    // logins of the address wait already.
    std::optional<Pass> enter(const QString& address, quint64 iterations);

private:
    struct Work {
        quint64 running = 0;
        int waiting = 0;
    };
    void leave(const QString& address, quint64 iterations);

    std::mutex mutex_;
    std::condition_variable freed_;
    QHash<QString, Work> byAddress_;
};

} // namespace vornal::web
