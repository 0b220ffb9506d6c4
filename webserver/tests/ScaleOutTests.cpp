// Two servers behind a throw-away HAProxy on loopback, routed by the instance
// tag in the session id as the README's configuration does it.
#include "ServerFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Binds a TCP socket to port 0 on loopback so that the kernel picks a free port, reads the choice
// back with getsockname, and closes the socket so that haproxy can bind that port afterwards.
int freeLoopbackPort()
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &length);
    close(sock);
    return ntohs(addr.sin_port);
}

// The README's configuration with loopback addresses.
QString balancerConfig(int port, int portA, int portB)
{
    // Routes by the tag after "/s/": "/s/a-..." goes to server a and "/s/b-..." to server b. A
    // request without a tag, such as "/", which starts a session, goes round-robin to both. %2 and
    // %3 each appear twice; a single-argument arg replaces every occurrence of the lowest
    // placeholder, so each port lands in both of its backends.
    return QStringLiteral("global\n"
                          "    maxconn 256\n"
                          "defaults\n"
                          "    mode http\n"
                          "    timeout connect 5s\n"
                          "    timeout client 60s\n"
                          "    timeout server 60s\n"
                          "frontend dashboards\n"
                          "    bind 127.0.0.1:%1\n"
                          "    use_backend server_a if { path_beg /s/a- }\n"
                          "    use_backend server_b if { path_beg /s/b- }\n"
                          "    default_backend any_server\n"
                          "backend server_a\n"
                          "    server a 127.0.0.1:%2\n"
                          "backend server_b\n"
                          "    server b 127.0.0.1:%3\n"
                          "backend any_server\n"
                          "    balance roundrobin\n"
                          "    server a 127.0.0.1:%2\n"
                          "    server b 127.0.0.1:%3\n")
        .arg(port)
        .arg(portA)
        .arg(portB);
}

// Adds to the server fixture a haproxy process and a temporary folder for its configuration.
class ScaleOut : public ServerFixture {
protected:
    // Rewrites the whole settings file with this instance id. It must run before each controller
    // is built, because the test builds a and b right after setting "a" and "b" respectively.
    void setInstance(const char* id)
    {
        writeFile(productFolder() + QStringLiteral("VornalDashboard.ini"),
                  QStringLiteral("[Settings]\r\nServerFolder=%1\r\nInstanceId=%2\r\n")
                      .arg(serverFolder(), QLatin1String(id))
                      .toUtf8());
    }

    // Stops a haproxy still running, waiting up to 5 s, so that no balancer outlives the test and
    // keeps its port.
    ~ScaleOut() override
    {
        if (balancer_.state() != QProcess::NotRunning) {
            balancer_.terminate();
            balancer_.waitForFinished(5000);
        }
    }

    QTemporaryDir configDir_;
    QProcess balancer_;
};

} // namespace

TEST_F(ScaleOut, EverySessionStaysOnItsServerAndALoginWorksThroughTheBalancer)
{
    // Looks up haproxy on PATH first and then in /usr/sbin.
    const QString haproxy = QStandardPaths::findExecutable(QStringLiteral("haproxy"), {QStringLiteral("/usr/sbin")});
    if (haproxy.isEmpty()) {
        // When VORNAL_REQUIRE_SERVERS is "1", a missing haproxy fails the test instead of skipping
        // it.
        if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == QLatin1String("1"))
            FAIL() << "haproxy is not installed (scripts/setup installs it)";
        GTEST_SKIP() << "haproxy is not installed";
    }
    writeUsers({{QStringLiteral("anna"), QStringLiteral("s3cret"), QStringLiteral("1"), {}}});
    TServerOptions options;
    // Port 0 lets each server take its own free port; start() answers the port it got.
    options.port = 0;
    options.host = "127.0.0.1";
    setInstance("a");
    TIWServerController a(options);
    setInstance("b");
    TIWServerController b(options);
    const int portA = a.server().start();
    const int portB = b.server().start();

    // From here on, port_ holds the balancer's port, and the requests below go through haproxy.
    port_ = freeLoopbackPort();
    const QString config = configDir_.filePath(QStringLiteral("haproxy.cfg"));
    writeFile(config, balancerConfig(port_, portA, portB).toUtf8());
    // Merged channels make readAll in the failure message show haproxy's errors as well as its
    // output.
    balancer_.setProcessChannelMode(QProcess::MergedChannels);
    // -db keeps haproxy in the foreground, so that QProcess can watch it and terminate it.
    balancer_.start(haproxy, {QStringLiteral("-db"), QStringLiteral("-f"), config});
    ASSERT_TRUE(balancer_.waitForStarted(5000));
    bool up = false;
    // Polls up to 100 times, 50 ms apart (about 5 s), until a request answers through the
    // balancer. The result counts as up whenever any response arrives, whatever its status.
    for (int i = 0; i < 100 && !up; ++i) {
        up = bool(client().Get("/vw/app.css"));
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(up) << balancer_.readAll().toStdString();

    // Answers the instance letter of a session location "/s/a-<32 hex>/", or an empty string for
    // any other shape.
    auto tagged = [](const std::string& location) {
        std::smatch m;
        return std::regex_match(location, m, std::regex("/s/([ab])-[0-9a-f]{32}/")) ? m[1].str() : std::string();
    };
    std::map<std::string, int> perServer;
    std::vector<std::string> ids;
    // Ten new sessions through round-robin should land on both servers. The two EXPECT_GT checks
    // need at least one of each.
    for (int i = 0; i < 10; ++i) {
        auto res = client().Get("/");
        ASSERT_TRUE(res && res->status == 303);
        const std::string location = res->get_header_value("Location");
        const std::string tag = tagged(location);
        ASSERT_FALSE(tag.empty()) << location;
        ++perServer[tag];
        // substr(3, size-4) drops "/s/" and the trailing "/". For a 38-character location this
        // keeps 34 characters, "a-<32 hex>", so id[0] is the instance tag.
        ids.push_back(location.substr(3, location.size() - 4));
    }
    EXPECT_GT(perServer["a"], 0);
    EXPECT_GT(perServer["b"], 0);
    // Each page and its next requests reach the server that holds the session.
    for (int round = 0; round < 3; ++round) {
        for (const std::string& id : ids) {
            EXPECT_TRUE(hasControl(page(id), "eUserName")) << id;
            // The tag decides which server must hold the session and which must not.
            TIWServerController& holder = id[0] == 'a' ? a : b;
            TIWServerController& other = id[0] == 'a' ? b : a;
            EXPECT_TRUE(holder.server().sessions().find(QString::fromStdString(id))) << id;
            EXPECT_FALSE(other.server().sessions().find(QString::fromStdString(id))) << id;
        }
    }
    // A form login through the balancer: the post reaches the session's server,
    // and the new id keeps its tag.
    const std::string onB = *std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return id[0] == 'b'; });
    // The post carries the session's "b-" path, so the balancer sends it to server b. The answer's
    // Location is the id after the login.
    const std::string location = click(onB, "btnLogin", {{"eUserName", "anna"}, {"ePassword", "s3cret"}});
    EXPECT_EQ(tagged(location), "b");
    // The same stripping turns the location into the post-login id.
    const std::string html = page(location.substr(3, location.size() - 4));
    EXPECT_TRUE(shows(html, "Select dashboard") && !hasControl(html, "eUserName")) << html;
    // Counting logged-in sessions on both servers shows the login took effect on b alone.
    EXPECT_EQ(b.server().sessions().loggedInCount(), 1u);
    EXPECT_EQ(a.server().sessions().loggedInCount(), 0u);
}
