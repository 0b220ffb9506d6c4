// A big text table behind a dashboard: the sessions that open it share one
// read of the file, which is dropped when they end; a result past
// MaxResultMB shows its message in the panel.
#include "ProcessStatus.h"
#include "ProjectFiles.h"
#include "QueryDataSet.h"
#include "ScopedEnv.h"
#include "ServerFixture.h"
#include "WebHtml.h"

#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

// One panel over the text table big.csv (id;name;amount) of the server folder.
QByteArray BigProject(const QString& folder, const QString& item)
{
    return TextTableProject(folder, QStringLiteral("big.csv"),
                            {{QStringLiteral("id"), QStringLiteral("tdtInteger"), 9},
                             {QStringLiteral("name"), {}, 100},
                             {QStringLiteral("amount"), QStringLiteral("tdtInteger"), 9}},
                            QString(), item);
}

const QString kCountItem = QStringLiteral("    object Figures: TDashboardText\r\n"
                                          "      Caption = 'Figures'\r\n"
                                          "      Database = 'Text'\r\n"
                                          "      SQL.Strings = (\r\n"
                                          "        'SELECT count(*) AS N, sum(amount) AS S FROM big')\r\n"
                                          "      CalculatedFields = <>\r\n"
                                          "      Text = 'Rows %N% sum %S%'\r\n"
                                          "    end\r\n");

// rows lines of about 100 bytes; the amounts are 0 to 9 in turn.
void WriteBigTable(const QString& path, int rows)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray name = QByteArray("customer with a long name, street and town ").repeated(2);
    QByteArray chunk;
    for (int id = 0; id < rows; ++id) {
        chunk += QByteArray::number(id) + ';' + name + QByteArray::number(id % 1000) + ';' +
                 QByteArray::number(id % 10) + '\n';
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

class SharedTextTable : public ServerFixture {
protected:
    void SetUp() override
    {
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
    }
    void TearDown() override { SetResultLimitMB(0); }

    // Logs in and opens the only dashboard: its page.
    std::string openDashboard(std::string& id)
    {
        id = formLogin("Anna", "pw");
        click(id, "lblDashboard0");
        return page(id);
    }
};

TEST_F(SharedTextTable, ThreeSessionsHoldOneReadOfABigFileDroppedWhenTheyEnd)
{
    constexpr int kRows = 2'200'000;
    WriteBigTable(serverFolder() + QStringLiteral("big.csv"), kRows);
    ASSERT_GE(QFileInfo(serverFolder() + QStringLiteral("big.csv")).size(), 200 * 1000 * 1000);
    writeFile(serverFolder() + QStringLiteral("Big.vdash"), BigProject(serverFolder(), kCountItem));
    // An open slower than a second answers the still-working page, whose
    // reloads keep the session alive well within its idle time; the sessions
    // end soon after the test leaves them.
    writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\n").arg(serverFolder()).toUtf8());
    ScopedEnv timeout("VORNAL_SESSION_TIMEOUT_SECONDS", "10");
    start();
    const std::string expected = ">Rows " + std::to_string(kRows) + " sum " + std::to_string(kRows / 10 * 45) + "<";

    const qint64 before = ProcessMemory("VmRSS:");
    std::string ids[3];
    ASSERT_TRUE(shows(openDashboard(ids[0]), expected));
    const qint64 oneSession = ProcessMemory("VmHWM:") - before;
    ASSERT_TRUE(shows(openDashboard(ids[1]), expected));
    ASSERT_TRUE(shows(openDashboard(ids[2]), expected));
    const qint64 threeSessions = ProcessMemory("VmHWM:") - before;
    EXPECT_LE(threeSessions, oneSession * 3 / 2)
        << "one session " << oneSession / 1000000 << " MB, three " << threeSessions / 1000000 << " MB";

    // The sessions end: the rows go, and the memory with them.
    SessionRegistry& sessions = controller_->server().sessions();
    QDeadlineTimer deadline(120s);
    qint64 now = ProcessMemory("VmRSS:");
    while (now - before > oneSession / 5 && !deadline.hasExpired()) {
        std::this_thread::sleep_for(500ms);
        sessions.reapExpired();
        now = ProcessMemory("VmRSS:");
    }
    EXPECT_LE(now - before, oneSession / 5) << "held after the sessions ended: " << (now - before) / 1000000
                                            << " MB of the " << oneSession / 1000000 << " MB one session took";
}

TEST_F(SharedTextTable, AResultPastMaxResultMBShowsItsMessageInThePanel)
{
    WriteBigTable(serverFolder() + QStringLiteral("big.csv"), 30000);
    writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
              QStringLiteral("[Settings]\r\nServerFolder=%1\r\nMaxResultMB=1\r\n").arg(serverFolder()).toUtf8());
    const QString grid = QStringLiteral("    object Rows: TDashboardGrid\r\n"
                                        "      Caption = 'Rows'\r\n"
                                        "      Database = 'Text'\r\n"
                                        "      SQL.Strings = (\r\n"
                                        "        'SELECT id, name FROM big')\r\n"
                                        "      CalculatedFields = <>\r\n"
                                        "      Columns = <>\r\n"
                                        "    end\r\n");
    writeFile(serverFolder() + QStringLiteral("Big.vdash"), BigProject(serverFolder(), grid));
    start();
    std::string id;
    const std::string html = openDashboard(id);
    EXPECT_TRUE(shows(html, htmlEscape(QStringLiteral("The result of the query is larger than 1 MB, the most one "
                                                      "result may hold (setting MaxResultMB): ask for fewer rows or "
                                                      "columns."))
                                .toStdString()))
        << html;
    // The same server answers a narrower query.
    writeFile(serverFolder() + QStringLiteral("Big.vdash"), BigProject(serverFolder(), kCountItem));
    EXPECT_TRUE(shows(openDashboard(id), ">Rows 30000 sum 135000<"));
}

