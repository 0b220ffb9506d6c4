#pragma once
// Pieces of the driver tests: a scripted login prompt and the database
// servers from the environment; the fake driver, SQLite files and temporary folders
// come from the shared test support.
#include "ErrorOf.h"
#include "FakeConnection.h"
#include "LoginPrompt.h"
#include "TestFolders.h"
#include "VornalDatabaseConnection.h"

#include <gtest/gtest.h>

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

// The MariaDB server of VORNAL_MYSQL_HOST/PORT/USER/PASSWORD/DATABASE.
struct MySqlServer {
    QString host;
    int port = 3306;
    QString user;
    QString password;
    QString database;

    // The server, or none when the environment names none.
    static std::optional<MySqlServer> FromEnvironment();
};


// The PostgreSQL server of VORNAL_PG_HOST/PORT/USER/PASSWORD/DATABASE.
struct PgServer {
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString database;

    static std::optional<PgServer> FromEnvironment();
};


// The Firebird server of VORNAL_FB_HOST/PORT/USER/PASSWORD/DATABASE.
struct FirebirdServer {
    QString host;
    int port = 3050;
    QString user;
    QString password;
    QString file;

    // The database as the client names it: host/port:path.
    QString DatabaseName() const { return QStringLiteral("%1/%2:%3").arg(host).arg(port).arg(file); }
    static std::optional<FirebirdServer> FromEnvironment();
};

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

// Runs a statement, again after a pause while the server reports a conflict
// with a concurrent transaction (Firebird's catalogue changes conflict when
// test processes create tables at the same time).
void ExecRetryingConflicts(TConnection& driver, const QString& sql);

// A name no other test process uses, for tables on the shared server.
QString UniqueName(const QString& stem);

} // namespace vornal::test

namespace vornal::test {

// Registers the drivers, the item kinds and the headless dashboard classes once.
void RegisterForProjectTests();

} // namespace vornal::test
