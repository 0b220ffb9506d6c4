/*
 * Keeps every session in one map by id under one mutex, with counts of logged-in sessions and of
 * anonymous sessions per client address. When a cap is reached, sessions are evicted: anonymous
 * ones by address, browser and idleness, and logged-in ones from the user holding the most. Each
 * request is bracketed by acquire and release, and each running job by beginWork and endWork. A
 * raised stop flag marks a session to go, and it is removed once its stop has ended and no request
 * holds it. Removed sessions are collected in vectors declared before the lock, so they are
 * destroyed after it is released. Login moves a session to a fresh id and keeps the old id for
 * findMoved.
 */
#include "WebSessionRegistry.h"

#include "PageWorkers.h"
#include "WebPage.h"

#include <QRegularExpression>

#include <unordered_map>
#include <vector>

namespace vornal::web {

SessionRegistry::SessionRegistry(Options options, UserSessionFactory userSessionFactory)
    : options_(std::move(options)), userSessionFactory_(std::move(userSessionFactory))
{
    // Tests pass their own clock so that they can move time by hand.
    if (!options_.clock)
        options_.clock = [] { return std::chrono::steady_clock::now(); };
    // The instance id goes into every session id. It may be empty or have up to 16 ASCII letters
    // and digits; anything else fails construction.
    static const QRegularExpression tag(QStringLiteral("^[A-Za-z0-9]{0,16}$"));
    if (!tag.match(options_.instanceId).hasMatch())
        throw Exception(QStringLiteral("The instance id \"%1\" must be at most 16 letters and digits")
                            .arg(options_.instanceId));
}

SessionRegistry::~SessionRegistry()
{
    clear();
}

bool SessionRegistry::isExpired(Session& s, std::chrono::steady_clock::time_point now) const
{
    // Idling past the timeout only raises the stop flag. The session counts as expired once its
    // stop has ended and no request holds it, so a request still running keeps it registered.
    if (now - s.lastAccess_ > options_.idleTimeout)
        s.stop_->raise(); // work still running stops, then the session goes
    return s.stop_->ended() && s.activeRequests_ == 0;
}

QString SessionRegistry::unusedId() const
{
    QString id;
    // New ids are drawn until one is not in the map.
    do
        id = newSessionId(options_.instanceId);
    while (sessions_.contains(id));
    return id;
}

std::shared_ptr<Session> SessionRegistry::takeLocked(Map::iterator& it)
{
    // The iterator is advanced to the next entry, so callers can erase while they iterate. The
    // counter for the session's kind goes down, and an address whose anonymous count reaches zero
    // is dropped.
    std::shared_ptr<Session> session = std::move(*it);
    it = sessions_.erase(it);
    formerIds_.remove(session->formerId_);
    if (session->loggedIn_) {
        --loggedIn_;
    } else if (auto count = anonymousByAddress_.find(session->clientAddress_); count != anonymousByAddress_.end()) {
        if (--*count == 0)
            anonymousByAddress_.erase(count);
    }
    return session;
}

void SessionRegistry::reapExpiredLocked(std::vector<std::shared_ptr<Session>>& removed)
{
    // A single clock reading serves every session in the pass.
    const auto now = options_.clock();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (isExpired(**it, now))
            removed.push_back(takeLocked(it));
        else
            ++it;
    }
}

void SessionRegistry::makeAnonymousRoomLocked(const QString& clientAddress,
                                              std::vector<std::shared_ptr<Session>>& removed)
{
    // The per-address cap is checked first: an address at its cap loses one of its own sessions,
    // otherwise the overall anonymous cap may remove one from anywhere. At most one session goes
    // per call, so a new session brings the count back up to the cap.
    if (anonymousByAddress_.value(clientAddress) >= options_.maxAnonymousPerAddress)
        removeAnonymousLocked([&clientAddress](const Session& s) { return s.clientAddress_ == clientAddress; },
                              removed);
    else if (std::size_t(sessions_.size()) - loggedIn_ >= options_.maxAnonymous)
        removeAnonymousLocked([](const Session&) { return true; }, removed);
}

