/*
 * Holds the behaviour shared by all controls: placement in the control tree, the attribute text
 * each render method starts its element with, and default event handling. A post names a control
 * and an event. acceptsEvent decides whether that event is taken, and fireEvent runs the handler.
 * ClickableControl takes only argument-free clicks while it has a handler and is enabled. Its
 * clickAttributes writes the matching data attributes for the script.
 */
#include "WebControl.h"

#include "WebHtml.h"
#include "WebPage.h"
#include "WebRegion.h"

namespace vornal::web {

Control::Control(QString name) : name_(std::move(name)) {}

Control::~Control() = default;

void Control::setBounds(int left, int top, int width, int height)
{
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

// The loop tests each control that has a parent, starting with this one. The last test covers the
// root, which must itself be visible and be a Page; a visible tree that is not on a page is not
// showing.
bool Control::isShowing() const
{
    const Control* c = this;
    for (; c->parent_; c = c->parent_) {
        if (!c->visible_)
            return false;
    }
    return c->visible_ && dynamic_cast<const Page*>(c) != nullptr;
}

// Climbs to the root of the tree and returns it only if it is a Page, so a control whose tree ends
// in a bare Region gets null.
Page* Control::page() const
{
    const Control* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<Page*>(const_cast<Control*>(c));
}

// A plain control takes no posted events; subclasses override this together with fireEvent.
bool Control::acceptsEvent(const QString&, const QString&) const
{
    return false;
}

void Control::fireEvent(const QString&, const QString&) {}

// With bounds 10,20,100,30 and no alignment, the style starts
// "left:10px;top:20px;width:100px;height:30px;". Top-aligned controls get no left, top or width
// because the flow lays them out. Auto-sized controls get no width or height. The font family goes
// through cssSafe, and the whole style is HTML-escaped once.
QString Control::commonAttributes(const QString& cssClass, const QString& extraStyle) const
{
    // Built by appending: this runs for every control of every page render.
    const auto px = [](QString& out, QLatin1String property, int value) {
        out += property;
        out += QString::number(value);
        out += QLatin1String("px;");
    };
    QString style;
    if (align_ == Align::None) {
        px(style, QLatin1String("left:"), left_);
        px(style, QLatin1String("top:"), top_);
    }
    if (!autoSize_) {
        if (align_ == Align::None)
            px(style, QLatin1String("width:"), width_);
        px(style, QLatin1String("height:"), height_);
    }
    if (zIndex_)
        style += QLatin1String("z-index:") + QString::number(zIndex_) + u';';
    if (!font_.family.isEmpty())
        style += QLatin1String("font-family:") + cssSafe(font_.family) + u';';
    if (font_.size > 0)
        style += QLatin1String("font-size:") + QString::number(font_.size) + QLatin1String("pt;");
    if (font_.bold)
        style += QLatin1String("font-weight:bold;");
    if (font_.italic)
        style += QLatin1String("font-style:italic;");
    if (font_.underline)
        style += QLatin1String("text-decoration:underline;");
    if (font_.color.isValid())
        style += QLatin1String("color:") + cssColor(font_.color) + u';';
    if (color_.isValid())
        style += QLatin1String("background-color:") + cssColor(color_) + u';';
    style += extraStyle;
    QString out = QLatin1String(" id=\"") + htmlEscape(name_) + QLatin1String("\" class=\"vw-c ") + cssClass;
    if (align_ == Align::Top)
        out += QLatin1String(" vw-top");
    out += QLatin1String("\" style=\"") + htmlEscape(style) + u'"';
    if (!enterButton_.isEmpty())
        out += QLatin1String(" data-vw-enter=\"") + htmlEscape(enterButton_) + u'"';
    return out;
}

QString Control::eventAttributes(const QString& event, const QString& arg) const
{
    QString out = QStringLiteral(" data-vw-control=\"%1\" data-vw-event=\"%2\"").arg(htmlEscape(name_), event);
    if (!arg.isEmpty())
        out += QStringLiteral(" data-vw-arg=\"%1\"").arg(htmlEscape(arg));
    return out;
}

bool ClickableControl::acceptsEvent(const QString& event, const QString& arg) const
{
    // Only a click without an argument counts, and only while a handler is set and the control is
    // enabled.
    return event == QLatin1String("click") && arg.isEmpty() && onClick_ && isEnabled();
}

void ClickableControl::fireEvent(const QString& event, const QString&)
{
    if (event != QLatin1String("click") || !onClick_)
        return;
    // A copy: the handler may free this control.
    EventHandler handler = onClick_;
    handler();
}

QString ClickableControl::clickAttributes() const
{
    // Without a handler, or while disabled, the element gets no event, role or tabindex
    // attributes, so the script neither posts it nor treats it as a button.
    if (!isClickable() || !isEnabled())
        return {};
    return eventAttributes(QStringLiteral("click")) + QLatin1String(" role=\"button\" tabindex=\"0\"");
}

} // namespace vornal::web
