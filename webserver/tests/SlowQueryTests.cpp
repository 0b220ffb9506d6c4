// A dashboard whose SQLite query runs for two minutes: the session gets the
// still-working page, others are served meanwhile, and the query stops when
// its session is reaped or its time limit has passed.
#include "ServerFixture.h"

#include "ConnectionMySQL.h"
#include "ConnectionSQLite.h"
#include "DriverProject.h"
#include "OwnServer.h"
#include "ServerDriverTest.h"
#include "StopFlag.h"
#include "TestPaths.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

// slow_row(x) sleeps a millisecond per row until the test lets the rows run.
std::atomic<bool> rowsRun{false};
std::atomic<long> slowCalls{0};

void slowRow(sqlite3_context* context, int, sqlite3_value** values)
{
    ++slowCalls;
    if (!rowsRun)
        std::this_thread::sleep_for(1ms);
    sqlite3_result_value(context, values[0]);
}

int registerSlowRow(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(db, "slow_row", 1, SQLITE_UTF8, nullptr, slowRow, nullptr, nullptr);
}

QByteArray SlowProject(const QString& databaseFile)
{
    // 120,000 rows of a millisecond each: two minutes.
    return QStringLiteral(
               "object TDashboard\r\n  Description = 'Slow'\r\n"
               "  object DashboardProject: TDashboardProject\r\n"
               "    Databases = <\r\n      item\r\n        DatabaseName = 'Slow'\r\n"
               "        ConnectionType = 'TConnectionSQLite'\r\n        Connection.DatabaseName = '%1'\r\n      end>\r\n"
               "    Variables = <>\r\n  end\r\n"
               "  object Dashboard1: TDashboardPanel\r\n    Left = 0\r\n    Top = 0\r\n    Width = 400\r\n"
               "    Height = 200\r\n"
               "    object Text1: TDashboardText\r\n      Caption = 'Rows'\r\n      Database = 'Slow'\r\n"
               "      SQL.Strings = (\r\n        'WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 120000) '\r\n"
               "        'SELECT ''done-'' || count(slow_row(x)) AS r FROM n')\r\n"
               "      CalculatedFields = <>\r\n      Text = 'Rows: %r%'\r\n    end\r\n  end\r\nend\r\n")
        .arg(databaseFile)
        .toUtf8();
}

class SlowQuery : public ServerFixture {
protected:
    void SetUp() override
    {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerSlowRow));
        rowsRun = false;
        writeSettings({});
        database_ = serverFolder() + QStringLiteral("slow.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (x INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        writeFile(serverFolder() + QStringLiteral("Slow.vdash"), SlowProject(database_));
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
    }

    void writeSettings(const QString& more)
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\n%2")
                      .arg(serverFolder(), more)
                      .toUtf8());
    }

    void TearDown() override
    {
        rowsRun = true; // a failed test must not leave two minutes of work behind
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(registerSlowRow));
    }

    // Logs in and clicks the dashboard; answers the session and the answer to the click.
    std::pair<std::string, httplib::Result> openSlowDashboard(const std::string& user = "Anna")
    {
        const std::string id = formLogin(user, "pw");
        return {id, post(id, clickOf(serialOf(page(id)), "lblDashboard" + linkOf(page(id), "Slow")))};
    }

    // Slow.vdash on that MariaDB server, its query sleeping ten minutes.
    void sleepOn(const MySqlServer& server)
    {
        TConnectionMySQL driver;
        UseServer(driver, server);
        writeFile(serverFolder() + QStringLiteral("Slow.vdash"),
                  DriverTextProject(QStringLiteral("Quick"), driver, QStringLiteral("SELECT SLEEP(600) AS r")));
    }

    // The same on the environment's MariaDB server; that server, or none when there is none.
    std::optional<MySqlServer> sleepOnMariaDB()
    {
        std::optional<MySqlServer> server;
        CheckServer(server);
        if (server)
            sleepOn(*server);
        return server;
    }

    // That many sessions of the users in turn open the slow dashboard at
    // once; answers how many got the still-working page.
    int openSlowDashboardsAtOnce(const QList<TestUser>& users, int sessions)
    {
        std::atomic<int> waiting{0};
        std::vector<std::thread> tabs;
        for (int i = 0; i < sessions; ++i)
            tabs.emplace_back([&, i] {
                auto [id, answer] = openSlowDashboard(users[i % users.size()].name.toStdString());
                if (answer && shows(answer->body, kStillWorkingNotice))
                    ++waiting;
            });
        for (std::thread& t : tabs)
            t.join();
        return waiting;
    }

    // The number of the list's link to that dashboard.
    static std::string linkOf(const std::string& list, const std::string& name)
    {
        std::smatch m;
        return std::regex_search(list, m, std::regex("id=\"lblDashboard(\\d+)\"[^>]*>" + name + " - "))
            ? m[1].str()
            : std::string("?");
    }

    QString database_;
};

