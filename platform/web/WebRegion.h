#pragma once
// A container control: owns its children, which are placed relative to it.
#include "WebControl.h"

#include <memory>
#include <vector>

namespace vornal::web {

class Region : public Control {
public:
    using Control::Control;
    ~Region() override;

    // Creates a child owned by this region.
    template <class T, class... Args>
    T* add(Args&&... args)
    {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        adopt(std::move(child));
        return raw;
    }
    Control* adopt(std::unique_ptr<Control> child);
    // Detaches a child and hands it to the caller; null when it is not a child.
    std::unique_ptr<Control> take(Control* child);
    void remove(Control* child);
    // Frees every child, last first.
    void clear();
    const std::vector<std::unique_ptr<Control>>& children() const { return children_; }

    // The control of that name in this region's tree (this region included).
    Control* findControl(const QString& name) const;

    bool scrollBars() const { return scrollBars_; }
    void setScrollBars(bool v) { scrollBars_ = v; }
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int v) { borderWidth_ = v; }
    QColor borderColor() const { return borderColor_; }
    void setBorderColor(QColor c) { borderColor_ = c; }

    void render(RenderContext& ctx) const override;

protected:
    void renderChildren(RenderContext& ctx) const;
    QString boxStyle() const;

private:
    std::vector<std::unique_ptr<Control>> children_;
    bool scrollBars_ = false;
    int borderWidth_ = 0;
    QColor borderColor_;
};

} // namespace vornal::web
