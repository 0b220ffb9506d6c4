#include "DashboardQueryText.h"

#include "DashboardVariables.h"
#include "FilterEditors.h"
#include "Params.h"
#include "SqlStatementScan.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vornal {

namespace {

// Where in the SQL text a placeholder stands.
enum class TSqlContext {
    Plain,        // outside quotes and comments
    Text,         // a '...' string
    EscapeText,   // PostgreSQL's E'...', whose backslashes escape
    DoubleQuoted, // "...": a name, or a string where MySQL reads it as one
    LineComment,  // -- or # up to the line's end
    BlockComment, // /* ... */
    Other,        // a quoted name, dollar quote or q'[...]'
};

TSqlContext ContextAt(const QString& sql, qsizetype i, const SqlLexicalRules& rules)
{
    const QChar c = sql[i];
    if (c == u'\'') {
        const bool escape = rules.escapeStrings && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e')
            && (i < 2 || !(sql[i - 2].isLetterOrNumber() || sql[i - 2] == u'_'));
        return escape ? TSqlContext::EscapeText : TSqlContext::Text;
    }
    if (c == u'"')
        return TSqlContext::DoubleQuoted;
    if (c == u'#' || (c == u'-' && sql.mid(i, 2) == QLatin1String("--")))
        return TSqlContext::LineComment;
    return sql.mid(i, 2) == QLatin1String("/*") ? TSqlContext::BlockComment : TSqlContext::Other;
}

// A text that no quoting or comment form can end.
bool IsPlainValue(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isLetterOrNumber() || c == u' ' || c == u'_' || c == u'-' || c == u'.' || c == u',' || c == u':'
            || c == u'+' || c == u'@';
    });
}

// A letter of a name: not a modifier letter, which may stand for a quote or an accent.
bool IsNameLetter(QChar c)
{
    return c == u'_' || (c.isLetter() && c.category() != QChar::Letter_Modifier);
}

// Nothing, a number or a plain name: what a text value may be outside quotes.
bool IsBareValue(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)"));
    if (text.isEmpty() || number.match(text).hasMatch())
        return true;
    return IsNameLetter(text[0])
        && std::all_of(text.begin(), text.end(), [](QChar c) { return IsNameLetter(c) || c.isDigit(); });
}

bool IsAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

[[noreturn]] void Refuse(const TDashboardVariable& variable, const char* reason)
{
    throw Exception(QStringLiteral("The value of %%1% %2. Use the parameter :%1 instead.")
                        .arg(variable.VarName(), QString::fromLatin1(reason)));
}

[[noreturn]] void RefuseHere(const TDashboardVariable& variable)
{
    Refuse(variable, "cannot be put inside this quoted name, quote form or comment of the SQL text");
}

// What no context takes: a NUL, which ends the statement where a driver
// hands it on as a C string, and characters the connection cannot carry
// exactly.
void CheckValue(const TDashboardVariable& variable, const QString& text, const TConnection* connection)
{
    if (text.contains(QChar(0)))
        Refuse(variable, "holds a NUL character, which cannot be put into the SQL text");
    if (connection && !IsAscii(text) && !connection->CarriesSQLText(text))
        Refuse(variable, "holds characters that the character set of the connection cannot carry exactly (a UTF-8 "
                         "connection can)");
}

QString ValueFor(TDashboardVariable& variable, TSqlContext context, const TConnection* connection)
{
    QString text = variable.GetSQLValueText();
    CheckValue(variable, text, connection);
    bool fits = true;
    switch (context) {
    case TSqlContext::Text: return variable.SQLTextOf(text, connection);
    case TSqlContext::Plain:
        // Numbers and dates come canonical; a text only as a number, a plain
        // name or one of the values the author allowed.
        if (variable.VarType() == vtString && !IsBareValue(text)
            && !TFilterChoices::FromAllowed(*variable.AllowedValues()).Allows(text))
            Refuse(variable, "is neither a number nor a plain name, so it cannot stand outside quotes in the SQL text");
        return text;
    case TSqlContext::EscapeText: return text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''"));
    case TSqlContext::DoubleQuoted:
        // Backslashes escape where the engine's strings take them (MySQL's "..." is one).
        if (text.contains(u'\\') && connection && connection->GetSQLLiteralText(QStringLiteral("\\")) != u"\\")
            text.replace(u'\\', QStringLiteral("\\\\"));
        return text.replace(u'"', QStringLiteral("\"\""));
    case TSqlContext::LineComment: fits = !text.contains(u'\n') && !text.contains(u'\r'); break;
    case TSqlContext::BlockComment: fits = !text.contains(QLatin1String("*/")) && !text.contains(QLatin1String("/*")); break;
    default: fits = IsPlainValue(text); break;
    }
    if (!fits)
        RefuseHere(variable);
    return text;
}

