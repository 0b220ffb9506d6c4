// Rendering the SalesOverview dashboard page through the real web server with
// 1, 8, 64 and 256 logged-in sessions, each a browser holding six keep-alive
// connections: one asks for the session's page again and again while the five
// others stay open and idle.
//
// Each browser has a client thread of its own, so that every session can have
// a request in flight at once; each is connected and past its first request
// before the clock starts, and a request's latency runs from when its browser
// meant to send it. Saturated, each browser asks again as soon as it has an
// answer; the requests per second are the server's capacity, the
// 99th-percentile latency the wait with every session asking. Paced, each
// browser pauses 0-200 ms after each answer (ten requests a second on average,
// far more than a person clicks); its 99th percentile is the best of three
// rounds.
//
// The goals are on full renders, what a user waits for after a Refresh: each
// browser clicks its filter's refresh button (the panels' queries run again)
// and loads the page. "ratio" is the full renders per second with all 64
// sessions in flight against the same renders made one at a time on as many
// client threads as the server builds one user's pages on (the anchor; all
// sessions are one user's); "256-session full render p99 ratio" is the
// 64-session p99 over the 256-session one, both saturated.
//
// Figures without a goal: a page asked for again without a post is answered
// from the page the session holds (cached pages), and the stylesheet is the
// floor of the HTTP layer; their saturated and paced figures at every session
// count, their ratio at 64 sessions ("cached page ratio") and their 64-session
// p99 over the 256-session one.
//
// WebPageBench [build folder]   (default: the folder above this program's)
#include "BenchTiming.h"
#include "ServerController.h"
#include "UsersFile.h"
#include "WebServer.h"
#include "WebSession.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <latch>
#include <limits>
#include <memory>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace vornal;
using namespace vornal::web;
using vornal::bench::Clock;

namespace {

const char* const kUser = "bench";
const char* const kPassword = "bench pass";
const int kSessionCounts[] = {1, 8, 64, 256};
constexpr int kConnectionsPerBrowser = 6;
constexpr int kRatioSessions = 64;
constexpr int kScaledSessions = 256;
constexpr int kMaxRequests = 20000;                  // over all browsers of one run
constexpr auto kMaxTime = std::chrono::seconds(3);   // of one run
constexpr auto kPacedTime = std::chrono::seconds(2); // of one round of the paced load
constexpr int kPacedRounds = 3;
constexpr int kMeanPauseMs = 100; // between a paced browser's requests

struct Result {
    double rps = 0;
    double p99ms = 0;
    long requests = 0;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The settings file pointing at the samples, and one user who may see
// everything. Every browser of the run is at the loopback address: it may
// hold all their connections.
void PrepareAppData(const QString& appData, const QString& samples)
{
    const QString product = appData + QStringLiteral("/VornalDashboard/");
    QDir().mkpath(product);
    WriteFile(product + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\nMaxConnectionsPerAddress=50000\r\n").arg(samples).toUtf8());
    TdfmSettings users;
    TSection* user = users.Sections()->AddSection(QString::fromLatin1(kUser));
    // Few iterations: the logins are set-up, not what is measured.
    user->Sections()->AddSection(QStringLiteral("Password"))->SetValue(HashPassword(QString::fromLatin1(kPassword), 1000));
    user->Sections()->AddSection(QStringLiteral("All"))->SetValue(QStringLiteral("1"));
    SaveUsersFile(users, product + QStringLiteral("Users.cfg"));
}

std::string Match(const std::string& text, const std::string& pattern, const char* what)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern)))
        throw std::runtime_error(std::string("no ") + what + " in the answer");
    return m[1].str();
}

// A session's page and the cookie of the browser it is bound to.
struct SessionPage {
    std::string path;
    std::string cookie;
};

// A client of one browser: keep-alive, with that browser's cookie.
std::unique_ptr<httplib::Client> BrowserClient(int port, const std::string& cookie)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(30, 0);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true); // as browsers do: a post's body leaves without waiting for an ACK
    if (!cookie.empty())
        client->set_default_headers({{"Cookie", cookie}});
    return client;
}

