#include "RegConnections.h"

#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"

namespace vornal {

// The full order: TConnectionMDBXLS, TConnectionADO, TConnectionBDE (only when
// IsBDEInstalled()), TConnectionTXT, TConnectionMySQL, TConnectionSQLite,
// TConnectionIB, TConnectionXML, TConnectionABS, TConnectionMSSQL,
// TConnectionPSQL, TConnectionOracle, TConnectionPostgre. Each driver adds its
// line at its place.
void RegisterConnections()
{
    RegisterConnection<TConnectionMySQL>();
    RegisterConnection<TConnectionSQLite>();
    RegisterConnection<TConnectionIB>();
    RegisterConnection<TConnectionPostgre>();
}

} // namespace vornal
