/*
 * Builds the PostgreSQL text the driver sends: the lexical rules a statement is scanned with,
 * quoted literal bodies and names, and statement text whose :name references become numbered $n
 * placeholders.
 */
#include "PostgreDialect.h"

#include "Exception.h"

namespace vornal {

SqlLexicalRules PostgreLexicalRules(bool standardConformingStrings)
{
    SqlLexicalRules rules;
    rules.nestedComments = true;
    rules.dollarQuotes = true;
    rules.escapeStrings = true;
    // With standard_conforming_strings off, the server reads a backslash as an escape in every
    // plain string, so the scanner must do the same.
    rules.backslashEscapes = !standardConformingStrings;
    return rules;
}

QString PostgreLiteralText(const QString& text, bool standardConformingStrings)
{
    CheckPostgreText(text);
    QString body = text;
    body.replace(u'\'', QStringLiteral("''"));
    if (!standardConformingStrings)
        body.replace(u'\\', QStringLiteral("\\\\"));
    return body;
}

void CheckPostgreText(QStringView text)
{
    if (text.contains(QChar(0)))
        throw Exception(QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"));
}

QString QuotePostgreName(const QString& name)
{
    QString quoted = name;
    return u'"' + quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

TPostgreStatementText PostgrePlaceholders(const QString& sql, const SqlLexicalRules& rules)
{
    TPostgreStatementText result;
    result.text = ReplaceSqlParams(sql, FindSqlParams(sql, rules), [&result](const TSqlParamRef& ref) {
        qsizetype number = 0;
        // This is a linear, case-insensitive search of the names seen so far; for ":a, :b, :A" the
        // text becomes "$1, $2, $1" and names holds a, b.
        while (number < result.names.size() && result.names[number].compare(ref.name, Qt::CaseInsensitive) != 0)
            ++number;
        if (number == result.names.size())
            result.names << ref.name;
        return u'$' + QString::number(number + 1);
    });
    return result;
}

} // namespace vornal
