/*
 * End-to-end tests of the HTTP server through TestServer and an HTTP client on loopback: a session
 * lives under /s/<id>/, a GET renders its current page, and a POST naming a control runs its
 * handler and answers 303 back to a GET. They cover response headers, stale serials, reloads,
 * refused controls, images with versioned addresses, session expiry, new ids on login, failures
 * answering 500, per-session serialisation, the listening port, request limits, start parameters
 * and shutdown on SIGTERM. GreetingState is shared with handlers that run on server threads, so it
 * is read and written under its mutex.
 */
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebMessagePage.h"
#include "WebTestServer.h"

#include <QBuffer>
#include <QImage>
#include <arpa/inet.h>
#include <csignal>
#include <future>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

bool canBind(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(sock);
    return ok;
}

// Returns the needle when found and a marked text otherwise, so EXPECT_EQ against the needle
// prints which text was missing instead of a bare false.
std::string contains(const std::string& haystack, const std::string& needle)
{
    return haystack.find(needle) != std::string::npos ? needle : "<missing: " + needle + ">";
}

} // namespace

// GET / answers 303 to a new session address whose id has 32 characters, and every new session
// gets another id. The page then carries the expected content type, nosniff, no-referrer and
// no-store headers, and its form posts back to the session's own address.
TEST(WebServer, StartsSessionsWithTheIdInTheUrlAndSafeHeaders)
{
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText("hello"); });
    auto c = ts.client();
    auto start = c.Get("/");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->status, 303);
    const std::string id = TestServer::idOf(start->get_header_value("Location"));
    ASSERT_EQ(id.size(), 32u);
    EXPECT_NE(ts.newSession(), id);

    auto page = c.Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    // Only the script-src part of the policy is checked, as a substring of the whole header.
    EXPECT_EQ(contains(page->get_header_value("Content-Security-Policy"), "script-src 'self';"), "script-src 'self';");
    EXPECT_EQ(contains(page->body, ">hello<"), ">hello<");
    EXPECT_EQ(contains(page->body, "action=\"/s/" + id + "/\""), "action=\"/s/" + id + "/\"");

    // The toolkit's script is served as a fixed file; any other path, such as a system file path,
    // answers 404.
    auto script = c.Get("/vw/app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(contains(script->body, "form.submit()"), "form.submit()");
    auto missing = c.Get("/etc/passwd");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// Written by handlers on server threads and read by the test thread, hence the mutex around both
// fields.
struct GreetingState {
    std::mutex mutex;
    int clicks = 0;
    QString seen;
};

// Builds each session's page: btnGo counts the click, records the posted name and greets it;
// btnHidden is invisible, so a post naming it must be refused and its count never rise.
PageBuilder greetingPage(GreetingState& state)
{
    return [&state](Page& p) {
        auto* edit = p.add<Edit>("edName");
        auto* out = p.add<Label>("lblOut");
        auto* hidden = p.add<Button>("btnHidden");
        hidden->setVisible(false);
        hidden->setOnClick([&state] {
            std::lock_guard lock(state.mutex);
            ++state.clicks;
        });
        p.add<Button>("btnGo")->setOnClick([&state, edit, out] {
            std::lock_guard lock(state.mutex);
            ++state.clicks;
            state.seen = edit->text();
            out->setText("Hello " + edit->text());
        });
    };
}

// A click answers 303 to the session's own address. The handler saw the name unescaped, and the
// following GET shows it escaped in both the label and the edit's value, under a serial other than
// the one posted.
TEST(WebServer, PostRunsTheEventThenRedirectsToAGetOfTheNewState)
{
    GreetingState state;
    TestServer ts(greetingPage(state));
    const std::string id = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(id));
    ASSERT_FALSE(serial.empty());

    auto fields = clickOf(serial, "btnGo");
    fields.emplace("edName", "Ann & <Bob>");
    auto res = ts.post(id, fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(res->get_header_value("Location"), "/s/" + id + "/");
    {
        std::lock_guard lock(state.mutex);
        EXPECT_EQ(state.clicks, 1);
        EXPECT_EQ(state.seen, "Ann & <Bob>");
    }
    const std::string html = ts.page(id);
    EXPECT_EQ(contains(html, ">Hello Ann &amp; &lt;Bob&gt;<"), ">Hello Ann &amp; &lt;Bob&gt;<");
    EXPECT_EQ(contains(html, "value=\"Ann &amp; &lt;Bob&gt;\""), "value=\"Ann &amp; &lt;Bob&gt;\"");
    EXPECT_NE(TestServer::serialOf(html), serial);
    EXPECT_EQ(html.find(kResyncWarning), std::string::npos);
}

// Rendering the page again, as a second tab would, makes the first serial stale; posting it still
// answers 303, but the handler does not run and the next page shows kResyncWarning instead of the
// posted name.
TEST(WebServer, StaleSerialShowsTheResyncWarningWithoutRunningTheHandler)
{
    GreetingState state;
    TestServer ts(greetingPage(state));
    const std::string id = ts.newSession();
    const std::string oldSerial = TestServer::serialOf(ts.page(id));
    ts.page(id); // a second tab renders the page again

    auto fields = clickOf(oldSerial, "btnGo");
    fields.emplace("edName", "late");
    auto res = ts.post(id, fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    const std::string html = ts.page(id);
    EXPECT_EQ(contains(html, kResyncWarning), kResyncWarning);
    EXPECT_EQ(html.find("late"), std::string::npos);

    // A valid post sent twice acts once.
    fields = clickOf(TestServer::serialOf(html), "btnGo");
    // The first post uses up the serial, so the identical second one is stale and counts no click.
    ASSERT_TRUE(ts.post(id, fields));
    ASSERT_TRUE(ts.post(id, fields));
    std::lock_guard lock(state.mutex);
    EXPECT_EQ(state.clicks, 1);
}

// A reload repeats the last render only while nothing on it can have changed.
TEST(WebServer, AReloadShowsTheLatestStateUnderANewSerialAndAlertsAndNoticesOnce)
{
    // btnFail throws, so its alert is expected on the page right after the post only. btnMore
    // shows a second page over the first; btnBack on that page changes the label below and then
    // releases its own page.
    TestServer ts([](Page& p) {
        auto* out = p.add<Label>("lblOut");
        out->setText("start");
        p.add<Button>("btnFail")->setOnClick([] { throw Exception(QStringLiteral("went wrong")); });
        // A page on top whose handler changes the page below before it goes.
        p.add<Button>("btnMore")->setOnClick([&p, out] {
            auto* top = p.session().show<Page>();
            top->add<Label>("lblTop")->setText("on top");
            top->add<Button>("btnBack")->setOnClick([top, out] {
                out->setText("from above");
                top->session().releasePage(top);
            });
        });
    });
    const std::string id = ts.newSession();
    // Cuts out the serial's value attribute, which is the serial plus 8 characters of value=" and
    // the closing quote, so two renders can be compared apart from their serials.
    const auto withoutSerial = [](std::string html) {
        const std::string serial = TestServer::serialOf(html);
        return html.replace(html.find("value=\"" + serial + "\""), serial.size() + 8, "");
    };

    const std::string first = ts.page(id);
    const std::string second = ts.page(id);
    // Two GETs with nothing in between render the same HTML under consecutive serials.
    EXPECT_EQ(std::stol(TestServer::serialOf(second)), std::stol(TestServer::serialOf(first)) + 1);
    EXPECT_EQ(withoutSerial(second), withoutSerial(first));

    struct Step {
        std::string control;
        std::string serial; // empty: the page's current one
        std::string shown;  // on the page after the post
        std::string gone;   // from it
        bool onceOnly;      // shown by the page after the post only, not by its reload
    };
    // Worked through in order: a failing click alerts once; re-posting the long stale first serial
    // shows the resync warning without the old alert; btnMore's page hides the start text on the
    // page and its reload alike; btnBack returns to the start page with the changed label.
    const Step steps[] = {
        {"btnFail", "", "went wrong", "", true},
        {"btnFail", TestServer::serialOf(first), kResyncWarning, "went wrong", true},
        {"btnMore", "", ">on top<", ">start<", false},
        {"btnBack", "", ">from above<", ">on top<", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.control + " " + step.shown);
        // An empty serial makes the step GET the page first and quote the serial it renders.
        const std::string serial = step.serial.empty() ? TestServer::serialOf(ts.page(id)) : step.serial;
        auto res = ts.post(id, clickOf(serial, step.control));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 303);
        const std::string after = ts.page(id);
        const std::string reload = ts.page(id);
        EXPECT_EQ(contains(after, step.shown), step.shown);
        // A once-only text must be absent from the reload, and any other shown text must still be
        // there.
        EXPECT_EQ(contains(reload, step.shown) == step.shown, !step.onceOnly);
        for (const std::string& html : {after, reload})
            EXPECT_TRUE(step.gone.empty() || html.find(step.gone) == std::string::npos);
        // Each reload renders afresh, so its serial is above that of the page fetched just before
        // it.
        EXPECT_GT(std::stol(TestServer::serialOf(reload)), std::stol(TestServer::serialOf(after)));
    }
}

// A post naming a control that does not exist, or one that is hidden, answers 400; no handler runs
// and the forged edName is never copied into the page.
TEST(WebServer, RefusesPostsNamingUnknownOrInvisibleControls)
{
    GreetingState state;
    TestServer ts(greetingPage(state));
    const std::string id = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(id));
    for (const char* control : {"btnNowhere", "btnHidden"}) {
        SCOPED_TRACE(control);
        auto fields = clickOf(serial, control);
        fields.emplace("edName", "forged");
        auto res = ts.post(id, fields);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400);
    }
    {
        std::lock_guard lock(state.mutex);
        EXPECT_EQ(state.clicks, 0);
    }
    EXPECT_EQ(ts.page(id).find("forged"), std::string::npos);
}

