#include "WebSessionRegistry.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <atomic>

using namespace vornal::web;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
    std::atomic<long long> ms{1'000'000};
    SessionRegistry::Clock fn()
    {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); };
    }
    void advance(std::chrono::milliseconds d) { ms += d.count(); }
};

struct Marker : UserSession {
    explicit Marker(QString id) : createdFor(std::move(id)) {}
    QString createdFor;
};

} // namespace

TEST(WebSessionRegistry, IdsAre128RandomBitsInHex)
{
    QSet<QString> seen;
    const QRegularExpression hex("^[0-9a-f]{32}$");
    for (int i = 0; i < 200; ++i) {
        const QString id = newSessionId();
        EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);
}

TEST(WebSessionRegistry, IdleSessionsExpireAndBusyOnesGoWhenTheirWorkEnds)
{
    FakeClock clock;
    SessionRegistry registry(1000ms, 10, clock.fn());
    auto idle = registry.create();
    auto busy = registry.create();
    auto active = registry.create();
    const QString idleId = idle->id();
    const QString busyId = busy->id();
    const QString activeId = active->id();
    ASSERT_TRUE(registry.acquire(busyId));

    clock.advance(500ms);
    // A request ends now, so its idle time starts now.
    ASSERT_TRUE(registry.acquire(activeId));
    registry.release(*active);
    clock.advance(500ms);
    EXPECT_EQ(registry.reapExpired(), 0u); // exactly the timeout is not past it
    EXPECT_FALSE(busy->stopFlag()->load());
    clock.advance(1ms);
    EXPECT_EQ(registry.reapExpired(), 1u);
    EXPECT_FALSE(registry.find(idleId));
    EXPECT_TRUE(registry.find(activeId));

    // Work that nobody has asked after for the idle time is told to stop; the
    // session stays until the work ends, and takes no new request meanwhile.
    EXPECT_TRUE(registry.find(busyId));
    EXPECT_TRUE(busy->stopFlag()->load());
    EXPECT_FALSE(registry.acquire(busyId));
    registry.release(*busy);
    EXPECT_FALSE(registry.find(busyId));
    EXPECT_FALSE(active->stopFlag()->load());

    clock.advance(1000ms);
    EXPECT_FALSE(registry.acquire(activeId)); // expired on look-up, without the reaper
    EXPECT_EQ(registry.size(), 0u);
}

TEST(WebSessionRegistry, CapMakesRoomOnlyFromExpiredSessions)
{
    FakeClock clock;
    SessionRegistry registry(1000ms, 2, clock.fn());
    registry.create();
    registry.create();
    EXPECT_THROW(registry.create(), SessionLimitReached);
    clock.advance(1001ms);
    EXPECT_NO_THROW(registry.create());
    EXPECT_EQ(registry.size(), 1u);
}

TEST(WebSessionRegistry, RenewedIdReplacesTheOldOne)
{
    SessionRegistry registry(1000ms, 10, {}, [](Session& s) { return std::make_unique<Marker>(s.id()); });
    auto session = registry.create({{"username", "ann"}});
    const QString old = session->id();
    ASSERT_NE(session->user<Marker>(), nullptr);
    EXPECT_EQ(session->user<Marker>()->createdFor, old);
    session->renewId();
    EXPECT_NE(session->id(), old);
    EXPECT_FALSE(registry.find(old));
    EXPECT_EQ(registry.find(session->id()), session);
    EXPECT_EQ(session->startParameter("username"), "ann");
}
