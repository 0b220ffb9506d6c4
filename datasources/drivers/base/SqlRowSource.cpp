/*
 * Turns named SQL parameters into driver forms: each parameter reference becomes a positional "?",
 * and ToParams keeps the first value of a repeated name.
 */
#include "SqlRowSource.h"

#include "Exception.h"


namespace vornal {

QString PositionalPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs)
{
    return ReplaceSqlParams(sql, refs, [](const TSqlParamRef&) { return QStringLiteral("?"); });
}

TParams ToParams(const TVornalParams& params)
{
    TParams result;
    for (const TVornalParam& p : params)
        if (!result.FindParam(p.Name))
            result.Add(p.Name).SetValue(p.Value);
    return result;
}

} // namespace vornal
