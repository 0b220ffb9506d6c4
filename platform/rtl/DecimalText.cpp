#include "DecimalText.h"

#include <charconv>
#include <cmath>

namespace vornal {

bool TryCanonicalDecimal(QStringView text, QChar decimalSeparator, QString& canonical)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    QString whole, fraction;
    bool inFraction = false;
    for (const QChar c : text) {
        if (c == decimalSeparator && !inFraction)
            inFraction = true;
        else if (c >= u'0' && c <= u'9')
            (inFraction ? fraction : whole) += c;
        else
            return false;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (!fraction.isEmpty() && fraction.back() == u'0')
        fraction.chop(1);
    canonical = whole;
    if (!fraction.isEmpty())
        canonical += u'.' + fraction;
    if (negative && canonical != u"0")
        canonical.prepend(u'-');
    return true;
}

QString CanonicalDecimal(double value)
{
    if (!std::isfinite(value))
        return QString();
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString canonical;
    TryCanonicalDecimal(QString::fromLatin1(buffer, result.ptr - buffer), u'.', canonical);
    return canonical;
}

double WidenFloat(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char buffer[64];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double result = 0;
    std::from_chars(buffer, end, result);
    return result;
}

bool TryDecimalToDouble(QStringView canonical, double& value)
{
    const QByteArray text = canonical.toLatin1();
    const char* end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == end && !text.isEmpty();
}

} // namespace vornal
