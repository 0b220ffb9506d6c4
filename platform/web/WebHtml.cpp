/*
 * Thin formatters that turn text, colours and font names into HTML and CSS values for the control
 * render methods.
 */
#include "WebHtml.h"

#include "HtmlText.h"

namespace vornal::web {

QString htmlEscape(const QString& text)
{
    return vornal::htmlEscape(text);
}

QString cssColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // A colour with alpha 128 gives alphaF 0.502, written as "rgba(r,g,b,0.502)".
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

QString cssSafe(const QString& value)
{
    QString out;
    for (QChar c : value) {
        // Characters such as ; " : ( ) and < are dropped, not escaped, so "Arial;color:red"
        // becomes "Arialcolorred".
        if (c.isLetterOrNumber() || c == u' ' || c == u',' || c == u'-' || c == u'_' || c == u'.' ||
            c == u'\'')
            out += c;
    }
    return out;
}

} // namespace vornal::web