// An image is served from the session's memory at /s/<id>/img/<name>?v=<hex>. The test takes that
// address from the page, then checks the bytes, the type, the long private caching, and that they
// decode back to the red picture.
TEST(WebServer, ServesImagesFromSessionMemoryByNameOnly)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    TestServer ts([png](Page& p) { p.add<Image>("imgLogo")->setPicture(png); });
    const std::string id = ts.newSession();
    const std::string html = ts.page(id);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(html, m, std::regex("src=\"(/s/" + id + "/img/imgLogo\\?v=[0-9a-f]+)\"")));

    auto c = ts.client();
    auto image = c.Get(m[1].str().c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->get_header_value("Cache-Control"), "private, max-age=31536000, immutable");
    EXPECT_EQ(image->body, png.toStdString());
    QImage decoded;
    EXPECT_TRUE(decoded.loadFromData(QByteArray::fromStdString(image->body), "PNG"));
    EXPECT_EQ(decoded.pixelColor(1, 1), QColor(Qt::red));

    // Another name, encoded path separators and an unknown 32-character session id all answer 404,
    // so only a control name of a live session leads to a picture.
    for (const std::string& path : {"/s/" + id + "/img/imgOther", "/s/" + id + "/img/..%2F..%2Fetc%2Fpasswd",
                                   "/s/" + id + "/img/%2Fetc%2Fpasswd", "/s/" + std::string(32, 'a') + "/img/imgLogo"}) {
        SCOPED_TRACE(path);
        auto res = c.Get(path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
}

// Encodes a 2x2 picture of one colour as PNG, so pictures of different colours give different
// bytes.
QByteArray pngOf(Qt::GlobalColor colour)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A picture's address changes with its bytes only; an address of bytes the
// session no longer shows is not to be kept by the browser.
TEST(WebServer, ImageAddressesCarryTheVersionOfThePicture)
{
    // imgStill never changes; btnChange gives imgChanging new bytes, which must change its address
    // alone.
    TestServer ts([](Page& p) {
        auto* still = p.add<Image>("imgStill");
        still->setPicture(pngOf(Qt::blue));
        auto* changing = p.add<Image>("imgChanging");
        changing->setPicture(pngOf(Qt::red));
        p.add<Button>("btnChange")->setOnClick([changing] { changing->setPicture(pngOf(Qt::green)); });
    });
    const std::string id = ts.newSession();
    // Finds an image's versioned address in the HTML, or an empty string when it is absent.
    const auto addressOf = [&](const std::string& html, const std::string& name) {
        std::smatch m;
        return std::regex_search(html, m, std::regex("src=\"(/s/" + id + "/img/" + name + "\\?v=[0-9a-f]+)\""))
                   ? m[1].str()
                   : std::string();
    };
    const std::string before = ts.page(id);
    const std::string stillBefore = addressOf(before, "imgStill"), changingBefore = addressOf(before, "imgChanging");
    ASSERT_FALSE(stillBefore.empty());
    ASSERT_FALSE(changingBefore.empty());
    EXPECT_EQ(addressOf(ts.page(id), "imgChanging"), changingBefore); // rendered again, same bytes

    ASSERT_EQ(ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "btnChange"))->status, 303);
    const std::string after = ts.page(id);
    EXPECT_EQ(addressOf(after, "imgStill"), stillBefore);
    const std::string changingAfter = addressOf(after, "imgChanging");
    EXPECT_NE(changingAfter, changingBefore);

    auto c = ts.client();
    auto current = c.Get(changingAfter.c_str());
    ASSERT_TRUE(current);
    EXPECT_EQ(current->body, pngOf(Qt::green).toStdString());
    EXPECT_EQ(current->get_header_value("Cache-Control"), "private, max-age=31536000, immutable");
    // The outdated address still gets the picture's current bytes, but marked no-store instead of
    // immutable.
    auto stale = c.Get(changingBefore.c_str());
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->body, pngOf(Qt::green).toStdString());
    EXPECT_EQ(stale->get_header_value("Cache-Control"), "no-store");
}

