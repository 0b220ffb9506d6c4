/*
 * Table test of BrowserUrl over both wildcard hosts, the empty host, IPv4, IPv6 and a host name.
 */
#include "ServerAddress.h"

#include <gtest/gtest.h>

using namespace vornal::web;

TEST(BrowserUrl, WildcardHostsBecomeLocalhostAndIPv6GetsBrackets)
{
    const struct {
        const char* host;
        int port;
        const char* url;
    } cases[] = {
        {"0.0.0.0", 8080, "http://localhost:8080/"},
        {"::", 8080, "http://localhost:8080/"},
        {"", 80, "http://localhost:80/"},
        {"127.0.0.1", 9123, "http://127.0.0.1:9123/"},
        {"::1", 9123, "http://[::1]:9123/"},
        {"dash.example", 443, "http://dash.example:443/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserUrl(QString::fromLatin1(c.host), c.port), QString::fromLatin1(c.url)) << c.host;
}
