#include "WebSessionRegistry.h"

#include "PageWorkers.h"

#include <vector>

namespace vornal::web {

SessionRegistry::SessionRegistry(std::chrono::milliseconds idleTimeout, std::size_t maxSessions, Clock clock,
                                 UserSessionFactory userSessionFactory)
    : idleTimeout_(idleTimeout),
      maxSessions_(maxSessions),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      userSessionFactory_(std::move(userSessionFactory))
{
}

SessionRegistry::~SessionRegistry()
{
    clear();
}

bool SessionRegistry::isExpired(Session& s, std::chrono::steady_clock::time_point now) const
{
    if (now - s.lastAccess_ > idleTimeout_)
        s.stop_->store(true); // work still running stops, then the session goes
    return s.stop_->load() && s.activeRequests_ == 0;
}

QString SessionRegistry::unusedId() const
{
    QString id;
    do
        id = newSessionId();
    while (sessions_.contains(id));
    return id;
}

std::shared_ptr<Session> SessionRegistry::create(Parameters startParameters, QString notice)
{
    if (size() >= maxSessions_)
        reapExpired();
    auto session = std::make_shared<Session>(newSessionId(), std::move(startParameters));
    session->registry_ = this;
    session->notice_ = std::move(notice);
    if (userSessionFactory_)
        session->user_ = userSessionFactory_(*session);
    std::lock_guard lock(mutex_);
    if (std::size_t(sessions_.size()) >= maxSessions_)
        throw SessionLimitReached();
    if (sessions_.contains(session->id_))
        session->id_ = unusedId();
    session->lastAccess_ = clock_();
    sessions_.insert(session->id_, session);
    return session;
}

std::shared_ptr<Session> SessionRegistry::acquire(const QString& id)
{
    std::shared_ptr<Session> expired;
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end())
        return nullptr;
    const auto now = clock_();
    if (isExpired(**it, now)) {
        expired = std::move(*it);
        sessions_.erase(it);
        return nullptr; // freed after the lock is released
    }
    if ((*it)->stop_->load())
        return nullptr; // being reaped: its work ends first
    (*it)->activeRequests_++;
    (*it)->lastAccess_ = now;
    return *it;
}

void SessionRegistry::release(Session& session)
{
    std::shared_ptr<Session> reaped;
    std::lock_guard lock(mutex_);
    session.activeRequests_--;
    if (session.stop_->load()) {
        // The work of a reaped session has ended: it goes now.
        if (session.activeRequests_ == 0) {
            auto it = sessions_.find(session.id_);
            if (it != sessions_.end() && it->get() == &session) {
                reaped = std::move(*it);
                sessions_.erase(it);
            }
        }
        return;
    }
    session.lastAccess_ = clock_();
}

std::shared_ptr<Session> SessionRegistry::find(const QString& id) const
{
    std::lock_guard lock(mutex_);
    return sessions_.value(id);
}

std::size_t SessionRegistry::reapExpired()
{
    std::vector<std::shared_ptr<Session>> expired;
    {
        std::lock_guard lock(mutex_);
        const auto now = clock_();
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (isExpired(**it, now)) {
                expired.push_back(std::move(*it));
                it = sessions_.erase(it);
            } else {
                ++it;
            }
        }
    }
    return expired.size();
}

std::size_t SessionRegistry::size() const
{
    std::lock_guard lock(mutex_);
    return std::size_t(sessions_.size());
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
    for (const auto& s : std::as_const(sessions_))
        s->stop_->store(true);
}

void SessionRegistry::clear()
{
    QHash<QString, std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(sessions_);
    }
    // Queued work holds its session: dropped here, the sessions are freed.
    for (const auto& s : std::as_const(all)) {
        s->stop_->store(true);
        PageWorkers::discard(*s->work_);
    }
}

void SessionRegistry::renew(Session& session)
{
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(session.id_);
    if (it == sessions_.end() || it->get() != &session)
        return;
    std::shared_ptr<Session> keep = std::move(*it);
    sessions_.erase(it);
    session.id_ = unusedId();
    sessions_.insert(session.id_, std::move(keep));
}

} // namespace vornal::web
