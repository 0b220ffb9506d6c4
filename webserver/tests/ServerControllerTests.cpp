/*
 * Checks how TIWServerController builds its server from VornalDashboard.ini in the product folder:
 * the port, page wait, database timeout, connections per address and link-login settings, plus its
 * fixed settings and the classes it registers. Each case rewrites the file and builds a fresh
 * controller, because the values are read at construction. A bad port or link-login key makes
 * construction throw Exception. Bad page-wait, timeout and connection values fall back to their
 * defaults instead.
 */
#include "ServerFixture.h"

#include "CapturedLog.h"
#include "ClassRegistry.h"
#include "DashboardServerSettings.h"
#include "DashboardItem.h"
#include "Exception.h"
#include "UserSessionUnit.h"
#include "dsMsgBox.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

class ServerController : public ServerFixture {
protected:
    // Replaces the whole file, so lines from an earlier call, such as ServerFolder, are gone after
    // the next call.
    void writeSettings(const QByteArray& lines)
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"), "[Settings]\r\n" + lines);
    }
};

TEST_F(ServerController, PortComesFromTheSharedSettingsFileWith8080ByDefault)
{
    writeSettings("ServerFolder=/tmp\r\n");
    EXPECT_EQ(TIWServerController().server().config().port, 8080);
    writeSettings("ServerPort=9123\r\n");
    EXPECT_EQ(TIWServerController().server().config().port, 9123);
    // Outside 1 to 65535, or negative, the port makes construction throw rather than fall back.
    for (const QByteArray& bad : {QByteArray("0"), QByteArray("70000"), QByteArray("-1")}) {
        writeSettings("ServerPort=" + bad + "\r\n");
        EXPECT_THROW(TIWServerController(), Exception) << bad.constData();
    }
    TServerOptions options;
    options.port = 9200;
    // An explicit options.port overrides ServerPort in the file.
    EXPECT_EQ(TIWServerController(options).server().config().port, 9200) << "an explicit port wins";
}

TEST_F(ServerController, PageWaitAndDatabaseTimeoutComeFromTheSharedSettingsFile)
{
    writeSettings("ServerFolder=/tmp\r\n");
    EXPECT_EQ(TIWServerController().server().config().pageWait, std::chrono::seconds(20));
    // GetMySQLTimeout reads a global that constructing the controller sets; its default is 300.
    EXPECT_EQ(GetMySQLTimeout(), 300);
    writeSettings("PageWaitSeconds=3\r\nMySQLTimeoutSeconds=45\r\n");
    EXPECT_EQ(TIWServerController().server().config().pageWait, std::chrono::seconds(3));
    EXPECT_EQ(GetMySQLTimeout(), 45);
    // Zero, negative and non-numeric values go back to 20 s and 300, unlike the port, which
    // throws.
    for (const QByteArray& bad : {QByteArray("0"), QByteArray("-5"), QByteArray("soon")}) {
        writeSettings("PageWaitSeconds=" + bad + "\r\nMySQLTimeoutSeconds=" + bad + "\r\n");
        EXPECT_EQ(TIWServerController().server().config().pageWait, std::chrono::seconds(20)) << bad.constData();
        EXPECT_EQ(GetMySQLTimeout(), 300) << bad.constData();
    }
}

TEST_F(ServerController, TheConnectionsOfOneAddressComeFromTheSharedSettingsFile)
{
    const struct {
        QByteArray line;
        std::size_t connections;
    } cases[] = {{"", 1000}, {"MaxConnectionsPerAddress=50000\r\n", 50000}, {"MaxConnectionsPerAddress=6\r\n", 6},
                 {"MaxConnectionsPerAddress=0\r\n", 1000}, {"MaxConnectionsPerAddress=many\r\n", 1000}};
    for (const auto& c : cases) {
        writeSettings("ServerFolder=/tmp\r\n" + c.line);
        EXPECT_EQ(TIWServerController().server().config().maxConnectionsPerAddress, c.connections) << c.line.constData();
    }
}