class Browser {
public:
    explicit Browser(int port)
        : cookie_(std::string(kBrowserCookie) + "=" + newSessionId().toStdString()),
          client_(BrowserClient(port, cookie_))
    {
    }
    const std::string& cookie() const { return cookie_; }

    std::string get(const std::string& path, int status)
    {
        auto res = client_->Get(path.c_str());
        if (!res || res->status != status)
            throw std::runtime_error("GET " + path + " failed");
        return status == 303 ? res->get_header_value("Location") : res->body;
    }

    // Posts a click with the page's inputs; answers the Location.
    std::string click(const std::string& page, const std::string& control, httplib::Params inputs = {})
    {
        inputs.emplace("_serial", Match(get(page, 200), R"re(name="_serial" value="(\d+)")re", "serial"));
        inputs.emplace("_control", control);
        inputs.emplace("_event", "click");
        auto res = client_->Post(page.c_str(), inputs);
        if (!res || res->status != 303)
            throw std::runtime_error("click on " + control + " failed");
        return res->get_header_value("Location");
    }

private:
    std::string cookie_;
    std::unique_ptr<httplib::Client> client_;
};

// Logs a new session in and opens SalesOverview; answers the page's path.
SessionPage OpenSalesOverview(int port)
{
    Browser browser(port);
    const std::string start = browser.get("/", 303);
    const std::string page = browser.click(start, "btnLogin", {{"eUserName", kUser}, {"ePassword", kPassword}});
    const std::string link = Match(browser.get(page, 200), R"re(id="(lblDashboard\d+)"[^>]*>SalesOverview - )re",
                                   "SalesOverview link");
    if (browser.click(page, link) != page)
        throw std::runtime_error("opening SalesOverview left the session");
    const std::string html = browser.get(page, 200);
    for (int n = 1; n <= 6; ++n)
        if (html.find("id=\"Dashboard" + std::to_string(n) + "TopLabel\"") == std::string::npos)
            throw std::runtime_error("the dashboard page lacks panel " + std::to_string(n));
    return {page, browser.cookie()};
}

double Percentile(std::vector<double>& values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * share))];
}

// Browsers' idle connections: each has asked for the stylesheet once and stays open.
std::vector<std::unique_ptr<httplib::Client>> OpenIdleConnections(int port, int count)
{
    std::vector<std::unique_ptr<httplib::Client>> idle;
    for (int i = 0; i < count; ++i) {
        auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
        client->set_keep_alive(true);
        auto res = client->Get("/vw/app.css");
        if (!res || res->status != 200)
            throw std::runtime_error("an idle connection could not be opened");
        idle.push_back(std::move(client));
    }
    return idle;
}

// A browser under load: its keep-alive connection, its page, the page's last
// answer and when it asks next.
struct LoadBrowser {
    std::unique_ptr<httplib::Client> client;
    const SessionPage* page = nullptr;
    std::string html;
    Clock::time_point due;
};

