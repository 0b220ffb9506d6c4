/*
 * Holds a project's named databases, each owning a driver made from its connection-type name.
 * Connect, Release and ReconnectLost manage the session and the reconnect-pending flag. BindMacros
 * hooks the project's macro expansion into the driver, and the collection finds databases by name,
 * ignoring case.
 */
#include "DashboardDatabases.h"

#include "BlockingWork.h"
#include "DashboardProject.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

const TClassInfo& TDashboardDatabase::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardDatabase>([](TPropertyBuilder<TDashboardDatabase>& p) {
        p.String("DatabaseName", &TDashboardDatabase::DatabaseName, &TDashboardDatabase::SetDatabaseName);
        p.String("ConnectionType", &TDashboardDatabase::ConnectionType, &TDashboardDatabase::SetConnectionType);
        p.Object("Connection", &TDashboardDatabase::Connection);
    });
    return info;
}

const TClassInfo& TDashboardDatabases::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TDashboardDatabases>();
    return info;
}

TDashboardDatabase::TDashboardDatabase(TCollection* collection) : TCollectionItem(collection) {}

TDashboardDatabase::~TDashboardDatabase() = default;

void TDashboardDatabase::SetConnectionType(const QString& className)
{
    // Setting the same name again keeps the current connection and the kept settings.
    if (className == connectionType_)
        return;
    connectionType_ = className;
    // The old driver is dropped first. An empty name leaves none, and if CreateConnection raises,
    // the new name stays with no connection.
    connection_.reset();
    if (className.isEmpty())
        return;
    connection_ = CreateConnection(className);
    BindMacros();
    // Settings kept from an unknown driver do not belong to the new one.
    std::vector<TUnreadText> kept = UnreadProperties();
    ClearUnread();
    for (const TUnreadText& entry : kept)
        if (!entry.name.startsWith(QStringLiteral("Connection."), Qt::CaseInsensitive))
            AddUnreadProperty(entry.name, entry.lines);
}

TConnection* TDashboardDatabase::RequireConnection() const
{
    if (!connection_)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(connectionType_));
    return connection_.get();
}

TDashboardProject* TDashboardDatabase::Project() const
{
    // The project is reached through the collection; the result is null when the item is in no
    // TDashboardDatabases.
    auto* databases = dynamic_cast<TDashboardDatabases*>(Collection());
    return databases ? databases->Project() : nullptr;
}

void TDashboardDatabase::Connect()
{
    TConnection* connection = RequireConnection();
    if (connection->IsConnected())
        return;
    // Rebinding just before connecting uses the project the database belongs to at that moment.
    BindMacros();
    BlockingWork wait; // other pages may be built meanwhile
    connection->Connect();
    // Cleared only after a successful connect; a Connect that raises leaves the flag as it was.
    reconnectPending_ = false;
}

void TDashboardDatabase::Release()
{
    // Only a server session is closed; otherwise nothing changes, and the flag stays as it was.
    if (!connection_ || !connection_->HasServerSession())
        return;
    connection_->Disconnect();
    reconnectPending_ = true;
}

bool TDashboardDatabase::ReconnectLost()
{
    if (!connection_ || !connection_->IsConnected() || !connection_->ConnectionLost())
        return false;
    connection_->Disconnect();
    // Set before reconnecting, so a failing Connect leaves the reconnect pending.
    reconnectPending_ = true;
    Connect();
    return true;
}

void TDashboardDatabase::BindMacros()
{
    if (!connection_)
        return;
    if (TDashboardProject* project = Project())
        connection_->OnExpandMacros = [project](TConnection* sender, QString& text) {
            project->DoExpandMacros(sender, text);
        };
    else
        connection_->OnExpandMacros = nullptr;
}

TDashboardDatabases::TDashboardDatabases(TDashboardProject* project)
    : TCollection(TDashboardDatabase::StaticClassInfo(), project), project_(project)
{
}

TDashboardDatabase* TDashboardDatabases::FindDatabase(const QString& name) const
{
    // A linear search where the first match wins when two databases share a name.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            return Items(i);
    return nullptr;
}

TDashboardDatabase* TDashboardDatabases::DatabaseByName(const QString& name) const
{
    if (TDashboardDatabase* database = FindDatabase(name))
        return database;
    throw Exception(QStringLiteral("Can't find database \"%1\".").arg(name));
}

} // namespace vornal
