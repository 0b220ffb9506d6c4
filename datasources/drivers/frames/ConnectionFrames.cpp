#include "ConnectionFrames.h"

#include "ConnectionIB.h"
#include "ConnectionIBFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"

namespace vornal {

namespace {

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
}

} // namespace vornal
