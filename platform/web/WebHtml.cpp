#include "WebHtml.h"

#include <algorithm>

namespace vornal::web {

QString htmlEscape(const QString& text)
{
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\'';
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text; // shared, not copied
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString cssColor(const QColor& color)
{
    if (!color.isValid())
        return {};
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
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
        if (c.isLetterOrNumber() || c == u' ' || c == u',' || c == u'-' || c == u'_' || c == u'.' ||
            c == u'\'')
            out += c;
    }
    return out;
}

} // namespace vornal::web
