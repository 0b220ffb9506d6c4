#include "RegConnections.h"

#include "ConnectionABS.h"
#include "ConnectionADO.h"
#include "ConnectionBDE.h"
#include "ConnectionIB.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMySQL.h"
#include "ConnectionOracle2.h"
#include "ConnectionPSQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "ConnectionTXT.h"
#include "ConnectionXML.h"

namespace vornal {

// The full order: TConnectionMDBXLS, TConnectionADO, TConnectionBDE (only when
// IsBDEInstalled()), TConnectionTXT, TConnectionMySQL, TConnectionSQLite,
// TConnectionIB, TConnectionXML, TConnectionABS, TConnectionMSSQL,
// TConnectionPSQL, TConnectionOracle, TConnectionPostgre. Each driver adds its
// line at its place.
void RegisterConnections()
{
    RegisterConnection<TConnectionMDBXLS>();
    RegisterConnection<TConnectionADO>();
    if (IsBDEInstalled())
        RegisterConnection<TConnectionBDE>();
    RegisterConnection<TConnectionTXT>();
    RegisterConnection<TConnectionMySQL>();
    RegisterConnection<TConnectionSQLite>();
    RegisterConnection<TConnectionIB>();
    RegisterConnection<TConnectionXML>();
    RegisterConnection<TConnectionABS>();
    RegisterConnection<TConnectionMSSQL>();
    RegisterConnection<TConnectionPSQL>();
    RegisterConnection<TConnectionOracle>();
    RegisterConnection<TConnectionPostgre>();
}

} // namespace vornal
