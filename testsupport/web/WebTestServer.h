#pragma once
// An in-process web server on a free loopback port, and the client helpers
// that talk to any such server: a TestServer builds its start page from the
// test; other fixtures start a server of their own and use WebTestClient.
#include "WebPage.h"
#include "WebServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

namespace vornal::web::test {

inline bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The fields a browser posts for a click on a control of the page with that serial.
inline httplib::Params clickOf(const std::string& serial, const std::string& control)
{
    return {{"_serial", serial}, {"_control", control}, {"_event", "click"}};
}

// Requests to the server on 127.0.0.1:port(). The helpers that expect a
// page or a redirect follow the still-working page, as a browser does.
class WebTestClient {
public:
    // How long a helper waits for one page: the server's work ends however
    // busy the machine is, so this bounds only a server that never answers.
    static constexpr std::chrono::minutes kPageDeadline{4};

    int port() const { return port_; }

    httplib::Client client() const
    {
        httplib::Client c("127.0.0.1", port_);
        // Longer than any page wait: the still-working page comes first.
        c.set_read_timeout(std::chrono::duration_cast<std::chrono::seconds>(kPageDeadline).count(), 0);
        c.set_default_headers({{"Cookie", browserCookie()}});
        return c;
    }

    // Starts a session (with a query such as "?username=..."); answers its id.
    std::string newSession(const std::string& query = {}) const
    {
        auto res = client().Get(("/" + query).c_str());
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 303);
        return idOf(res->get_header_value("Location"));
    }

    std::string page(const std::string& id) const
    {
        std::string address = "/s/" + id + "/";
        auto res = settle(client().Get(address.c_str()), address, true);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200) << res->body;
        return res->body;
    }

    // The page a browser lands on from the start address, following the
    // redirects (also the one a link login answers with).
    std::string landing(const std::string& query) const
    {
        std::string address = "/" + query;
        auto res = settle(client().Get(address.c_str()), address, true);
        EXPECT_TRUE(res && res->status == 200);
        return res ? res->body : std::string();
    }

    httplib::Result post(const std::string& id, const httplib::Params& fields) const
    {
        return client().Post(("/s/" + id + "/").c_str(), fields);
    }

    // Posts an event of the control with the page's current serial and the
    // given inputs; answers the address the browser goes on to: the
    // Location of the answer, or where the still-working page led.
    std::string postEvent(const std::string& id, const std::string& control, const std::string& event,
                          httplib::Params inputs = {}) const
    {
        const std::string serial = serialOf(page(id));
        EXPECT_FALSE(serial.empty());
        inputs.emplace("_serial", serial);
        inputs.emplace("_control", control);
        inputs.emplace("_event", event);
        std::string address = "/s/" + id + "/";
        auto res = settle(post(id, inputs), address, false);
        EXPECT_TRUE(res);
        if (!res)
            return {};
        if (res->status == 303)
            return res->get_header_value("Location");
        // The post outlasted the page wait and the reload shows the page: its
        // form names the session's address, which its script puts in the bar.
        EXPECT_EQ(res->status, 200) << res->body;
        const std::string action = actionOf(res->body);
        return action.empty() ? address : action;
    }

    std::string click(const std::string& id, const std::string& control, httplib::Params inputs = {}) const
    {
        return postEvent(id, control, "click", std::move(inputs));
    }

    // The answer a browser ends on from res: it loads the still-working
    // page's refresh address until another answer comes and, with redirects,
    // follows those within this server (as many as a browser does); address:
    // the last one loaded. The reload goes at once rather than after the
    // refresh's delay, since the server holds it for its page wait anyway.
    httplib::Result settle(httplib::Result res, std::string& address, bool redirects) const
    {
        auto c = client();
        const auto deadline = std::chrono::steady_clock::now() + kPageDeadline;
        int redirectsLeft = redirects ? 20 : 0;
        while (res && std::chrono::steady_clock::now() < deadline) {
            std::string next = refreshOf(res->body);
            if (res->status == 303 && redirectsLeft-- > 0)
                next = res->get_header_value("Location");
            else if (res->status != 200 || !has(res->body, kStillWorkingNotice))
                break;
            if (next.empty() || next[0] != '/') {
                ADD_FAILURE() << "no address on this server to go on to: " << res->body;
                break;
            }
            address = next;
            res = c.Get(address.c_str());
        }
        EXPECT_FALSE(res && res->status == 200 && has(res->body, kStillWorkingNotice))
            << address << " still works after " << kPageDeadline.count() << " minutes";
        return res;
    }

    // The address the still-working page's refresh loads; empty on another page.
    static std::string refreshOf(const std::string& html)
    {
        std::smatch m;
        return std::regex_search(html, m, std::regex(R"re(http-equiv="refresh" content="\d+;url=([^"]+)")re"))
            ? m[1].str()
            : std::string();
    }

    // The address the page's form posts to.
    static std::string actionOf(const std::string& html)
    {
        std::smatch m;
        return std::regex_search(html, m, std::regex(R"re(<form id="vw-form" method="post" action="([^"]+)")re"))
            ? m[1].str()
            : std::string();
    }

    static std::string idOf(const std::string& location)
    {
        std::smatch m;
        return std::regex_match(location, m, std::regex("/s/([0-9a-f]{32})/")) ? m[1].str() : std::string();
    }

    static std::string serialOf(const std::string& html)
    {
        std::smatch m;
        return std::regex_search(html, m, std::regex(R"re(name="_serial" value="(\d+)")re")) ? m[1].str()
                                                                                         : std::string();
    }

    static bool shows(const std::string& html, const std::string& text) { return has(html, text); }
    static bool hasControl(const std::string& html, const std::string& name)
    {
        return shows(html, "id=\"" + name + "\"");
    }

    // The cookie of this client's browser, which the server binds its sessions to.
    std::string browserCookie() const { return std::string(kBrowserCookie) + "=" + browser_; }

protected:
    int port_ = 0;
    std::string browser_ = newSessionId().toStdString();
};

using PageBuilder = std::function<void(Page&)>;

inline ServerConfig loopbackConfig()
{
    ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.threads = 8;
    config.ioThreads = 2;
    return config;
}

// A server whose every session shows the page the builder makes.
class TestServer : public WebTestClient {
public:
    explicit TestServer(PageBuilder build, ServerConfig config = loopbackConfig())
        : server_(std::move(config), [build = std::move(build)](Session& s) {
              auto page = std::make_unique<Page>(s);
              build(*page);
              return page;
          })
    {
        port_ = server_.start();
    }

    Server& server() { return server_; }

private:
    Server server_;
};

} // namespace vornal::web::test
