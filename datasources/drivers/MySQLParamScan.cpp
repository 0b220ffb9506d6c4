/*
 * Finds parameter references with the shared SQL scanner set to MySQL's rules: backslash escapes,
 * "#" comments, "--" comments needing a space, and backtick names.
 */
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

} // namespace vornal