// The browser asks for its page once more, after a click on the page's filter
// refresh button with posts; answers the milliseconds from `meant` (when the
// browser meant to send) to the answer.
double Ask(LoadBrowser& b, bool posts, Clock::time_point meant)
{
    const char* path = b.page->path.c_str();
    httplib::Params click;
    if (posts) {
        click = {{"_serial", Match(b.html, R"re(name="_serial" value="(\d+)")re", "serial")},
                 {"_control", Match(b.html, R"re(data-vw-control="(RefreshButton[^"]*)")re", "refresh button")},
                 {"_event", "click"}};
    }
    if (posts) {
        auto res = b.client->Post(path, click);
        if (!res || res->status != 303)
            throw std::runtime_error("a click failed under load");
    }
    auto res = b.client->Get(path);
    if (!res || res->status != 200 || res->body.empty())
        throw std::runtime_error("a request failed under load");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - meant).count();
    b.html = std::move(res->body);
    return ms;
}

// The browsers of the pages, each on a client thread of its own. Each browser
// connects and asks once before the clock starts. Saturated, a browser asks
// again as soon as it has its answer, until the run's request or time bound.
// Paced, it asks again a random 0 to 2 * kMeanPauseMs after its answer. Every
// answer must be 200 (303 for a click).
Result Load(int port, const std::vector<SessionPage>& paths, bool posts = false, bool paced = false)
{
    const size_t clients = paths.size();
    std::atomic<long> issued{0};
    std::atomic<bool> failed{false};
    std::vector<std::vector<double>> latencies(clients);
    std::latch ready(std::ptrdiff_t(clients) + 1);
    std::latch go(1);
    Clock::time_point begin;
    const long most = paced ? std::numeric_limits<long>::max() : kMaxRequests;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            std::minstd_rand random(unsigned(t) + 1);
            std::uniform_int_distribution<int> pauseMs(0, 2 * kMeanPauseMs);
            const auto pause = [&] { return paced ? std::chrono::milliseconds(pauseMs(random)) : Clock::duration(); };
            LoadBrowser b{nullptr, &paths[t], {}, {}};
            try {
                b.client = BrowserClient(port, paths[t].cookie);
                Ask(b, false, Clock::now());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "WebPageBench: %s\n", e.what());
                failed = true;
            }
            ready.count_down();
            go.wait();
            b.due = begin + pause();
            const Clock::time_point deadline = begin + (paced ? kPacedTime : kMaxTime);
            try {
                while (!failed) {
                    std::this_thread::sleep_until(b.due);
                    if (Clock::now() >= deadline || issued.fetch_add(1) >= most)
                        break;
                    latencies[t].push_back(Ask(b, posts, b.due));
                    b.due = Clock::now() + pause();
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "WebPageBench: %s\n", e.what());
                failed = true;
            }
        });
    ready.arrive_and_wait();
    begin = Clock::now();
    go.count_down();
    for (std::thread& t : threads)
        t.join();
    const double seconds = bench::Seconds(begin);
    if (failed)
        throw std::runtime_error("the load failed");

    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    Result r;
    r.requests = long(all.size());
    r.rps = double(all.size()) / seconds;
    r.p99ms = Percentile(all, 0.99);
    return r;
}

// The lowest 99th percentile of the paced load over the rounds: on a shared
// machine one disturbed round decides nothing.
double PacedP99(int port, const std::vector<SessionPage>& paths)
{
    double best = 1e9;
    for (int round = 0; round < kPacedRounds; ++round)
        best = std::min(best, Load(port, paths, false, true).p99ms);
    return best;
}