// A clock the test moves by hand: fn returns a callable that reads ms, so expiry depends only on
// how far the test advances it. The callable captures this, so the ManualClock must outlive the
// server that uses it.
struct ManualClock {
    std::atomic<long long> ms{1'000'000};
    SessionRegistry::Clock fn()
    {
        return [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms.load())); };
    }
};

// With a 500 ms timeout, worked: after 400 ms a GET, then 400 ms more and another GET keep the
// session alive, since each request restarts the idle time; 501 ms more with no request expires
// it.
TEST(WebServer, ExpiredOrUnknownSessionStartsAFreshOneWithANotice)
{
    ManualClock clock;
    ServerConfig config = loopbackConfig();
    config.sessionTimeout = 500ms;
    config.clock = clock.fn();
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText("start page"); }, config);
    const std::string id = ts.newSession();
    EXPECT_EQ(ts.page(id).find(kSessionExpiredNotice), std::string::npos);
    clock.ms += 400;
    ts.page(id); // activity keeps it alive
    clock.ms += 400;
    const std::string serial = TestServer::serialOf(ts.page(id));

    clock.ms += 501;
    // A GET and a POST of the expired id are both redirected to a fresh 32-character id whose page
    // shows kSessionExpiredNotice and the start page again.
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "post" : "get");
        auto c = ts.client();
        // The POST quotes the serial rendered before expiry and is redirected all the same.
        auto res = post ? c.Post(("/s/" + id + "/").c_str(), clickOf(serial, "lbl")) : c.Get(("/s/" + id + "/").c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 303);
        const std::string fresh = TestServer::idOf(res->get_header_value("Location"));
        ASSERT_EQ(fresh.size(), 32u);
        EXPECT_NE(fresh, id);
        const std::string html = ts.page(fresh);
        EXPECT_EQ(contains(html, kSessionExpiredNotice), kSessionExpiredNotice);
        EXPECT_EQ(contains(html, "start page"), "start page");
    }
    // An id that was never issued is also redirected to a new session.
    auto unknown = ts.client().Get("/s/not-a-session/");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 303);
}

