/*
 * Escapes text for HTML in one pass over its characters. When none needs changing, the input is
 * returned as it is; otherwise a new string is built in which the five markup characters become
 * entities and control characters become U+FFFD.
 */
#include "HtmlText.h"

#include <algorithm>

namespace vornal {

namespace {

// Control characters other than tab and line breaks, which HTML has no use for.
bool isControl(char16_t u)
{
    return (u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0x7F;
}

} // namespace

QString htmlEscape(const QString& text)
{
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == '&' || u == '<' || u == '>' || u == '"' || u == '\'' || isControl(u);
    };
    if (std::none_of(text.begin(), text.end(), special))
        return text; // shared, not copied
    QString out;
    // This leaves room for about one entity in every eight characters before the string has to
    // grow.
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += isControl(c.unicode()) ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return out;
}

} // namespace vornal
