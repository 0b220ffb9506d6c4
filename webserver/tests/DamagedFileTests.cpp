// Excel and Access files on which freexl or libmdb crash or loop: the panel
// says which file could not be read, within the time limit, while the server
// serves other sessions and keeps its memory.
#include "ServerFixture.h"

#include "ConnectionMDBXLS.h"
#include "DriverProject.h"
#include "HtmlText.h"
#include "ProcessStatus.h"
#include "StopFlag.h"
#include "TestPaths.h"

#include <QFile>

#include <regex>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

const QString kData = QStringLiteral(VORNAL_SOURCE_DIR "/datasources/drivers/tests/data/");

// One text panel over the file, counting the rows of a table.
QByteArray FileProject(const QString& description, const QString& file, const QString& table)
{
    TConnectionMDBXLS driver;
    driver.SetFileName(file);
    return DriverTextProject(description, driver, QStringLiteral("SELECT count(*) AS r FROM [%1]").arg(table));
}

class DamagedFiles : public ServerFixture {
protected:
    void SetUp() override { writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}}); }

    // Starts the server with that query time limit.
    void startWithLimit(std::chrono::seconds limit)
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nPageWaitSeconds=1\r\nQueryTimeLimitSeconds=%2\r\n")
                      .arg(serverFolder())
                      .arg(limit.count())
                      .toUtf8());
        start();
    }

    // A copy of a fixture in the server folder.
    QString copy(const QString& fixture, const QString& name)
    {
        const QString target = serverFolder() + name;
        EXPECT_TRUE(QFile::copy(kData + fixture, target)) << fixture.toStdString();
        return target;
    }

    // Logs in and opens the dashboard of that description; answers the session.
    std::string open(const std::string& description)
    {
        const std::string id = formLogin("Anna", "pw");
        const std::string list = page(id);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(list, m, std::regex("id=\"lblDashboard(\\d+)\"[^>]*>" + description + " - ")))
            << list;
        post(id, clickOf(serialOf(list), "lblDashboard" + m[1].str()));
        return id;
    }

    // The answer to one request of the page, the still-working page included.
    std::string oneAnswer(const std::string& id)
    {
        auto res = client().Get(("/s/" + id + "/").c_str());
        EXPECT_TRUE(res);
        return res ? res->body : std::string();
    }

    // The session's page once its work has ended, asked for until the deadline.
    std::string finalPage(const std::string& id, std::chrono::seconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        std::string html = page(id);
        while (shows(html, kStillWorkingNotice) && std::chrono::steady_clock::now() < deadline)
            html = page(id);
        return html;
    }
};

TEST_F(DamagedFiles, ThePanelNamesTheFileItsLibraryCrashesOrLoopsOn)
{
    constexpr std::chrono::seconds kLimit{3};
    struct Case {
        const char* fixture;
        const char* name;
        const char* table;
        QString message; // %1: the file
    };
    const QString crashed = QStringLiteral("The file %1 cannot be read: its reader ended with signal 11 (the file is "
                                           "damaged or needs more than 1024 MB of memory).");
    const Case cases[] = {
        {"damaged/crashesReader.xls", "orders.xls", "Orders$", crashed},
        {"access/crashesTable.mdb", "crashes.mdb", "Table", crashed},
        {"access/loopsCatalog.mdb", "loops.mdb", "Table",
         QStringLiteral("Reading the file %1 stopped: ") + TimeLimitMessage(kLimit)},
    };
    startWithLimit(kLimit);
    ResetPeakMemory();
    const qint64 before = ProcessMemory("VmHWM:");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const QString file = copy(QString::fromLatin1(c.fixture), QString::fromLatin1(c.name));
        writeFile(serverFolder() + QStringLiteral("Damaged.vdash"),
                  FileProject(QStringLiteral("Damaged"), file, QString::fromLatin1(c.table)));
        const std::string html = finalPage(open("Damaged"), kLimit * 10);
        EXPECT_TRUE(shows(html, htmlEscape(c.message.arg(QString::fromLatin1(c.name))).toStdString())) << html;
        EXPECT_FALSE(std::regex_search(html, std::regex("Rows: \\d")));
    }
    EXPECT_LT(ProcessMemory("VmHWM:") - before, 200 * 1000 * 1000) << "the server's own memory stays bounded";
}

TEST_F(DamagedFiles, AnotherSessionIsServedWhileAReadingLoops)
{
    const QString loops = copy(QStringLiteral("access/loopsCatalog.mdb"), QStringLiteral("loops.mdb"));
    const QString good = copy(QStringLiteral("access/delTestV2000.mdb"), QStringLiteral("good.mdb"));
    writeFile(serverFolder() + QStringLiteral("Loops.vdash"), FileProject(QStringLiteral("Loops"), loops, "Table"));
    writeFile(serverFolder() + QStringLiteral("Good.vdash"), FileProject(QStringLiteral("Good"), good, "Table"));
    // Long enough for the other session to be served on a busy machine.
    constexpr std::chrono::seconds kLimit{20};
    startWithLimit(kLimit);

    const std::string looping = open("Loops");
    ASSERT_TRUE(shows(oneAnswer(looping), kStillWorkingNotice));
    const std::string other = finalPage(open("Good"), kLimit);
    EXPECT_TRUE(shows(other, "Rows: 2")) << other;
    EXPECT_TRUE(shows(oneAnswer(looping), kStillWorkingNotice)) << "the other session was served meanwhile";

    // Its time limit or its memory bound ends the reading, whichever comes first.
    const std::string html = finalPage(looping, kLimit * 3);
    const QString stopped = QStringLiteral("Reading the file loops.mdb stopped: ") + TimeLimitMessage(kLimit);
    const QString bound = QStringLiteral("The file loops.mdb cannot be read: its reader ended with signal 6 (the file "
                                         "is damaged or needs more than 1024 MB of memory).");
    EXPECT_TRUE(shows(html, htmlEscape(stopped).toStdString()) || shows(html, htmlEscape(bound).toStdString()))
        << html;
}

} // namespace
