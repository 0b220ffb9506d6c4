#include "WebPage.h"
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

// A new session logged in as name, a millisecond after the last one.
std::shared_ptr<Session> loggedIn(SessionRegistry& registry, FakeClock& clock, const QString& name)
{
    clock.advance(std::chrono::milliseconds(1));
    auto s = registry.create();
    s->logIn(name);
    return s;
}

struct Marker : UserSession {
    explicit Marker(QString id) : createdFor(std::move(id)) {}
    QString createdFor;
};

SessionRegistry::Options options(std::size_t loggedIn, std::size_t anonymous, std::size_t perAddress,
                                 QString instanceId = {}, SessionRegistry::Clock clock = {})
{
    SessionRegistry::Options o;
    o.idleTimeout = 1000ms;
    o.maxLoggedIn = loggedIn;
    o.maxAnonymous = anonymous;
    o.maxAnonymousPerAddress = perAddress;
    o.instanceId = std::move(instanceId);
    o.clock = std::move(clock);
    return o;
}

} // namespace

TEST(WebSessionRegistry, IdsAre128RandomBitsInHexAfterTheInstanceTag)
{
    QSet<QString> seen;
    const QRegularExpression hex("^[0-9a-f]{32}$");
    for (int i = 0; i < 200; ++i) {
        const QString id = newSessionId();
        EXPECT_TRUE(hex.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200);

    SessionRegistry tagged(options(10, 10, 10, "web2"));
    auto session = tagged.create();
    EXPECT_TRUE(QRegularExpression("^web2-[0-9a-f]{32}$").match(session->id()).hasMatch()) << session->id().toStdString();
    session->logIn();
    EXPECT_TRUE(session->id().startsWith("web2-"));
    for (const char* bad : {"a-b", "web/2", "x y", "12345678901234567"})
        EXPECT_THROW(SessionRegistry(options(10, 10, 10, bad)), vornal::Exception) << bad;
}

TEST(WebSessionRegistry, IdleSessionsExpireAndBusyOnesGoWhenTheirWorkEnds)
{
    FakeClock clock;
    SessionRegistry registry(options(10, 10, 10, {}, clock.fn()));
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
    EXPECT_FALSE(busy->stopFlag()->raised());
    clock.advance(1ms);
    EXPECT_EQ(registry.reapExpired(), 1u);
    EXPECT_FALSE(registry.find(idleId));
    EXPECT_TRUE(registry.find(activeId));

    // Work that nobody has asked after for the idle time is told to stop; the
    // session stays until the work ends, and takes no new request meanwhile.
    EXPECT_TRUE(registry.find(busyId));
    EXPECT_TRUE(busy->stopFlag()->raised());
    EXPECT_FALSE(registry.acquire(busyId));
    registry.release(*busy);
    EXPECT_FALSE(registry.find(busyId));
    EXPECT_FALSE(active->stopFlag()->raised());

    clock.advance(1000ms);
    EXPECT_FALSE(registry.acquire(activeId)); // expired on look-up, without the reaper
    EXPECT_EQ(registry.size(), 0u);
}

namespace {

struct IdleCounter : Page {
    IdleCounter(Session& s, int& told) : Page(s), told_(told) {}
    void idle() override { ++told_; }
    int& told_;
};

} // namespace

TEST(WebSessionRegistry, IdleSessionsAreToldWhenTheyComeDueAndTheWaitSaysWhen)
{
    FakeClock clock;
    SessionRegistry::Options o = options(10, 10, 10, {}, clock.fn());
    o.idleTimeout = 1h;
    o.idleRelease = 1000ms;
    SessionRegistry registry(o);
    int toldFirst = 0, toldSecond = 0;
    auto first = registry.create();
    first->showPage(std::make_unique<IdleCounter>(*first, toldFirst));
    clock.advance(400ms);
    auto second = registry.create();
    second->showPage(std::make_unique<IdleCounter>(*second, toldSecond));

    // Nobody is due yet; the first comes due 600 ms on.
    const std::chrono::milliseconds wait = registry.releaseIdle();
    EXPECT_GE(wait, 600ms);
    EXPECT_LE(wait, 602ms);
    EXPECT_EQ(toldFirst + toldSecond, 0);
    clock.advance(wait);
    EXPECT_LE(registry.releaseIdle(), 400ms) << "the second is next";
    EXPECT_EQ(toldFirst, 1);
    EXPECT_EQ(toldSecond, 0);

    // A session serving a request is not told, and after it the full time runs again.
    ASSERT_TRUE(registry.acquire(second->id()));
    clock.advance(2000ms);
    EXPECT_EQ(registry.releaseIdle(), 1000ms);
    EXPECT_EQ(toldSecond, 0);
    registry.release(*second);
    clock.advance(1000ms);
    registry.releaseIdle();
    EXPECT_EQ(toldSecond, 0) << "exactly the idle time is not past it";
    clock.advance(1ms);
    registry.releaseIdle();
    EXPECT_EQ(toldSecond, 1);

    o.idleRelease = 0ms;
    SessionRegistry off(o);
    EXPECT_EQ(off.releaseIdle(), std::chrono::milliseconds::max());
}

TEST(WebSessionRegistry, SessionsThatNeverLoggedInMakeRoomForNewOnes)
{
    FakeClock clock;
    SessionRegistry registry(options(10, 4, 2, {}, clock.fn()));
    auto tick = [&] { clock.advance(1ms); };
    auto a1 = registry.create({}, {}, "10.0.0.1");
    tick();
    auto a2 = registry.create({}, {}, "10.0.0.1");
    tick();
    auto b1 = registry.create({}, {}, "10.0.0.2");
    tick();
    // The address at its cap: its own session idle longest goes.
    auto a3 = registry.create({}, {}, "10.0.0.1");
    EXPECT_FALSE(registry.find(a1->id()));
    EXPECT_TRUE(registry.find(a2->id()) && registry.find(b1->id()) && registry.find(a3->id()));
    tick();
    // A session in use is never taken; a used one counts as young again.
    ASSERT_TRUE(registry.acquire(a2->id()));
    tick();
    auto a4 = registry.create({}, {}, "10.0.0.1");
    EXPECT_TRUE(registry.find(a2->id()));
    EXPECT_FALSE(registry.find(a3->id()));
    registry.release(*a2);
    tick();
    // All at their cap: the one idle longest of any address goes.
    auto c1 = registry.create({}, {}, "10.0.0.3");
    auto c2 = registry.create({}, {}, "10.0.0.3");
    EXPECT_FALSE(registry.find(b1->id()));
    EXPECT_EQ(registry.size(), 4u);
    // Logged-in sessions are neither taken nor counted.
    tick();
    a2->logIn();
    for (int i = 0; i < 20; ++i)
        registry.create({}, {}, QStringLiteral("10.1.0.%1").arg(i));
    EXPECT_TRUE(registry.find(a2->id()));
    EXPECT_EQ(registry.size(), 5u);
    EXPECT_EQ(registry.loggedInCount(), 1u);
    // Nothing may go while every candidate serves a request.
    SessionRegistry busy(options(10, 1, 1, {}, clock.fn()));
    auto only = busy.create({}, {}, "10.0.0.9");
    ASSERT_TRUE(busy.acquire(only->id()));
    EXPECT_THROW(busy.create({}, {}, "10.0.0.8"), SessionLimitReached);
    busy.release(*only);
}

TEST(WebSessionRegistry, OneBrowsersUsedSessionsAtAnAddressDoNotPushOutAnothersVisitor)
{
    FakeClock clock;
    SessionRegistry registry(options(10, 100, 5, {}, clock.fn()));
    // Asking for a session's page marks it used, as a browser following the redirect does.
    auto use = [&](const std::shared_ptr<Session>& s) {
        clock.advance(1ms);
        ASSERT_TRUE(registry.acquire(s->id()));
        registry.release(*s);
    };
    auto visitor = registry.create({}, {}, "10.0.0.1", "visitor");
    use(visitor);
    auto neighbour = registry.create({}, {}, "10.0.0.1", "neighbour");
    use(neighbour);
    std::vector<std::shared_ptr<Session>> loader;
    for (int i = 0; i < 40; ++i) {
        loader.push_back(registry.create({}, {}, "10.0.0.1", "loader"));
        use(loader.back());
    }
    EXPECT_TRUE(registry.find(visitor->id()));
    EXPECT_TRUE(registry.find(neighbour->id()));
    EXPECT_TRUE(registry.find(loader.back()->id()));
    EXPECT_EQ(registry.size(), 5u);
    // Between browsers holding one place each, the one idle longest goes.
    auto other = registry.create({}, {}, "10.0.0.1", "other");
    use(other);
    for (int i = 0; i < 2; ++i) {
        auto more = registry.create({}, {}, "10.0.0.1", "more" + std::to_string(i));
        use(more);
    }
    EXPECT_FALSE(registry.find(visitor->id()));
    EXPECT_TRUE(registry.find(neighbour->id()) && registry.find(other->id()));
}

TEST(WebSessionRegistry, AtTheLoggedInCapTheUserPastItsShareMakesRoom)
{
    FakeClock clock;
    SessionRegistry::Options o = options(4, 10, 10, {}, clock.fn());
    o.loggedInShare = 2;
    SessionRegistry registry(o);
    auto logIn = [&](const QString& name) { return loggedIn(registry, clock, name); };
    // One user under three spellings the users file takes for one name.
    std::vector<std::shared_ptr<Session>> sales;
    for (const QString& name : {QStringLiteral("sales"), QStringLiteral("SALES"), QString::fromUtf8("\u017Fales"),
                                QStringLiteral("Sales")})
        sales.push_back(logIn(name));
    EXPECT_EQ(registry.owner(*sales[0]), registry.owner(*sales[2]));
    ASSERT_TRUE(registry.acquire(sales[0]->id())); // in use: never taken

    auto anna = logIn(QStringLiteral("anna"));
    EXPECT_TRUE(anna->isLoggedIn());
    EXPECT_TRUE(registry.find(sales[0]->id()));
    EXPECT_FALSE(registry.find(sales[1]->id())) << "the idle one of the largest user went";
    EXPECT_TRUE(logIn(QStringLiteral("bob"))->isLoggedIn());
    EXPECT_FALSE(registry.find(sales[2]->id()));
    EXPECT_TRUE(sales[2]->stopFlag()->raised());
    // The user is down to its share: now the server is full.
    auto refused = registry.create();
    EXPECT_THROW(refused->logIn(QStringLiteral("cleo")), SessionLimitReached);
    EXPECT_FALSE(refused->isLoggedIn());
    EXPECT_EQ(registry.loggedInCount(), 4u);
    registry.release(*sales[0]);
}

TEST(WebSessionRegistry, AtTheCapAUserWhoseSessionsAreAllBusyGivesUpOneWhoseRequestOnlyWaits)
{
    FakeClock clock;
    SessionRegistry::Options o = options(3, 10, 10, {}, clock.fn());
    o.loggedInShare = 1;
    SessionRegistry registry(o);
    auto logIn = [&](const QString& name) { return loggedIn(registry, clock, name); };
    std::vector<std::shared_ptr<Session>> sales;
    for (int i = 0; i < 3; ++i)
        sales.push_back(logIn(QStringLiteral("sales")));
    // Every one has a request: the first's runs, the others' wait their turn.
    for (const auto& s : sales) {
        clock.advance(1ms);
        ASSERT_TRUE(registry.acquire(s->id()));
    }
    ASSERT_TRUE(registry.beginWork(*sales[0]));

    EXPECT_TRUE(logIn(QStringLiteral("anna"))->isLoggedIn());
    EXPECT_TRUE(registry.find(sales[0]->id())) << "a running request keeps its session";
    EXPECT_FALSE(registry.find(sales[1]->id())) << "the one used longest ago went";
    EXPECT_FALSE(registry.beginWork(*sales[1])) << "its waiting request gets a new session";
    EXPECT_TRUE(registry.beginWork(*sales[2]));
    registry.endWork(*sales[0]);
    registry.release(*sales[0]);
    // Its request ran: the first one's is the only one left that waits.
    EXPECT_TRUE(logIn(QStringLiteral("bob"))->isLoggedIn());
    EXPECT_FALSE(registry.find(sales[0]->id()));
    EXPECT_TRUE(registry.find(sales[2]->id()));
    EXPECT_THROW(registry.create()->logIn(QStringLiteral("cleo")), SessionLimitReached) << "the user is down to its share";
    registry.release(*sales[1]);
    registry.release(*sales[2]);
}

TEST(WebSessionRegistry, LoggedInSessionsHaveACapThatOnlyExpiryFrees)
{
    FakeClock clock;
    SessionRegistry registry(options(2, 10, 10, {}, clock.fn()));
    registry.create()->logIn();
    registry.create()->logIn();
    auto third = registry.create();
    ASSERT_TRUE(registry.acquire(third->id()));
    EXPECT_THROW(third->logIn(), SessionLimitReached);
    EXPECT_FALSE(third->isLoggedIn());
    EXPECT_TRUE(registry.find(third->id()));
    clock.advance(1001ms);
    // Its request ends and a new one begins: only the other two are idle.
    registry.release(*third);
    ASSERT_TRUE(registry.acquire(third->id()));
    EXPECT_NO_THROW(third->logIn());
    registry.release(*third);
    EXPECT_EQ(registry.loggedInCount(), 1u);
    EXPECT_EQ(registry.size(), 1u);
}

TEST(WebSessionRegistry, LoginMovesTheSessionToANewId)
{
    SessionRegistry registry(options(10, 10, 10), [](Session& s) { return std::make_unique<Marker>(s.id()); });
    auto session = registry.create({{"username", "ann"}});
    const QString old = session->id();
    ASSERT_NE(session->user<Marker>(), nullptr);
    EXPECT_EQ(session->user<Marker>()->createdFor, old);
    EXPECT_FALSE(session->isLoggedIn());
    session->logIn();
    EXPECT_TRUE(session->isLoggedIn());
    EXPECT_NE(session->id(), old);
    EXPECT_FALSE(registry.find(old));
    EXPECT_EQ(registry.find(session->id()), session);
    EXPECT_EQ(session->startParameter("username"), "ann");
}
