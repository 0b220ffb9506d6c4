// Wrong logins with ever new names from one address cost a full password hash
// each: the address gets only its share of that work at once, so that other
// users' logins and pages keep their time.
#include "LoginHashGate.h"
#include "ProjectFiles.h"
#include "ServerFixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

TEST(LoginHashGate, AnAddressHasItsShareOfHashingAtOnceAFewWaitAndTheRestAreRefused)
{
    LoginHashGate gate;
    const quint64 full = quint64(PasswordHashIterations);
    const QString spray = QStringLiteral("203.0.113.7");
    std::vector<LoginHashGate::Pass> running;
    while (auto pass = [&] { return gate.enter(spray, full); }()) {
        running.push_back(std::move(*pass));
        if (running.size() == LoginHashGate::WorkPerAddress / full)
            break;
    }
    ASSERT_EQ(running.size(), LoginHashGate::WorkPerAddress / full);
    // Cheap hashes fit beside nothing more; another address is not held back,
    // and a hash larger than the share alone gets in when nothing else runs.
    EXPECT_TRUE(gate.enter(QStringLiteral("203.0.113.8"), 10 * LoginHashGate::WorkPerAddress));

    // Past the share the address's logins wait, and past a few waiting they are refused.
    std::atomic<int> entered{0}, refused{0};
    std::vector<std::thread> logins;
    for (int i = 0; i < LoginHashGate::WaitingPerAddress + 3; ++i)
        logins.emplace_back([&] {
            if (gate.enter(spray, full))
                ++entered;
            else
                ++refused;
        });
    const auto deadline = Clock::now() + 60s;
    while (refused < 3 && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(entered, 0);
    running.clear();
    for (std::thread& t : logins)
        t.join();
    EXPECT_EQ(entered, LoginHashGate::WaitingPerAddress);
}

class LoginSpray : public ServerFixture {
protected:
    void SetUp() override
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nTrustedProxies=127.0.0.1\r\n").arg(serverFolder()).toUtf8());
        // Her password at the strength the users file gives it.
        TdfmSettings users;
        TSection* vera = users.Sections()->AddSection(QStringLiteral("Vera"));
        SetUserPassword(*vera, QStringLiteral("pw"));
        vera->Sections()->AddSection(QStringLiteral("All"))->SetValue(QStringLiteral("1"));
        SaveUsersFile(users, productFolder() + QStringLiteral("Users.cfg"));
        writeFile(serverFolder() + QStringLiteral("Sales.vdash"), SalesProject(QStringLiteral("Sales")));
        start();
    }

    // A client at that address behind the trusted balancer.
    httplib::Client clientAt(const std::string& address) const
    {
        httplib::Client c = client();
        c.set_default_headers({{"Cookie", browserCookie()}, {"X-Forwarded-For", address}});
        return c;
    }

    // A form login and the dashboard opened from the list; answers whether its page showed.
    bool loginAndOpen(const std::string& address, const std::string& user, const std::string& password)
    {
        httplib::Client c = clientAt(address);
        auto start = c.Get("/");
        if (!start || start->status != 303)
            return false;
        const std::string path = start->get_header_value("Location");
        auto login = c.Get(path.c_str());
        if (!login)
            return false;
        auto posted = c.Post(path.c_str(), httplib::Params{{"_serial", serialOf(login->body)}, {"_control", "btnLogin"},
                                                          {"_event", "click"}, {"eUserName", user}, {"ePassword", password}});
        if (!posted || posted->status != 303)
            return false;
        const std::string in = posted->get_header_value("Location");
        auto list = c.Get(in.c_str());
        if (!list || !hasControl(list->body, "lblDashboard0"))
            return false;
        auto click = c.Post(in.c_str(), clickOf(serialOf(list->body), "lblDashboard0"));
        if (!click || click->status != 303)
            return false;
        auto dashboard = c.Get(in.c_str());
        return dashboard && hasControl(dashboard->body, "Dashboard1TopLabel");
    }
};

TEST_F(LoginSpray, AnotherUsersLoginAndDashboardKeepTheirTimeWhileOneAddressSpraysMadeUpNames)
{
    // Her steps on the quiet server, the slowest of three, scale the bound.
    Clock::duration quiet{};
    for (int i = 0; i < 3; ++i) {
        const auto begin = Clock::now();
        ASSERT_TRUE(loginAndOpen("203.0.113.8", "Vera", "pw"));
        quiet = std::max(quiet, Clock::now() - begin);
    }

    // 64 clients at one address, each trying a new name as soon as it has an answer.
    std::atomic<bool> stop{false};
    std::atomic<int> tries{0};
    std::vector<std::thread> spray;
    for (int g = 0; g < 64; ++g)
        spray.emplace_back([&, g] {
            for (int i = 0; !stop; ++i) {
                loginAndOpen("203.0.113.7", "guess-" + std::to_string(g) + "-" + std::to_string(i), "wrong");
                ++tries;
            }
        });
    // Under way: every client has had an answer at least once.
    const auto deadline = Clock::now() + 120s + 200 * quiet;
    while (tries < 64 && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const bool underWay = tries >= 64;

    std::vector<Clock::duration> times;
    for (int i = 0; underWay && i < 3; ++i) {
        const auto begin = Clock::now();
        EXPECT_TRUE(loginAndOpen("203.0.113.8", "Vera", "pw"));
        times.push_back(Clock::now() - begin);
    }
    stop = true;
    for (std::thread& t : spray)
        t.join();
    ASSERT_TRUE(underWay) << tries << " tries";
    // The middle of her three times, against the slowest quiet one.
    std::sort(times.begin(), times.end());
    EXPECT_LT(times[1], 8 * quiet) << std::chrono::duration_cast<std::chrono::milliseconds>(times[1]).count()
                                   << " ms against " << std::chrono::duration_cast<std::chrono::milliseconds>(quiet).count()
                                   << " ms quiet";
}

} // namespace
