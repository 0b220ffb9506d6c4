#include "MySQLParamScan.h"

namespace vornal {

SqlLexicalRules MySQLLexicalRules()
{
    SqlLexicalRules rules;
    rules.backslashEscapes = true;
    rules.hashComments = true;
    rules.dashCommentNeedsSpace = true;
    rules.backtickNames = true;
    return rules;
}

std::vector<TSqlParamRef> FindMySQLParams(const QString& sql)
{
    return FindSqlParams(sql, MySQLLexicalRules());
}

QString MySQLPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs)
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

} // namespace vornal