// Sessions that query the shared rows at once each read them on their own
// connection, side by side where there are cores: eight at once take no
// longer than the same eight in turn (each side's best of two rounds).
TEST_F(SharedTextTable, EightSessionsAtOnceFinishNoLaterThanInTurn)
{
    constexpr int kRows = 600'000;
    constexpr int kSessions = 8;
    WriteBigTable(serverFolder() + QStringLiteral("big.csv"), kRows);
    writeFile(serverFolder() + QStringLiteral("Big.vdash"), BigProject(serverFolder(), kCountItem));
    start();
    const std::string expected = ">Rows " + std::to_string(kRows) + " sum " + std::to_string(kRows / 10 * 45) + "<";
    // This session reads the file and holds its rows for the others.
    std::string holder;
    ASSERT_TRUE(shows(openDashboard(holder), expected));

    // A new session opens the dashboard and waits for its figures.
    const auto query = [&] {
        std::string id;
        std::string html = openDashboard(id);
        for (int i = 0; i < 120 && shows(html, kStillWorkingNotice); ++i)
            html = page(id);
        return shows(html, expected);
    };
    const auto seconds = [](const auto& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::atomic<int> answered{0};
    double inTurn = 1e9;
    double atOnce = 1e9;
    for (int round = 0; round < 2; ++round) {
        inTurn = std::min(inTurn, seconds([&] {
            for (int i = 0; i < kSessions; ++i)
                answered += query();
        }));
        atOnce = std::min(atOnce, seconds([&] {
            std::vector<std::thread> sessions;
            for (int i = 0; i < kSessions; ++i)
                sessions.emplace_back([&] { answered += query(); });
            for (std::thread& t : sessions)
                t.join();
        }));
    }
    EXPECT_EQ(answered, 4 * kSessions);
    EXPECT_LE(atOnce, inTurn) << "in turn " << inTurn << " s, at once " << atOnce << " s";
}

} // namespace
