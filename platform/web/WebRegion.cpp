/*
 * Keeps a tree of controls: each region owns its children and sets each child's parent link, which
 * adopt checks to prevent a second parent or a cycle. take and clear reset that link when a child
 * leaves. Rendering writes the visible top-aligned children into one flow box, then the visible
 * unaligned ones after it.
 */
#include "WebRegion.h"

#include "WebHtml.h"
#include "WebRenderContext.h"
#include "Exception.h"

#include <algorithm>

namespace vornal::web {

Region::~Region()
{
    // Children are destroyed last first, each with its parent link reset.
    clear();
}

Control* Region::adopt(std::unique_ptr<Control> child)
{
    if (!child)
        return nullptr;
    if (child->parent_)
        throw Exception(QStringLiteral("Control %1 already has a parent").arg(child->name()));
    // Walks up from this region; adopting any ancestor, or the region itself, would make a cycle.
    for (const Control* c = this; c; c = c->parent())
        if (c == child.get())
            throw Exception(QStringLiteral("Control %1 cannot contain itself").arg(child->name()));
    child->parent_ = this;
    children_.push_back(std::move(child));
    // The returned pointer stays valid only while this region owns the child.
    return children_.back().get();
}

std::unique_ptr<Control> Region::take(Control* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    // Not a child: nothing changes and the caller gets null.
    if (it == children_.end())
        return nullptr;
    std::unique_ptr<Control> out = std::move(*it);
    children_.erase(it);
    out->parent_ = nullptr;
    return out;
}

void Region::remove(Control* child)
{
    take(child).reset();
}

void Region::clear()
{
    while (!children_.empty()) {
        // The child leaves the vector and loses its parent before it is destroyed at the end of
        // the loop body.
        std::unique_ptr<Control> last = std::move(children_.back());
        children_.pop_back();
        last->parent_ = nullptr;
    }
}

Control* Region::findControl(const QString& name) const
{
    // Matches this region first, then each child before that child's subtree, returning the first
    // match depth-first.
    if (this->name() == name)
        return const_cast<Region*>(this);
    for (const auto& c : children_) {
        if (c->name() == name)
            return c.get();
        if (auto* r = dynamic_cast<const Region*>(c.get()))
            if (Control* found = r->findControl(name))
                return found;
    }
    return nullptr;
}

QString Region::boxStyle() const
{
    QString style = scrollBars_ ? QStringLiteral("overflow:auto;") : QStringLiteral("overflow:hidden;");
    // The border is written only for a positive width and defaults to black when no valid color is
    // set.
    if (borderWidth_ > 0) {
        const QString colour = borderColor_.isValid() ? cssColor(borderColor_) : QStringLiteral("#000000");
        style += QStringLiteral("border:%1px solid %2;").arg(borderWidth_).arg(colour);
    }
    return style;
}

void Region::render(RenderContext& ctx) const
{
    ctx.html += QLatin1String("<div") + commonAttributes(QStringLiteral("vw-region"), boxStyle()) + u'>';
    renderChildren(ctx);
    ctx.html += QLatin1String("</div>");
}

void Region::renderChildren(RenderContext& ctx) const
{
    // Top-aligned children stack in a flow box at the top; the rest are absolute.
    bool flowOpen = false;
    // Only Top and None children are written, flow ones first; within each group the order is
    // child order.
    for (const auto& c : children_) {
        if (c->isVisible() && c->align() == Align::Top) {
            if (!flowOpen)
                ctx.html += QLatin1String("<div class=\"vw-flow\">");
            flowOpen = true;
            c->render(ctx);
        }
    }
    if (flowOpen)
        ctx.html += QLatin1String("</div>");
    for (const auto& c : children_)
        if (c->isVisible() && c->align() == Align::None)
            c->render(ctx);
}

} // namespace vornal::web
