#pragma once
// The web dashboard server of one process: its start-up registrations, its
// settings and the HTTP server with a login page for every new session.
#include "LoginHashGate.h"
#include "LoginThrottle.h"
#include "WebServer.h"
#include "WebUtils.h"

#include <memory>
#include <optional>
#include <string>

namespace vornal::web {

struct TServerOptions {
    // The port; unset: "ServerPort" of the shared settings file.
    std::optional<int> port;
    // The listen address; empty: VORNAL_LISTEN_ADDRESS, else every address.
    std::string host;
};

// Logged at start while link login uses a default alphabet or key: those are
// public, so anyone who reads a link-login address can unscramble its password.
inline constexpr const char* kLinkLoginDefaultsWarning =
    "Link login uses the public default LinkLoginAlphabet or LinkLoginKey: anyone who reads a link-login address "
    "can read its password. Set both in the [Settings] of VornalDashboard.ini, or LinkLogin=0.";

class TIWServerController {
public:
    static constexpr const char* AppName = "VornalDashboard";
    static constexpr const char* Description = "Vornal Dashboard";

    // Registers what the server needs (once per process), reads the port,
    // the link-login, security-policy and instance settings; raises
    // vornal::Exception for a bad setting.
    explicit TIWServerController(TServerOptions options = {});

    Server& server() { return *server_; }
    const LinkLoginSettings& linkLogin() const { return linkLogin_; }
    LoginThrottle& loginThrottle() { return loginThrottle_; }
    LoginHashGate& loginHashGate() { return loginHashGate_; }

private:
    void IWServerControllerBaseCreate();
    std::unique_ptr<UserSession> IWServerControllerBaseNewSession(Session& session);

    LinkLoginSettings linkLogin_;
    LoginThrottle loginThrottle_;
    LoginHashGate loginHashGate_;
    std::unique_ptr<Server> server_;
};

// Drivers, item kinds, the web dashboard classes and the web frames, in that
// order; only the first call registers.
void RegisterWebServerClasses();

} // namespace vornal::web
