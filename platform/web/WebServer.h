#pragma once
// The web application server: sessions with the id in the URL, pages rendered
// per session and events posted back, then redirected. HTTP runs on a few I/O
// threads; page builds and event handlers run on the page workers, one job of
// a session at a time.
#include "HttpServer.h"
#include "PageWorkers.h"
#include "WebSessionRegistry.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vornal::web {

class Page;

// Shown on the start page of the session that replaces an expired one.
inline constexpr const char* kSessionExpiredNotice = "Your session has expired. A new session has been started.";
// The cookie that binds sessions to the browser that started them.
inline constexpr const char* kBrowserCookie = "vw_browser";
// The page answered when a page takes longer than the page wait; it reloads itself.
inline constexpr const char* kStillWorkingNotice = "The server is still working on your page. It shows as soon as it is ready.";

// Authored HTML may show pictures, styles and fonts of this server, of https
// addresses and data: URLs, and frames of https addresses; scripts come only
// from this server; only pages of this server may frame these pages. No
// form-action: a post may lead on to the redirect link's address.
inline constexpr const char* kDefaultContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' https: data:; "
    "img-src 'self' https: data:; font-src 'self' https: data:; frame-src https:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'self'";

struct ServerConfig {
    std::string host = "0.0.0.0";
    int port = 8080; // 0 picks a free port; start() answers it
    int threads = 32; // page workers building pages at once
    // Page work waiting on a database at once, beside the builders.
    int databaseWaits = 64;
    // Page work of one logged-in user at once.
    int threadsPerUser = 8;
    // How long the database work of one request may run before its queries
    // are stopped; zero: no limit.
    std::chrono::seconds queryTimeLimit = std::chrono::minutes(5);
    int ioThreads = 0; // 0: one per core
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024; // request line and headers
    std::size_t maxUriLength = 4 * 1024;
    std::size_t maxConnections = 10000;
    // Connections of one client (see HttpServerConfig).
    std::size_t maxConnectionsPerAddress = 1000;
    std::chrono::milliseconds readTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds keepAliveTimeout = std::chrono::seconds(30);
    // How long a request waits for its page before the still-working page.
    std::chrono::milliseconds pageWait = std::chrono::seconds(20);
    std::chrono::milliseconds sessionTimeout = std::chrono::minutes(10);
    // Logged-in sessions; past the cap a login gets the "server is busy" page.
    std::size_t maxSessions = 1000;
    // At that cap, a user holding more logged-in sessions than this share
    // gives up the one idle longest, so that one user cannot keep others out.
    std::size_t sessionShareOfUser = 100;
    // Sessions that never logged in, in all and per client address; past
    // either cap one of them makes room (see SessionRegistry).
    std::size_t maxAnonymousSessions = 2000;
    std::size_t maxAnonymousSessionsPerAddress = 100;
    // Load balancers whose X-Forwarded-For (its last address) names the
    // client; from any other address that header is ignored.
    std::vector<std::string> trustedProxies;
    // Put in every session id, for a load balancer to route by.
    QString instanceId;
    std::chrono::milliseconds reapInterval = std::chrono::seconds(30);
    // A session idle this long has its pages told (Page::idle) as soon as it
    // comes due; 0: never.
    std::chrono::milliseconds idleRelease{0};
    std::string contentSecurityPolicy = kDefaultContentSecurityPolicy;
    // The PNG picture served as /favicon.ico; empty: none.
    std::string favicon;
    // The link of the page shown when a page fails to render.
    QString backLinkText = QStringLiteral("Back");
    // What a browser is shown of a message: alerts and why a page failed
    // (server paths named for a visitor, say); as it is when empty.
    std::function<QString(const QString&)> shownMessage;
    SessionRegistry::Clock clock; // steady clock when empty; tests move time by hand
};

class Server {
public:
    // The first page of every session; it may read Session::startParameters().
    using StartPageFactory = std::function<std::unique_ptr<Page>(Session&)>;

    Server(ServerConfig config, StartPageFactory startPage,
           SessionRegistry::UserSessionFactory userSession = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts serving; answers the port. Throws when the address is taken.
    int start();
    // Stops serving: ends every connection, stops the sessions' queries, lets
    // the running page work end, releases the port and ends every session.
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    const ServerConfig& config() const { return config_; }
    SessionRegistry& sessions() { return *sessions_; }
    // Open connections (for tests and the status display).
    std::size_t connections() const;

private:
    void handle(HttpRequest&& request, HttpReply reply);
    HttpResponse startSession(Parameters parameters, const QString& notice, const HttpRequest& request);
    void queuePage(HttpRequest&& request, HttpReply reply, const QString& id, bool post);
    HttpResponse runPage(Session& session, const HttpRequest& request, bool post);
    // The request's "v" is the picture's version it asks for.
    HttpResponse serveImage(const QString& id, const QString& name, const HttpRequest& request);
    void reapLoop();

    ServerConfig config_;
    StartPageFactory startPage_;
    std::unique_ptr<SessionRegistry> sessions_;
    mutable std::mutex controlMutex_;
    std::unique_ptr<HttpServer> http_;
    std::unique_ptr<PageWorkers> workers_;
    std::thread reaper_;
    std::mutex reaperMutex_;
    std::condition_variable reaperWake_;
    bool reaperStop_ = false;
    int port_ = 0;
};

// Starts the server and serves until SIGTERM or SIGINT arrives, then stops it;
// answers the signal. Call it before other threads exist, so that every
// thread of the process leaves those signals to it.
int serveUntilTerminated(Server& server);

} // namespace vornal::web
