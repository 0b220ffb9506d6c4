#pragma once
// Controls that show things: text labels, links, pictures and raw HTML.
#include "WebControl.h"
#include "WebRenderContext.h"

#include <QByteArray>
#include <QImage>

namespace vornal::web {

// Escaped text; clickable when it has an OnClick handler.
class Label : public ClickableControl {
public:
    using ClickableControl::ClickableControl;
    const QString& text() const { return text_; }
    void setText(QString t) { text_ = std::move(t); }
    TextAlign textAlign() const { return textAlign_; }
    void setTextAlign(TextAlign a) { textAlign_ = a; }
    // A text taller than the label scrolls instead of being cut.
    void setScrolls(bool v) { scrolls_ = v; }
    void render(RenderContext& ctx) const override;

protected:
    QString textStyle() const;

private:
    QString text_;
    TextAlign textAlign_ = TextAlign::Left;
    bool scrolls_ = false;
};

// A label shown as a hyperlink that posts its click.
class Link : public Label {
public:
    using Label::Label;
    void render(RenderContext& ctx) const override;
};

// A picture held in memory and served from the session under the control's name.
class Image : public ClickableControl {
public:
    using ClickableControl::ClickableControl;
    void setPicture(QByteArray bytes, QByteArray contentType = "image/png");
    // Encodes the image as PNG.
    void setPicture(const QImage& image);
    const QByteArray& pictureBytes() const { return picture_.bytes; }
    const QString& altText() const { return alt_; }
    void setAltText(QString t) { alt_ = std::move(t); }
    void render(RenderContext& ctx) const override;

private:
    ImageData picture_; // its version hashed once per picture, not per render
    QString alt_;
};

// Authored HTML written into the page as it is: the only unescaped content.
class HtmlBlock : public Control {
public:
    using Control::Control;
    const QString& html() const { return html_; }
    void setHtml(QString h) { html_ = std::move(h); }
    void render(RenderContext& ctx) const override;

private:
    QString html_;
};

} // namespace vornal::web
