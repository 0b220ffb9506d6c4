#pragma once
// One browser session: its id (carried in the URL), the application's data
// object, its stack of pages and what the next render must show.
#include "StopFlag.h"
#include "WebRenderContext.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vornal::web {

class Page;
class SessionRegistry;
class WorkQueue;

// The application's per-session data; the application's factory creates one
// for every new session.
class UserSession {
public:
    virtual ~UserSession();
};

using Parameters = QList<QPair<QString, QString>>;

// 128 random bits from the cryptographic generator, as 32 lowercase hex
// digits; after "<instanceId>-" when the server has an instance id, so that a
// load balancer can route the session's requests to its server.
QString newSessionId(const QString& instanceId = {});

class Session {
public:
    explicit Session(QString id = newSessionId(), Parameters startParameters = {}, QString clientAddress = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const QString& id() const { return id_; }
    // At login: the session counts as logged in from now on and gets a new id;
    // the old one only leads its own browser to the new one. Throws SessionLimitReached when the server
    // has no room for another logged-in session. The owner (the user name)
    // bounds how many page workers the sessions of one user hold at once.
    void logIn(const QString& owner = {});
    bool isLoggedIn() const;
    // The address of the client that started the session.
    const QString& clientAddress() const { return clientAddress_; }
    // The token of the browser that started it (its cookie).
    const std::string& browser() const { return browser_; }

    UserSession* userSession() const { return user_.get(); }
    template <class T>
    T* user() const
    {
        return dynamic_cast<T*>(user_.get());
    }

    // The page on top of the stack (the session's current form), or null.
    Page* currentPage() const;
    void showPage(std::unique_ptr<Page> page);
    // Creates a page of class P with (session, args...) and shows it.
    template <class P, class... Args>
    P* show(Args&&... args)
    {
        auto page = std::make_unique<P>(*this, std::forward<Args>(args)...);
        P* raw = page.get();
        showPage(std::move(page));
        return raw;
    }
    // Takes the page off the stack; it is freed after the current request,
    // so a page may release itself from its own event handler.
    void releasePage(Page* page);
    const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }
    // Releases the pages on top that refuse to be shown any more (Page::refusal),
    // each reason an alert; true when one went.
    bool dropRefusedPages();

    // Shown as a browser alert by the next render, as the server shows
    // messages (SessionRegistry::Options::shownMessage).
    void addAlert(const QString& text);
    // Sends the browser to an http(s) address, or a path of this server,
    // instead of the page after the current post.
    void redirectTo(const QString& url);

    // The query parameters of the address that started the session.
    const Parameters& startParameters() const { return startParameters_; }
    QString startParameter(const QString& name) const;
    // Forgets them (they may hold secrets) once they are used.
    void dropStartParameters() { startParameters_.clear(); }

    // A picture of the last render, by name.
    std::optional<ImageData> image(const QString& name) const;

    // Raised when the session is reaped or the server stops; its running
    // queries then end.
    const StopFlag& stopFlag() const { return stop_; }

private:
    friend class Page;
    friend class Server;
    friend class SessionRegistry;

    void setImages(QHash<QString, ImageData> images);
    void freeReleasedPages();

    QString id_;
    Parameters startParameters_;
    QString clientAddress_;
    std::string browser_;
    SessionRegistry* registry_ = nullptr;
    std::unique_ptr<UserSession> user_;
    std::vector<std::unique_ptr<Page>> pages_;
    std::vector<std::unique_ptr<Page>> released_;
    QStringList alerts_;
    QString notice_;
    QString redirect_;
    quint64 lastSerial_ = 0;
    // The last render of the current page, split around its serial, kept
    // while nothing it shows can have changed; a reload repeats it.
    struct LastRender {
        const Page* page = nullptr;
        std::string head;
        std::string tail;
    };
    std::optional<LastRender> lastRender_;

    // The session's page work, one job at a time.
    std::shared_ptr<WorkQueue> work_;
    StopFlag stop_;
    // Guarded by the registry's lock.
    int activeRequests_ = 0;
    // A job of it is running, not only queued.
    bool working_ = false;
    bool loggedIn_ = false;
    QString owner_;
    // Its id before the login moved it.
    QString formerId_;
    // Its page has been asked for.
    bool used_ = false;
    std::chrono::steady_clock::time_point lastAccess_;
    // Pictures are served without waiting for a running request.
    mutable std::mutex imagesMutex_;
    QHash<QString, ImageData> images_;
};

} // namespace vornal::web