void SessionRegistry::removeAnonymousLocked(const std::function<bool(const Session&)>& among,
                                            std::vector<std::shared_ptr<Session>>& removed)
{
    // While sessions whose page was asked for hold at most half the places,
    // one of the others goes, else one of those; of them, one of the browser
    // holding the most places, and of its, the one idle longest.
    std::unordered_map<std::string, std::size_t> byBrowser;
    // Sessions with a running request are counted here too, though they cannot be picked below.
    std::size_t used = 0, all = 0;
    for (const auto& s : std::as_const(sessions_)) {
        if (s->loggedIn_ || !among(*s))
            continue;
        ++all;
        used += s->used_;
        if (!s->browser_.empty())
            ++byBrowser[s->browser_];
    }
    // A session with no browser token counts as one place. Every candidate in the second loop
    // passed the same filter in the first, so its browser is already counted.
    auto places = [&byBrowser](const Session& s) {
        return s.browser_.empty() ? std::size_t(1) : byBrowser[s.browser_];
    };
    Map::iterator oldestFresh = sessions_.end(), oldestUsed = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        const Session& s = **it;
        if (s.loggedIn_ || s.activeRequests_ > 0 || !among(s))
            continue;
        // Fresh and used sessions each get their own pick. More places for the session's browser
        // wins, and a tie goes to the one idle longer.
        Map::iterator& oldest = s.used_ ? oldestUsed : oldestFresh;
        if (oldest == sessions_.end())
            oldest = it;
        else if (const std::size_t mine = places(s), theirs = places(**oldest);
                 mine > theirs || (mine == theirs && s.lastAccess_ < (*oldest)->lastAccess_))
            oldest = it;
    }
    // For example, with 10 candidates of which 6 were used, 12 > 10 picks a used one; with 5 used,
    // 10 is not > 10 and a fresh one goes. If the chosen kind has no pick, the other kind is used;
    // if neither has one, every candidate is busy and SessionLimitReached is thrown.
    Map::iterator oldest = 2 * used > all || oldestFresh == sessions_.end() ? oldestUsed : oldestFresh;
    if (oldest == sessions_.end())
        oldest = oldestFresh;
    if (oldest == sessions_.end())
        throw SessionLimitReached();
    removed.push_back(takeLocked(oldest));
}

bool SessionRegistry::takeFromLargestOwnerLocked(std::vector<std::shared_ptr<Session>>& removed)
{
    // Logged-in sessions without an owner are never counted, so they are never taken here.
    QHash<QString, std::size_t> byOwner;
    for (const auto& s : std::as_const(sessions_))
        if (s->loggedIn_ && !s->owner_.isEmpty())
            ++byOwner[s->owner_];
    QString largest;
    // Only an owner above the share qualifies; with a share of 100, 101 sessions qualify and 100
    // do not. When two owners tie, the one met first in the hash's order wins.
    for (auto it = byOwner.cbegin(); it != byOwner.cend(); ++it)
        if (it.value() > options_.loggedInShare && (largest.isEmpty() || it.value() > byOwner.value(largest)))
            largest = it.key();
    if (largest.isEmpty())
        return false;
    // Idle ones first, each kind the one used longest ago.
    const auto before = [](const Session& a, const Session& b) {
        // False sorts before true, so idle sessions come before ones with a request, then the
        // earlier last access.
        return std::pair(a.activeRequests_ > 0, a.lastAccess_) < std::pair(b.activeRequests_ > 0, b.lastAccess_);
    };
    Map::iterator oldest = sessions_.end();
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        const Session& s = **it;
        // Sessions running a job are skipped; if all of the owner's sessions are working, nothing
        // is freed.
        if (s.loggedIn_ && s.owner_ == largest && !s.working_ && (oldest == sessions_.end() || before(s, **oldest)))
            oldest = it;
    }
    if (oldest == sessions_.end())
        return false;
    (*oldest)->stop_->raise();
    removed.push_back(takeLocked(oldest));
    return true;
}

