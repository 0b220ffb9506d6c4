#include "SqlRowSource.h"

namespace vornal {

QString PositionalPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs)
{
    QString text;
    qsizetype copied = 0;
    for (const TSqlParamRef& ref : refs) {
        text += QStringView(sql).mid(copied, ref.position - copied);
        text += u'?';
        copied = ref.position + ref.length;
    }
    text += QStringView(sql).mid(copied);
    return text;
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