// A comment that the server runs or reads as an optimizer hint: MySQL's
// /*!...*/ and MariaDB's /*M!...*/, and /*+...*/ and --+.
bool IsExecutableComment(QStringView comment)
{
    return comment.startsWith(u"/*!") || comment.startsWith(u"/*M!") || comment.startsWith(u"/*m!")
        || comment.startsWith(u"/*+") || comment.startsWith(u"--+");
}

// Whether the quoted text or comment, with its values in, is still one
// token of the kind the template had, ending where it ends, and not a
// comment that the server runs. before: the template's characters just before
// it (an E' string is told by them).
bool KeepsItsBounds(const QString& before, const QString& token, const SqlLexicalRules& rules)
{
    if (IsExecutableComment(token))
        return false;
    const QString text = before + token;
    return SkipSqlCommentOrQuoted(text, before.size(), rules) == text.size();
}

// The part of the text with each "%VarName%" replaced by the variable's
// text for the context; a replaced value is never searched again. Returns
// the first variable replaced, or nullptr.
TDashboardVariable* AppendSubstituted(QString& out, QStringView part, TSqlContext context,
                                      TDashboardVariables& variables, const TConnection* connection)
{
    TDashboardVariable* first = nullptr;
    qsizetype i = 0;
    while (i < part.size()) {
        const qsizetype open = part.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : part.indexOf(u'%', open + 1);
        if (close < 0) {
            out += part.mid(i);
            return first;
        }
        out += part.mid(i, open - i);
        const QStringView name = part.mid(open + 1, close - open - 1);
        TDashboardVariable* variable = nullptr;
        for (int v = 0; v < variables.Count() && !variable; ++v)
            if (!name.isEmpty() && variables.Items(v)->VarName() == name)
                variable = variables.Items(v);
        if (!variable) {
            out += u'%';
            i = open + 1;
            continue;
        }
        const QString value = ValueFor(*variable, context, connection);
        // A negative number after a minus sign would start a comment.
        if (context == TSqlContext::Plain && value.startsWith(u'-') && out.endsWith(u'-'))
            out += u' ';
        out += value;
        if (!first)
            first = variable;
        i = close + 1;
    }
    return first;
}

} // namespace

QString SubstituteSQLVariables(const QString& Text, TDashboardVariables& Variables, const TConnection* Connection)
{
    if (!Text.contains(u'%'))
        return Text;
    const SqlLexicalRules rules = Connection ? Connection->GetSQLLexicalRules() : SqlLexicalRules{};
    QString out;
    qsizetype plainStart = 0;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype end = SkipSqlCommentOrQuoted(Text, i, rules);
        if (end == i) {
            ++i;
            continue;
        }
        AppendSubstituted(out, QStringView(Text).mid(plainStart, i - plainStart), TSqlContext::Plain, Variables, Connection);
        QString token;
        TDashboardVariable* variable = AppendSubstituted(token, QStringView(Text).mid(i, end - i),
                                                         ContextAt(Text, i, rules), Variables, Connection);
        const QString before = Text.mid(std::max<qsizetype>(0, i - 2), std::min<qsizetype>(i, 2));
        if (variable && !KeepsItsBounds(before, token, rules))
            RefuseHere(*variable);
        out += token;
        plainStart = i = end;
    }
    AppendSubstituted(out, QStringView(Text).mid(plainStart), TSqlContext::Plain, Variables, Connection);
    return out;
}

TVornalParams SQLVariableParams(TConnection& Connection, const QString& SQL, TDashboardVariables& Variables)
{
    TVornalParams found;
    Connection.GetSQLParams(SQL, found);
    TVornalParams params;
    QSet<QString> names;
    for (const TVornalParam& param : found) {
        if (names.contains(param.Name))
            continue;
        names.insert(param.Name);
        params.append({param.Name, Variables.VariableByName(param.Name)->GetResultValue()});
    }
    return params;
}

std::vector<TDashboardVariable*> SQLBoundVariables(const QString& SQL, TDashboardVariables& Variables,
                                                   TConnection* Connection)
{
    TVornalParams params;
    if (Connection)
        Connection->GetSQLParams(SQL, params);
    else
        for (const TSqlParamRef& ref : FindSqlParams(SQL))
            params.append({ref.name, Variant()});
    std::vector<TDashboardVariable*> bound;
    for (int i = 0; i < Variables.Count(); ++i) {
        TDashboardVariable* variable = Variables.Items(i);
        const QString& name = variable->VarName();
        const bool named = std::any_of(params.begin(), params.end(), [&](const TVornalParam& p) {
            return Variables.FindVariable(p.Name) == variable;
        });
        if (named || (!name.isEmpty() && SQL.contains(u'%' + name + u'%', Qt::CaseSensitive)))
            bound.push_back(variable);
    }
    return bound;
}

} // namespace vornal
