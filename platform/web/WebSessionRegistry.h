#pragma once
// The live sessions by id: creation under a cap, idle expiry, id renewal.
#include "Exception.h"
#include "WebSession.h"

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace vornal::web {

class SessionLimitReached : public Exception {
public:
    SessionLimitReached() : Exception(QStringLiteral("Too many sessions")) {}
};

class SessionRegistry {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using UserSessionFactory = std::function<std::unique_ptr<UserSession>(Session&)>;

    SessionRegistry(std::chrono::milliseconds idleTimeout, std::size_t maxSessions, Clock clock = {},
                    UserSessionFactory userSessionFactory = {});
    ~SessionRegistry();

    // A new session (with its user data); throws SessionLimitReached when full.
    std::shared_ptr<Session> create(Parameters startParameters = {}, QString notice = {});
    // The live session of that id, marked as in use until release(); null for
    // an unknown, expired or stopping id. An expired session is removed.
    std::shared_ptr<Session> acquire(const QString& id);
    void release(Session& session);
    // Looks a session up without using it.
    std::shared_ptr<Session> find(const QString& id) const;
    // Removes the sessions idle longer than the timeout; answers how many.
    // Such a session with work in progress gets its stop flag raised and goes
    // when the work ends.
    std::size_t reapExpired();
    std::size_t size() const;
    // Requests of that session being served or waiting for its lock.
    int requestsInProgress(const QString& id) const;
    // Raises the stop flag of every session.
    void stopAll();
    // Ends every session; their work must have stopped.
    void clear();

    // Moves the session to a fresh id.
    void renew(Session& session);

private:
    // Raises the stop flag of a session idle too long; true when it can go now.
    bool isExpired(Session& s, std::chrono::steady_clock::time_point now) const;
    QString unusedId() const;

    std::chrono::milliseconds idleTimeout_;
    std::size_t maxSessions_;
    Clock clock_;
    UserSessionFactory userSessionFactory_;
    mutable std::mutex mutex_;
    QHash<QString, std::shared_ptr<Session>> sessions_;
};

} // namespace vornal::web
