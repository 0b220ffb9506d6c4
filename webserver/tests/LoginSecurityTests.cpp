// Logins under abuse: guessing is slowed per name and address, the time of a
// refusal tells nothing of the user, link login leaves an address that can be
// reloaded and nothing secret behind, and floods of visitors crowd out nobody.
#include "LoginStamp.h"
#include "LoginThrottle.h"
#include "ProjectFiles.h"
#include "ServerFixture.h"
#include "WebSession.h"
#include "WebSessionRegistry.h"


#include <atomic>
#include <thread>


using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
    LoginThrottle::Clock fn()
    {
        return [this] { return now; };
    }
};

} // namespace

TEST(LoginThrottle, DelayDoublesFromTheFifthFailureUpTo30SecondsAndASuccessClearsIt)
{
    FakeClock clock;
    LoginThrottle throttle(clock.fn());
    const QString address = QStringLiteral("10.0.0.1");
    // The wait after each failure, while the name fails again as soon as it may.
    const std::chrono::milliseconds expected[] = {0ms, 0ms, 0ms, 0ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        throttle.failed(QStringLiteral("Anna"), address);
        EXPECT_EQ(throttle.waitBefore(QStringLiteral("anna"), address), expected[i]) << "failure " << i + 1;
        clock.now += throttle.waitBefore(QStringLiteral("anna"), address);
    }
    throttle.failed(QStringLiteral("Anna"), address);
    // The name holds back every address; another name of the address is free.
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("ANNA"), QStringLiteral("10.9.9.9")), 30s);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("bob"), address), 0ms);
    clock.now += 10s;
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("anna"), address), 20s);
    // Never longer than the delay: then the right password gets through.
    clock.now += 20s;
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("anna"), address), 0ms);
    throttle.succeeded(QStringLiteral("anna"));
    for (int i = 0; i < 4; ++i)
        throttle.failed(QStringLiteral("anna"), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("anna"), address), 0ms) << "counting starts again";
    // Failures long ago are forgotten.
    clock.now += LoginThrottle::ForgetAfter + 1s;
    throttle.failed(QStringLiteral("anna"), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("anna"), address), 0ms);
}

TEST(LoginThrottle, AnAddressPastItsBudgetHoldsBackOnlyNamesFromTheirOwnFifthFailure)
{
    FakeClock clock;
    LoginThrottle throttle(clock.fn());
    const QString address = QStringLiteral("10.0.0.1");
    // Made-up names, one failure each: none is held back by its own count.
    for (int i = 0; i < LoginThrottle::FreeAddressFailures; ++i)
        throttle.failed(QStringLiteral("guess%1").arg(i), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("guess0"), address), 0ms);
    throttle.failed(QStringLiteral("guess-last"), address);
    // Past the budget a name with a typo or four of its own is not held back;
    // from its own fifth failure it waits for the address too.
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("guess0"), address), 0ms);
    for (int i = 0; i < 3; ++i)
        throttle.failed(QStringLiteral("alice"), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("alice"), address), 0ms);
    throttle.failed(QStringLiteral("alice"), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("alice"), address), 0ms);
    throttle.failed(QStringLiteral("alice"), address);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("alice"), QStringLiteral("10.9.9.9")), 1s);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("alice"), address), 30s) << "six failures past the budget";
    // A success clears the name, not the address's count.
    throttle.succeeded(QStringLiteral("alice"));
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("alice"), address), 0ms);
}

TEST(LoginThrottle, NamesTheUsersFileTakesForOneUserShareOneCount)
{
    FakeClock clock;
    LoginThrottle throttle(clock.fn());
    const QString address = QStringLiteral("10.0.0.1");
    const QString longS = QString::fromUtf8("\u017Fales"); // the long s folds to s
    for (const QString& name : {QStringLiteral("sales"), QStringLiteral("SALES"), longS, QStringLiteral("Sales"),
                                longS})
        throttle.failed(name, address);
    for (const QString& name : {QStringLiteral("sales"), longS, QString::fromUtf8("\u017FALES")})
        EXPECT_EQ(throttle.waitBefore(name, QStringLiteral("10.9.9.9")), 1s) << name.toStdString();
    throttle.succeeded(longS);
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("sales"), address), 0ms);
}