std::shared_ptr<Session> SessionRegistry::create(Parameters startParameters, QString notice, QString clientAddress,
                                                 std::string browser)
{
    // The session and its user data are built before the lock is taken.
    auto session = std::make_shared<Session>(newSessionId(options_.instanceId), std::move(startParameters),
                                             std::move(clientAddress));
    session->browser_ = std::move(browser);
    session->registry_ = this;
    session->notice_ = std::move(notice);
    if (userSessionFactory_)
        session->user_ = userSessionFactory_(*session);
    std::vector<std::shared_ptr<Session>> removed; // freed after the lock is released
    std::lock_guard lock(mutex_);
    // This may throw SessionLimitReached, and then nothing is inserted.
    makeAnonymousRoomLocked(session->clientAddress_, removed);
    // The id is redrawn only if it collides with one already in the map.
    if (sessions_.contains(session->id_))
        session->id_ = unusedId();
    session->lastAccess_ = options_.clock();
    sessions_.insert(session->id_, session);
    // Every new session starts anonymous and is counted under its address.
    ++anonymousByAddress_[session->clientAddress_];
    return session;
}

std::shared_ptr<Session> SessionRegistry::acquire(const QString& id)
{
    // It is declared before the lock, so an expired session is destroyed after the lock is
    // released.
    std::shared_ptr<Session> expired;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return nullptr;
    const auto now = options_.clock();
    if (isExpired(**it, now)) {
        expired = takeLocked(it);
        return nullptr; // freed after the lock is released
    }
    if ((*it)->stop_->ended())
        return nullptr; // being reaped: its work ends first
    (*it)->activeRequests_++;
    (*it)->lastAccess_ = now;
    (*it)->used_ = true;
    return *it;
}

bool SessionRegistry::beginWork(Session& session)
{
    std::lock_guard lock(mutex_);
    const auto it = sessions_.constFind(session.id_);
    // Work is refused when the map no longer holds this very object under its id, or when its stop
    // has ended.
    if (it == sessions_.constEnd() || it->get() != &session || session.stop_->ended())
        return false;
    session.working_ = true;
    return true;
}

void SessionRegistry::endWork(Session& session)
{
    std::lock_guard lock(mutex_);
    session.working_ = false;
}

void SessionRegistry::release(Session& session)
{
    std::shared_ptr<Session> reaped;
    std::lock_guard lock(mutex_);
    session.activeRequests_--;
    if (session.stop_->ended()) {
        // The work of a reaped session has ended: it goes now.
        if (session.activeRequests_ == 0) {
            auto it = sessions_.find(session.id_);
            // The entry must be this same object, since another session may now hold the id.
            if (it != sessions_.end() && it->get() == &session)
                reaped = takeLocked(it);
        }
        return;
    }
    // Idle time is counted from the end of the request.
    session.lastAccess_ = options_.clock();
}

std::shared_ptr<Session> SessionRegistry::find(const QString& id) const
{
    std::lock_guard lock(mutex_);
    return sessions_.value(id);
}

std::shared_ptr<Session> SessionRegistry::findMoved(const QString& formerId) const
{
    std::lock_guard lock(mutex_);
    const auto it = formerIds_.constFind(formerId);
    // The lookup goes from the former id to the current id to the session; null if either step
    // misses.
    return it == formerIds_.constEnd() ? nullptr : sessions_.value(*it);
}

bool SessionRegistry::wasAskedFor(const Session& session) const
{
    std::lock_guard lock(mutex_);
    return session.used_;
}

std::size_t SessionRegistry::reapExpired()
{
    std::vector<std::shared_ptr<Session>> expired;
    std::lock_guard lock(mutex_);
    reapExpiredLocked(expired);
    return expired.size();
}

