// A login slower than the page wait: the still-working page's reload follows
// the session to the id the login gave it and shows the dashboard list.
#include "LoginStamp.h"
#include "ServerFixture.h"

#include <chrono>
#include <regex>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

class SlowLogin : public ServerFixture {
protected:
    void SetUp() override
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\n").arg(serverFolder()).toUtf8());
        // Hashing the stored password takes what checking it at the login takes.
        TdfmSettings users;
        TSection* anna = users.Sections()->AddSection(QStringLiteral("Anna"));
        const auto before = std::chrono::steady_clock::now();
        anna->Sections()->AddSection(QStringLiteral("Password"))->SetValue(HashPassword(QStringLiteral("pw"), 10'000'000));
        oneLogin_ = std::chrono::steady_clock::now() - before;
        anna->Sections()->AddSection(QStringLiteral("All"))->SetValue(QStringLiteral("1"));
        SaveUsersFile(users, productFolder() + QStringLiteral("Users.cfg"));
        start();
    }

    static bool onList(const std::string& html) { return shows(html, "Select dashboard") && !hasControl(html, "eUserName"); }

    // Reloads the still-working page as the browser does (after the delay
    // its refresh names, following each redirect) until something else
    // shows; answers that page. Each reload is answered within the page wait,
    // so a deadline of several logins is generous.
    std::string reloadUntilDone(std::string html)
    {
        auto c = client();
        const auto deadline = std::chrono::steady_clock::now() + 10 * oneLogin_ + std::chrono::seconds(30);
        while (shows(html, kStillWorkingNotice) && std::chrono::steady_clock::now() < deadline) {
            std::smatch refresh;
            if (!std::regex_search(html, refresh, std::regex(R"re(http-equiv="refresh" content="(\d+);url=([^"]+)")re"))) {
                ADD_FAILURE() << "no refresh: " << html;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::seconds(std::stoi(refresh[1].str())));
            const std::string address = refresh[2].str();
            auto res = c.Get(address.c_str());
            if (!res)
                return {};
            if (res->status == 303) {
                res = c.Get(res->get_header_value("Location").c_str());
                if (!res)
                    return {};
            }
            EXPECT_EQ(res->status, 200) << address << " leads on through more than one redirect";
            html = res->body;
        }
        return html;
    }

    std::chrono::steady_clock::duration oneLogin_{};
};

TEST_F(SlowLogin, TheStillWorkingPageOfAFormLoginReloadsOntoTheList)
{
    const std::string id = newSession();
    auto res = post(id, {{"_serial", serialOf(page(id))}, {"_control", "btnLogin"}, {"_event", "click"},
                         {"eUserName", "anna"}, {"ePassword", "pw"}});
    ASSERT_TRUE(res);
    ASSERT_TRUE(shows(res->body, kStillWorkingNotice)) << "the login outlasts the page wait";
    const std::string html = reloadUntilDone(res->body);
    EXPECT_TRUE(onList(html)) << html;
    EXPECT_FALSE(shows(html, kSessionExpiredNotice));
}

TEST_F(SlowLogin, TheStillWorkingPageOfALinkLoginReloadsOntoTheList)
{
    const LinkLoginSettings& s = controller_->linkLogin();
    const std::string id = newSession("?username=anna&password=" + encoded(Scramble(QStringLiteral("pw"), s)) +
                                      "&key=" + encoded(Scramble(LoginStamp(QDateTime::currentDateTime()), s)));
    auto res = client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(res);
    ASSERT_TRUE(shows(res->body, kStillWorkingNotice)) << "the login outlasts the page wait";
    const std::string html = reloadUntilDone(res->body);
    EXPECT_TRUE(onList(html)) << html;
    EXPECT_FALSE(shows(html, kSessionExpiredNotice));
}

} // namespace