// logIn during a click gives the session a new id: the 303 leads to the new address, which shows
// the page. The old address, asked by the same client, redirects there, while a client with
// another browser cookie gets a session of its own.
TEST(WebServer, RenewedSessionIdMovesThePageAndTheOldIdLeadsOnlyItsBrowserThere)
{
    TestServer ts([](Page& p) {
        auto* who = p.add<Label>("lblWho");
        p.add<Button>("btnLogin")->setOnClick([&p, who] {
            p.session().logIn();
            who->setText("logged in");
        });
    });
    const std::string id = ts.newSession();
    auto res = ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "btnLogin"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    const std::string renewed = TestServer::idOf(res->get_header_value("Location"));
    ASSERT_EQ(renewed.size(), 32u);
    EXPECT_NE(renewed, id);
    EXPECT_EQ(contains(ts.page(renewed), "logged in"), "logged in");
    // A get or a post of the old address: its browser goes to the new one.
    for (const bool post : {false, true}) {
        auto c = ts.client();
        // The post of the old address carries an arbitrary serial; only its redirect is checked.
        auto old = post ? c.Post(("/s/" + id + "/").c_str(), clickOf("1", "btnLogin")) : c.Get(("/s/" + id + "/").c_str());
        ASSERT_TRUE(old);
        EXPECT_EQ(old->status, 303);
        EXPECT_EQ(old->get_header_value("Location"), "/s/" + renewed + "/");
    }
    // Another browser gets a session of its own.
    httplib::Client other("127.0.0.1", ts.port());
    // A newly made cookie value makes this client a different browser from the test's own client.
    other.set_default_headers({{"Cookie", std::string(kBrowserCookie) + "=" + newSessionId().toStdString()}});
    auto elsewhere = other.Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->status, 303);
    const std::string fresh = TestServer::idOf(elsewhere->get_header_value("Location"));
    EXPECT_NE(fresh, renewed);
    EXPECT_NE(fresh, id);
}

