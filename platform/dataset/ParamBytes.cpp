#include "ParamBytes.h"

#include "Exception.h"

#include <algorithm>

namespace vornal {

QByteArray BinaryParamBytes(const QString& text, const QString& name)
{
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
        throw Exception(QStringLiteral("The value of parameter %1 holds a character that is no byte.").arg(name));
    return text.toLatin1();
}

} // namespace vornal
