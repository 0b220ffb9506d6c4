/*
 * Support for driver and project tests. Server settings for MariaDB, PostgreSQL and Firebird come
 * from environment variables through FromEnvironment; CheckServer stores them in a test's optional
 * or skips or fails the test, and UseServer then copies them into a driver. The rest retries
 * statements, checks that a stop flag ends a query, and builds data sets, parameter lists, unique
 * names, a project's connection lines and one-time class registration.
 */
#include "DriverTestSupport.h"

#include "ConnectionIB.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"

#include <QCoreApplication>
#include <QThread>

#include "StopFlag.h"

#include <atomic>
#include <thread>

namespace vornal::test {

// Records each call with the values passed in; with no scripted answer it returns false and leaves
// both names as they are, otherwise it overwrites both.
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

template <class Server>
std::optional<Server> DatabaseServerFrom(const QString& prefix, const std::function<QString(const QString&)>& setting)
{
    const auto variable = [&](const char* name) { return setting(prefix + QLatin1StringView(name)); };
    // No host means no server: with prefix VORNAL_MYSQL, an empty VORNAL_MYSQL_HOST gives nullopt.
    if (variable("_HOST").isEmpty())
        return std::nullopt;
    Server server;
    server.host = variable("_HOST");
    // A missing or unparsable port reads as 0 and keeps the port the Server type starts with.
    if (const int port = variable("_PORT").toInt())
        server.port = port;
    server.user = variable("_USER");
    server.password = variable("_PASSWORD");
    server.database = variable("_DATABASE");
    return server;
}

// Explicit instantiations for the three server kinds, so the template body can stay in this file.
template std::optional<MySqlServer> DatabaseServerFrom(const QString&, const std::function<QString(const QString&)>&);
template std::optional<PgServer> DatabaseServerFrom(const QString&, const std::function<QString(const QString&)>&);
template std::optional<FirebirdServer> DatabaseServerFrom(const QString&,
                                                          const std::function<QString(const QString&)>&);

namespace {

template <class Server>
std::optional<Server> DatabaseServerFromEnvironment(const QString& prefix)
{
    return DatabaseServerFrom<Server>(prefix, [](const QString& name) { return qEnvironmentVariable(name.toUtf8()); });
}

} // namespace

std::optional<MySqlServer> MySqlServer::FromEnvironment()
{
    return DatabaseServerFromEnvironment<MySqlServer>(QStringLiteral("VORNAL_MYSQL"));
}

std::optional<PgServer> PgServer::FromEnvironment()
{
    return DatabaseServerFromEnvironment<PgServer>(QStringLiteral("VORNAL_PG"));
}

std::optional<FirebirdServer> FirebirdServer::FromEnvironment()
{
    return DatabaseServerFromEnvironment<FirebirdServer>(QStringLiteral("VORNAL_FB"));
}

namespace {

template <class Server>
void CheckServerOf(std::optional<Server>& server, const char* variable, const char* name)
{
    server = Server::FromEnvironment();
    if (server)
        return;
    // With VORNAL_REQUIRE_SERVERS=1 a missing server fails the test instead of skipping it;
    // GTEST_FAIL returns, so the skip below is not reached.
    if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == u"1")
        GTEST_FAIL() << "VORNAL_REQUIRE_SERVERS=1 but " << variable << " is not set";
    GTEST_SKIP() << "no " << name << " server: " << variable << " is not set";
}

} // namespace

void CheckServer(std::optional<MySqlServer>& server)
{
    CheckServerOf(server, "VORNAL_MYSQL_HOST", "MariaDB");
}

void CheckServer(std::optional<PgServer>& server)
{
    CheckServerOf(server, "VORNAL_PG_HOST", "PostgreSQL");
}

void CheckServer(std::optional<FirebirdServer>& server)
{
    CheckServerOf(server, "VORNAL_FB_HOST", "Firebird");
}

void UseServer(TConnectionMySQL& driver, const MySqlServer& server)
{
    driver.Host = server.host;
    driver.Port = server.port;
    driver.UserName = server.user;
    driver.Password = {server.password, true};
    driver.DatabaseName = server.database;
}

void UseServer(TConnectionPostgre& driver, const PgServer& server)
{
    driver.Server = server.host;
    driver.Port = server.port;
    driver.UserName = server.user;
    driver.Password = {server.password, true};
    driver.Database = server.database;
}

