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

bool Control::isShowing() const
{
    const Control* c = this;
    for (; c->parent_; c = c->parent_) {
        if (!c->visible_)
            return false;
    }
    return c->visible_ && dynamic_cast<const Page*>(c) != nullptr;
}

Page* Control::page() const
{
    const Control* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<Page*>(const_cast<Control*>(c));
}

bool Control::acceptsEvent(const QString&, const QString&) const
{
    return false;
}

void Control::fireEvent(const QString&, const QString&) {}

QString Control::commonAttributes(const QString& cssClass, const QString& extraStyle) const
{
    QString style;
    if (align_ == Align::None)
        style += QStringLiteral("left:%1px;top:%2px;").arg(left_).arg(top_);
    if (!autoSize_) {
        if (align_ == Align::None)
            style += QStringLiteral("width:%1px;").arg(width_);
        style += QStringLiteral("height:%1px;").arg(height_);
    }
    if (zIndex_)
        style += QStringLiteral("z-index:%1;").arg(zIndex_);
    if (!font_.family.isEmpty())
        style += QStringLiteral("font-family:%1;").arg(cssSafe(font_.family));
    if (font_.size > 0)
        style += QStringLiteral("font-size:%1pt;").arg(font_.size);
    if (font_.bold)
        style += QLatin1String("font-weight:bold;");
    if (font_.italic)
        style += QLatin1String("font-style:italic;");
    if (font_.underline)
        style += QLatin1String("text-decoration:underline;");
    if (font_.color.isValid())
        style += QStringLiteral("color:%1;").arg(cssColor(font_.color));
    if (color_.isValid())
        style += QStringLiteral("background-color:%1;").arg(cssColor(color_));
    style += extraStyle;
    QString classes = QStringLiteral("vw-c ") + cssClass;
    if (align_ == Align::Top)
        classes += QLatin1String(" vw-top");
    return QStringLiteral(" id=\"%1\" class=\"%2\" style=\"%3\"")
        .arg(htmlEscape(name_), classes, htmlEscape(style));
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
    if (!isClickable() || !isEnabled())
        return {};
    return eventAttributes(QStringLiteral("click")) + QLatin1String(" role=\"button\" tabindex=\"0\"");
}

} // namespace vornal::web
