/*
 * Wraps a Server that listens on a loopback port and gives each new Session a fresh Page, which
 * the test's builder fills in. The constructor starts the server at once, so the port and the
 * client helpers can be used right after construction. newSession expects a 303 redirect and takes
 * the session id from its Location header. page and post then use that id to reach the session's
 * page at /s/<id>/. serialOf reads the digits of the hidden _serial field from a page's HTML.
 */
#pragma once
// An in-process server on a free loopback port whose start page is built by
// the test, and a few client helpers.
#include "WebPage.h"
#include "WebServer.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace vornal::web::test {

using PageBuilder = std::function<void(Page&)>;

inline ServerConfig loopbackConfig()
{
    ServerConfig config;
    config.host = "127.0.0.1";
    // Port 0 leaves the choice of a free port to the server; start() returns the port actually
    // bound.
    config.port = 0;
    config.threads = 8;
    return config;
}

class TestServer {
public:
    explicit TestServer(PageBuilder build, ServerConfig config = loopbackConfig())
        : server_(std::move(config), [build = std::move(build)](Session& s) {
              // The builder runs once per session, so sessions never share a Page.
              auto page = std::make_unique<Page>(s);
              build(*page);
              return page;
          })
    {
        // Every helper builds its URL from port_, so the server must be started before any helper
        // is called.
        port_ = server_.start();
    }

    Server& server() { return server_; }
    int port() const { return port_; }

    httplib::Client client() const
    {
        // Each call makes a new client, so no connection state carries over from one helper call
        // to the next.
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(20, 0);
        return c;
    }

    // Starts a session and answers its id.
    std::string newSession(const std::string& query = {}) const
    {
        auto res = client().Get(("/" + query).c_str());
        // gtest's ASSERT macros cannot be used in a function that returns a value, so this uses
        // EXPECT and returns an empty id when there is no response.
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 303);
        return idOf(res->get_header_value("Location"));
    }

    std::string page(const std::string& id) const
    {
        auto res = client().Get(("/s/" + id + "/").c_str());
        EXPECT_TRUE(res);
        if (!res)
            return {};
        EXPECT_EQ(res->status, 200);
        return res->body;
    }

    httplib::Result post(const std::string& id, const httplib::Params& fields) const
    {
        return client().Post(("/s/" + id + "/").c_str(), fields);
    }

    static std::string idOf(const std::string& location)
    {
        std::smatch m;
        // regex_match must cover the whole header, so an absolute URL or an id that is not exactly
        // 32 hex digits gives an empty string.
        return std::regex_match(location, m, std::regex("/s/([0-9a-f]{32})/")) ? m[1].str() : std::string();
    }

    static std::string serialOf(const std::string& html)
    {
        std::smatch m;
        // Only the first _serial field in the HTML is taken.
        return std::regex_search(html, m, std::regex(R"re(name="_serial" value="(\d+)")re")) ? m[1].str()
                                                                                         : std::string();
    }

private:
    Server server_;
    int port_ = 0;
};

} // namespace vornal::web::test
