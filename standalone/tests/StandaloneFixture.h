#pragma once
// The stand-alone server's settings in a temporary common application-data
// folder: a free loopback port as "ServerPort" and an empty server folder.
#include "WebServer.h"
#include "WebSession.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace vornal::web::test {

// A listening socket on 127.0.0.1:port (0: any free port), bound the way the
// server binds (SO_REUSEADDR), so it succeeds exactly when no one listens there.
class Listener {
public:
    explicit Listener(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(port));
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 4) == 0;
        socklen_t len = sizeof addr;
        if (ok_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ok() const { return ok_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    int port_ = 0;
};

class StandaloneFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appData_.isValid() && serverFolder_.isValid());
        port_ = Listener(0).port();
        ASSERT_GT(port_, 0);
        qputenv("VORNAL_COMMON_APPDATA", appData_.path().toUtf8());
        qputenv("VORNAL_DOCUMENTS", appData_.path().toUtf8());
        qputenv("VORNAL_LISTEN_ADDRESS", "127.0.0.1");
        writeSettings(QStringLiteral("ServerPort=%1").arg(port_));
    }

    void TearDown() override
    {
        qunsetenv("VORNAL_COMMON_APPDATA");
        qunsetenv("VORNAL_DOCUMENTS");
        qunsetenv("VORNAL_LISTEN_ADDRESS");
    }

    void writeSettings(const QString& portLine)
    {
        const QString folder = appData_.path() + QStringLiteral("/VornalDashboard");
        QDir().mkpath(folder);
        QFile ini(folder + QStringLiteral("/VornalDashboard.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(QStringLiteral("[Settings]\r\nServerFolder=%1\r\n%2\r\n")
                      .arg(serverFolder_.path(), portLine)
                      .toUtf8());
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // GET of a path below the server, as one browser with its cookie; null
    // when nothing answers.
    httplib::Result get(const std::string& path) const
    {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(20, 0);
        client.set_follow_location(true);
        client.set_default_headers({{"Cookie", std::string(vornal::web::kBrowserCookie) + "=" + browser_}});
        return client.Get(path.c_str());
    }

    QTemporaryDir appData_;
    QTemporaryDir serverFolder_;
    std::string browser_ = vornal::web::newSessionId().toStdString();
    int port_ = 0;
};

} // namespace vornal::web::test