TEST(LoginThrottle, ManyNamesDoNotGrowItWithoutBound)
{
    FakeClock clock;
    LoginThrottle throttle(clock.fn());
    for (int i = 0; i < 5; ++i)
        throttle.failed(QStringLiteral("target"), QStringLiteral("10.0.0.1"));
    clock.now += 1ms;
    for (int i = 0; i < LoginThrottle::MaxEntries + 10; ++i)
        throttle.failed(QStringLiteral("name%1").arg(i), QStringLiteral("10.0.1.%1").arg(i));
    // The oldest entry made room; the newest are kept.
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("target"), QStringLiteral("10.0.0.2")), 0ms);
    throttle.failed(QStringLiteral("name0x"), QStringLiteral("10.0.1.5"));
    for (int i = 0; i < 4; ++i)
        throttle.failed(QStringLiteral("name%1").arg(LoginThrottle::MaxEntries + 9), QStringLiteral("10.2.0.1"));
    EXPECT_EQ(throttle.waitBefore(QStringLiteral("name%1").arg(LoginThrottle::MaxEntries + 9), QStringLiteral("10.3.0.1")),
              1s);
}

TEST(LoginTiming, AnUnknownUserCostsWhatAWrongPasswordCosts)
{
    // Stored as the users file stores it, at full strength.
    TdfmSettings users;
    TSection* anna = users.Sections()->AddSection(QStringLiteral("anna"));
    SetUserPassword(*anna, QStringLiteral("right"));
    users.Sections()->AddSection(QStringLiteral("nopass"));
    // The hashing work of one refused login: its time, whatever else the machine runs.
    auto work = [&](const char* user) {
        const quint64 before = PasswordHashIterationsRun();
        EXPECT_EQ(CheckLogin(users, QString::fromLatin1(user), QStringLiteral("wrong")), nullptr);
        return PasswordHashIterationsRun() - before;
    };
    const quint64 wrongPassword = work("anna");
    EXPECT_GE(wrongPassword, quint64(PasswordHashIterations));
    EXPECT_EQ(work("nobody"), wrongPassword);
    EXPECT_EQ(work("nopass"), wrongPassword);
    EXPECT_EQ(work("ANNA"), wrongPassword) << "names ignore case";
}

class LoginSecurity : public ServerFixture {
protected:
    void SetUp() override
    {
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("s3cret"), QStringLiteral("1"), {}}});
    }

    std::string linkLoginQuery(const QString& user, const QString& password) const
    {
        const LinkLoginSettings& s = controller_->linkLogin();
        return "?username=" + encoded(user) + "&password=" + encoded(Scramble(password, s)) +
               "&key=" + encoded(Scramble(LoginStamp(QDateTime::currentDateTime()), s));
    }

    // The html after a form login, and the session id it ends on.
    std::pair<std::string, std::string> tryLogin(const std::string& user, const std::string& password)
    {
        const std::string id = formLogin(user, password);
        return {page(id), id};
    }

    static bool onList(const std::string& html) { return shows(html, "Select dashboard") && !hasControl(html, "eUserName"); }

    // Four clients at this address logging in with made-up names until stopped.
    class Spray {
    public:
        Spray(LoginSecurity& test, const std::string& prefix)
        {
            for (int g = 0; g < 4; ++g)
                threads_.emplace_back([this, &test, prefix, g] {
                    for (int i = 0; !stop_; ++i) {
                        test.tryLogin(prefix + std::to_string(g) + "-" + std::to_string(i % 40), "wrong");
                        ++tries_;
                    }
                });
        }
        ~Spray() { stop(); }
        void stop()
        {
            stop_ = true;
            for (std::thread& t : threads_)
                if (t.joinable())
                    t.join();
        }
        int tries() const { return tries_; }
        // Waits until the wrong logins are more than the address's budget
        // and some, or the deadline passes; answers whether they are past it.
        bool passBudget(int more, std::chrono::steady_clock::time_point deadline) const
        {
            while (tries_ <= LoginThrottle::FreeAddressFailures + more && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return tries_ > LoginThrottle::FreeAddressFailures;
        }

    private:
        std::atomic<bool> stop_{false};
        std::atomic<int> tries_{0};
        std::vector<std::thread> threads_;
    };
};

