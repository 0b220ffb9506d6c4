// Rendering the SalesOverview dashboard page through the real web server with
// 1, 8, 64 and 256 logged-in sessions, each a browser holding six keep-alive
// connections: one asks for the session's page again and again while the five
// others stay open and idle. The anchor is the same server answering its
// static stylesheet under the same connections in the same run (the floor of
// the HTTP layer). Prints requests per second and the 99th-percentile latency
// of both, the median of one keep-alive stylesheet answer, a line of full
// renders after a post (each session clicks its filter's refresh button, which
// runs the panels' queries again, then loads the page) at 64 sessions, then
// the ratio of page to static requests per second at 64 sessions.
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
#include <memory>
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
constexpr int kMaxRequests = 4000;                   // over all threads of one run
constexpr auto kMaxTime = std::chrono::seconds(3);   // of one run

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

// The settings file pointing at the samples, and one user who may see everything.
void PrepareAppData(const QString& appData, const QString& samples)
{
    const QString product = appData + QStringLiteral("/VornalDashboard/");
    QDir().mkpath(product);
    WriteFile(product + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\n").arg(samples).toUtf8());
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

// One keep-alive client thread per page, each asking for it until the run's
// request or time bound; every answer must be 200. With posts, each request
// is a click on the page's filter refresh button followed by loading the page.
Result Load(int port, const std::vector<SessionPage>& paths, bool posts = false)
{
    std::atomic<long> issued{0};
    std::atomic<bool> failed{false};
    std::vector<std::vector<double>> latencies(paths.size());
    const Clock::time_point begin = Clock::now();
    const Clock::time_point deadline = begin + kMaxTime;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < paths.size(); ++t)
        threads.emplace_back([&, t] {
            const auto client = BrowserClient(port, paths[t].cookie);
            const char* path = paths[t].path.c_str();
            std::string html;
            while (Clock::now() < deadline && issued.fetch_add(1) < kMaxRequests) {
                httplib::Params click;
                if (posts) {
                    if (html.empty()) {
                        auto res = client->Get(path);
                        html = res ? res->body : std::string();
                    }
                    std::smatch serial, refresh;
                    if (!std::regex_search(html, serial, std::regex(R"re(name="_serial" value="(\d+)")re"))
                        || !std::regex_search(html, refresh, std::regex(R"re(data-vw-control="(RefreshButton[^"]*)")re"))) {
                        failed = true;
                        return;
                    }
                    click = {{"_serial", serial[1].str()}, {"_control", refresh[1].str()}, {"_event", "click"}};
                }
                const Clock::time_point sent = Clock::now();
                if (posts) {
                    auto res = client->Post(path, click);
                    if (!res || res->status != 303) {
                        failed = true;
                        return;
                    }
                }
                auto res = client->Get(path);
                if (!res || res->status != 200 || res->body.empty()) {
                    failed = true;
                    return;
                }
                latencies[t].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                html = std::move(res->body);
            }
        });
    for (std::thread& t : threads)
        t.join();
    const double seconds = bench::Seconds(begin);
    if (failed)
        throw std::runtime_error("a request failed under load");

    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    Result r;
    r.requests = long(all.size());
    r.rps = double(all.size()) / seconds;
    r.p99ms = Percentile(all, 0.99);
    return r;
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
        std::printf("%-9s %14s %14s %14s %14s\n", "sessions", "page rps", "page p99 ms", "static rps",
                    "static p99 ms");
        double ratio = 0;
        for (int sessions : kSessionCounts) {
            const auto idle = OpenIdleConnections(port, sessions * (kConnectionsPerBrowser - 1));
            const std::vector<SessionPage> pagePaths(pages.begin(), pages.begin() + sessions);
            const std::vector<SessionPage> staticPaths(size_t(sessions), SessionPage{"/vw/app.css", {}});
            Load(port, pagePaths); // warm-up: first renders, connections
            const Result page = Load(port, pagePaths);
            const Result asset = Load(port, staticPaths);
            std::printf("%-9d %14.0f %14.2f %14.0f %14.2f\n", sessions, page.rps, page.p99ms, asset.rps, asset.p99ms);
            if (sessions == kRatioSessions)
                ratio = page.rps / asset.rps;
        }
        {
            const std::vector<SessionPage> pagePaths(pages.begin(), pages.begin() + kRatioSessions);
            const auto idle = OpenIdleConnections(port, kRatioSessions * (kConnectionsPerBrowser - 1));
            Load(port, pagePaths, true);
            const Result posted = Load(port, pagePaths, true);
            std::printf("%d sessions, full renders after a post: %.0f per second, p99 %.2f ms\n", kRatioSessions,
                        posted.rps, posted.p99ms);
        }
        std::printf("ratio: %.4f\n", ratio);
        controller.server().stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "WebPageBench: %s\n", e.what());
        return 1;
    }
    return 0;
}
