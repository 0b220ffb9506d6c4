#include "ServerController.h"

#include "DashboardItemKinds.h"
#include "DashboardServerSettings.h"
#include "Exception.h"
#include "FMainWeb.h"
#include "UserSessionUnit.h"
#include "WebDashboards.h"
#include "dsMsgBox.h"

#include <mutex>

namespace vornal::web {

void RegisterWebServerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The connection drivers come first, once they are part of the build.
        RegisterDashboardItemKinds();
        RegisterWebDashboardClasses();
        // The web frames bind themselves to their kinds here, in the order
        // Pie, Bar, HBar, Line, Grid, Gauge, Filter, Text, Compare4, Cube.
    });
}

TIWServerController::TIWServerController(TServerOptions options)
{
    // Nobody can answer a dialog inside the server: every message box and
    // prompt goes to the headless backend, which never blocks.
    SetMessageBoxes(&HeadlessMessageBoxes());
    IWServerControllerBaseCreate();

    ServerConfig config;
    config.threads = 32;
    config.sessionTimeout = std::chrono::minutes(10);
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

    linkLogin_ = ReadLinkLoginSettings();
    server_ = std::make_unique<Server>(
        std::move(config), [this](Session& session) { return std::make_unique<TMainForm>(session, linkLogin_); },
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
