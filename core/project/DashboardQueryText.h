#pragma once
// How a query text meets the project's variables: "%VarName%" replaced by the
// variable's SQL text, ":Name" parameters valued by the variable of that name.
// The query item and the query wizard's test run the same text this way.
#include "VornalDatabaseConnection.h"

#include <vector>

namespace vornal {

class TDashboardVariable;
class TDashboardVariables;

// Text with every "%VarName%" (exact case) of the variables replaced by the
// variable's SQL text for the connection and for where it stands: inside
// '...' quoted as the engine reads such strings, inside PostgreSQL's E'...'
// and inside "..." escaped for those; inside another quote form or a comment
// only a value that cannot end it nor make the comment one the server runs;
// outside quotes a text only as a number, a plain name or one of the
// variable's allowed values. A value holding a NUL, or characters beyond
// ASCII that the connection cannot carry exactly, is refused wherever it
// stands. Every refusal is an error pointing to :VarName. Numbers and dates
// in canonical form; a replaced value is not searched again; only the
// variables whose placeholder occurs are evaluated.
QString SubstituteSQLVariables(const QString& Text, TDashboardVariables& Variables, const TConnection* Connection);

// The connection's parameters of the text, each name once (at its first
// occurrence, names compared exactly), each valued by the result value of the
// variable of that name; "Variable X doesn't exist." when there is none.
TVornalParams SQLVariableParams(TConnection& Connection, const QString& SQL, TDashboardVariables& Variables);

// The variables the text takes values from, in list order, each once: those
// whose "%VarName%" occurs (exact case, as substituted) and those a parameter
// names (ignoring case, as bound). The parameters are found by the
// connection's rules; without a connection by the generic ones.
std::vector<TDashboardVariable*> SQLBoundVariables(const QString& SQL, TDashboardVariables& Variables,
                                                   TConnection* Connection);

} // namespace vornal
