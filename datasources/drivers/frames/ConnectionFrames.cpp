/*
 * Registers the settings frame of each of the four database drivers under that driver's class
 * name.
 */
#include "ConnectionFrames.h"

#include "ConnectionIB.h"
#include "ConnectionIBFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionPostgre.h"
#include "ConnectionPostgreFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"

namespace vornal {

namespace {

// Registers a factory that makes a Frame without looking at the driver it is given.
template <class Driver, class Frame>
void Bind()
{
    RegisterConnectionFrame(Driver::StaticClassName, [](TConnection&) { return std::make_unique<Frame>(); });
}

} // namespace

void RegisterConnectionFrames()
{
    Bind<TConnectionMySQL, TConnectionMySQLFrame>();
    Bind<TConnectionSQLite, TConnectionSQLiteFrame>();
    Bind<TConnectionIB, TConnectionIBFrame>();
    // The PostgreSQL frame reads its database list through the driver it was made for.
    RegisterConnectionFrame(TConnectionPostgre::StaticClassName, [](TConnection& driver) {
        // The cast throws std::bad_cast if the factory is called with a driver of another type.
        return std::make_unique<TConnectionPostgreFrame>(dynamic_cast<TConnectionPostgre&>(driver));
    });
}

} // namespace vornal
