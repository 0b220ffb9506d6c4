#include "WebServer.h"

#include "ClientAddress.h"
#include "WebAssets.h"
#include "WebMessagePage.h"
#include "WebPage.h"

#include <QDebug>
#include <QRegularExpression>
#include <csignal>
#include <pthread.h>

namespace vornal::web {

namespace {

constexpr const char* kInternalError = "Internal server error";

QString fromStd(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The first query field of that name, or empty.
std::string queryValue(const HttpFields& query, std::string_view name)
{
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

HttpResponse noStore(HttpResponse r)
{
    r.set("Cache-Control", "no-store");
    return r;
}

HttpResponse plain(int status, const char* text)
{
    return noStore(HttpResponse::text(status, text));
}

HttpResponse seeOther(const QString& location)
{
    HttpResponse r = noStore(HttpResponse{303, {}, {}, {}});
    r.set("Location", location.toStdString());
    return r;
}

HttpResponse asset(std::string_view body, const char* type)
{
    HttpResponse r{200, type, std::string(body), {}};
    r.set("Cache-Control", "public, max-age=3600");
    return r;
}

HttpResponse html(int status, std::string document)
{
    return noStore(HttpResponse::html(status, std::move(document)));
}

HttpResponse html(int status, const QByteArray& document)
{
    return html(status, std::string(document.constData(), size_t(document.size())));
}

// A message page whose link leads to the start address.
HttpResponse message(int status, const char* title, const char* text, const char* linkText)
{
    return html(status, MessageDocument(QString::fromLatin1(title), QString::fromLatin1(text), QStringLiteral("/"),
                                        QString::fromLatin1(linkText)));
}

HttpResponse serverBusy()
{
    return message(503, kServerBusyTitle, kServerBusyText, "Try again").set("Retry-After", "60");
}

QString pagePath(const Session& s)
{
    return QStringLiteral("/s/%1/").arg(s.id());
}

// Reloads the session's page until its work has ended.
HttpResponse stillWorking(const QString& path)
{
    const std::string url = path.toStdString();
    return noStore(HttpResponse::html(
        200, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"2;url=" + url +
                 "\"><title>Still working</title><link rel=\"stylesheet\" href=\"/vw/app.css\"></head><body><p>" +
                 kStillWorkingNotice + "</p><p><a href=\"" + url + "\">Reload</a></p></body></html>\n"));
}

// The browser's token from its cookie; empty when it has none of the right form.
std::string browserToken(const HttpRequest& request)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    const std::string prefix = std::string(kBrowserCookie) + "=";
    for (const auto& [name, value] : request.headers) {
        if (name != "cookie")
            continue;
        for (const QString& part : fromStd(value).split(u';')) {
            const std::string cookie = part.trimmed().toStdString();
            if (cookie.rfind(prefix, 0) == 0 && form.match(fromStd(cookie.substr(prefix.size()))).hasMatch())
                return cookie.substr(prefix.size());
        }
    }
    return {};
}

QHash<QString, QString> formFields(const HttpRequest& request)
{
    QHash<QString, QString> fields;
    for (const auto& [key, value] : request.form()) {
        const QString k = fromStd(key);
        if (!fields.contains(k))
            fields.insert(k, fromStd(value));
    }
    return fields;
}

// Marks a session in use until its job has run (or is dropped); the registry
// touches it on both ends and does not reap it in between.
class SessionUse {
public:
    SessionUse(SessionRegistry& registry, std::shared_ptr<Session> session)
        : registry_(registry), session_(std::move(session))
    {
    }
    ~SessionUse()
    {
        if (working_)
            registry_.endWork(*session_);
        registry_.release(*session_);
    }
    Session& session() const { return *session_; }
    std::shared_ptr<Session> shared() const { return session_; }
    // Its job starts running; false when the session was given up meanwhile.
    bool begin() { return working_ = registry_.beginWork(*session_); }

private:
    SessionRegistry& registry_;
    std::shared_ptr<Session> session_;
    bool working_ = false;
};

} // namespace

Server::Server(ServerConfig config, StartPageFactory startPage, SessionRegistry::UserSessionFactory userSession)
    : config_(std::move(config)),
      startPage_(std::move(startPage)),
      sessions_(std::make_unique<SessionRegistry>(
          SessionRegistry::Options{config_.sessionTimeout, config_.idleRelease, config_.maxSessions,
                                   config_.maxAnonymousSessions, config_.maxAnonymousSessionsPerAddress,
                                   config_.sessionShareOfUser, config_.instanceId,
                                   config_.shownMessage, config_.clock},
          std::move(userSession)))
{
    ParseTrustedProxies(config_.trustedProxies); // a bad address fails here, not at the start
}

Server::~Server()
{
    stop();
}

void Server::handle(HttpRequest&& request, HttpReply reply)
{
    // Every request runs behind this border: a failure answers 500 and the
    // server goes on serving.
    try {
        const std::string& path = request.path;
        // HEAD is answered as GET; the HTTP layer leaves the body out.
        const bool get = request.method == "GET" || request.method == "HEAD";
        if (!get && request.method != "POST") {
            reply.send(plain(405, "Method not allowed").set("Allow", "GET, HEAD, POST"));
            return;
        }
        if (get && path == "/vw/app.css") {
            reply.send(asset(kStyleSheet, "text/css; charset=utf-8"));
            return;
        }
        if (get && path == "/vw/app.js") {
            reply.send(asset(kScript, "text/javascript; charset=utf-8"));
            return;
        }
        if (get && path == "/favicon.ico" && !config_.favicon.empty()) {
            reply.send(asset(config_.favicon, "image/png"));
            return;
        }
        if (get && path == "/") {
            Parameters parameters;
            for (const auto& [key, value] : request.query)
                parameters.append({fromStd(key), fromStd(value)});
            reply.send(startSession(std::move(parameters), {}, request));
            return;
        }
        if (path.rfind("/s/", 0) == 0) {
            const std::size_t slash = path.find('/', 3);
            if (slash != std::string::npos) {
                const QString id = fromStd(path.substr(3, slash - 3));
                const std::string rest = path.substr(slash);
                if (rest == "/") {
                    queuePage(std::move(request), reply, id, !get);
                    return;
                }
                if (get && rest.rfind("/img/", 0) == 0 && rest.size() > 5) {
                    reply.send(serveImage(id, fromStd(rest.substr(5)), request));
                    return;
                }
            }
        }
        reply.send(plain(404, "Not found"));
    } catch (const std::exception& e) {
        qWarning("web: %s %s failed: %s", request.method.c_str(), request.path.c_str(), e.what());
        reply.send(plain(500, kInternalError));
    }
}

HttpResponse Server::startSession(Parameters parameters, const QString& notice, const HttpRequest& request)
{
    // One token per browser, in a cookie that binds its sessions to it.
    std::string browser = browserToken(request);
    if (browser.empty())
        browser = newSessionId().toStdString();
    std::shared_ptr<Session> session;
    try {
        session = sessions_->create(std::move(parameters), notice, fromStd(request.remoteAddress), browser);
    } catch (const SessionLimitReached&) {
        return serverBusy();
    }
    // Lax: a link from another site brings the cookie along, a form posted
    // from another site does not.
    return seeOther(pagePath(*session))
        .set("Set-Cookie", std::string(kBrowserCookie) + "=" + browser + "; Path=/; HttpOnly; SameSite=Lax");
}

void Server::queuePage(HttpRequest&& request, HttpReply reply, const QString& id, bool post)
{
    const std::string browser = browserToken(request);
    std::shared_ptr<Session> known = sessions_->find(id);
    if (browser.empty()) {
        // A form posted from another site, or a client that keeps no cookies:
        // nothing changes, and no cookie is set that could replace the
        // browser's own.
        if (post) {
            reply.send(message(403, kForeignPostTitle, kForeignPostText, "Start page"));
            return;
        }
        // The session the redirect before this request started for it.
        if (known && !sessions_->wasAskedFor(*known)) {
            reply.send(message(200, kCookiesNeededTitle, kCookiesNeededText, "Start page"));
            return;
        }
    }
    // The address from before the login leads its browser to the session's address now.
    if (std::shared_ptr<Session> moved = known ? nullptr : sessions_->findMoved(id);
        moved && !browser.empty() && moved->browser() == browser) {
        reply.send(seeOther(pagePath(*moved)));
        return;
    }
    // An address with a live session id but opened in another browser starts
    // a session of its own.
    if (known && known->browser() != browser) {
        reply.send(startSession({}, {}, request));
        return;
    }
    std::shared_ptr<Session> session = sessions_->acquire(id);
    if (!session) {
        reply.send(startSession({}, QString::fromLatin1(kSessionExpiredNotice), request));
        return;
    }
    auto use = std::make_shared<SessionUse>(*sessions_, session);
    if (!post) {
        // A reload of a page that has not changed since its last render needs
        // no worker: it is answered here, in its turn among the session's work.
        std::optional<std::string> again;
        session->work_->runIfIdle([&] {
            Page* page = session->currentPage();
            if (page && !session->dropRefusedPages())
                again = page->renderAgain();
        });
        if (again) {
            use.reset();
            reply.send(html(200, std::move(*again)));
            return;
        }
    }
    reply.sendAfter(config_.pageWait, stillWorking(pagePath(*session)));
    const std::string owner = sessions_->owner(*session).toStdString();
    workers_->post(session->work_, owner, [this, use, reply, post, request = std::move(request)]() mutable {
        Session& s = use->session();
        // A page the browser no longer waits for is rendered by its next request.
        if (!post && reply.answered())
            return;
        // Given up meanwhile to make room for another user's login.
        if (!use->begin()) {
            use.reset();
            reply.send(startSession({}, QString::fromLatin1(kSessionExpiredNotice), request));
            return;
        }
        ScopedStopFlag stop(s.stopFlag());
        TimedWork limit(s.stopFlag(), config_.queryTimeLimit);
        HttpResponse answer = [&] {
            try {
                return runPage(s, request, post);
            } catch (const std::exception& e) {
                qWarning("web: %s %s failed: %s", request.method.c_str(), request.path.c_str(), e.what());
            } catch (...) {
                qWarning("web: %s %s failed", request.method.c_str(), request.path.c_str());
            }
            return plain(500, kInternalError);
        }();
        // The session's use ends before the browser has the answer, so that
        // its next request finds the activity of this one recorded. The
        // session's next request waits until this job has returned.
        const std::shared_ptr<Session> session = use->shared();
        const bool redirects = post && answer.status == 303;
        use.reset();
        // A post's redirect goes with its answer; a browser that got the
        // still-working page meanwhile finds it at its reload.
        if (reply.send(std::move(answer)) && redirects)
            session->redirect_.clear();
    });
}

HttpResponse Server::runPage(Session& session, const HttpRequest& request, bool post)
{
    struct FreeReleased {
        Session& s;
        ~FreeReleased() { s.freeReleasedPages(); }
    } freeReleased{session};

    // A page that may no longer be shown goes before it answers: a post to
    // it changes nothing, and the page below it shows why.
    if (session.dropRefusedPages() && post)
        return seeOther(pagePath(session));
    if (!session.currentPage()) {
        if (!startPage_)
            throw Exception(QStringLiteral("No start page"));
        try {
            session.showPage(startPage_(session));
        } catch (const SessionLimitReached&) {
            return serverBusy(); // a login from the start address without room
        }
        if (!session.currentPage())
            throw Exception(QStringLiteral("No start page"));
    }
    Page* page = session.currentPage();
    if (!post) {
        // A post that outlasted the page wait may have left its redirect.
        if (!session.redirect_.isEmpty())
            return seeOther(std::exchange(session.redirect_, QString()));
        // A login may have moved the session while this request waited or
        // built its start page: the page shows at once (its script puts the
        // new address in the address bar), and the old address leads to it.
        try {
            if (std::optional<std::string> again = page->renderAgain())
                return html(200, std::move(*again));
            return html(200, page->renderDocument());
        } catch (const std::exception& e) {
            // The page is dropped, so the next request shows the one below it.
            // Only the system's own messages are shown.
            qWarning("web: a page of session %s failed to render: %s", qPrintable(session.id()), e.what());
            session.releasePage(page);
            const auto* own = dynamic_cast<const Exception*>(&e);
            const QString title = QString::fromLatin1(kPageFailedTitle);
            return html(500, MessageDocument(title,
                                             own ? title + QStringLiteral(": ") + sessions_->shownMessage(own->message())
                                                 : title + u'.',
                                             pagePath(session), config_.backLinkText));
        }
    }
    Page::PostResult result;
    try {
        result = page->applyPost(formFields(request));
    } catch (const SessionLimitReached&) {
        return serverBusy();
    }
    if (result == Page::PostResult::Refused)
        return plain(400, "The request names no visible control of this page.");
    // The redirect stays with the session until the answer is sent.
    return seeOther(session.redirect_.isEmpty() ? pagePath(session) : session.redirect_);
}

HttpResponse Server::serveImage(const QString& id, const QString& name, const HttpRequest& request)
{
    std::shared_ptr<Session> session = sessions_->find(id);
    const std::string version = queryValue(request.query, "v");
    const std::optional<ImageData> image =
        session && session->browser() == browserToken(request) ? session->image(name) : std::nullopt;
    if (!image)
        return plain(404, "Not found");
    HttpResponse response{200, image->contentType.toStdString(),
                          std::string(image->bytes.constData(), size_t(image->bytes.size())), {}};
    // The address of this version never shows other bytes: the browser may keep them.
    if (version == image->version.toStdString())
        return response.set("Cache-Control", "private, max-age=31536000, immutable");
    return noStore(std::move(response));
}

int Server::start()
{
    std::lock_guard control(controlMutex_);
    if (http_)
        throw Exception(QStringLiteral("The web server is already running"));
    HttpServerConfig http;
    http.host = config_.host;
    http.port = config_.port;
    http.ioThreads = config_.ioThreads;
    http.limits = {config_.maxHeaderBytes, config_.maxUriLength, config_.maxBodyBytes};
    http.maxConnections = config_.maxConnections;
    http.maxConnectionsPerAddress = config_.maxConnectionsPerAddress;
    http.trustedProxies = config_.trustedProxies;
    http.readTimeout = config_.readTimeout;
    http.writeTimeout = config_.writeTimeout;
    http.keepAliveTimeout = config_.keepAliveTimeout;
    http.defaultHeaders = {
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Content-Security-Policy", config_.contentSecurityPolicy},
    };
    auto server = std::make_unique<HttpServer>(std::move(http),
                                               [this](HttpRequest&& request, HttpReply reply) {
                                                   handle(std::move(request), std::move(reply));
                                               });
    workers_ = std::make_unique<PageWorkers>(
        WorkerLimits{config_.threads, config_.databaseWaits, config_.threadsPerUser});
    try {
        port_ = server->start();
    } catch (...) {
        workers_.reset();
        throw;
    }
    reaperStop_ = false;
    reaper_ = std::thread([this] { reapLoop(); });
    http_ = std::move(server);
    return port_;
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
    sessions_->stopAll(); // running queries end
    http_->stop();        // connections close; later answers are dropped
    workers_->stop();     // running jobs end; queued ones stay queued
    sessions_->clear();   // and are dropped with their sessions
    workers_.reset();
    http_.reset();
    port_ = 0;
}

bool Server::isRunning() const
{
    std::lock_guard control(controlMutex_);
    return http_ && http_->isRunning();
}

std::size_t Server::connections() const
{
    std::lock_guard control(controlMutex_);
    return http_ ? http_->connections() : 0;
}

void Server::reapLoop()
{
    // Expired sessions go at the reap interval; idle ones release their
    // databases as soon as they come due.
    std::unique_lock lock(reaperMutex_);
    auto nextReap = std::chrono::steady_clock::now() + config_.reapInterval;
    auto wait = config_.reapInterval;
    while (!reaperStop_) {
        reaperWake_.wait_for(lock, wait, [this] { return reaperStop_; });
        if (reaperStop_)
            break;
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextReap) {
            sessions_->reapExpired();
            nextReap = now + config_.reapInterval;
        }
        const auto untilReap = std::chrono::ceil<std::chrono::milliseconds>(nextReap - now);
        wait = std::min(untilReap, sessions_->releaseIdle());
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
