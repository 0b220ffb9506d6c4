/*
 * Converts named SQL parameters into what drivers take: positional "?" placeholders, Latin-1
 * bytes, and an engine parameter list.
 */
#include "SqlRowSource.h"

#include "Exception.h"

#include <algorithm>

namespace vornal {

QString PositionalPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs)
{
    return ReplaceSqlParams(sql, refs, [](const TSqlParamRef&) { return QStringLiteral("?"); });
}

QByteArray BinaryParamBytes(const QString& text, const QString& name)
{
    // U+00E9 becomes byte 0xE9; any character above U+00FF, such as U+20AC, raises instead.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
        throw Exception(QStringLiteral("The value of parameter %1 holds a character that is no byte.").arg(name));
    return text.toLatin1();
}

TParams ToParams(const TVornalParams& params)
{
    TParams result;
    // A repeated name keeps its first value.
    for (const TVornalParam& p : params)
        if (!result.FindParam(p.Name))
            result.Add(p.Name).SetValue(p.Value);
    return result;
}

} // namespace vornal
