#pragma once
// A server-side page: the root region of one session's form. It renders as one
// HTML document with one form and takes the events posted back from it.
#include "WebRegion.h"

#include <QByteArray>
#include <QHash>

#include <optional>
#include <string>

namespace vornal::web {

class Session;

// Shown on the page that follows a post from an outdated copy of it.
inline constexpr const char* kResyncWarning = "The page was out of date and has been reloaded.";

class Page : public Region {
public:
    explicit Page(Session& session, QString name = {});
    ~Page() override;

    Session& session() const { return session_; }
    const QString& title() const { return title_; }
    void setTitle(QString t) { title_ = std::move(t); }
    // The button that Enter in an edit presses.
    const QString& defaultButton() const { return defaultButton_; }
    void setDefaultButton(QString controlName) { defaultButton_ = std::move(controlName); }
    // Serial of the last render that may still post; 0 when none may.
    quint64 serial() const { return serial_; }

    enum class PostResult { Done, Stale, Refused };
    // Takes a post: checks its serial and its event's control, copies the
    // input values into the controls and runs the event. A failing handler's
    // message becomes an alert; EAbort ends it silently; SessionLimitReached
    // (a login without room) goes to the server.
    PostResult applyPost(const QHash<QString, QString>& fields);

    // The whole document; takes the session's pending alerts and notice and
    // hands the pictures it shows to the session.
    QByteArray renderDocument();
    // The document of the last render again under a new serial, when nothing
    // it shows can have changed since: no post, no page shown or released, no
    // login and no alert or notice to show. Empty otherwise. Runs only while
    // no other work of the session does.
    std::optional<std::string> renderAgain();

    void render(RenderContext& ctx) const override;

    // The session has been idle for a while: what the page can open again
    // when next needed (database connections) may be closed. Runs only while
    // no other work of the session does.
    virtual void idle() {}
    // Asked before every request the page would serve: why it may no longer
    // be shown (its user lost the right to it, say), or empty. A page that
    // answers a reason is released and the reason shown as an alert. Runs
    // only while no other work of the session does.
    virtual QString refusal() { return {}; }

private:
    void assignNames();

    Session& session_;
    QString title_;
    QString defaultButton_;
    quint64 serial_ = 0;
};

} // namespace vornal::web
