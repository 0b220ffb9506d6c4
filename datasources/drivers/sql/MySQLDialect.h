#pragma once
// How MariaDB reads an SQL text. Strings in single or double quotes (with
// backslash escapes unless the session runs with NO_BACKSLASH_ESCAPES),
// `names`, and comments after "#", after "-- " and between "/*" and "*/" hold
// no parameter reference, and "::" is none. A reference is a colon followed
// by letters, digits and "_", or a colon followed by a name in double quotes.
#include "Params.h"

#include <vector>

namespace vornal {

SqlLexicalRules MySQLLexicalRules(bool backslashEscapes = true);
std::vector<TSqlParamRef> FindMySQLParams(const QString& sql, bool backslashEscapes = true);

// The body of a string literal holding exactly text: single quotes doubled,
// and while the session reads backslash escapes every backslash doubled and
// NUL written "\0".
QString MySQLLiteralText(const QString& text, bool backslashEscapes = true);

} // namespace vornal
