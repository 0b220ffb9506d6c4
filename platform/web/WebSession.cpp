/*
 * Implements the session: ids from OpenSSL's random generator, the page stack with deferred
 * freeing of released pages, and alerts and redirects for the next response. Each change to what
 * the next render shows clears the cached last render. Login state and message shaping go through
 * the registry when one is attached; a session without one keeps its own flag and id. Pictures
 * have their own mutex so they can be read while page work runs.
 */
#include "WebSession.h"

#include "Exception.h"
#include "PageWorkers.h"
#include "WebPage.h"
#include "WebSessionRegistry.h"

#include <openssl/rand.h>

#include <algorithm>

namespace vornal::web {

UserSession::~UserSession() = default;

QString newSessionId(const QString& instanceId)
{
    unsigned char bytes[16];
    // RAND_bytes answers 1 only on success; anything else throws, so no id is built from bytes
    // that were not filled.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw Exception(QStringLiteral("The random number generator failed"));
    const QString random = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
    return instanceId.isEmpty() ? random : instanceId + u'-' + random;
}

Session::Session(QString id, Parameters startParameters, QString clientAddress)
    : id_(std::move(id)),
      startParameters_(std::move(startParameters)),
      clientAddress_(std::move(clientAddress)),
      work_(std::make_shared<WorkQueue>()),
      stop_(std::make_shared<StopState>())
{
}

Session::~Session()
{
    // Pages go before the user data they may refer to, newest first.
    released_.clear();
    while (!pages_.empty())
        pages_.pop_back();
    user_.reset();
}

void Session::logIn(const QString& owner)
{
    lastRender_.reset(); // the id is in the page's addresses
    // With a registry, it moves the id and counts the login under its lock; without one, the
    // session only swaps its own id and flag.
    if (registry_) {
        registry_->logIn(*this, owner);
    } else {
        id_ = newSessionId();
        loggedIn_ = true;
    }
}

bool Session::isLoggedIn() const
{
    return registry_ ? registry_->isLoggedIn(*this) : loggedIn_;
}

Page* Session::currentPage() const
{
    return pages_.empty() ? nullptr : pages_.back().get();
}

void Session::showPage(std::unique_ptr<Page> page)
{
    if (!page)
        return;
    // A page is tied to the session it was built with; pushing another session's page would mix
    // two sessions' stacks.
    if (&page->session() != this)
        throw Exception(QStringLiteral("The page belongs to another session"));
    // A reload must not repeat the render of the page that is now covered.
    lastRender_.reset();
    pages_.push_back(std::move(page));
}

void Session::releasePage(Page* page)
{
    // An unknown page is ignored. A found page moves to released_ rather than being destroyed, so
    // a handler can release its own page and keep running.
    auto it = std::find_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.get() == page; });
    if (it == pages_.end())
        return;
    lastRender_.reset();
    released_.push_back(std::move(*it));
    pages_.erase(it);
}

bool Session::dropRefusedPages()
{
    bool dropped = false;
    // Each release exposes the page beneath, which is asked in turn. For example, two refusing
    // pages above one that accepts give two alerts and true; the loop also ends on an empty stack.
    while (Page* page = currentPage()) {
        const QString reason = page->refusal();
        if (reason.isEmpty())
            break;
        releasePage(page);
        addAlert(reason);
        dropped = true;
    }
    return dropped;
}

void Session::freeReleasedPages()
{
    while (!released_.empty())
        released_.pop_back();
}

void Session::addAlert(const QString& text)
{
    // Without a registry the text is kept as it is.
    alerts_ << (registry_ ? registry_->shownMessage(text) : text);
    lastRender_.reset();
}

void Session::redirectTo(const QString& url)
{
    const bool allowed = url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                         url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
                         (url.startsWith(u'/') && !url.startsWith(QLatin1String("//")));
    if (!allowed || url.contains(u'\r') || url.contains(u'\n'))
        throw Exception(QStringLiteral("Invalid redirect address: %1").arg(url));
    lastRender_.reset();
    redirect_ = url;
}

QString Session::startParameter(const QString& name) const
{
    // This is a linear scan where the first pair with the name wins; an absent name gives an empty
    // string.
    for (const auto& [key, value] : startParameters_)
        if (key == name)
            return value;
    return {};
}

std::optional<ImageData> Session::image(const QString& name) const
{
    std::lock_guard lock(imagesMutex_);
    auto it = images_.constFind(name);
    if (it == images_.constEnd())
        return std::nullopt;
    // The copy is made while the lock is held.
    return *it;
}

void Session::setImages(QHash<QString, ImageData> images)
{
    std::lock_guard lock(imagesMutex_);
    // The whole set is replaced at once, so a reader sees either the old render's pictures or the
    // new one's.
    images_ = std::move(images);
}

} // namespace vornal::web
