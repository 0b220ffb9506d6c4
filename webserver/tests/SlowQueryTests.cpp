// A dashboard whose SQLite query runs for two minutes: the session gets the
// still-working page, others are served meanwhile, and the query stops when
// its session is reaped.
#include "ServerFixture.h"

#include "StopFlag.h"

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
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\n").arg(serverFolder()).toUtf8());
        const QString database = serverFolder() + QStringLiteral("slow.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (x INTEGER)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        writeFile(serverFolder() + QStringLiteral("Slow.vdash"), SlowProject(database));
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
    }

    void TearDown() override
    {
        rowsRun = true; // a failed test must not leave two minutes of work behind
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(registerSlowRow));
    }

    // Logs in and clicks the dashboard; answers the session and the answer to the click.
    std::pair<std::string, httplib::Result> openSlowDashboard()
    {
        const std::string id = formLogin("Anna", "pw");
        const std::string html = page(id);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(html, m, std::regex(R"re(name="_serial" value="(\d+)")re")));
        httplib::Params click{{"_serial", m[1].str()}, {"_control", "lblDashboard0"}, {"_event", "click"}};
        return {id, client().Post(("/s/" + id + "/").c_str(), click)};
    }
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
    std::string html;
    for (int i = 0; i < 60 && !shows(html, "Rows: done-120000"); ++i)
        html = page(id);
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
