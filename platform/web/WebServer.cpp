#include "WebServer.h"

#include "WebAssets.h"
#include "WebPage.h"

#include <httplib.h>

#include <QDebug>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/socket.h>

namespace vornal::web {

namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void noStore(httplib::Response& res)
{
    res.set_header("Cache-Control", "no-store");
}

void plain(httplib::Response& res, int status, const char* text)
{
    res.status = status;
    noStore(res);
    res.set_content(text, kText);
}

void seeOther(httplib::Response& res, const QString& location)
{
    res.status = 303;
    noStore(res);
    res.set_header("Location", location.toStdString());
}

QString pagePath(const Session& s)
{
    return QStringLiteral("/s/%1/").arg(s.id());
}

// Every handler runs behind this border: a failure answers 500 and the server
// goes on serving.
httplib::Server::Handler guarded(std::function<void(const httplib::Request&, httplib::Response&)> fn)
{
    return [fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
        try {
            fn(req, res);
        } catch (const std::exception& e) {
            qWarning("web: %s %s failed: %s", req.method.c_str(), req.path.c_str(), e.what());
            plain(res, 500, "Internal server error");
        } catch (...) {
            qWarning("web: %s %s failed", req.method.c_str(), req.path.c_str());
            plain(res, 500, "Internal server error");
        }
    };
}

QHash<QString, QString> formFields(const httplib::Request& req)
{
    QHash<QString, QString> fields;
    for (const auto& [key, value] : req.params) {
        const QString k = fromStd(key);
        if (!fields.contains(k))
            fields.insert(k, fromStd(value));
    }
    return fields;
}

// Marks a session in use for one request; the registry touches it on both ends.
class SessionUse {
public:
    SessionUse(SessionRegistry& registry, Session& session) : registry_(registry), session_(session) {}
    ~SessionUse() { registry_.release(session_); }

private:
    SessionRegistry& registry_;
    Session& session_;
};

} // namespace

Server::Server(ServerConfig config, StartPageFactory startPage, SessionRegistry::UserSessionFactory userSession)
    : config_(std::move(config)),
      startPage_(std::move(startPage)),
      sessions_(std::make_unique<SessionRegistry>(config_.sessionTimeout, config_.maxSessions, config_.clock,
                                                  std::move(userSession)))
{
}

Server::~Server()
{
    stop();
}

void Server::configure(httplib::Server& http)
{
    const int threads = std::max(1, config_.threads);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // Plain SO_REUSEADDR: a second server on a port in use fails instead of sharing it.
    http.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    http.set_payload_max_length(config_.maxBodyBytes);
    http.set_read_timeout(config_.readTimeout);
    http.set_write_timeout(config_.writeTimeout);
    http.set_keep_alive_max_count(config_.keepAliveMaxCount);
    http.set_keep_alive_timeout(config_.keepAliveTimeout.count());
    http.set_default_headers({
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Frame-Options", "DENY"},
        {"Content-Security-Policy", config_.contentSecurityPolicy},
    });

    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > config_.maxUriLength) {
            plain(res, 414, "Address too long");
            return httplib::Server::HandlerResponse::Handled;
        }
        std::size_t headerBytes = 0;
        for (const auto& [key, value] : req.headers)
            headerBytes += key.size() + value.size() + 4;
        if (headerBytes > config_.maxHeaderBytes) {
            plain(res, 431, "Request headers too large");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        plain(res, 500, "Internal server error");
    });

    http.Get("/vw/app.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(kStyleSheet.data(), kStyleSheet.size(), "text/css; charset=utf-8");
    });
    http.Get("/vw/app.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content(kScript.data(), kScript.size(), "text/javascript; charset=utf-8");
    });
    http.Get("/", guarded([this](const httplib::Request& req, httplib::Response& res) {
                 Parameters parameters;
                 for (const auto& [key, value] : req.params)
                     parameters.append({fromStd(key), fromStd(value)});
                 startSession(res, std::move(parameters), {});
             }));
    http.Get(R"(/s/([^/]*)/)",
             guarded([this](const httplib::Request& req, httplib::Response& res) { servePage(req, res, false); }));
    http.Post(R"(/s/([^/]*)/)",
              guarded([this](const httplib::Request& req, httplib::Response& res) { servePage(req, res, true); }));
    http.Get(R"(/s/([^/]*)/img/(.+))",
             guarded([this](const httplib::Request& req, httplib::Response& res) { serveImage(req, res); }));
}

