#include "StopFlag.h"
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebTestServer.h"

#include <future>
#include <map>
#include <set>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

// A gate that a page handler waits at until the test opens it.
struct Gate {
    std::promise<void> entered;
    std::promise<void> openPromise;
    std::shared_future<void> opened = openPromise.get_future().share();
};

} // namespace

TEST(PageWork, ParallelRequestsOverManySessionsSeeOnlyTheirOwnState)
{
    ServerConfig config = loopbackConfig();
    config.threads = 8;
    TestServer ts([](Page& p) {
        auto* edit = p.add<Edit>("edName");
        auto* out = p.add<Label>("lblOut");
        p.add<Button>("btnSet")->setOnClick([edit, out] { out->setText("value=" + edit->text()); });
    }, config);

    constexpr int kSessions = 50;
    constexpr int kPerSession = 4;
    std::vector<std::string> ids;
    for (int i = 0; i < kSessions; ++i) {
        ids.push_back(ts.newSession());
        auto fields = clickOf(TestServer::serialOf(ts.page(ids.back())), "btnSet");
        fields.emplace("edName", "session-" + std::to_string(i));
        auto res = ts.post(ids.back(), fields);
        ASSERT_TRUE(res && res->status == 303);
    }

    // Every session asks for its page four times at once, all sessions together.
    std::mutex mutex;
    std::map<int, std::vector<long>> serials;
    std::atomic<int> wrongValue{0};
    std::vector<std::thread> requests;
    std::promise<void> goPromise;
    std::shared_future<void> go = goPromise.get_future().share();
    for (int r = 0; r < kSessions * kPerSession; ++r)
        requests.emplace_back([&, r] {
            const int session = r % kSessions;
            go.wait();
            auto res = ts.client().Get(("/s/" + ids[size_t(session)] + "/").c_str());
            if (!res || res->status != 200 || !has(res->body, ">value=session-" + std::to_string(session) + "<")) {
                ++wrongValue;
                return;
            }
            std::lock_guard lock(mutex);
            serials[session].push_back(std::stol(TestServer::serialOf(res->body)));
        });
    goPromise.set_value();
    for (std::thread& t : requests)
        t.join();

    EXPECT_EQ(wrongValue, 0);
    ASSERT_EQ(serials.size(), size_t(kSessions));
    for (auto& [session, list] : serials) {
        SCOPED_TRACE(session);
        // One render at a time per session: four distinct, consecutive serials.
        std::sort(list.begin(), list.end());
        ASSERT_EQ(list.size(), size_t(kPerSession));
        EXPECT_EQ(list.back() - list.front(), kPerSession - 1);
        EXPECT_EQ(std::set<long>(list.begin(), list.end()).size(), size_t(kPerSession));
    }
}

TEST(PageWork, ASlowPageAnswersStillWorkingWhileOtherSessionsAreServed)
{
    ServerConfig config = loopbackConfig();
    config.threads = 2;
    config.pageWait = 300ms;
    Gate gate;
    TestServer ts([&gate](Page& p) {
        auto* state = p.add<Label>("lblState");
        state->setText("before");
        p.add<Button>("btnSlow")->setOnClick([&gate, state] {
            gate.entered.set_value();
            gate.opened.wait();
            state->setText("after");
        });
    }, config);
    const std::string slow = ts.newSession();
    auto res = ts.post(slow, clickOf(TestServer::serialOf(ts.page(slow)), "btnSlow"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(has(res->body, kStillWorkingNotice));
    EXPECT_TRUE(has(res->body, "http-equiv=\"refresh\" content=\"2;url=/s/" + slow + "/\""));
    EXPECT_EQ(res->get_header_value("Cache-Control"), "no-store");

    // Its reloads keep getting the same page, and never take a worker from others.
    for (int i = 0; i < 6; ++i) {
        auto again = ts.client().Get(("/s/" + slow + "/").c_str());
        ASSERT_TRUE(again);
        EXPECT_TRUE(has(again->body, kStillWorkingNotice));
    }
    for (int i = 0; i < 10; ++i) {
        const std::string other = ts.newSession();
        EXPECT_TRUE(has(ts.page(other), ">before<"));
    }

    gate.openPromise.set_value();
    EXPECT_TRUE(has(ts.page(slow), ">after<"));
}

TEST(PageWork, TheClientHelpersFollowTheStillWorkingPageOntoTheAnswer)
{
    ServerConfig config = loopbackConfig();
    config.pageWait = 100ms;
    // Each click outlasts the page wait several times over, however fast the machine.
    TestServer ts([wait = config.pageWait](Page& p) {
        auto* state = p.add<Label>("lblState");
        state->setText("before");
        p.add<Button>("btnSlow")->setOnClick([state, wait] {
            std::this_thread::sleep_for(5 * wait);
            state->setText("after");
        });
        p.add<Button>("btnAway")->setOnClick([&p, wait] {
            std::this_thread::sleep_for(5 * wait);
            p.session().redirectTo("/elsewhere");
        });
    }, config);

    // The reload shows the page: the click lands on the session's address.
    const std::string id = ts.newSession();
    EXPECT_EQ(ts.click(id, "btnSlow"), "/s/" + id + "/");
    EXPECT_TRUE(has(ts.page(id), ">after<"));

    // The reload answers the redirect the click left.
    const std::string away = ts.newSession();
    EXPECT_EQ(ts.click(away, "btnAway"), "/elsewhere");

    // A page asked for while a click still works shows once the work is done.
    const std::string raw = ts.newSession();
    auto res = ts.post(raw, clickOf(TestServer::serialOf(ts.page(raw)), "btnSlow"));
    ASSERT_TRUE(res && has(res->body, kStillWorkingNotice));
    EXPECT_TRUE(has(ts.page(raw), ">after<"));
}

TEST(PageWork, ASessionWithWorkInProgressIsReapedWhenItsWorkEnds)
{
    std::atomic<long long> nowMs{1'000'000};
    ServerConfig config = loopbackConfig();
    config.pageWait = 200ms;
    config.sessionTimeout = 1s;
    config.reapInterval = 1h; // the test reaps by hand
    config.clock = [&nowMs] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(nowMs.load())); };
    std::promise<void> enteredPromise;
    std::atomic<bool> sawStop{false};
    TestServer ts([&](Page& p) {
        p.add<Button>("btnQuery")->setOnClick([&] {
            // Stands for a long statement that checks its stop flag.
            const StopFlag stop = CurrentStopFlag();
            enteredPromise.set_value();
            for (int i = 0; i < 60000 && stop && !stop->raised(); ++i)
                std::this_thread::sleep_for(1ms);
            sawStop = stop && stop->raised();
        });
    }, config);
    SessionRegistry& sessions = ts.server().sessions();
    const std::string id = ts.newSession();
    const QString qid = QString::fromStdString(id);
    auto res = ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "btnQuery"));
    ASSERT_TRUE(res && has(res->body, kStillWorkingNotice));
    enteredPromise.get_future().wait();

    EXPECT_EQ(sessions.reapExpired(), 0u); // not idle yet
    EXPECT_FALSE(sawStop);
    nowMs += 5000;
    EXPECT_EQ(sessions.reapExpired(), 0u); // idle, but its work still runs: it is stopped
    for (int i = 0; i < 10000 && sessions.find(qid); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(sessions.find(qid));
    // Its id now starts a fresh session.
    auto after = ts.client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 303);
}