TEST_F(SlowQuery, TheSessionGetsTheStillWorkingPageWhileOthersAreServedThenItsResult)
{
    start();
    auto [id, answer] = openSlowDashboard();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_TRUE(shows(answer->body, kStillWorkingNotice));
    const long callsBefore = slowCalls.load();

    // Fifty other sessions log in and list their dashboards meanwhile.
    std::atomic<int> served{0};
    std::vector<std::thread> others;
    for (int i = 0; i < 50; ++i)
        others.emplace_back([&, this] {
            const std::string other = formLogin("Anna", "pw");
            if (!other.empty() && shows(page(other), "Slow - Slow"))
                ++served;
        });
    for (std::thread& t : others)
        t.join();
    EXPECT_EQ(served, 50);

    auto reload = client().Get(("/s/" + id + "/").c_str());
    ASSERT_TRUE(reload);
    EXPECT_TRUE(shows(reload->body, kStillWorkingNotice));
    EXPECT_GT(slowCalls.load(), callsBefore) << "the query goes on";

    rowsRun = true;
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, "Rows: done-120000")) << html;
    EXPECT_TRUE(shows(html, "id=\"Dashboard1TopLabel\""));
}

TEST_F(SlowQuery, TheQueryStopsWhenItsSessionIsReaped)
{
    ScopedEnv timeout("VORNAL_SESSION_TIMEOUT_SECONDS", "2");
    start();
    auto [id, answer] = openSlowDashboard();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(shows(answer->body, kStillWorkingNotice));
    SessionRegistry& sessions = controller_->server().sessions();
    const QString qid = QString::fromStdString(id);

    // Nobody asks for the page any more: past its idle time the session is reaped.
    std::this_thread::sleep_for(2500ms);
    sessions.reapExpired();
    for (int i = 0; i < 20000 && sessions.find(qid); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(sessions.find(qid)) << "the session goes once its query has stopped, long before two minutes";
    const long calls = slowCalls.load();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(slowCalls.load(), calls) << "no row is read after the stop";
}

} // namespace

TEST_F(SlowQuery, ANewVisitorGetsInAndOpensAQuickDashboardWhileFortySessionsRunSlowQueries)
{
    QList<TestUser> users;
    for (const char* name : {"Anna", "Bert", "Cleo", "Dora", "Emil", "Visitor"})
        users.append({QString::fromLatin1(name), QStringLiteral("pw"), QStringLiteral("1"), {}});
    writeUsers(users);
    TConnectionSQLite quick;
    quick.DatabaseName = database_;
    writeFile(serverFolder() + QStringLiteral("Quick.vdash"),
              DriverTextProject(QStringLiteral("Quick"), quick, QStringLiteral("SELECT 6 * 7 AS r")));
    start();

    // A new visitor's steps, each run through step(): answers the quick dashboard.
    auto visit = [&](auto&& step) {
        const std::string id = step([&] { return newSession(); });
        EXPECT_TRUE(shows(step([&] { return page(id); }), "id=\"btnLogin\""));
        const std::string loggedIn = step([&] { return formLogin("Visitor", "pw"); });
        EXPECT_FALSE(loggedIn.empty());
        const std::string list = step([&] { return page(loggedIn); });
        EXPECT_TRUE(shows(list, "Quick - Quick")) << list;
        const std::string location = step([&] { return click(loggedIn, "lblDashboard" + linkOf(list, "Quick")); });
        return step([&] { return page(idOf(location)); });
    };
    // The slowest step on the calm server is this machine's unit.
    using Clock = std::chrono::steady_clock;
    Clock::duration unit{};
    visit([&](auto step) {
        const auto begin = Clock::now();
        auto result = step();
        unit = std::max(unit, Clock::now() - begin);
        return result;
    });

    // Five users with eight tabs each open the slow dashboard.
    ASSERT_EQ(openSlowDashboardsAtOnce(users.mid(0, 5), 40), 40);

    // Each step of a new visitor is answered about as soon as on the calm
    // server, far sooner than a slow query ends.
    const Clock::duration bound = 3s + 10 * unit;
    const std::string dashboard = visit([&](auto step) {
        const auto begin = Clock::now();
        auto result = step();
        EXPECT_LT(Clock::now() - begin, bound);
        return result;
    });
    EXPECT_TRUE(shows(dashboard, "Rows: 42")) << dashboard;
    EXPECT_GT(slowCalls.load(), 0);
}