TEST_F(ServerController, RunsTheWebServerWithItsDesignedSettings)
{
    TServerOptions options;
    options.port = 0;
    TIWServerController controller(options);
    const ServerConfig& config = controller.server().config();
    EXPECT_EQ(config.threads, 32);
    EXPECT_EQ(config.sessionTimeout, std::chrono::minutes(10));
    EXPECT_EQ(config.host, "0.0.0.0");
    {
        // The variable is set only for this block, and it replaces the default host 0.0.0.0.
        ScopedEnv address("VORNAL_LISTEN_ADDRESS", "127.0.0.1");
        EXPECT_EQ(TIWServerController(options).server().config().host, "127.0.0.1");
    }
    // Whatever was set before, message boxes inside the server never wait.
    EXPECT_EQ(&MessageBoxes(), static_cast<IMessageBoxes*>(&HeadlessMessageBoxes()));
    EXPECT_TRUE(HeadlessMessageBoxes().logged()) << "and what they say goes to the server's log";
}

TEST_F(ServerController, RegistersTheItemKindsInOrderAndTheWebDashboardClasses)
{
    start();
    std::vector<QString> kinds;
    for (const TRegisteredDashboardItem& item : RegisteredItems())
        kinds.push_back(item.ItemClass->name);
    const std::vector<QString> expected{"TDashboardGrid", "TDashboardGauge", "TDashboardPie",  "TDashboardBar",
                                        "TDashboardHBar", "TDashboardLine",  "TDashboardCube", "TDashboardCompare4",
                                        "TDashboardText", "TDashboardFilter"};
    // Only the first ten kinds are compared, in order; more kinds may follow after them.
    ASSERT_GE(kinds.size(), expected.size());
    EXPECT_EQ(std::vector<QString>(kinds.begin(), kinds.begin() + qsizetype(expected.size())), expected);
    EXPECT_EQ(GetClass(u"TDashboardUrl"), nullptr);
    ASSERT_NE(GetClass(u"TDashboard"), nullptr);
    EXPECT_EQ(GetClass(u"TDashboard")->name, QStringLiteral("TDashboard"));
    EXPECT_NE(GetClass(u"TDashboardPanel"), nullptr);

    // Every session gets its own session data.
    const std::string id = newSession();
    // Fetching the page first lets the server set the session up before it is looked up.
    page(id);
    auto session = controller_->server().sessions().find(QString::fromStdString(id));
    ASSERT_TRUE(session);
    EXPECT_NE(session->user<TIWUserSession>(), nullptr);
}

TEST_F(ServerController, StartingWithAPublicLinkLoginAlphabetOrKeySaysSoOnce)
{
    const struct {
        QByteArray settings;
        int warnings;
    } cases[] = {
        {"", 1},
        {"LinkLoginKey=qwertyuiopas\r\n", 1},
        {"LinkLoginAlphabet=0123456789abcdefghijklmnopqrstuvwxyz\r\n", 1},
        {"LinkLoginAlphabet=0123456789abcdefghijklmnopqrstuvwxyz\r\nLinkLoginKey=qwertyuiopas\r\n", 0},
        {"LinkLogin=0\r\n", 0},
    };
    TServerOptions options;
    options.port = 0;
    // Each case starts and stops a server under a fresh log, because the warning comes at start.
    // One warning is expected while either the default alphabet or the default key is in use, and
    // none when both are set or LinkLogin=0.
    for (const auto& c : cases) {
        writeSettings("ServerFolder=/tmp\r\n" + c.settings);
        CapturedLog log;
        TIWServerController controller(options);
        controller.server().start();
        controller.server().stop();
        EXPECT_EQ(CapturedLog::Lines().filter(QString::fromLatin1(kLinkLoginDefaultsWarning)).size(), c.warnings)
            << c.settings.constData();
    }
}

TEST_F(ServerController, ABadLinkLoginSettingStopsTheStart)
{
    // A link-login key that is too short, given through the environment, makes construction throw.
    ScopedEnv key("VORNAL_LINK_LOGIN_KEY", "TOO-SHORT");
    TServerOptions options;
    options.port = 0;
    EXPECT_THROW(TIWServerController{options}, Exception);
}

} // namespace
