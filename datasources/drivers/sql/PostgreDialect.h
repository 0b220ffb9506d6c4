#pragma once
// How PostgreSQL reads an SQL text: strings in single quotes (backslash escapes
// only in E'...' strings, or in every string while the session has
// standard_conforming_strings off), "names", $tag$ dollar quotes $tag$, and
// comments after "--" and between "/*" and "*/", which nest. None of them
// holds a :name reference, and "::" is a cast, not a reference.
#include "Params.h"

#include <QStringList>
#include <vector>

namespace vornal {

SqlLexicalRules PostgreLexicalRules(bool standardConformingStrings = true);

// The body of a string literal between single quotes holding exactly text:
// single quotes doubled, and backslashes doubled while the session reads them
// as escapes (standard_conforming_strings off). A NUL raises (CheckPostgreText).
QString PostgreLiteralText(const QString& text, bool standardConformingStrings = true);

// Raises the server's message for a NUL, which no PostgreSQL text holds (libpq
// would send the text only up to it).
void CheckPostgreText(QStringView text);

// A name between double quotes, inner double quotes doubled.
QString QuotePostgreName(const QString& name);

// The text with each :name reference replaced by $n, a name used again (in
// any letter case) taking its first number; names lists the names by number.
struct TPostgreStatementText {
    QString text;
    QStringList names;
};
TPostgreStatementText PostgrePlaceholders(const QString& sql, const SqlLexicalRules& rules);

} // namespace vornal
