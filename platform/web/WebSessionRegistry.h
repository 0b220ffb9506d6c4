#pragma once
// The live sessions by id: creation under caps, idle expiry, login.
//
// Sessions that never logged in are bounded on their own: past their cap (in
// total, or for one client address) one makes room. Those whose page was
// asked for keep half the places at least: a session of the others goes
// first, so a flood of start addresses does not push out a visitor who is
// typing. Of those, one of the browser holding the most of the places goes,
// so that one client's pages do not push out another browser's; of its, the
// one idle longest.
// Logged-in sessions have a cap of their own; at it, expired sessions make
// room, else the user holding the most places, when past its share, gives up
// its session idle longest, or when all are busy one whose request only
// waits: one user cannot keep the others out.
#include "Exception.h"
#include "WebSession.h"

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace vornal::web {

// The server has no room for another session.
class SessionLimitReached : public Exception {
public:
    SessionLimitReached() : Exception(QStringLiteral("Too many sessions")) {}
};

class SessionRegistry {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using UserSessionFactory = std::function<std::unique_ptr<UserSession>(Session&)>;

    struct Options {
        std::chrono::milliseconds idleTimeout = std::chrono::minutes(10);
        // A session idle this long has its pages told (Page::idle); 0: never.
        std::chrono::milliseconds idleRelease{0};
        std::size_t maxLoggedIn = 1000;
        std::size_t maxAnonymous = 2000;
        std::size_t maxAnonymousPerAddress = 100;
        std::size_t loggedInShare = 100; // of one user name, kept at the cap
        // Put before every id (see newSessionId); letters and digits only.
        QString instanceId;
        // What a browser is shown of a message (an alert, why a page
        // failed); the message as it is when empty.
        std::function<QString(const QString&)> shownMessage;
        Clock clock; // steady clock when empty; tests move time by hand
    };

    explicit SessionRegistry(Options options, UserSessionFactory userSessionFactory = {});
    ~SessionRegistry();

    // A new session that has not logged in (with its user data). Throws
    // SessionLimitReached only when every session it could replace is serving
    // a request.
    std::shared_ptr<Session> create(Parameters startParameters = {}, QString notice = {},
                                    QString clientAddress = {}, std::string browser = {});
    // The live session of that id, marked as in use until release(); null for
    // an unknown, expired or stopping id. An expired session is removed.
    std::shared_ptr<Session> acquire(const QString& id);
    void release(Session& session);
    // A job of the acquired session starts running, until endWork; false
    // when the session was given up meanwhile to make room (its request
    // gets a new session).
    bool beginWork(Session& session);
    void endWork(Session& session);
    // Looks a session up without using it.
    std::shared_ptr<Session> find(const QString& id) const;
    // The session that had that id before its login moved it, or null.
    std::shared_ptr<Session> findMoved(const QString& formerId) const;
    // Whether the session's page has been asked for (acquired) yet.
    bool wasAskedFor(const Session& session) const;
    // Removes the sessions idle longer than the timeout; answers how many.
    // Such a session with work in progress gets its stop flag raised and goes
    // when the work ends.
    std::size_t reapExpired();
    // Tells the pages of every session idle longer than idleRelease, and
    // without work queued or running, that it is idle. Answers how long until
    // the next session comes due: no session used after this call comes due
    // sooner than idleRelease from now (max() when idle release is off).
    std::chrono::milliseconds releaseIdle();
    std::size_t size() const;
    std::size_t loggedInCount() const;
    // Requests of that session being served or waiting for its lock.
    int requestsInProgress(const QString& id) const;
    // Raises the stop flag of every session.
    void stopAll();
    // Ends every session; their work must have stopped.
    void clear();

    // Counts the session as logged in and moves it to a fresh id; throws
    // SessionLimitReached when the logged-in sessions are at their cap and
    // none can make room.
    void logIn(Session& session, const QString& owner = {});
    bool isLoggedIn(const Session& session) const;
    // Who logged in (case folded, as user names compare); empty before the login.
    QString owner(const Session& session) const;
    // The message as a browser is shown it (Options::shownMessage).
    QString shownMessage(const QString& message) const;

private:
    using Map = QHash<QString, std::shared_ptr<Session>>;

    // Raises the stop flag of a session idle too long; true when it can go now.
    bool isExpired(Session& s, std::chrono::steady_clock::time_point now) const;
    QString unusedId() const;
    // Removes the entry and moves the iterator past it; the session is freed by the caller, outside the lock.
    std::shared_ptr<Session> takeLocked(Map::iterator& it);
    // Frees room for one more session from that address that has not logged in.
    void makeAnonymousRoomLocked(const QString& clientAddress, std::vector<std::shared_ptr<Session>>& removed);
    // Removes one idle session of those never logged in that the filter takes.
    void removeAnonymousLocked(const std::function<bool(const Session&)>& among,
                               std::vector<std::shared_ptr<Session>>& removed);
    // At the cap, removes a session of the user holding the most places
    // past the share: the one idle longest, else one whose request waits
    // for its turn (none runs); false when there is none.
    bool takeFromLargestOwnerLocked(std::vector<std::shared_ptr<Session>>& removed);
    void reapExpiredLocked(std::vector<std::shared_ptr<Session>>& removed);

    Options options_;
    UserSessionFactory userSessionFactory_;
    mutable std::mutex mutex_;
    Map sessions_;
    // A session's id before its login, to its id now.
    QHash<QString, QString> formerIds_;
    std::size_t loggedIn_ = 0;
    QHash<QString, std::size_t> anonymousByAddress_;
};

} // namespace vornal::web
