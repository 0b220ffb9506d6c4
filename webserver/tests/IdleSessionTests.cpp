// Sessions idle past "DatabaseIdleSeconds" close their database connections
// and connect again at their next refresh: many logged-in users of a MariaDB
// dashboard stay below the server's connection limit.
#include "TownsDashboard.h"

#include "ConnectionMySQL.h"
#include "OwnServer.h"
#include "ServerDriverTest.h"
#include "TestPaths.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

constexpr int kSessions = 300;
constexpr int kActive = 20;
constexpr int kRefreshes = 5;
constexpr int kMaxConnections = 151; // MariaDB's default max_connections
// Users arrive at most this often: in one idle time (1 s) a third of the
// connection limit logs in, however quick the machine.
constexpr auto kArrivalGap = std::chrono::milliseconds(20);

class IdleSessions : public FrameServer {
protected:
    IdleSessions() : server_(QStringLiteral(VORNAL_SOURCE_DIR "/scripts/test-server"), QStringLiteral("mariadb")) {}

    void SetUp() override
    {
        server_.Start();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseServer(probe_, server_.Settings<MySqlServer>());
        probe_.Connect();
        CreateTowns(probe_);
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nDatabaseIdleSeconds=1\r\n").arg(serverFolder()).toUtf8());
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
        start();
        writeFile(serverFolder() + QStringLiteral("Towns.vdash"), TownsDashboard(probe_));
    }

    int threadsConnected()
    {
        auto query = OpenedQuery(probe_, QStringLiteral("SHOW GLOBAL STATUS LIKE 'Threads_connected'"));
        return query->FieldByName(QStringLiteral("Value")).AsString().toInt();
    }

    TOwnServer server_;
    TConnectionMySQL probe_;
};

TEST_F(IdleSessions, ThreeHundredUsersWithTwentyRefreshingStayBelowTheConnectionLimit)
{
    std::vector<std::string> ids;
    int most = 0;
    for (int i = 0; i < kSessions; ++i) {
        const auto arrival = std::chrono::steady_clock::now();
        const std::string id = formLogin("Anna", "pw");
        click(id, "lblDashboard0");
        const std::string html = page(id);
        ASSERT_TRUE(shows(html, ">Bergen</td>")) << "session " << i << ": " << html;
        ids.push_back(id);
        most = std::max(most, threadsConnected());
        std::this_thread::sleep_until(arrival + kArrivalGap);
    }

    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> users;
    for (int u = 0; u < kActive; ++u)
        users.emplace_back([&, id = ids[size_t(u * (kSessions / kActive))]] {
            for (int r = 0; r < kRefreshes; ++r) {
                const bool bergen = r % 2 == 0;
                const std::string html = post(id, "RefreshButtonDashboard1Frame", "click", "",
                                              {{"EditTown", bergen ? "Bergen" : "Oslo"}});
                if (shows(html, "vw-alert") || !shows(html, bergen ? ">Oslo</td>" : ">Bergen</td>"))
                    ++failures;
                // Idle past the setting now and then: the next refresh connects again.
                if (r == 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            }
        });
    std::thread sampler([&] {
        while (!done) {
            most = std::max(most, threadsConnected());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    for (std::thread& t : users)
        t.join();
    done = true;
    sampler.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_LT(most, kMaxConnections);
    // Once every session is idle, they hold no connection (the probe's own remains).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int connected = threadsConnected();
    while (connected != 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        connected = threadsConnected();
    }
    EXPECT_EQ(connected, 1);
}

} // namespace