void UseServer(TConnectionIB& driver, const FirebirdServer& server)
{
    // Firebird gets one combined database name from the server instead of separate host and port
    // fields.
    driver.DatabaseName = server.DatabaseName();
    driver.UserName = server.user;
    driver.Password = {server.password, true};
}

void ExecRetryingConflicts(TConnection& driver, const QString& sql)
{
    // Retries only while the error mentions "concurrent"; any other error, or a failure on attempt
    // 50, is rethrown. The wait grows by 20 ms per attempt, 20, 40, 60 ms and so on, 24.5 s in all
    // over the 49 waits.
    for (int attempt = 1;; ++attempt) {
        try {
            driver.ExecSQL(sql, {});
            return;
        } catch (const Exception& e) {
            if (attempt == 50 || !e.message().contains(QStringLiteral("concurrent")))
                throw;
        }
        QThread::msleep(20 * attempt);
    }
}

void ExpectTheStopFlagEndsAStatement(TConnection& driver, const QString& twoMinuteQuery)
{
    const StopFlag stop = std::make_shared<StopState>();
    {
        // The scope ends before the query runs, so only the flag the connection took when it
        // opened can end it.
        ScopedStopFlag work(stop);
        driver.Connect(); // keeps the flag of the work that opened it
    }
    // Raises the flag from another thread 300 ms into the query.
    std::thread raiser([stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop->raise();
    });
    const auto started = std::chrono::steady_clock::now();
    const QString error = ErrorOf([&] { driver.OpenQuery(twoMinuteQuery, {})->Open(); });
    raiser.join();
    EXPECT_EQ(error, kQueryStopped);
    // Sixty seconds is half the query's two minutes, so finishing below it means the stop cut the
    // query short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60))
        << "ended by the server, not by running out its time";
}

std::unique_ptr<TMemDataSet> KeyLabelSource(const std::vector<std::pair<int, QString>>& rows)
{
    // An open in-memory set with an integer Key and a 20-character Label, one record per pair in
    // the given order.
    auto source = std::make_unique<TMemDataSet>();
    source->FieldDefs().Add("Key", ftInteger);
    source->FieldDefs().Add("Label", ftString, 20);
    source->Open();
    for (const auto& [key, label] : rows)
        source->AppendRecord({Variant(key), Variant(label)});
    return source;
}

QStringList SqlParamNames(TConnection& driver, const QString& sql)
{
    TVornalParams params;
    // The driver parses the SQL for its parameters; the names come back in the order of the
    // parameter list.
    driver.GetSQLParams(sql, params);
    QStringList names;
    for (const TVornalParam& p : params)
        names << p.Name;
    return names;
}

QString UniqueName(const QString& stem)
{
    // The process id and a process-wide atomic counter keep names apart across parallel test
    // processes and threads: stem "t" in process 4711 gives "t_4711_1", then "t_4711_2".
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3").arg(stem).arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace vornal::test

#include "ComponentTextWriter.h"
#include "DashboardHeadless.h"
#include "DashboardItemKinds.h"
#include "RegConnections.h"

#include <mutex>

namespace vornal::test {

QStringList ConnectionLines(const TConnection& driver)
{
    // The project alone: the tests of either root class can write it.
    RegisterConnections();
    TDashboardProject project(nullptr);
    TDashboardDatabase* database = project.Databases()->Add();
    database->SetDatabaseName(QStringLiteral("Sales"));
    database->SetConnectionType(driver.ClassName());
    database->Connection()->Assign(&driver);
    // Each "Connection." property with the lines that continue a long value.
    QStringList lines;
    // indent holds the leading width of the current "Connection." line, or -1 outside one; a
    // following line belongs to it only while it is indented deeper. A "Connection.Host" line at
    // width 4 sets indent 4, a line at 6 is kept, and a line back at 4 that is not a "Connection."
    // line ends the run.
    qsizetype indent = -1;
    for (const QString& line : WriteComponentText(project)) {
        const qsizetype own = line.size() - line.trimmed().size();
        if (line.trimmed().startsWith(QStringLiteral("Connection.")))
            indent = own;
        else if (indent < 0 || own <= indent)
            indent = -1;
        if (indent >= 0)
            lines << line.trimmed();
    }
    return lines;
}

void RegisterForProjectTests()
{
    static std::once_flag once;
    // call_once runs the registrations a single time per process, however often and from however
    // many threads this is called.
    std::call_once(once, [] {
        RegisterConnections();
        RegisterDashboardItemKinds();
        headless::RegisterHeadlessDashboardClasses();
    });
}

} // namespace vornal::test
