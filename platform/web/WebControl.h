#pragma once
// Base of every server-side control: a named, absolutely positioned element
// of a page. The name is the element's id and the key of posted values and events.
#include <QColor>
#include <QString>
#include <functional>

namespace vornal::web {

class Page;
class Region;
class RenderContext;

enum class TextAlign { Left, Center, Right };

// Top-aligned controls stack at the top of their region in the browser's flow,
// full width; the others sit at Left/Top.
enum class Align { None, Top };

struct Font {
    QString family;
    int size = 0; // points; 0 inherits
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color; // invalid inherits
};

using EventHandler = std::function<void()>;

class Control {
public:
    explicit Control(QString name = {});
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const QString& name() const { return name_; }
    void setName(QString name) { name_ = std::move(name); }

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void setLeft(int v) { left_ = v; }
    void setTop(int v) { top_ = v; }
    void setWidth(int v) { width_ = v; }
    void setHeight(int v) { height_ = v; }
    void setBounds(int left, int top, int width, int height);

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }
    // Visible itself and through every parent up to a page.
    bool isShowing() const;

    Align align() const { return align_; }
    void setAlign(Align a) { align_ = a; }
    // Auto-sized controls leave width and height to the browser.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool v) { autoSize_ = v; }
    int zIndex() const { return zIndex_; }
    void setZIndex(int v) { zIndex_ = v; }

    Font& font() { return font_; }
    const Font& font() const { return font_; }
    void setFont(Font f) { font_ = std::move(f); }
    QColor color() const { return color_; } // background; invalid is transparent
    void setColor(QColor c) { color_ = c; }

    // The clickable control whose click Enter in this one posts; empty: none.
    const QString& enterButton() const { return enterButton_; }
    void setEnterButton(QString controlName) { enterButton_ = std::move(controlName); }

    Region* parent() const { return parent_; }
    // The page this control is placed on, or null while it is not on one.
    Page* page() const;

    // Toolkit side: writing the element and taking posts.
    virtual void render(RenderContext& ctx) const = 0;
    // Controls whose value comes back with every post.
    virtual bool isInput() const { return false; }
    // Takes the posted value; raises EConvertError for one it cannot hold,
    // keeping its own.
    virtual void readPostedValue(const QString&) {}
    virtual bool acceptsEvent(const QString& event, const QString& arg) const;
    virtual void fireEvent(const QString& event, const QString& arg);

protected:
    // id, class list and style attribute of the element.
    QString commonAttributes(const QString& cssClass, const QString& extraStyle = {}) const;
    // data attributes that make the element post an event.
    QString eventAttributes(const QString& event, const QString& arg = {}) const;

private:
    friend class Region;
    QString name_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    Align align_ = Align::None;
    bool autoSize_ = false;
    int zIndex_ = 0;
    Font font_;
    QColor color_;
    QString enterButton_;
    Region* parent_ = nullptr;
};

// A control that answers clicks with its OnClick handler.
class ClickableControl : public Control {
public:
    using Control::Control;
    void setOnClick(EventHandler h) { onClick_ = std::move(h); }
    bool isClickable() const { return static_cast<bool>(onClick_); }
    bool acceptsEvent(const QString& event, const QString& arg) const override;
    void fireEvent(const QString& event, const QString& arg) override;

protected:
    QString clickAttributes() const;

private:
    EventHandler onClick_;
};

} // namespace vornal::web
