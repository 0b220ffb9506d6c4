/*
 * Shared pieces for the driver tests: errors become message texts, login prompts can be scripted
 * and logged, and the MariaDB server is described by VORNAL_MYSQL_* environment variables. When
 * that server is missing, the calling test is skipped, or failed if servers are required. Table
 * names are made unique per process, SQLite files are built from scripts, and TServerFolder
 * redirects VORNAL_COMMON_APPDATA to a temporary folder while it lives. RegisterForProjectTests
 * sets up drivers and dashboard classes once per process.
 */
#include "DriverTestSupport.h"

#include "DashboardServerSettings.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include <atomic>

namespace vornal::test {

// Only Exception is caught. When fn finishes, "(no error)" comes back, so comparing with an
// expected message fails visibly.
QString ErrorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// Each call is logged with the values as they came in. With no answer set, it returns false and
// leaves userName and password as they were.
bool TScriptedLoginPrompt::Ask(const QString& database, QString& userName, QString& password, bool userNameEnabled,
                               bool passwordEnabled)
{
    calls.push_back({database, userName, password, userNameEnabled, passwordEnabled});
    if (!answer)
        return false;
    userName = answer->first;
    password = answer->second;
    return true;
}

std::optional<MySqlServer> MySqlServer::FromEnvironment()
{
    if (qEnvironmentVariableIsEmpty("VORNAL_MYSQL_HOST"))
        return std::nullopt;
    MySqlServer server;
    server.host = qEnvironmentVariable("VORNAL_MYSQL_HOST");
    server.port = qEnvironmentVariableIntValue("VORNAL_MYSQL_PORT");
    // A port that is unset or not a number reads as 0 and falls back to 3306.
    if (server.port == 0)
        server.port = 3306;
    server.user = qEnvironmentVariable("VORNAL_MYSQL_USER");
    server.password = qEnvironmentVariable("VORNAL_MYSQL_PASSWORD");
    server.database = qEnvironmentVariable("VORNAL_MYSQL_DATABASE");
    return server;
}

void CheckMySqlServer(std::optional<MySqlServer>& server)
{
    server = MySqlServer::FromEnvironment();
    if (server)
        return;
    // GTEST_FAIL returns from this function, so when servers are required, the skip below is never
    // reached.
    if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == u"1")
        GTEST_FAIL() << "VORNAL_REQUIRE_SERVERS=1 but VORNAL_MYSQL_HOST is not set";
    GTEST_SKIP() << "no MariaDB server: VORNAL_MYSQL_HOST is not set";
}

QString UniqueName(const QString& stem)
{
    static std::atomic<int> counter{0};
    // For example, stem "fixture" in process 4242 gives fixture_4242_1, then fixture_4242_2.
    return QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
}

void CreateSQLiteFile(const QString& fileName, const QString& script)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(fileName.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &error);
    // The error text is copied before sqlite3_free releases it, and the throw happens only after
    // the database is closed.
    const QString message = QString::fromUtf8(error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw Exception(message);
}

TServerFolder::TServerFolder()
{
    // The old value is saved so the destructor can restore it, or unset the variable if it was not
    // set.
    if (qEnvironmentVariableIsSet("VORNAL_COMMON_APPDATA"))
        oldCommon_ = qgetenv("VORNAL_COMMON_APPDATA");
    qputenv("VORNAL_COMMON_APPDATA", (dir_.path() + QStringLiteral("/common")).toUtf8());
    QDir().mkpath(Path());
    // The settings file's folder is created before ServerFolder is written into it under the
    // redirected folder.
    QDir().mkpath(QFileInfo(GetServerSettingsFileName()).path());
    IniFile(GetServerSettingsFileName()).writeString(QStringLiteral("Settings"), QStringLiteral("ServerFolder"), Path());
}

TServerFolder::~TServerFolder()
{
    if (oldCommon_)
        qputenv("VORNAL_COMMON_APPDATA", *oldCommon_);
    else
        qunsetenv("VORNAL_COMMON_APPDATA");
}

} // namespace vornal::test

#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"
#include "RegConnections.h"

#include <mutex>

namespace vornal::test {

void RegisterForProjectTests()
{
    // call_once lets every project test call this while registration runs only once.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterConnections();
        RegisterDashboardItemKinds();
        headless::RegisterHeadlessDashboardClasses();
    });
}

} // namespace vornal::test
