// Sessions under abuse: floods of sessions that never log in, the cap on
// logged-in sessions, events smuggled in the address, the security policy.
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebMessagePage.h"
#include "WebTestServer.h"

#include <algorithm>
#include <sstream>

using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Builds the page every test here serves: the label reads "anonymous" until the button's click
// logs the session in and sets it to "logged in", and the tests search the rendered page for those
// two words to tell the states apart.
void loginPage(Page& p)
{
    auto* state = p.add<Label>("lblState");
    state->setText("anonymous");
    p.add<Button>("btnLogin")->setOnClick([&p, state] {
        p.session().logIn();
        state->setText("logged in");
    });
}

// The sources of one directive of a Content-Security-Policy header.
std::vector<std::string> sourcesOf(const std::string& policy, const std::string& directive)
{
    // Each ';'-separated item's first word is its directive name and the rest are its sources. An
    // absent directive gives an empty list, and a repeated one has its sources appended. For
    // example, "img-src 'self' https:; script-src 'self'" with "img-src" gives {"'self'",
    // "https:"}.
    std::vector<std::string> sources;
    std::istringstream directives(policy);
    std::string item;
    while (std::getline(directives, item, ';')) {
        std::istringstream words(item);
        std::string name, word;
        // The space after each ';' is skipped here, because >> drops leading whitespace.
        words >> name;
        if (name != directive)
            continue;
        while (words >> word)
            sources.push_back(word);
    }
    return sources;
}

bool has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

} // namespace