// The median time of one stylesheet answer on a kept-alive connection.
double StaticKeepAliveMedianMs(int port)
{
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    std::vector<double> times;
    for (int i = 0; i < 1000; ++i) {
        const Clock::time_point sent = Clock::now();
        auto res = client.Get("/vw/app.css");
        if (!res || res->status != 200)
            throw std::runtime_error("the stylesheet failed");
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
    return Percentile(times, 0.5);
}

std::filesystem::path BuildFolder(int argc, char** argv)
{
    if (argc > 1)
        return argv[1];
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the chart painters need it for their text

    const std::filesystem::path samples = BuildFolder(argc, argv) / "samples" / "Samples";
    if (!std::filesystem::exists(samples / "SalesOverview.vdash") || !std::filesystem::exists(samples / "sales.db")) {
        std::fprintf(stderr, "WebPageBench: no samples in %s (build vornal_sample_files)\n", samples.c_str());
        return 1;
    }
    QTemporaryDir appData;
    QTemporaryDir documents;
    qputenv("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    qputenv("VORNAL_DOCUMENTS", documents.path().toUtf8());

    try {
        PrepareAppData(appData.path(), QString::fromStdString(samples.string()) + u'/');
        TServerOptions options;
        options.port = 0;
        options.host = "127.0.0.1";
        TIWServerController controller(options);
        const int port = controller.server().start();

        const int most = *std::max_element(std::begin(kSessionCounts), std::end(kSessionCounts));
        std::vector<SessionPage> pages(static_cast<size_t>(most));
        {
            // Logging in and opening the dashboard is set-up, done a few at a time.
            std::atomic<int> next{0};
            std::atomic<bool> failed{false};
            std::vector<std::thread> openers;
            for (int t = 0; t < 8; ++t)
                openers.emplace_back([&] {
                    for (int n; !failed && (n = next.fetch_add(1)) < most;) {
                        try {
                            pages[size_t(n)] = OpenSalesOverview(port);
                        } catch (const std::exception& e) {
                            std::fprintf(stderr, "WebPageBench: %s\n", e.what());
                            failed = true;
                        }
                    }
                });
            for (std::thread& t : openers)
                t.join();
            if (failed)
                return 1;
        }

        std::printf("static stylesheet, one keep-alive connection: median %.3f ms\n", StaticKeepAliveMedianMs(port));
        double ratio = 0;
        double pageP99[2] = {0, 0}, staticP99[2] = {0, 0}; // at kRatioSessions and kScaledSessions
        for (int sessions : kSessionCounts) {
            const auto idle = OpenIdleConnections(port, sessions * (kConnectionsPerBrowser - 1));
            const std::vector<SessionPage> pagePaths(pages.begin(), pages.begin() + sessions);
            const std::vector<SessionPage> staticPaths(size_t(sessions), SessionPage{"/vw/app.css", {}});
            Load(port, pagePaths); // warm-up: first renders
            const Result page = Load(port, pagePaths);
            const Result asset = Load(port, staticPaths);
            const double pacedPage = PacedP99(port, pagePaths);
            const double pacedAsset = PacedP99(port, staticPaths);
            std::printf("%d sessions, saturated, cached page requests per second: %.0f\n", sessions, page.rps);
            std::printf("%d sessions, saturated, static requests per second: %.0f\n", sessions, asset.rps);
            std::printf("%d sessions, saturated, cached page p99 ms: %.2f\n", sessions, page.p99ms);
            std::printf("%d sessions, saturated, static p99 ms: %.2f\n", sessions, asset.p99ms);
            std::printf("%d sessions, paced, cached page p99 ms: %.2f\n", sessions, pacedPage);
            std::printf("%d sessions, paced, static p99 ms: %.2f\n", sessions, pacedAsset);
            if (sessions == kRatioSessions || sessions == kScaledSessions) {
                const int at = sessions == kScaledSessions;
                pageP99[at] = page.p99ms;
                staticP99[at] = asset.p99ms;
            }
            if (sessions == kRatioSessions)
                ratio = page.rps / asset.rps;
        }
        // Full renders: the anchor on the threads one user's pages are built
        // on, then all 64 and all 256 sessions in flight.
        const ServerConfig& config = controller.server().config();
        const int builders = std::min({config.threads, config.threadsPerUser, kRatioSessions});
        std::vector<Result> renders;
        for (int sessions : {builders, kRatioSessions, kScaledSessions}) {
            const auto idle = OpenIdleConnections(port, sessions * (kConnectionsPerBrowser - 1));
            const std::vector<SessionPage> pagePaths(pages.begin(), pages.begin() + sessions);
            Load(port, pagePaths, true); // warm-up
            renders.push_back(Load(port, pagePaths, true));
        }
        std::printf("%d sessions one request at a time, full renders per second: %.0f (anchor)\n", builders,
                    renders[0].rps);
        for (size_t i = 1; i < renders.size(); ++i) {
            const int sessions = i == 1 ? kRatioSessions : kScaledSessions;
            std::printf("%d sessions, saturated, full renders per second: %.0f\n", sessions, renders[i].rps);
            std::printf("%d sessions, saturated, full render p99 ms: %.2f\n", sessions, renders[i].p99ms);
        }
        std::printf("cached page ratio: %.4f\n", ratio);
        std::printf("%d-session saturated cached page p99 ratio: %.4f\n", kScaledSessions, pageP99[0] / pageP99[1]);
        std::printf("%d-session saturated static p99 ratio: %.4f\n", kScaledSessions, staticP99[0] / staticP99[1]);
        std::printf("ratio: %.4f\n", renders[1].rps / renders[0].rps);
        std::printf("%d-session full render p99 ratio: %.4f\n", kScaledSessions, renders[1].p99ms / renders[2].p99ms);
        controller.server().stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WebPageBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
