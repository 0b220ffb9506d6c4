#pragma once
// Pieces of the driver tests: a scripted login prompt and the database
// servers from the environment; the fake driver, SQLite files and temporary folders
// come from the shared test support.
#include "DashboardProject.h"
#include "ErrorOf.h"
#include "FakeConnection.h"
#include "LoginPrompt.h"
#include "MemDataSet.h"
#include "TestFolders.h"
#include "VornalDatabaseConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vornal {
class TConnectionIB;
class TConnectionMySQL;
class TConnectionPostgre;
} // namespace vornal

namespace vornal::test {

// Answers from a script and remembers what it was asked.
class TScriptedLoginPrompt : public ILoginPrompt {
public:
    struct Call {
        QString database;
        QString userName;
        QString password;
        bool userNameEnabled;
        bool passwordEnabled;
    };
    // std::nullopt: the user cancels.
    std::optional<std::pair<QString, QString>> answer;
    std::vector<Call> calls;

    bool Ask(const QString& database, QString& userName, QString& password, bool userNameEnabled,
             bool passwordEnabled) override;
};

// Installs a prompt for the life of the object.
class TInstalledLoginPrompt {
public:
    explicit TInstalledLoginPrompt(ILoginPrompt& prompt) { SetLoginPrompt(&prompt); }
    ~TInstalledLoginPrompt() { SetLoginPrompt(nullptr); }
};

// A database server of the environment: <prefix>_HOST, _PORT, _USER, _PASSWORD
// and _DATABASE.
template <int DefaultPort>
struct DatabaseServer {
    QString host;
    int port = DefaultPort;
    QString user;
    QString password;
    QString database;
};

// The MariaDB server of VORNAL_MYSQL_*.
struct MySqlServer : DatabaseServer<3306> {
    // The server, or none when the environment names none.
    static std::optional<MySqlServer> FromEnvironment();
};

// The PostgreSQL server of VORNAL_PG_*.
struct PgServer : DatabaseServer<5432> {
    static std::optional<PgServer> FromEnvironment();
};

// The Firebird server of VORNAL_FB_*; its database is the file's path there.
struct FirebirdServer : DatabaseServer<3050> {
    // The database as the client names it: host/port:path.
    QString DatabaseName() const { return QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(database); }
    static std::optional<FirebirdServer> FromEnvironment();
};

// The server of the settings <prefix>_HOST, _PORT, _USER, _PASSWORD and
// _DATABASE as setting(name) gives them; none without a host.
template <class Server>
std::optional<Server> DatabaseServerFrom(const QString& prefix, const std::function<QString(const QString&)>& setting);

// Fills server from the environment; without one, skips the current test, or
// fails it when VORNAL_REQUIRE_SERVERS=1. Called from a fixture's SetUp, both
// keep the test body from running.
void CheckServer(std::optional<MySqlServer>& server);
void CheckServer(std::optional<PgServer>& server);
void CheckServer(std::optional<FirebirdServer>& server);

// Gives the driver the server's settings, the password saved.
void UseServer(TConnectionMySQL& driver, const MySqlServer& server);
void UseServer(TConnectionPostgre& driver, const PgServer& server);
void UseServer(TConnectionIB& driver, const FirebirdServer& server);

// The lines of a project file ("Connection.X = ...") that give a database the
// driver's settings, as the project writer writes them.
QStringList ConnectionLines(const TConnection& driver);

// Runs a statement, again after a pause while the server reports a conflict
// with a concurrent transaction (Firebird's catalogue changes conflict when
// test processes create tables at the same time).
void ExecRetryingConflicts(TConnection& driver, const QString& sql);

// Records of Key (an integer) and Label (a text of 20) to import, opened.
std::unique_ptr<TMemDataSet> KeyLabelSource(const std::vector<std::pair<int, QString>>& rows);

// The names of the parameters the driver finds in sql, in order.
QStringList SqlParamNames(TConnection& driver, const QString& sql);

// A name no other test process uses, for tables on the shared server.
QString UniqueName(const QString& stem);

// Connects the configured driver inside work with a stop flag, runs a query
// of two minutes and raises the flag shortly after: the query must end with
// the stopped error well before its time (the server was asked to end it).
void ExpectTheStopFlagEndsAStatement(TConnection& driver, const QString& twoMinuteQuery);

} // namespace vornal::test

namespace vornal::test {

// Registers the drivers, the item kinds and the headless dashboard classes once.
void RegisterForProjectTests();

// Adds a database named name with a connection of the driver's class to the
// project; that connection.
template <class Driver>
Driver& AddDatabase(TDashboardProject& project, const QString& name)
{
    TDashboardDatabase* database = project.Databases()->Add();
    database->SetDatabaseName(name);
    database->SetConnectionType(Driver::StaticClassName);
    return dynamic_cast<Driver&>(*database->Connection());
}

} // namespace vornal::test
