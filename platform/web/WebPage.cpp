/*
 * Turns a tree of controls into one HTML form document and takes the posts that come back from it.
 * Each render names every unnamed control, draws a fresh serial from the session and stores it in
 * serial_. A post must carry that serial, and accepting it sets serial_ to 0. renderDocument also
 * takes the session's pending notice and alerts and, when it showed neither, keeps the document
 * split around its serial digits. renderAgain then re-serves that stored copy under a new serial
 * without rendering.
 */
#include "WebPage.h"

#include "Exception.h"
#include "WebHtml.h"
#include "WebRenderContext.h"
#include "WebSession.h"
#include "WebSessionRegistry.h"

#include <QSet>

namespace vornal::web {

namespace {

// Names of the hidden form fields; all begin with an underscore, which assignNames refuses for
// control names, so no input can share one.
const QString kSerialField = QStringLiteral("_serial");
const QString kControlField = QStringLiteral("_control");
const QString kEventField = QStringLiteral("_event");
const QString kArgField = QStringLiteral("_arg");

// Depth-first in child order, each region before its own children; visibility is ignored, so
// hidden controls are named too.
void collectControls(const Region& region, std::vector<Control*>& out)
{
    for (const auto& c : region.children()) {
        out.push_back(c.get());
        if (auto* r = dynamic_cast<const Region*>(c.get()))
            collectControls(*r, out);
    }
}

// Answers the messages of the values the inputs refused.
void copyInputs(const Region& region, const QHash<QString, QString>& fields, QStringList& refused)
{
    for (const auto& c : region.children()) {
        // A hidden region is skipped with its whole subtree, so posted fields for anything inside
        // it change nothing.
        if (!c->isVisible())
            continue;
        if (auto* r = dynamic_cast<const Region*>(c.get())) {
            copyInputs(*r, fields, refused);
            continue;
        }
        // Disabled inputs, and inputs with no posted field, keep their current values.
        if (!c->isInput() || !c->isEnabled())
            continue;
        auto it = fields.constFind(c->name());
        if (it == fields.constEnd())
            continue;
        // A refused value is recorded and the walk goes on, so every other input is still copied.
        try {
            c->readPostedValue(*it);
        } catch (const EConvertError& e) {
            refused << e.message();
        }
    }
}

} // namespace

Page::Page(Session& session, QString name) : Region(std::move(name)), session_(session) {}

Page::~Page() = default;

// Two passes: explicit names are checked first so that generated ones can avoid them. For example,
// if Control2 is taken, the unnamed controls become Control1, Control3 and so on.
void Page::assignNames()
{
    std::vector<Control*> all;
    collectControls(*this, all);
    QSet<QString> used;
    for (Control* c : all) {
        if (c->name().isEmpty())
            continue;
        if (c->name().startsWith(u'_'))
            throw Exception(QStringLiteral("Control name %1 is reserved").arg(c->name()));
        if (used.contains(c->name()))
            throw Exception(QStringLiteral("Duplicate control name %1").arg(c->name()));
        used.insert(c->name());
    }
    // One counter serves the whole walk, so each generated name is tried at most once.
    int next = 1;
    for (Control* c : all) {
        if (!c->name().isEmpty())
            continue;
        QString candidate;
        do
            candidate = QStringLiteral("Control%1").arg(next++);
        while (used.contains(candidate));
        c->setName(candidate);
        used.insert(candidate);
    }
}

Page::PostResult Page::applyPost(const QHash<QString, QString>& fields)
{
    // Whatever the post does, the last render no longer stands for the page.
    session_.lastRender_.reset();
    // Zero means no render may post, since a post already used it up. Otherwise the field must
    // equal the serial's decimal digits exactly: serial 7 accepts only "7".
    if (serial_ == 0 || fields.value(kSerialField) != QString::number(serial_)) {
        session_.notice_ = QString::fromLatin1(kResyncWarning);
        return PostResult::Stale;
    }
    const QString controlName = fields.value(kControlField);
    const QString event = fields.value(kEventField);
    const QString arg = fields.value(kArgField);
    Control* target = nullptr;
    // A post with neither a control nor an event copies the inputs and fires nothing.
    if (!controlName.isEmpty() || !event.isEmpty()) {
        target = findControl(controlName);
        // Refused before any state changes; serial_ is kept, so the same render may still post.
        if (!target || target == this || !target->isShowing() || !target->acceptsEvent(event, arg))
            return PostResult::Refused;
    }
    // One post per render: a second copy of this post is stale.
    serial_ = 0;
    QStringList refused;
    copyInputs(*this, fields, refused);
    // A refused value is shown as an alert, and its event does not run.
    for (const QString& message : std::as_const(refused))
        session_.addAlert(message);
    // Inputs are copied even when one was refused; only the event is skipped.
    if (!target || !refused.isEmpty())
        return PostResult::Done;
    try {
        target->fireEvent(event, arg);
    } catch (const SessionLimitReached&) {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        session_.addAlert(e.message());
    } catch (const std::exception& e) {
        session_.addAlert(QString::fromUtf8(e.what()));
    }
    return PostResult::Done;
}

void Page::render(RenderContext& ctx) const
{
    // The page box has a fixed pixel size. The style is escaped because it is placed inside an
    // attribute value.
    QString style = QStringLiteral("width:%1px;height:%2px;").arg(width()).arg(height());
    if (color().isValid())
        style += QStringLiteral("background-color:%1;").arg(cssColor(color()));
    ctx.html += QStringLiteral("<div class=\"vw-page\" style=\"%1\">").arg(htmlEscape(style));
    renderChildren(ctx);
    ctx.html += QLatin1String("</div>");
}

QByteArray Page::renderDocument()
{
    assignNames();
    // The counter belongs to the session, not the page, so serials never repeat across that
    // session's pages and a copy of another page never matches.
    const quint64 serial = ++session_.lastSerial_;
    RenderContext ctx(session_.id());
    QString& h = ctx.html;
    h += QLatin1String("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>");
    h += htmlEscape(title_);
    h += QLatin1String("</title><link rel=\"stylesheet\" href=\"/vw/app.css\">"
                       "<script src=\"/vw/app.js\" defer></script></head><body>");
    // Cleared before anything is rendered and set only at the end, so a render that throws leaves
    // no stored copy.
    session_.lastRender_.reset();
    // Taking the notice and the alerts empties them, so each is written into exactly one document.
    const QString notice = std::exchange(session_.notice_, QString());
    if (!notice.isEmpty())
        h += QStringLiteral("<div class=\"vw-notice\" role=\"status\">%1</div>").arg(htmlEscape(notice));
    const QStringList alerts = std::exchange(session_.alerts_, QStringList());
    for (const QString& alert : alerts)
        h += QStringLiteral("<div class=\"vw-alert\" hidden>%1</div>").arg(htmlEscape(alert));
    h += QStringLiteral("<form id=\"vw-form\" method=\"post\" action=\"/s/%1/\" autocomplete=\"off\"")
             .arg(htmlEscape(session_.id()));
    if (!defaultButton_.isEmpty())
        h += QStringLiteral(" data-vw-default=\"%1\"").arg(htmlEscape(defaultButton_));
    h += QLatin1String("><input type=\"hidden\" name=\"_serial\" value=\"");
    // UTF-16 offsets around the serial digits, used below to split the finished document.
    const qsizetype serialAt = h.size();
    h += QString::number(serial);
    const qsizetype serialEnd = h.size();
    h += QLatin1String("\"><input type=\"hidden\" name=\"_control\" value=\"\">"
                       "<input type=\"hidden\" name=\"_event\" value=\"\">"
                       "<input type=\"hidden\" name=\"_arg\" value=\"\">");
    // Lets Enter in an edit submit the form; the script turns that into the default click.
    if (!defaultButton_.isEmpty())
        h += QLatin1String("<button type=\"submit\" class=\"vw-submit\" tabindex=\"-1\" aria-hidden=\"true\"></button>");
    render(ctx);
    h += QLatin1String("</form></body></html>\n");
    // Set only after the whole document is built.
    serial_ = serial;
    // The session's pictures are replaced by those this render referred to.
    session_.setImages(ctx.takeImages());
    const QByteArray document = h.toUtf8();
    // A notice or an alert shows once: a page that showed one is rendered anew.
    if (notice.isEmpty() && alerts.isEmpty()) {
        // The serial's digits are ASCII: the UTF-8 text splits where the UTF-16 text does.
        const qsizetype headBytes = QStringView(h).left(serialAt).toUtf8().size();
        // Worked example: with serial 42, a 1000-byte document and a 600-byte head, the tail is
        // 1000 - 600 - 2 = 398 bytes.
        const qsizetype tailBytes = document.size() - headBytes - (serialEnd - serialAt);
        session_.lastRender_ = Session::LastRender{this, std::string(document.constData(), size_t(headBytes)),
                                                   std::string(document.constEnd() - tailBytes, size_t(tailBytes))};
    }
    return document;
}

std::optional<std::string> Page::renderAgain()
{
    const auto& last = session_.lastRender_;
    // Re-serving is refused when the stored copy belongs to another page, or when a notice, an
    // alert or a redirect is waiting that it would not show.
    if (!last || last->page != this || !session_.notice_.isEmpty() || !session_.alerts_.isEmpty() ||
        !session_.redirect_.isEmpty())
        return std::nullopt;
    // A new serial makes the previous copy stale; std::to_string writes the same decimal digits
    // that QString::number wrote.
    const quint64 serial = ++session_.lastSerial_;
    const std::string digits = std::to_string(serial);
    std::string document;
    document.reserve(last->head.size() + digits.size() + last->tail.size());
    document += last->head;
    document += digits;
    document += last->tail;
    serial_ = serial;
    return document;
}

} // namespace vornal::web
