/*
 * Builds the lexical rules that MariaDB parameter search uses, and turns text into the body of a
 * string literal. Both follow whether the session reads backslash escapes.
 */
#include "MySQLDialect.h"

namespace vornal {

SqlLexicalRules MySQLLexicalRules(bool backslashEscapes)
{
    SqlLexicalRules rules;
    rules.backslashEscapes = backslashEscapes;
    rules.hashComments = true;
    rules.dashCommentNeedsSpace = true;
    rules.backtickNames = true;
    return rules;
}

std::vector<TSqlParamRef> FindMySQLParams(const QString& sql, bool backslashEscapes)
{
    return FindSqlParams(sql, MySQLLexicalRules(backslashEscapes));
}

QString MySQLLiteralText(const QString& text, bool backslashEscapes)
{
    QString body;
    body.reserve(text.size() + 8);
    for (const QChar c : text) {
        // Quotes are doubled in either mode. A backslash or NUL is escaped only when backslashes
        // are escape characters. For example, a\b becomes a\\b with escapes and stays a\b without
        // them.
        if (c == u'\'')
            body += QStringLiteral("''");
        else if (backslashEscapes && c == u'\\')
            body += QStringLiteral("\\\\");
        else if (backslashEscapes && c.unicode() == 0)
            body += QStringLiteral("\\0");
        else
            body += c;
    }
    return body;
}

} // namespace vornal