// When the start page logs in as it is built, the first GET answers 200 at once; the new id shows
// only in the form action, and the original id then redirects to it.
TEST(WebServer, AStartPageThatLogsInShowsAtOnceUnderItsNewAddress)
{
    TestServer ts([](Page& p) {
        p.session().logIn();
        p.add<Label>("lblWho")->setText("logged in");
    });
    const std::string id = ts.newSession("?username=ann");
    auto res = ts.client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << "no second redirect";
    EXPECT_EQ(contains(res->body, "logged in"), "logged in");
    std::smatch action;
    ASSERT_TRUE(std::regex_search(res->body, action, std::regex(R"re(action="/s/([0-9a-f]{32})/")re")));
    const std::string renewed = action[1].str();
    EXPECT_NE(renewed, id);
    EXPECT_EQ(contains(ts.page(renewed), "logged in"), "logged in");
    auto reload = ts.client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->get_header_value("Location"), "/s/" + renewed + "/");
}

// A control whose render always throws, to make a page's rendering fail once it has been added.
class FailingControl : public Control {
public:
    using Control::Control;
    void render(RenderContext&) const override { throw std::runtime_error("render failed"); }
};

// A handler that throws a value that is no exception class, an int, still answers 500.
TEST(WebServer, AFailingRequestAnswers500AndServingGoesOn)
{
    TestServer ts([](Page& p) {
        p.add<Label>("lbl")->setText("alive");
        p.add<Button>("btnThrow")->setOnClick([] { throw 42; });
        // btnBreak adds the failing control during the click, so the post itself answers 303 and
        // only the next render fails.
        p.add<Button>("btnBreak")->setOnClick([&p] { p.add<FailingControl>("broken"); });
    });
    const std::string id = ts.newSession();
    auto res = ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "btnThrow"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    // The same session still answers: its lock was released.
    const std::string html = ts.page(id);
    EXPECT_EQ(contains(html, "alive"), "alive");

    res = ts.post(id, clickOf(TestServer::serialOf(html), "btnBreak"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    // The failed render answers 500 with a page titled kPageFailedTitle and a Back link to the
    // session, without the exception's text.
    auto broken = ts.client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(broken->body.find("render failed"), std::string::npos);
    EXPECT_EQ(contains(broken->body, kPageFailedTitle), kPageFailedTitle);
    EXPECT_EQ(contains(broken->body, "<a href=\"/s/" + id + "/\">Back</a>"), "<a href=\"/s/" + id + "/\">Back</a>");
    // The broken page is gone: the session answers again, with a new start page.
    EXPECT_EQ(contains(ts.page(id), "alive"), "alive");

    // A new session still builds a working start page, so the failure stayed within its own
    // session.
    const std::string other = ts.newSession();
    EXPECT_EQ(contains(ts.page(other), "alive"), "alive");
}

// The slow handler signals entered and then waits for release; while it waits, session B must
// answer and a second request of A must queue behind the first.
TEST(WebServer, SessionsRunInParallelWhileEachSessionIsSerialised)
{
    std::promise<void> entered;
    std::promise<void> releasePromise;
    std::shared_future<void> release = releasePromise.get_future().share();
    TestServer ts([&](Page& p) {
        auto* state = p.add<Label>("lblState");
        state->setText("before");
        p.add<Button>("btnSlow")->setOnClick([&entered, release, state] {
            entered.set_value();
            release.wait();
            state->setText("after");
        });
    });
    const std::string a = ts.newSession();
    const std::string b = ts.newSession();
    const std::string serialA = TestServer::serialOf(ts.page(a));
    ts.page(b);

    std::atomic<int> slowStatus{0};
    // The held post runs on its own thread, since the call blocks until the handler is released.
    std::thread slow([&] {
        auto r = ts.post(a, clickOf(serialA, "btnSlow"));
        slowStatus = r ? r->status : -1;
    });
    auto enteredFuture = entered.get_future();
    enteredFuture.wait();

    // Session B answers while A's handler is held.
    auto pageB = ts.client().Get(("/s/" + b + "/").c_str());
    const bool bAnswered = pageB && pageB->status == 200;

    // A second request of A waits for the handler to finish.
    std::string sameSessionBody;
    std::thread sameSession([&] {
        auto r = ts.client().Get(("/s/" + a + "/").c_str());
        sameSessionBody = r ? r->body : std::string();
    });
    const QString idA = QString::fromStdString(a);
    // Polls for up to about 20 seconds until A counts two requests, so the release comes only once
    // the second request is waiting; its page must then show 'after'.
    for (int i = 0; i < 20000 && ts.server().sessions().requestsInProgress(idA) < 2; ++i)
        std::this_thread::sleep_for(1ms);
    const int inProgress = ts.server().sessions().requestsInProgress(idA);
    releasePromise.set_value();
    slow.join();
    sameSession.join();

    EXPECT_TRUE(bAnswered);
    EXPECT_EQ(inProgress, 2);
    EXPECT_EQ(slowStatus, 303);
    EXPECT_EQ(contains(sameSessionBody, ">after<"), ">after<");
}

// A running server holds its port: canBind fails and a second server on that port throws from
// start. After stop the sessions are cleared and the port binds again, so the second server can
// start on it.
TEST(WebServer, StopReleasesThePortWhichNoSecondServerCanShare)
{
    // The factory makes a bare Page for each session.
    auto factory = [](Session& s) { return std::make_unique<Page>(s); };
    Server first(loopbackConfig(), factory);
    const int port = first.start();
    ASSERT_GT(port, 0);
    EXPECT_TRUE(first.isRunning());
    EXPECT_FALSE(canBind(port));

    ServerConfig samePort = loopbackConfig();
    samePort.port = port;
    Server second(samePort, factory);
    EXPECT_THROW(second.start(), Exception);

    httplib::Client c("127.0.0.1", port);
    ASSERT_TRUE(c.Get("/"));
    first.stop();
    EXPECT_FALSE(first.isRunning());
    EXPECT_EQ(first.sessions().size(), 0u);
    EXPECT_TRUE(canBind(port));

    EXPECT_EQ(second.start(), port);
    auto res = httplib::Client("127.0.0.1", port).Get("/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
}

// With limits of 200 characters of address, 1000 body bytes and 1000 header bytes, each case
// passes one of them: 300 characters of query give 414, 5000 body bytes 413, and a 1500-byte
// header 431.
TEST(WebServer, EnforcesRequestLimits)
{
    ServerConfig config = loopbackConfig();
    config.maxUriLength = 200;
    config.maxBodyBytes = 1000;
    config.maxHeaderBytes = 1000;
    TestServer ts([](Page&) {}, config);
    const std::string id = ts.newSession();
    auto c = ts.client();

    struct Case {
        const char* name;
        std::function<httplib::Result()> send;
        int status;
    };
    const std::vector<Case> cases = {
        {"long address", [&] { return c.Get(("/s/" + id + "/?" + std::string(300, 'x')).c_str()); }, 414},
        {"large body", [&] { return c.Post(("/s/" + id + "/").c_str(), std::string(5000, 'x'), "text/plain"); }, 413},
        {"large headers",
         [&] { return c.Get(("/s/" + id + "/").c_str(), httplib::Headers{{"X-Filler", std::string(1500, 'x')}}); }, 431},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto res = k.send();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status);
    }
}

// Start parameters arrive percent-decoded: %20 becomes a space, %2B a plus and %3A a colon. A
// valid redirect becomes the 303's Location; an invalid one makes redirectTo throw, so the post
// leads back to the session's page with an alert.
TEST(WebServer, StartPageSeesTheStartParametersAndMayRedirect)
{
    TestServer ts([](Page& p) {
        p.add<Label>("lblUser")->setText(p.session().startParameter("username"));
        p.add<Label>("lblKey")->setText(p.session().startParameter("key"));
        p.add<Link>("lnkAway")->setOnClick([&p] { p.session().redirectTo("https://example.org/next"); });
        p.add<Link>("lnkBad")->setOnClick([&p] { p.session().redirectTo("javascript:alert(1)"); });
    });
    const std::string id = ts.newSession("?username=Ann%20Lee&key=a%2Bb%3A");
    std::string html = ts.page(id);
    EXPECT_EQ(contains(html, ">Ann Lee<"), ">Ann Lee<");
    EXPECT_EQ(contains(html, ">a+b:<"), ">a+b:<");

    auto res = ts.post(id, clickOf(TestServer::serialOf(html), "lnkAway"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(res->get_header_value("Location"), "https://example.org/next");

    res = ts.post(id, clickOf(TestServer::serialOf(ts.page(id)), "lnkBad"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->get_header_value("Location"), "/s/" + id + "/");
    html = ts.page(id);
    EXPECT_EQ(contains(html, "class=\"vw-alert\" hidden>Invalid redirect address"),
              "class=\"vw-alert\" hidden>Invalid redirect address");
}

// SIGTERM is blocked before the serving thread starts, so that thread inherits the mask and the
// signal sent by kill stays pending instead of ending the process; serveUntilTerminated is
// expected to return the signal's number.
TEST(WebServer, ServesUntilTerminatedThenReleasesThePort)
{
    sigset_t term, previous;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &previous);

    Server server(loopbackConfig(), [](Session& s) { return std::make_unique<Page>(s); });
    std::atomic<int> received{0};
    std::thread serving([&] { received = serveUntilTerminated(server); });
    // Waits up to about 20 seconds for the server to start listening before asking for its port.
    for (int i = 0; i < 20000 && !server.isRunning(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(server.isRunning());
    const int port = server.port();
    auto res = httplib::Client("127.0.0.1", port).Get("/");
    EXPECT_TRUE(res && res->status == 303);

    kill(getpid(), SIGTERM);
    serving.join();
    // The old mask is restored only after the serving thread has returned.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    EXPECT_EQ(received, SIGTERM);
    EXPECT_FALSE(server.isRunning());
    EXPECT_TRUE(canBind(port));
}
