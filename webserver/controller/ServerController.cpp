/*
 * Builds the web dashboard server of this process. It registers connections, the record filter,
 * item kinds and web frames once, fills a ServerConfig from the server settings, the environment
 * and the options, and creates a Server that makes a TMainForm page and a TIWUserSession for each
 * new session. VORNAL_SESSION_TIMEOUT_SECONDS replaces the ten-minute session timeout only when it
 * reads as a positive number, since qEnvironmentVariableIntValue answers 0 when the variable is
 * unset or not a number.
 */
#include "ServerController.h"

#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardGrid.h"
#include "DashboardHBar.h"
#include "DashboardItemKinds.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardServerSettings.h"
#include "DashboardText.h"
#include "Exception.h"
#include "FMainWeb.h"
#include "ProductLogo.h"
#include "RegConnections.h"
#include "dsDBFilter.h"
#include "UserSessionUnit.h"
#include "WebDashboardBar.h"
#include "WebDashboardCompare4.h"
#include "WebDashboardCube.h"
#include "WebDashboardFilter.h"
#include "WebDashboardGauge.h"
#include "WebDashboardGrid.h"
#include "WebDashboardHBar.h"
#include "WebDashboardLine.h"
#include "WebDashboardPie.h"
#include "WebDashboardText.h"
#include "WebDashboards.h"
#include "WebServerSettings.h"
#include "dsMsgBox.h"

#include <algorithm>
#include <mutex>

namespace vornal::web {

void RegisterWebServerClasses()
{
    static std::once_flag once;
    // call_once makes concurrent callers, such as a controller and CubeBuildFolders, wait until
    // the first one has finished, so none of them sees a half-registered set; each
    // RegisterWebDashboardClass call pairs a dashboard item class with the web frame that shows
    // it.
    std::call_once(once, [] {
        RegisterConnections();
        InstallDBFilter(); // the record filter language behind every data set
        RegisterDashboardItemKinds();
        RegisterWebDashboardClasses();
        RegisterWebDashboardClass<TDashboardPie, TPieFrame>();
        RegisterWebDashboardClass<TDashboardBar, TBarFrame>();
        RegisterWebDashboardClass<TDashboardHBar, THBarFrame>();
        RegisterWebDashboardClass<TDashboardLine, TLineFrame>();
        RegisterWebDashboardClass<TDashboardGrid, TGridFrame>();
        RegisterWebDashboardClass<TDashboardGauge, TGaugeFrame>();
        RegisterWebDashboardClass<TDashboardFilter, TFilterFrame>();
        RegisterWebDashboardClass<TDashboardText, TTextFrame>();
        RegisterWebDashboardClass<TDashboardCompare4, TCompare4Frame>();
        RegisterWebDashboardClass<TDashboardCube, TCubeFrame>();
    });
}

TIWServerController::TIWServerController(TServerOptions options)
{
    // Nobody can answer a dialog inside the server: every message box and
    // prompt goes to the headless backend, which never blocks, and to the log.
    HeadlessMessageBoxes().setLogged(true);
    // Logging is switched on before the backend is installed, so the first message routed through
    // it is already logged.
    SetMessageBoxes(&HeadlessMessageBoxes());
    // Registration runs before the Server exists, so no session can build a page before its
    // classes are known.
    IWServerControllerBaseCreate();

    ServerConfig config;
    config.threads = 32;
    config.sessionTimeout = std::chrono::minutes(10);
    config.pageWait = std::chrono::seconds(GetPageWaitSeconds());
    config.idleRelease = std::chrono::seconds(GetDatabaseIdleSeconds());
    // Expired sessions are looked for at a quarter of that time, within 1 to 30 s.
    config.reapInterval = std::clamp<std::chrono::milliseconds>(config.idleRelease / 4, std::chrono::seconds(1),
                                                                 config.reapInterval);
    config.queryTimeLimit = std::chrono::seconds(GetQueryTimeLimitSeconds());
    SetResultLimitMB(GetMaxResultMB());
    // Tests shorten the idle time of a session.
    if (const int seconds = qEnvironmentVariableIntValue("VORNAL_SESSION_TIMEOUT_SECONDS"); seconds > 0)
        config.sessionTimeout = std::chrono::seconds(seconds);
    // An explicit option may be 0, whereas the ServerPort setting must be from 1 to 65535.
    if (options.port) {
        if (*options.port < 0 || *options.port > 65535)
            throw Exception(QStringLiteral("Invalid port %1").arg(*options.port));
        config.port = *options.port;
    } else {
        config.port = GetServerPort();
        if (config.port < 1 || config.port > 65535)
            throw Exception(QStringLiteral("The setting ServerPort of %1 is not a port number from 1 to 65535")
                                .arg(GetServerSettingsFileName()));
    }
    config.host = options.host;
    if (config.host.empty())
        config.host = qEnvironmentVariable("VORNAL_LISTEN_ADDRESS", QStringLiteral("0.0.0.0")).toStdString();

    config.contentSecurityPolicy = ReadContentSecurityPolicy().toStdString();
    config.instanceId = ReadInstanceId();
    config.trustedProxies = ReadTrustedProxies();
    config.maxConnectionsPerAddress = std::size_t(GetMaxConnectionsPerAddress());
    config.backLinkText = QStringLiteral("Back to the dashboard list");
    // GetServerFolder is called for each message, so the current setting is used at the time the
    // message is shown.
    config.shownMessage = [](const QString& message) { return ServerRelativePaths(message, GetServerFolder()); };
    const QByteArray logo = LogoPng(32, 32);
    // The byte count is given so the PNG is copied whole, including any zero bytes it contains.
    config.favicon.assign(logo.constData(), size_t(logo.size()));

    linkLogin_ = ReadLinkLoginSettings();
    // The warning is printed only while link login is enabled and either setting still equals its
    // default.
    if (linkLogin_.enabled && (linkLogin_.alphabet == QLatin1String(kDefaultLinkLoginAlphabet) ||
                               linkLogin_.key == QLatin1String(kDefaultLinkLoginKey)))
        qWarning("%s", kLinkLoginDefaultsWarning);
    server_ = std::make_unique<Server>(
        std::move(config),
        [this](Session& session) {
            // Every session's form shares the controller's throttle and hash gate. server_ is
            // declared after them, so it is destroyed first, and no session outlives the objects
            // it was handed or the captured this.
            return std::make_unique<TMainForm>(session, linkLogin_, loginThrottle_, loginHashGate_);
        },
        [this](Session& session) { return IWServerControllerBaseNewSession(session); });
}

void TIWServerController::IWServerControllerBaseCreate()
{
    RegisterWebServerClasses();
}

std::unique_ptr<UserSession> TIWServerController::IWServerControllerBaseNewSession(Session&)
{
    return std::make_unique<TIWUserSession>();
}

} // namespace vornal::web
