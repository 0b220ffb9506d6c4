// One user holding every logged-in place, each session with a slow
// dashboard running or waiting its turn, cannot keep another user out.
#include "ServerFixture.h"

#include "ConnectionSQLite.h"
#include "ProjectText.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// held_row(x) sleeps a millisecond per row while the rows are held.
std::atomic<bool> rowsHeld{true};
std::atomic<long> heldCalls{0};

void heldRow(sqlite3_context* context, int, sqlite3_value** values)
{
    ++heldCalls;
    if (rowsHeld)
        std::this_thread::sleep_for(1ms);
    sqlite3_result_value(context, values[0]);
}

int registerHeldRow(sqlite3* db, char**, const sqlite3_api_routines*)
{
    return sqlite3_create_function(db, "held_row", 1, SQLITE_UTF8, nullptr, heldRow, nullptr, nullptr);
}

// One text panel over the SQLite file with that query.
QByteArray TextProject(const QString& database, const QString& sql)
{
    const QString item = QStringLiteral("    object Text1: TDashboardText\r\n      Caption = 'Rows'\r\n"
                                        "      Database = 'Sales'\r\n      SQL.Strings = (\r\n        %1)\r\n"
                                        "      CalculatedFields = <>\r\n      Text = 'Rows: %r%'\r\n    end\r\n")
                             .arg(vornal::test::ComponentString(sql));
    return vornal::test::DashboardText(QStringLiteral("TConnectionSQLite"),
                                       {QStringLiteral("Connection.DatabaseName = ") + vornal::test::ComponentString(database)},
                                       {}, {{item}});
}

class BusyUser : public ServerFixture {
protected:
    void SetUp() override
    {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerHeldRow));
        rowsHeld = true;
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\n").arg(serverFolder()).toUtf8());
        const QString database = serverFolder() + QStringLiteral("rows.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_close(db);
        // Two minutes of rows: the slow one runs for the whole test.
        writeFile(serverFolder() + QStringLiteral("A Slow.vdash"),
                  TextProject(database, QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                                       "WHERE x < 120000) SELECT count(held_row(x)) AS r FROM n")));
        writeFile(serverFolder() + QStringLiteral("B Quick.vdash"), TextProject(database, QStringLiteral("SELECT 6 * 7 AS r")));
        writeUsers({{QStringLiteral("Busy"), QStringLiteral("pw"), QStringLiteral("1"), {}},
                    {QStringLiteral("Vera"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
        start();
    }

    void TearDown() override
    {
        controller_.reset(); // the running queries stop with their sessions
        rowsHeld = false;
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(registerHeldRow));
    }

    // Logs in, opens the quick dashboard; answers whether it showed its rows.
    bool openQuick(const std::string& user)
    {
        const std::string id = formLogin(user, "pw");
        return !id.empty() && idOf(click(id, "lblDashboard1")) == id && shows(page(id), "Rows: 42");
    }
};

TEST_F(BusyUser, AnotherUserLogsInAndOpensADashboardWhileOneUsersThousandSessionsWaitOnASlowOne)
{
    // Her steps on the quiet server, the slowest of three, scale the bound below.
    Clock::duration quiet{};
    for (int i = 0; i < 3; ++i) {
        const auto begin = Clock::now();
        ASSERT_TRUE(openQuick("Vera"));
        quiet = std::max(quiet, Clock::now() - begin);
    }

    // The other user fills every logged-in place, each session on its list.
    SessionRegistry& sessions = controller_->server().sessions();
    const std::size_t cap = controller_->server().config().maxSessions;
    std::vector<std::pair<std::string, std::string>> lists(cap); // id and serial
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            for (std::size_t i; (i = next++) < cap;) {
                const std::string id = formLogin("Busy", "pw");
                lists[i] = {id, serialOf(page(id))};
            }
        });
    for (std::thread& t : clients)
        t.join();
    ASSERT_EQ(sessions.loggedInCount(), cap);

    // Every session of hers opens the slow dashboard: a few run, the others
    // wait for their turn. The clients do not wait for the answers.
    next = 0;
    clients.clear();
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            httplib::Client c = client();
            c.set_read_timeout(0, 50'000);
            for (std::size_t i; (i = next++) < cap;)
                c.Post(("/s/" + lists[i].first + "/").c_str(), clickOf(lists[i].second, "lblDashboard0"));
        });
    for (std::thread& t : clients)
        t.join();
    // Her sessions still there (her last logins took the places of her first).
    const auto live = [&] {
        std::set<std::string> ids;
        for (const auto& [id, serial] : lists)
            if (sessions.find(QString::fromStdString(id)))
                ids.insert(id);
        return ids;
    };
    const std::set<std::string> before = live();
    const auto busy = [&] {
        for (const std::string& id : before)
            if (sessions.requestsInProgress(QString::fromStdString(id)) == 0)
                return false;
        return true;
    };
    const auto deadline = Clock::now() + 60s + 100 * quiet;
    while (!busy() && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(busy()) << "every session of hers has its request in progress";
    ASSERT_GT(heldCalls.load(), 0);

    const auto begin = Clock::now();
    EXPECT_TRUE(openQuick("Vera"));
    EXPECT_LT(Clock::now() - begin, 20 * quiet);
    EXPECT_EQ(sessions.loggedInCount(), cap);

    // One session of the busy user made room; its browser gets a new one with the notice.
    std::vector<std::string> gone;
    const std::set<std::string> after = live();
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(gone));
    ASSERT_EQ(gone.size(), 1u);
    auto c = client();
    c.set_follow_location(true);
    auto res = c.Get(("/s/" + gone.front() + "/").c_str());
    ASSERT_TRUE(res);
    EXPECT_TRUE(shows(res->body, kSessionExpiredNotice)) << res->body;
}

} // namespace