TEST(WebSessionCaps, AFloodOfAnonymousSessionsLeavesRoomForANewVisitor)
{
    ServerConfig config = loopbackConfig();
    // All requests below come from one address, so the per-address cap of 20 binds before the
    // overall cap of 50.
    config.maxAnonymousSessions = 50;
    config.maxAnonymousSessionsPerAddress = 20;
    TestServer ts(loginPage, config);
    const std::string early = ts.newSession();
    auto c = ts.client();
    for (int i = 0; i < 2000; ++i) {
        // On three of every four requests, "/" makes a new anonymous session and redirects to it.
        // On every fourth, a made-up /s/<i>/ id is requested, and it is expected to redirect too.
        auto res = c.Get(i % 4 ? "/" : ("/s/" + std::to_string(i) + "/").c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 303) << i;
    }
    // About 1500 sessions were created, but the per-address cap keeps at most 20.
    EXPECT_LE(ts.server().sessions().size(), 20u);
    // A 303 rather than the page itself shows that the first session was dropped from the
    // registry.
    EXPECT_EQ(ts.client().Get(("/s/" + early + "/").c_str())->status, 303) << "the oldest went first";

    const std::string visitor = ts.newSession();
    auto res = ts.post(visitor, clickOf(TestServer::serialOf(ts.page(visitor)), "btnLogin"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    // Logging in moves the session to a new id, so the page is read at the id in the redirect.
    const std::string in = TestServer::idOf(res->get_header_value("Location"));
    EXPECT_NE(ts.page(in).find("logged in"), std::string::npos);
    // Logged in, it outlives any later flood.
    for (int i = 0; i < 100; ++i)
        c.Get("/");
    EXPECT_NE(ts.page(in).find("logged in"), std::string::npos);
}

TEST(WebSessionCaps, ALoginPastTheCapGetsTheBusyPageAndLosesNothing)
{
    ServerConfig config = loopbackConfig();
    // With room for one logged-in session, the first login fills the server.
    config.maxSessions = 1;
    TestServer ts(loginPage, config);
    const std::string first = ts.newSession();
    ASSERT_EQ(ts.post(first, clickOf(TestServer::serialOf(ts.page(first)), "btnLogin"))->status, 303);

    const std::string second = ts.newSession();
    auto busy = ts.post(second, clickOf(TestServer::serialOf(ts.page(second)), "btnLogin"));
    ASSERT_TRUE(busy);
    // The refusal is a 503 HTML page with a Retry-After header and a link back to "/".
    EXPECT_EQ(busy->status, 503);
    EXPECT_EQ(busy->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(busy->body.find(std::string("<h1>") + kServerBusyTitle + "</h1>"), std::string::npos);
    EXPECT_NE(busy->body.find("<a href=\"/\">Try again</a>"), std::string::npos);
    EXPECT_FALSE(busy->get_header_value("Retry-After").empty());
    // The refused session is still there, not logged in.
    EXPECT_NE(ts.page(second).find("anonymous"), std::string::npos);
}

TEST(WebSessionCaps, EventsComeFromTheBodyOnly)
{
    int clicks = 0;
    TestServer ts([&clicks](Page& p) { p.add<Button>("btnGo")->setOnClick([&clicks] { ++clicks; }); });
    const std::string id = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(id));
    // The serial, control and event sit only in the query string, and the body is empty, so no
    // click may run.
    auto res = ts.client().Post(("/s/" + id + "/?_serial=" + serial + "&_control=btnGo&_event=click").c_str(), "",
                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(clicks, 0);
    // The serial is read again from the page after the refused post, before the same event is sent
    // in the form body.
    res = ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "btnGo"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(clicks, 1);
}

TEST(WebSessionCaps, TheDefaultPolicyLetsAuthoredPicturesStylesAndFramesThrough)
{
    TestServer ts([](Page&) {});
    auto res = ts.client().Get(("/s/" + ts.newSession() + "/").c_str());
    ASSERT_TRUE(res);
    const std::string policy = res->get_header_value("Content-Security-Policy");
    // The header must equal the constant exactly, and then each directive is checked on its own.
    EXPECT_EQ(policy, kDefaultContentSecurityPolicy);
    // <img src="https://...">, styles and fonts from https and data:, frames from https.
    for (const char* directive : {"img-src", "style-src", "font-src"}) {
        SCOPED_TRACE(directive);
        const auto sources = sourcesOf(policy, directive);
        EXPECT_TRUE(has(sources, "'self'") && has(sources, "https:") && has(sources, "data:"));
        // Plain http: and the wildcard must be absent from these three directives.
        EXPECT_FALSE(has(sources, "http:") || has(sources, "*"));
    }
    EXPECT_EQ(sourcesOf(policy, "frame-src"), std::vector<std::string>{"https:"});
    EXPECT_EQ(sourcesOf(policy, "script-src"), std::vector<std::string>{"'self'"});
    EXPECT_EQ(sourcesOf(policy, "frame-ancestors"), std::vector<std::string>{"'self'"});
}

TEST(WebSessionCaps, AVisitorOnHerStartPageOutlastsAThousandStartAddressesFromHerAddress)
{
    TestServer ts(loginPage);
    const std::string typing = ts.newSession();
    // The serial is taken before the flood, so the later click acts on the page as first shown.
    const std::string serial = TestServer::serialOf(ts.page(typing));
    auto c = ts.client();
    // Each request comes from the same address as the session above and makes a new anonymous
    // session.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(c.Get("/")->status, 303) << i;
    EXPECT_LE(ts.server().sessions().size(), ts.server().config().maxAnonymousSessionsPerAddress);

    auto res = ts.post(typing, clickOf(serial, "btnLogin"));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    EXPECT_TRUE(has(ts.page(TestServer::idOf(res->get_header_value("Location"))), "logged in"));
}

TEST(WebSessionCaps, AVisitorOnHerLoginPageOutlastsAnotherBrowsersPagesFromHerAddress)
{
    TestServer ts(loginPage);
    const std::string typing = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(typing));
    // Another client behind the same address keeps its cookie and opens every page.
    httplib::Client other("127.0.0.1", ts.port());
    // A fixed browser cookie makes every session below belong to one other browser, and each
    // iteration also fetches its page, marking the session used.
    other.set_default_headers({{"Cookie", std::string(kBrowserCookie) + "=" + newSessionId().toStdString()}});
    for (int i = 0; i < 200; ++i) {
        auto start = other.Get("/");
        ASSERT_TRUE(start && start->status == 303) << i;
        auto page = other.Get(start->get_header_value("Location").c_str());
        ASSERT_TRUE(page && page->status == 200) << i;
    }
    EXPECT_LE(ts.server().sessions().size(), ts.server().config().maxAnonymousSessionsPerAddress);

    auto res = ts.post(typing, clickOf(serial, "btnLogin"));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 303);
    EXPECT_TRUE(has(ts.page(TestServer::idOf(res->get_header_value("Location"))), "logged in"));
}

TEST(WebSessionCaps, OnlyATrustedBalancersForwardedAddressNamesTheClient)
{
    struct Case {
        std::vector<std::string> trusted;
        std::string forwarded;
        QString client;
    };
    const Case cases[] = {
        {{"127.0.0.1"}, "10.9.9.9, 203.0.113.7", QStringLiteral("203.0.113.7")},
        {{"::ffff:127.0.0.1", "10.0.0.1"}, "2001:db8::5", QStringLiteral("2001:db8::5")},
        {{"127.0.0.1"}, "not an address", QStringLiteral("127.0.0.1")},
        {{"127.0.0.1"}, "", QStringLiteral("127.0.0.1")},
        {{}, "203.0.113.7", QStringLiteral("127.0.0.1")},
        {{"10.0.0.1"}, "203.0.113.7", QStringLiteral("127.0.0.1")},
    };
    for (const Case& c : cases) {
        ServerConfig config = loopbackConfig();
        config.trustedProxies = c.trusted;
        TestServer ts(loginPage, config);
        auto client = ts.client();
        // With an empty value, neither the forwarded header nor the cookie is sent.
        if (!c.forwarded.empty())
            client.set_default_headers({{"X-Forwarded-For", c.forwarded}, {"Cookie", ts.browserCookie()}});
        auto res = client.Get("/");
        ASSERT_TRUE(res);
        const auto session = ts.server().sessions().find(
            QString::fromStdString(TestServer::idOf(res->get_header_value("Location"))));
        ASSERT_TRUE(session);
        EXPECT_EQ(session->clientAddress(), c.client) << c.forwarded;
    }
    ServerConfig wrong = loopbackConfig();
    // An entry that is a host name instead of an address makes the Server constructor throw.
    wrong.trustedProxies = {"balancer.example"};
    EXPECT_THROW(Server(wrong, {}), vornal::Exception);
}
