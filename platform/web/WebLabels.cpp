/*
 * Renders the display controls: labels and links with multi-line text, images and raw HTML blocks.
 * Labels, links and images add clickAttributes, so with an OnClick handler they post clicks like
 * buttons. An image's bytes are handed to the render context, which supplies the URL the img
 * element points at.
 */
#include "WebLabels.h"

#include "WebHtml.h"
#include "WebRenderContext.h"

#include <QBuffer>

namespace vornal::web {

namespace {

QString textAlignCss(TextAlign a)
{
    switch (a) {
    case TextAlign::Center: return QStringLiteral("text-align:center;");
    case TextAlign::Right: return QStringLiteral("text-align:right;");
    case TextAlign::Left: break;
    }
    return {};
}

QString escapedLines(const QString& text)
{
    QString out = htmlEscape(text);
    // CRLF is replaced before lone LF, so a Windows line break gives a single <br> and leaves no
    // stray carriage return.
    out.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    out.replace(u'\n', QLatin1String("<br>"));
    return out;
}

} // namespace

QString Label::textStyle() const
{
    return scrolls_ ? textAlignCss(textAlign_) + QLatin1String("overflow:auto;") : textAlignCss(textAlign_);
}

void Label::render(RenderContext& ctx) const
{
    QString cls = QStringLiteral("vw-label");
    if (isClickable())
        cls += QLatin1String(" vw-click");
    ctx.html += QLatin1String("<div") + commonAttributes(cls, textStyle()) + clickAttributes() + u'>' +
                escapedLines(text_) + QLatin1String("</div>");
}

void Link::render(RenderContext& ctx) const
{
    ctx.html += QLatin1String("<a href=\"#\"") + commonAttributes(QStringLiteral("vw-link"), textStyle()) +
                clickAttributes() + u'>' + escapedLines(text()) + QLatin1String("</a>");
}

void Image::setPicture(QByteArray bytes, QByteArray contentType)
{
    // An empty picture keeps an empty version; otherwise the version is derived from the bytes.
    picture_.version = bytes.isEmpty() ? QByteArray() : ImageVersion(bytes);
    picture_.bytes = std::move(bytes);
    picture_.contentType = std::move(contentType);
}

void Image::setPicture(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setPicture(std::move(png));
}

void Image::render(RenderContext& ctx) const
{
    QString cls = QStringLiteral("vw-image");
    if (isClickable())
        cls += QLatin1String(" vw-click");
    // Without a picture an empty div is written, so the control's box and click handling still
    // appear on the page.
    if (picture_.bytes.isEmpty()) {
        ctx.html += QLatin1String("<div") + commonAttributes(cls) + clickAttributes() + QLatin1String("></div>");
        return;
    }
    // The image is registered under the control's name, and the URL the context returns goes into
    // src.
    const QString url = ctx.addImage(name(), picture_);
    ctx.html += QLatin1String("<img") + commonAttributes(cls) + clickAttributes() +
                QStringLiteral(" src=\"%1\" alt=\"%2\">").arg(htmlEscape(url), htmlEscape(alt_));
}

void HtmlBlock::render(RenderContext& ctx) const
{
    // html_ goes in unescaped, unlike every other text in these controls, so it is taken as
    // markup.
    ctx.html += QLatin1String("<div") + commonAttributes(QStringLiteral("vw-html")) + u'>' + html_ +
                QLatin1String("</div>");
}

} // namespace vornal::web
