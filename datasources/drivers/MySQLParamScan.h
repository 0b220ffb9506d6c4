#pragma once
// The :name parameter references of an SQL text as MariaDB reads it: strings
// in single or double quotes with backslash escapes, `names`, and comments
// after "#", after "-- " and between "/*" and "*/" hold none, and "::" is no
// reference. A reference is a colon followed by letters, digits and "_", or a
// colon followed by a name in double quotes.
#include "Params.h"

#include <vector>

namespace vornal {

SqlLexicalRules MySQLLexicalRules();
std::vector<TSqlParamRef> FindMySQLParams(const QString& sql);

} // namespace vornal