TEST_F(SlowQuery, ANewVisitorIsServedWhileAHundredSessionsWaitOnMariaDBPastTheWaitPlaces)
{
    // A server of its own: the sleeping statements take most of its
    // connections, which the other tests' servers keep for themselves. It
    // stops before the web server, ending them.
    TOwnServer own(QStringLiteral(VORNAL_SOURCE_DIR "/scripts/test-server"), QStringLiteral("mariadb"));
    own.Start();
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::optional<MySqlServer> server = own.Settings<MySqlServer>();
    sleepOn(*server);
    TConnectionSQLite quick;
    quick.DatabaseName = database_;
    writeFile(serverFolder() + QStringLiteral("Quick.vdash"),
              DriverTextProject(QStringLiteral("Quick"), quick, QStringLiteral("SELECT 6 * 7 AS r")));
    QList<TestUser> users;
    for (int i = 0; i < 13; ++i)
        users.append({QStringLiteral("user%1").arg(i), QStringLiteral("pw"), QStringLiteral("1"), {}});
    users.append({QStringLiteral("Visitor"), QStringLiteral("pw"), QStringLiteral("1"), {}});
    writeUsers(users);
    // A page held up longer than three seconds answers the still-working page.
    writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=3\r\n").arg(serverFolder()).toUtf8());
    start();

    // More sessions than the database wait places, every one on a query of ten minutes.
    ASSERT_EQ(openSlowDashboardsAtOnce(users.mid(0, 13), 100), 100);
    TConnectionMySQL probe;
    UseServer(probe, *server);
    probe.Connect();
    const int places = controller_->server().config().databaseWaits;
    int sleeping = 0;
    for (int i = 0; i < 600 && sleeping < places; ++i) {
        auto count = OpenedQuery(probe, QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST "
                                                       "WHERE INFO LIKE 'SELECT SLEEP(600)%'"));
        sleeping = count->FieldByName(QStringLiteral("n")).AsString().toInt();
        if (sleeping < places)
            std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(sleeping, places) << "every wait place is taken";

    // The visitor gets every page itself, not the still-working page.
    auto assets = client();
    for (const char* asset : {"/vw/app.css", "/vw/app.js"}) {
        auto res = assets.Get(asset);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << asset;
    }
    const std::string id = newSession();
    EXPECT_TRUE(hasControl(page(id), "btnLogin"));
    const std::string loggedIn = idOf(click(id, "btnLogin", {{"eUserName", "Visitor"}, {"ePassword", "pw"}}));
    ASSERT_FALSE(loggedIn.empty());
    const std::string list = page(loggedIn);
    EXPECT_TRUE(shows(list, "Quick - Quick")) << list;
    const std::string location = click(loggedIn, "lblDashboard" + linkOf(list, "Quick"));
    const std::string dashboard = page(idOf(location));
    EXPECT_TRUE(shows(dashboard, "Rows: 42")) << dashboard;
}

TEST_F(SlowQuery, TheQueryTimeLimitStopsASQLiteQueryAndThePanelSaysSo)
{
    writeSettings(QStringLiteral("QueryTimeLimitSeconds=2\r\n"));
    start();
    auto [id, answer] = openSlowDashboard();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(shows(answer->body, kStillWorkingNotice));
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, TimeLimitMessage(2s).toStdString())) << html;
    EXPECT_FALSE(shows(html, "Rows: done"));
    const long calls = slowCalls.load();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(slowCalls.load(), calls) << "no row is read after the stop";
}

TEST_F(SlowQuery, TheQueryTimeLimitStopsAMariaDBQueryAndThePanelSaysSo)
{
    const std::optional<MySqlServer> server = sleepOnMariaDB();
    if (!server)
        return;
    writeSettings(QStringLiteral("QueryTimeLimitSeconds=2\r\n"));
    start();
    const auto begin = std::chrono::steady_clock::now();
    auto [id, answer] = openSlowDashboard();
    ASSERT_TRUE(answer);
    const std::string html = page(id);
    EXPECT_TRUE(shows(html, TimeLimitMessage(2s).toStdString())) << html;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 30s) << "the server ended the SLEEP";
}
