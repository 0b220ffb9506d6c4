/*
 * Builds the JSON pieces of the items' descriptions. EscapeQuotes escapes a string one character
 * at a time. JsonString puts that result between double quotes. JsonNumber writes a double with
 * the invariant settings, or null.
 */
#include "DashboardJson.h"

#include "Format.h"

#include <cmath>

namespace vornal {

QString EscapeQuotes(const QString& Text)
{
    QString result;
    result.reserve(Text.size());
    for (QChar c : Text) {
        switch (c.unicode()) {
        case '"':
            result += QStringLiteral("\\\"");
            break;
        case '\\':
            result += QStringLiteral("\\\\");
            break;
        case '\n':
            result += QStringLiteral("\\n");
            break;
        case '\r':
            result += QStringLiteral("\\r");
            break;
        case '\t':
            result += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                result += c;
        }
    }
    return result;
}

QString JsonString(const QString& Text)
{
    return u'"' + EscapeQuotes(Text) + u'"';
}

QString JsonNumber(double Value)
{
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(Value))
        return QStringLiteral("null");
    return FloatToStr(Value, FormatSettings::invariant());
}

} // namespace vornal
