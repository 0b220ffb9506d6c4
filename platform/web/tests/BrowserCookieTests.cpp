// The browser cookie that binds sessions to their browser: which requests may
// use a session, which may set the cookie, and that no answer leads on
// through more than one redirect.
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebMessagePage.h"
#include "WebTestServer.h"

#include <atomic>

using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// A session page with a counter its button raises; counts the pages built.
class CounterServer : public TestServer {
public:
    // The builder runs once for each page built, so built counts how many times a start page ran.
    // Each build makes a new shared counter, so clicks on one page never change another page's
    // label.
    CounterServer()
        : TestServer([this](Page& p) {
              ++built;
              auto* count = p.add<Label>("lblCount");
              count->setText("clicks 0");
              p.add<Button>("btnClick")->setOnClick([count, n = std::make_shared<int>(0)] {
                  count->setText(QStringLiteral("clicks %1").arg(++*n));
              });
          })
    {
    }
    std::atomic<int> built{0};
};

// With an empty cookie the client sends no Cookie header at all. This is what a browser that keeps
// no cookies sends, and what a cross-site form post sends under SameSite=Lax.
httplib::Client clientWithCookie(int port, const std::string& cookie)
{
    httplib::Client c("127.0.0.1", port);
    if (!cookie.empty())
        c.set_default_headers({{"Cookie", cookie}});
    return c;
}

} // namespace

// A second client with a different cookie value asks for the first client's session by GET and by
// POST. Each time it is sent by 303 to a fresh session of its own.
TEST(BrowserCookie, IsLaxSoThatLinksFromOtherSitesCarryItAndBindsEachSessionToItsBrowser)
{
    CounterServer ts;
    auto start = ts.client().Get("/");
    ASSERT_TRUE(start);
    // Lax, not Strict: a top-level link from another site still carries the cookie, while a
    // cross-site form post does not.
    EXPECT_EQ(start->get_header_value("Set-Cookie"), ts.browserCookie() + "; Path=/; HttpOnly; SameSite=Lax");
    const std::string id = TestServer::idOf(start->get_header_value("Location"));
    const std::string serial = TestServer::serialOf(ts.page(id));

    // The address in another browser, by link or by form: a session of that browser's own.
    const std::string other = std::string(kBrowserCookie) + "=" + std::string(32, 'a');
    auto c = clientWithCookie(ts.port(), other);
    for (const bool post : {false, true}) {
        const std::string path = "/s/" + id + "/";
        auto res = post ? c.Post(path.c_str(), clickOf(serial, "btnClick")) : c.Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 303);
        const std::string fresh = TestServer::idOf(res->get_header_value("Location"));
        EXPECT_FALSE(fresh.empty());
        EXPECT_NE(fresh, id);
        // rfind with start 0 only checks that the header begins with the other client's own cookie
        // value followed by ';'. That value is sent back unchanged, not replaced.
        EXPECT_EQ(res->get_header_value("Set-Cookie").rfind(other + ";", 0), 0u) << "its own cookie stays";
    }
    // Only the owner's click counts. The label still reads 0 after the foreign POST, then reads 1
    // after the owner's own POST, which redirects back to the same session address.
    const std::string before = ts.page(id);
    EXPECT_TRUE(has(before, ">clicks 0<")) << "the other browser's post did not reach the session";
    auto own = ts.post(id, clickOf(TestServer::serialOf(before), "btnClick"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->get_header_value("Location"), "/s/" + id + "/");
    EXPECT_TRUE(has(ts.page(id), ">clicks 1<"));
}

// A POST with no cookie is refused with 403 and the foreign-post page. It gets no cookie and no
// redirect, and no session is created.
TEST(BrowserCookie, APostWithoutTheCookieChangesNothingAndSetsNoCookie)
{
    CounterServer ts;
    const std::string id = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(id));
    const std::size_t sessions = ts.server().sessions().size();
    // A form another site posts: the browser sends no Lax cookie with it.
    auto c = clientWithCookie(ts.port(), {});
    // An id of 32 'f's names no session here, so the refusal is checked for both a known and an
    // unknown target.
    for (const std::string& target : {id, std::string(32, 'f')}) {
        auto res = c.Post(("/s/" + target + "/").c_str(), clickOf(serial, "btnClick"));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 403);
        EXPECT_FALSE(res->has_header("Set-Cookie"));
        EXPECT_FALSE(res->has_header("Location"));
        EXPECT_TRUE(has(res->body, kForeignPostTitle));
    }
    EXPECT_EQ(ts.server().sessions().size(), sessions);
    EXPECT_TRUE(has(ts.page(id), ">clicks 0<"));
}

// Covered paths: the start address, one carrying login-like fields, an unknown session and a live
// one.
TEST(BrowserCookie, AClientWithoutCookiesGetsAPageAfterOneRedirectAndRunsNoStartPage)
{
    CounterServer ts;
    const std::string owned = ts.newSession();
    ts.page(owned);
    // The snapshot is taken after the owned page was built. A later rise would mean a cookieless
    // request ran a start page.
    const int built = ts.built;
    const std::string paths[] = {"/", "/?username=ann&password=x&key=y", "/s/" + std::string(32, 'f') + "/",
                                 "/s/" + owned + "/"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A new client for each path, so nothing from an earlier answer carries over.
        auto c = clientWithCookie(ts.port(), {});
        auto res = c.Get(path.c_str());
        ASSERT_TRUE(res);
        // A single 303 is followed; a second would end at a status other than 200.
        if (res->status == 303) {
            res = c.Get(res->get_header_value("Location").c_str());
            ASSERT_TRUE(res);
        }
        EXPECT_EQ(res->status, 200) << "after at most one redirect";
        EXPECT_TRUE(has(res->body, kCookiesNeededTitle));
        EXPECT_FALSE(res->has_header("Set-Cookie"));
    }
    EXPECT_EQ(ts.built, built) << "nothing of a session ran for a client that keeps no cookies";
    EXPECT_TRUE(has(ts.page(owned), ">clicks 0<"));
}