void Server::startSession(httplib::Response& res, Parameters parameters, const QString& notice)
{
    std::shared_ptr<Session> session;
    try {
        session = sessions_->create(std::move(parameters), notice);
    } catch (const SessionLimitReached&) {
        res.set_header("Retry-After", "60");
        plain(res, 503, "The server has too many sessions; please try again later.");
        return;
    }
    seeOther(res, pagePath(*session));
}

void Server::servePage(const httplib::Request& req, httplib::Response& res, bool post)
{
    std::shared_ptr<Session> session = sessions_->acquire(fromStd(req.matches[1].str()));
    if (!session) {
        startSession(res, {}, QString::fromLatin1(kSessionExpiredNotice));
        return;
    }
    SessionUse use(*sessions_, *session);
    std::lock_guard lock(session->mutex_);
    struct FreeReleased {
        Session& s;
        ~FreeReleased() { s.freeReleasedPages(); }
    } freeReleased{*session};

    if (!session->currentPage()) {
        if (!startPage_)
            throw Exception(QStringLiteral("No start page"));
        session->showPage(startPage_(*session));
        if (!session->currentPage())
            throw Exception(QStringLiteral("No start page"));
    }
    Page* page = session->currentPage();
    if (!post) {
        const QByteArray html = page->renderDocument();
        noStore(res);
        res.set_content(html.constData(), size_t(html.size()), kHtml);
        return;
    }
    if (page->applyPost(formFields(req)) == Page::PostResult::Refused) {
        plain(res, 400, "The request names no visible control of this page.");
        return;
    }
    const QString redirect = std::exchange(session->redirect_, QString());
    seeOther(res, redirect.isEmpty() ? pagePath(*session) : redirect);
}

void Server::serveImage(const httplib::Request& req, httplib::Response& res)
{
    std::shared_ptr<Session> session = sessions_->acquire(fromStd(req.matches[1].str()));
    if (!session) {
        plain(res, 404, "Not found");
        return;
    }
    SessionUse use(*sessions_, *session);
    const std::optional<ImageData> image = session->image(fromStd(req.matches[2].str()));
    if (!image) {
        plain(res, 404, "Not found");
        return;
    }
    noStore(res);
    res.set_content(image->bytes.constData(), size_t(image->bytes.size()), image->contentType.toStdString());
}

int Server::start()
{
    std::lock_guard control(controlMutex_);
    if (http_)
        throw Exception(QStringLiteral("The web server is already running"));
    auto http = std::make_unique<httplib::Server>();
    configure(*http);
    int port = config_.port;
    if (port == 0)
        port = http->bind_to_any_port(config_.host);
    else if (!http->bind_to_port(config_.host, port))
        port = -1;
    if (port <= 0)
        throw Exception(QStringLiteral("Cannot listen on %1:%2")
                            .arg(QString::fromStdString(config_.host))
                            .arg(config_.port));

    auto listenerDone = std::make_shared<std::atomic<bool>>(false);
    listener_ = std::thread([h = http.get(), listenerDone] {
        h->listen_after_bind();
        *listenerDone = true;
    });
    // stop() only takes effect once the accept loop runs.
    while (!http->is_running() && !*listenerDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    reaperStop_ = false;
    reaper_ = std::thread([this] { reapLoop(); });
    http_ = std::move(http);
    port_ = port;
    return port;
}

void Server::stop()
{
    std::lock_guard control(controlMutex_);
    if (!http_)
        return;
    {
        std::lock_guard lock(reaperMutex_);
        reaperStop_ = true;
    }
    reaperWake_.notify_all();
    reaper_.join();
    http_->stop();
    listener_.join(); // the pool's workers have finished when the accept loop returns
    http_.reset();
    port_ = 0;
    sessions_->clear();
}

bool Server::isRunning() const
{
    std::lock_guard control(controlMutex_);
    return http_ && http_->is_running();
}

void Server::reapLoop()
{
    std::unique_lock lock(reaperMutex_);
    while (!reaperStop_) {
        reaperWake_.wait_for(lock, config_.reapInterval, [this] { return reaperStop_; });
        if (reaperStop_)
            break;
        lock.unlock();
        sessions_->reapExpired();
        lock.lock();
    }
}

int serveUntilTerminated(Server& server)
{
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    int received = 0;
    try {
        server.start();
        sigwait(&stopSignals, &received);
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    server.stop();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return received;
}

} // namespace vornal::web
