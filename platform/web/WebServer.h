#pragma once
// The web application server: HTTP on a thread pool, sessions with the id in
// the URL, pages rendered per session and events posted back, then redirected.
#include "WebSessionRegistry.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vornal::web {

class Page;

// Shown on the start page of the session that replaces an expired one.
inline constexpr const char* kSessionExpiredNotice = "Your session has expired. A new session has been started.";

struct ServerConfig {
    std::string host = "0.0.0.0";
    int port = 8080; // 0 picks a free port; start() answers it
    int threads = 32;
    // Request limits. The HTTP library's own fixed limits (8 KiB for the
    // request line, each header line and a url-encoded form) stay in force above these.
    std::size_t maxBodyBytes = 64 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    std::size_t maxUriLength = 4 * 1024;
    std::chrono::seconds readTimeout{10};
    std::chrono::seconds writeTimeout{10};
    std::size_t keepAliveMaxCount = 100;
    std::chrono::seconds keepAliveTimeout{5};
    std::chrono::milliseconds sessionTimeout = std::chrono::minutes(10);
    std::size_t maxSessions = 1000;
    std::chrono::milliseconds reapInterval = std::chrono::seconds(30);
    std::string contentSecurityPolicy =
        "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
        "frame-ancestors 'none'; base-uri 'none'";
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
    // Stops serving, releases the port and ends every session.
    void stop();
    bool isRunning() const;
    int port() const { return port_; }
    const ServerConfig& config() const { return config_; }
    SessionRegistry& sessions() { return *sessions_; }

private:
    void configure(httplib::Server& http);
    void startSession(httplib::Response& res, Parameters parameters, const QString& notice);
    void servePage(const httplib::Request& req, httplib::Response& res, bool post);
    void serveImage(const httplib::Request& req, httplib::Response& res);
    void reapLoop();

    ServerConfig config_;
    StartPageFactory startPage_;
    std::unique_ptr<SessionRegistry> sessions_;
    mutable std::mutex controlMutex_;
    std::unique_ptr<httplib::Server> http_;
    std::thread listener_;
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
