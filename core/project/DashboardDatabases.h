#pragma once
// The named databases of a project, each owning its connection driver.
#include "ClassDescription.h"

#include <memory>

namespace vornal {

class TConnection;
class TDashboardProject;

class TDashboardDatabase : public TCollectionItem {
    VORNAL_CLASS(TDashboardDatabase, TCollectionItem)

    explicit TDashboardDatabase(TCollection* collection = nullptr);
    ~TDashboardDatabase() override;

    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name) { databaseName_ = name; }
    const QString& ConnectionType() const { return connectionType_; }
    // Replaces the connection by a new driver of the registered class; a name
    // that no driver bears raises EClassNotFound and leaves no connection (the
    // name stays, and so do the settings a reader could not apply, which are
    // written back on saving).
    void SetConnectionType(const QString& className);
    TConnection* Connection() const { return connection_.get(); }
    // The connection, or "Class X not found" when there is none.
    TConnection* RequireConnection() const;

    TDashboardProject* Project() const;
    // Connects (with the project's macro expansion) unless already connected.
    void Connect();
    // Set while the next item that opens should connect again: after a
    // failed connect that is to be tried again, or after Release.
    bool ReconnectPending() const { return reconnectPending_; }
    void SetReconnectPending(bool pending) { reconnectPending_ = pending; }
    // Closes a session on a database server; the next item that opens
    // connects again. Files and local engines stay open.
    void Release();
    // When the connection is open but its server went away (restarted):
    // closed and connected again, and true; a failing connect raises.
    bool ReconnectLost();

    QString DisplayName() const override { return databaseName_; }

private:
    void BindMacros();

    QString databaseName_;
    QString connectionType_;
    std::unique_ptr<TConnection> connection_;
    bool reconnectPending_ = false;
};

class TDashboardDatabases : public TCollection {
    VORNAL_CLASS(TDashboardDatabases, TCollection)

    explicit TDashboardDatabases(TDashboardProject* project);

    TDashboardProject* Project() const { return project_; }
    TDashboardDatabase* Add() { return static_cast<TDashboardDatabase*>(TCollection::Add()); }
    TDashboardDatabase* Items(int index) const { return static_cast<TDashboardDatabase*>(TCollection::Items(index)); }
    // Ignoring case; raises "Can't find database "name"." when none.
    TDashboardDatabase* DatabaseByName(const QString& name) const;
    TDashboardDatabase* FindDatabase(const QString& name) const;

private:
    TDashboardProject* project_;
};

} // namespace vornal