TEST_F(LoginSecurity, FailuresSlowTheNextTriesUntilTheDelayPassesOrALoginSucceeds)
{
    start();
    const auto first = std::chrono::steady_clock::now();
    EXPECT_TRUE(shows(tryLogin("anna", "guess").first, ">Wrong username or password<"));
    const auto oneLogin = std::chrono::steady_clock::now() - first;
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(shows(tryLogin("anna", "guess").first, ">Wrong username or password<")) << i;
    // Even the right password waits out the delay, told so.
    auto [held, heldId] = tryLogin("Anna", "s3cret");
    EXPECT_FALSE(onList(held));
    EXPECT_TRUE(shows(held, ">Too many failed logins: wait 1 s<")) << held;
    // Another name from the same address is not held back.
    EXPECT_TRUE(shows(tryLogin("bob", "x").first, ">Wrong username or password<"));
    // Once the delay has passed the right password gets in; tries meanwhile
    // are held back without counting as failures.
    const auto deadline = std::chrono::steady_clock::now() + 1s + 20 * oneLogin + 10s;
    bool in = false;
    while (!in && std::chrono::steady_clock::now() < deadline) {
        in = onList(tryLogin("Anna", "s3cret").first);
        if (!in)
            std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(in);
    // The success cleared the count: four more failures hold nothing back.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(shows(tryLogin("anna", "guess").first, ">Wrong username or password<")) << i;
    EXPECT_TRUE(onList(tryLogin("Anna", "s3cret").first));
}

TEST_F(LoginSecurity, WrongLoginsWithMadeUpNamesFromHerAddressNeverHoldBackAUserWithoutFailures)
{
    start();
    // One quiet login's time on this machine scales every wait below.
    const auto quietStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(onList(tryLogin("Anna", "s3cret").first));
    const auto single = std::chrono::steady_clock::now() - quietStart;
    const auto loginBound = 5s + 20 * single;

    Spray spray(*this, "guess-");
    // Her logins count once the spray has taken the address past its budget,
    // and go on while it lasts.
    const bool pastBudget = spray.passBudget(0, std::chrono::steady_clock::now() + 120s + 400 * single);
    int logins = 0, failed = 0;
    for (; pastBudget && logins < 5; ++logins) {
        std::this_thread::sleep_for(2 * single + 200ms);
        const auto loginStart = std::chrono::steady_clock::now();
        const bool in = onList(tryLogin("Anna", "s3cret").first);
        failed += !in || std::chrono::steady_clock::now() - loginStart > loginBound;
    }
    spray.stop();
    EXPECT_TRUE(pastBudget) << spray.tries() << " wrong logins before the deadline";
    EXPECT_EQ(failed, 0) << "of " << logins << " logins";
}

TEST_F(LoginSecurity, AUserWithOneTypoGetsInDuringASprayOfMadeUpNamesFromHerAddress)
{
    start();
    Spray spray(*this, "spray-");
    const bool pastBudget = spray.passBudget(20, std::chrono::steady_clock::now() + 600s);
    const std::string typo = tryLogin("Anna", "s3cre").first;
    const std::string right = tryLogin("Anna", "s3cret").first;
    spray.stop();
    ASSERT_TRUE(pastBudget) << "the address went past its budget";
    EXPECT_TRUE(shows(typo, ">Wrong username or password<")) << typo;
    EXPECT_TRUE(onList(right)) << right;
}

TEST_F(LoginSecurity, NamesTheUsersFileTakesForOneUserShareTheirFailures)
{
    writeUsers({{QStringLiteral("sales"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
    start();
    const std::string longS = "\u017Fales"; // the long s: the user look-up takes it for s
    EXPECT_TRUE(onList(tryLogin(longS, "pw").first)) << "the look-up folds case";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(shows(tryLogin("sales", "guess").first, ">Wrong username or password<")) << i;
    const std::string held = tryLogin(longS, "pw").first;
    EXPECT_FALSE(onList(held));
    EXPECT_TRUE(shows(held, ">Too many failed logins: wait ")) << held;
}

TEST_F(LoginSecurity, AThousandLoginsOfOneUserLeaveRoomForAnotherWhoOpensADashboard)
{
    writeUsers({{QStringLiteral("Anna"), QStringLiteral("s3cret"), QStringLiteral("1"), {}},
                {QStringLiteral("Bert"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
    writeFile(serverFolder() + QStringLiteral("Sales.vdash"), SalesProject(QStringLiteral("Sales")));
    start();
    const std::size_t cap = controller_->server().config().maxSessions;
    std::string last;
    for (std::size_t i = 0; i < cap; ++i) {
        last = formLogin("Anna", "s3cret");
        ASSERT_FALSE(last.empty()) << i;
    }
    EXPECT_EQ(controller_->server().sessions().loggedInCount(), cap);

    const std::string bert = formLogin("Bert", "pw");
    ASSERT_FALSE(bert.empty());
    ASSERT_TRUE(onList(page(bert)));
    EXPECT_EQ(idOf(click(bert, "lblDashboard0")), bert);
    EXPECT_TRUE(hasControl(page(bert), "Dashboard1TopLabel"));
    EXPECT_TRUE(onList(page(last))) << "her latest session goes on";
}

TEST_F(LoginSecurity, LinkLoginShowsTheListAfterOneRedirectUnderANewIdAndKeepsNoSecrets)
{
    start();
    auto c = client();
    auto startRes = c.Get(("/" + linkLoginQuery(QStringLiteral("anna"), QStringLiteral("s3cret"))).c_str());
    ASSERT_TRUE(startRes);
    ASSERT_EQ(startRes->status, 303);
    const std::string first = idOf(startRes->get_header_value("Location"));
    auto list = c.Get(("/s/" + first + "/").c_str());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->status, 200) << "no second redirect";
    EXPECT_TRUE(onList(list->body));
    // The page posts to the id the login renewed; the first address leads there.
    std::smatch action;
    ASSERT_TRUE(std::regex_search(list->body, action, std::regex(R"re(action="/s/([0-9a-f]{32})/")re")));
    const std::string renewed = action[1].str();
    EXPECT_NE(renewed, first);
    auto reload = c.Get(("/s/" + first + "/").c_str());
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->get_header_value("Location"), "/s/" + renewed + "/");
    EXPECT_TRUE(onList(page(renewed))) << "a reload shows the list again";
    auto session = controller_->server().sessions().find(QString::fromStdString(renewed));
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->startParameters().isEmpty());
    EXPECT_TRUE(session->isLoggedIn());
}

TEST_F(LoginSecurity, LinkLoginCanBeTurnedOff)
{
    writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\nLinkLogin=0\r\n").arg(serverFolder()).toUtf8());
    start();
    const std::string id = newSession(linkLoginQuery(QStringLiteral("anna"), QStringLiteral("s3cret")));
    const std::string html = page(id);
    EXPECT_TRUE(hasControl(html, "eUserName"));
    EXPECT_FALSE(onList(html));
    EXPECT_FALSE(hasControl(html, "lblError"));
    auto session = controller_->server().sessions().find(QString::fromStdString(id));
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->startParameters().isEmpty());
    // The form still logs in.
    EXPECT_TRUE(onList(tryLogin("anna", "s3cret").first));
}

TEST_F(LoginSecurity, TwentyThousandAnonymousRequestsLeaveRoomForANewVisitor)
{
    start();
    auto c = client();
    int answered = 0;
    for (int i = 0; i < 20000; ++i) {
        // Most stop at the start; some open the login page, some guess ids.
        const std::string path = i % 10 == 0 ? "/s/" + idOf(c.Get("/")->get_header_value("Location")) + "/"
                                 : i % 10 == 1 ? "/s/0123456789abcdef0123456789abcdef/"
                                               : "/";
        auto res = c.Get(path.c_str());
        answered += res && (res->status == 303 || res->status == 200);
    }
    EXPECT_EQ(answered, 20000);
    EXPECT_LE(controller_->server().sessions().size(), controller_->server().config().maxAnonymousSessionsPerAddress);
    EXPECT_TRUE(onList(tryLogin("anna", "s3cret").first));
}