std::chrono::milliseconds SessionRegistry::releaseIdle()
{
    using std::chrono::milliseconds;
    // Zero or a negative value turns idle release off, and the maximum is returned as the next
    // wait.
    if (options_.idleRelease <= milliseconds::zero())
        return milliseconds::max();
    std::vector<std::shared_ptr<Session>> idle;
    // next is the time until the earliest session comes due, at most idleRelease. For example,
    // with 60 s and a last access 50 s ago, next becomes 10001 ms, one past the due time.
    milliseconds next = options_.idleRelease;
    {
        std::lock_guard lock(mutex_);
        const auto now = options_.clock();
        for (const auto& s : sessions_) {
            // A session serving a request is used again when the request ends.
            if (s->activeRequests_ > 0 || s->stop_->raised())
                continue;
            const auto due = s->lastAccess_ + options_.idleRelease;
            if (due < now)
                idle.push_back(s);
            else
                next = std::min(next, std::chrono::ceil<milliseconds>(due - now) + milliseconds(1));
        }
    }
    // Outside the registry's lock; a request of the session waits meanwhile.
    for (const auto& s : idle)
        if (!s->work_->runIfIdle([&s] {
                for (const auto& page : s->pages_)
                    page->idle();
            }))
            next = std::min(next, std::max(options_.idleRelease / 4, milliseconds(1))); // its work ends soon
    return next;
}

std::size_t SessionRegistry::size() const
{
    std::lock_guard lock(mutex_);
    return std::size_t(sessions_.size());
}

std::size_t SessionRegistry::loggedInCount() const
{
    std::lock_guard lock(mutex_);
    return loggedIn_;
}

int SessionRegistry::requestsInProgress(const QString& id) const
{
    std::lock_guard lock(mutex_);
    auto it = sessions_.constFind(id);
    return it == sessions_.constEnd() ? 0 : (*it)->activeRequests_;
}

void SessionRegistry::stopAll()
{
    std::lock_guard lock(mutex_);
    // Only the flags are raised here; the sessions stay registered until they are reaped or
    // released.
    for (const auto& s : std::as_const(sessions_))
        s->stop_->raise();
}

void SessionRegistry::clear()
{
    Map all;
    {
        std::lock_guard lock(mutex_);
        // The swap empties the registry under the lock. Stopping the sessions and discarding their
        // queued work happen outside it.
        all.swap(sessions_);
        formerIds_.clear();
        loggedIn_ = 0;
        anonymousByAddress_.clear();
    }
    // Queued work holds its session: dropped here, the sessions are freed.
    for (const auto& s : std::as_const(all)) {
        s->stop_->raise();
        PageWorkers::discard(*s->work_);
    }
}

void SessionRegistry::logIn(Session& session, const QString& owner)
{
    // Owners are compared case-folded, so "Ann" and "ANN" share one quota.
    const QString key = owner.toCaseFolded();
    std::vector<std::shared_ptr<Session>> expired;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session.id_);
    if (it == sessions_.end() || it->get() != &session)
        return;
    if (!session.loggedIn_) {
        // At the cap, expired sessions go first, then one session of the largest owner. Reaping
        // erases map entries and may remove this session itself, so it is looked up again.
        if (loggedIn_ >= options_.maxLoggedIn)
            reapExpiredLocked(expired);
        if (loggedIn_ >= options_.maxLoggedIn && !takeFromLargestOwnerLocked(expired))
            throw SessionLimitReached();
        it = sessions_.find(session.id_);
        if (it == sessions_.end())
            return;
    }
    // takeLocked lowers the counter of the session's old kind before loggedIn_ goes up. A second
    // login also moves the id, and only the newest former id leads to the session.
    std::shared_ptr<Session> keep = takeLocked(it);
    session.loggedIn_ = true;
    session.owner_ = key;
    session.formerId_ = std::exchange(session.id_, unusedId());
    formerIds_.insert(session.formerId_, session.id_);
    sessions_.insert(session.id_, std::move(keep));
    ++loggedIn_;
}

QString SessionRegistry::owner(const Session& session) const
{
    std::lock_guard lock(mutex_);
    return session.owner_;
}

QString SessionRegistry::shownMessage(const QString& message) const
{
    return options_.shownMessage ? options_.shownMessage(message) : message;
}

bool SessionRegistry::isLoggedIn(const Session& session) const
{
    std::lock_guard lock(mutex_);
    return session.loggedIn_;
}

} // namespace vornal::web
