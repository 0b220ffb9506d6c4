/*
 * Registers a frame factory for each connection driver class under its StaticClassName. Bind makes
 * a blank frame, while BindFolder and the SQL Server and PostgreSQL entries pass the driver into
 * the frame's constructor. Each factory returns a unique_ptr, so the caller owns the frame.
 */
#include "ConnectionFrames.h"

#include "ConnectionABS.h"
#include "ConnectionABSFrame.h"
#include "ConnectionADO.h"
#include "ConnectionADOFrame.h"
#include "ConnectionBDE.h"
#include "ConnectionBDEFrame.h"
#include "ConnectionIB.h"
#include "ConnectionIBFrame.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionMDBXLSFrame.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMSSQLFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionOracle2.h"
#include "ConnectionOracleFrame.h"
#include "ConnectionPSQL.h"
#include "ConnectionPSQLFrame.h"
#include "ConnectionPostgre.h"
#include "ConnectionPostgreFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"
#include "ConnectionTXT.h"
#include "ConnectionTXTFrame.h"
#include "ConnectionXML.h"
#include "ConnectionXMLFrame.h"

namespace vornal {

namespace {

template <class Driver, class Frame>
void Bind()
{
    // The driver argument is ignored, and the frame stays empty until ShowSettings is called on
    // it.
    RegisterConnectionFrame(Driver::StaticClassName, [](TConnection&) { return std::make_unique<Frame>(); });
}

// A folder driver's frame edits the tables of its driver directly.
template <class Driver, class Frame>
void BindFolder()
{
    RegisterConnectionFrame(Driver::StaticClassName, [](TConnection& driver) {
        // The cast throws std::bad_cast if the factory is handed a driver of another class.
        auto& folder = dynamic_cast<Driver&>(driver);
        auto frame = std::make_unique<Frame>(folder);
        // Fills the new frame at once from the same driver it was built on.
        frame->ShowSettings(folder);
        return frame;
    });
}

} // namespace

void RegisterConnectionFrames()
{
    Bind<TConnectionMDBXLS, TConnectionMDBXLSFrame>();
    Bind<TConnectionADO, TConnectionADOFrame>();
    Bind<TConnectionMySQL, TConnectionMySQLFrame>();
    Bind<TConnectionSQLite, TConnectionSQLiteFrame>();
    Bind<TConnectionIB, TConnectionIBFrame>();
    Bind<TConnectionOracle, TConnectionOracleFrame>();
    Bind<TConnectionBDE, TConnectionBDEFrame>();
    Bind<TConnectionABS, TConnectionABSFrame>();
    Bind<TConnectionPSQL, TConnectionPSQLFrame>();
    // The SQL Server and PostgreSQL frames read their database lists through the driver they were made for.
    BindFolder<TConnectionTXT, TConnectionTXTFrame>();
    BindFolder<TConnectionXML, TConnectionXMLFrame>();
    // Unlike BindFolder, these two factories do not call ShowSettings themselves.
    RegisterConnectionFrame(TConnectionMSSQL::StaticClassName, [](TConnection& driver) {
        return std::make_unique<TConnectionMSSQLFrame>(dynamic_cast<TConnectionMSSQL&>(driver));
    });
    RegisterConnectionFrame(TConnectionPostgre::StaticClassName, [](TConnection& driver) {
        return std::make_unique<TConnectionPostgreFrame>(dynamic_cast<TConnectionPostgre&>(driver));
    });
}

} // namespace vornal
