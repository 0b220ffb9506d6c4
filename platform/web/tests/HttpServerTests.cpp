/*
 * Tests the HTTP layer beneath the web sessions. parseHttpRequest is checked for decoding and for
 * refusals when a limit is broken. A running TestServer or Server is checked for body limits,
 * connection caps in total and per client address, and forwarded clients behind a trusted proxy.
 * It is also checked for idle keep-alive connections, timeouts, stop, HEAD and refused transfer
 * codings. RawConnection writes bytes by hand, so tests can send partial, pipelined or malformed
 * requests and read the status and headers back. Several tests poll server().connections() in 1 ms
 * steps, up to 5000 times, because the server only counts an opened or closed connection a moment
 * after the client acts.
 */
#include "HttpMessage.h"
#include "RawConnection.h"
#include "WebInputs.h"
#include "WebLabels.h"
#include "WebTestServer.h"

#include <thread>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace std::chrono_literals;

namespace {

// A raw GET that asks to keep the connection open. The Cookie line is added only when a cookie is
// given, and the final empty line ends the header.
std::string keepAliveGet(const std::string& path, const std::string& cookie = {})
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
        + (cookie.empty() ? std::string() : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// The Content-Length line of an answer.
std::string lengthOf(const std::string& answer)
{
    // Returns the whole Content-Length line up to its CRLF, or empty when the header is absent.
    // Callers compare these lines as text.
    const std::size_t at = answer.find("Content-Length:");
    return at == std::string::npos ? std::string() : answer.substr(at, answer.find("\r\n", at) - at);
}

} // namespace

TEST(HttpRequestParser, DecodesRequestsAndRefusesWhatBreaksTheLimits)
{
    // The limits are tiny, so short literals cross them. For example, 80 'a's pass the
    // 60-character URI cap, and a 400-byte filler passes the 300-byte header cap.
    HttpLimits limits;
    limits.maxHeaderBytes = 300;
    limits.maxUriLength = 60;
    limits.maxBodyBytes = 20;
    struct Case {
        const char* name;
        std::string bytes;
        int refusal; // 0: parsed; -1: waits for more
    };
    // A Content-Length of 21 is one byte over the 20-byte limit and is refused from the header
    // alone, before any body arrives. The two 0x10 chunks total 32 bytes and are refused even
    // though each one alone would fit. Only a single chunked coding, in any letter case, frames a
    // body.
    const std::vector<Case> cases = {
        {"get", "GET /s/a%20b/?x=1+2&y=%C3%A9&z HTTP/1.1\r\nHost: h\r\n\r\n", 0},
        {"form post", "POST /s/id/ HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 15\r\n\r\na=1&b=x%26y&c=+",
         0},
        {"chunked post", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0},
        {"header cut short", "GET / HTTP/1.1\r\nHost: h\r\n", -1},
        {"body cut short", "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", -1},
        {"not http", "HELLO\r\n\r\n", 400},
        {"bad header", "GET / HTTP/1.1\r\nNo colon here\r\n\r\n", 400},
        {"long address", "GET /" + std::string(80, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"large headers", "GET / HTTP/1.1\r\nX-Filler: " + std::string(400, 'x') + "\r\n\r\n", 431},
        {"declared body too large", "POST / HTTP/1.1\r\nContent-Length: 21\r\n\r\n", 413},
        {"chunked coding in capitals", "POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n0\r\n\r\n", 0},
        {"coding xchunked", "POST / HTTP/1.1\r\nTransfer-Encoding: xchunked\r\n\r\n", 400},
        {"coding chunked twice", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked, chunked\r\n\r\n", 400},
        {"coding gzip", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
        {"coding identity", "POST / HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n", 400},
        {"coding in two fields",
         "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"chunked body too large",
         "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n",
         413},
    };
    // A positive refusal must match the status and give no request. A negative one must leave the
    // parse incomplete. Zero must give a request that consumed every byte, leaving nothing to be
    // read as a following request.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const HttpParseResult r = parseHttpRequest(k.bytes, limits);
        if (k.refusal > 0) {
            EXPECT_EQ(r.refusal, k.refusal);
            EXPECT_FALSE(r.request);
        } else if (k.refusal < 0) {
            EXPECT_FALSE(r.complete());
        } else {
            ASSERT_TRUE(r.request);
            EXPECT_EQ(r.consumed, k.bytes.size());
        }
    }

    // The path is percent-decoded and '+' in the query becomes a space. The bare key z gets an
    // empty value, and header lookup ignores the case of the name.
    const HttpRequest get = *parseHttpRequest(cases[0].bytes, limits).request;
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.path, "/s/a b/");
    EXPECT_EQ(get.query, (HttpFields{{"x", "1 2"}, {"y", "\xC3\xA9"}, {"z", ""}}));
    EXPECT_EQ(get.header("host"), "h");
    EXPECT_TRUE(get.form().empty());
    const HttpRequest post = *parseHttpRequest(cases[1].bytes, limits).request;
    EXPECT_EQ(post.form(), (HttpFields{{"a", "1"}, {"b", "x&y"}, {"c", " "}}));
    EXPECT_EQ(parseHttpRequest(cases[2].bytes, limits).request->body, "hello");
    // Malformed escapes stay as written, the empty pair between && is dropped, and %2B gives a
    // literal plus while '+' gives a space.
    EXPECT_EQ(parseUrlEncoded("a=%zz&b=100%&&c=%2B+"), (HttpFields{{"a", "%zz"}, {"b", "100%"}, {"c", "+ "}}));
}

TEST(HttpServer, AcceptsAFormUpToTheBodyLimitAndAnswersAPageOverIt)
{
    TestServer ts([](Page& p) {
        auto* edit = p.add<Edit>("edText");
        auto* out = p.add<Label>("lblLength");
        p.add<Button>("btnGo")->setOnClick([edit, out] { out->setText(QString::number(edit->text().size())); });
    });
    const std::string id = ts.newSession();
    const std::string serial = TestServer::serialOf(ts.page(id));
    // 60 * 1024 = 61440 characters, which the label echoes back as the length.
    httplib::Params fields{{"_serial", serial}, {"_control", "btnGo"}, {"_event", "click"},
                           {"edText", std::string(60 * 1024, 'x')}};
    auto res = ts.post(id, fields);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 303);
    EXPECT_TRUE(has(ts.page(id), ">61440<"));

    fields.erase("edText");
    // httplib::Params is a multimap, so the old field is erased first. Emplace alone would send
    // edText twice.
    fields.emplace("edText", std::string(70 * 1024, 'x'));
    res = ts.post(id, fields);
    ASSERT_TRUE(res);
    // 70 KB is past the 64 KB body limit. The answer is an HTML page, and the session keeps its
    // earlier state.
    EXPECT_EQ(res->status, 413);
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(has(res->body, "larger than the server accepts (64 KB)")) << res->body;
    // The session goes on.
    EXPECT_TRUE(has(ts.page(id), ">61440<"));
}

TEST(HttpServer, AnswersConnectionsOverTheCapWith503)
{
    // With a cap of 4, four connections that send nothing fill the server.
    ServerConfig config = loopbackConfig();
    config.maxConnections = 4;
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText("served"); }, config);
    std::vector<RawConnection> held;
    for (int i = 0; i < 4; ++i)
        held.emplace_back(ts.port());
    for (int i = 0; i < 5000 && ts.server().connections() < 4; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(ts.server().connections(), 4u);

    // The fifth connection gets a 503 busy page and is then closed.
    RawConnection extra(ts.port());
    ASSERT_TRUE(extra.send(keepAliveGet("/vw/app.css")));
    const std::string busy = extra.readAnswer();
    EXPECT_EQ(RawConnection::status(busy), 503);
    EXPECT_TRUE(has(busy, "The server is busy; please try again later."));
    EXPECT_TRUE(extra.closedWithin(5s));

    // A held connection is still served, and freed places take new ones (two:
    // the client closes each connection, the server notices a moment later).
    ASSERT_TRUE(held[0].send(keepAliveGet("/vw/app.css")));
    EXPECT_EQ(RawConnection::status(held[0].readAnswer()), 200);
    // Destroying two RawConnections closes them. The wait until at most two remain makes room for
    // the connections newSession opens.
    held.pop_back();
    held.pop_back();
    for (int i = 0; i < 5000 && ts.server().connections() > 2; ++i)
        std::this_thread::sleep_for(1ms);
    const std::string id = ts.newSession();
    EXPECT_TRUE(has(ts.page(id), "served"));
}

// The limit is 10 per address out of 30 in total. The 30 extra connections from the same address
// are all closed at accept, even though the total cap alone would allow 20 more.
TEST(HttpServer, OneAddressPastItsConnectionLimitIsRefusedAtAcceptWhileAnotherIsServed)
{
    ServerConfig config = loopbackConfig();
    config.maxConnections = 30;
    config.maxConnectionsPerAddress = 10;
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText("served"); }, config);
    // One client opens more connections than the whole server takes, and sends nothing.
    std::vector<RawConnection> held, past;
    for (int i = 0; i < 10; ++i)
        held.emplace_back(ts.port());
    for (int i = 0; i < 5000 && ts.server().connections() < 10; ++i)
        std::this_thread::sleep_for(1ms);
    for (int i = 0; i < 30; ++i)
        past.emplace_back(ts.port());
    int closed = 0;
    for (RawConnection& c : past)
        closed += c.closedWithin(5s);
    EXPECT_EQ(closed, 30) << "the connections past its limit are closed at once";
    EXPECT_EQ(ts.server().connections(), 10u);

    // A client at a different local address is still served, because only the flooding address is
    // at its limit.
    RawConnection other(ts.port(), "127.0.0.2");
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.send(keepAliveGet("/vw/app.css")));
    EXPECT_EQ(RawConnection::status(other.readAnswer()), 200);
    // Its own held connections are served, and one it closes makes room for another.
    ASSERT_TRUE(held[0].send(keepAliveGet("/vw/app.css")));
    EXPECT_EQ(RawConnection::status(held[0].readAnswer()), 200);
    held.pop_back();
    for (int i = 0; i < 5000 && ts.server().connections() > 10; ++i)
        std::this_thread::sleep_for(1ms);
    RawConnection again(ts.port());
    ASSERT_TRUE(again.send(keepAliveGet("/vw/app.css")));
    EXPECT_EQ(RawConnection::status(again.readAnswer()), 200);
}

// A connection from a trusted proxy is not limited when accepted. Each request counts against the
// client it names in X-Forwarded-For, with a limit of 3 per client.
TEST(HttpServer, ABalancersConnectionsCountForTheClientsItForwards)
{
    ServerConfig config = loopbackConfig();
    config.trustedProxies = {"127.0.0.1"};
    config.maxConnectionsPerAddress = 3;
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText("served"); }, config);
    const auto forwardedGet = [](const std::string& client) {
        return "GET /vw/app.css HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Forwarded-For: " + client + "\r\n\r\n";
    };
    // The balancer's own connections are not limited; each counts for the client of its request.
    std::vector<RawConnection> fromBalancer;
    for (int i = 0; i < 6; ++i)
        fromBalancer.emplace_back(ts.port());
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The rightmost entry in the list is the client counted, as the later request naming it
        // alone shows. Connections 0 to 2 fit the limit of 3, and connections 3 and 4 get 503 and
        // are closed.
        ASSERT_TRUE(fromBalancer[std::size_t(i)].send(forwardedGet("10.1.1.1, 203.0.113.7")));
        const std::string answer = fromBalancer[std::size_t(i)].readAnswer();
        if (i < 3) {
            EXPECT_EQ(RawConnection::status(answer), 200);
        } else {
            EXPECT_EQ(RawConnection::status(answer), 503);
            EXPECT_TRUE(has(answer, "as many connections open to this server as it may"));
            EXPECT_TRUE(fromBalancer[std::size_t(i)].closedWithin(5s));
        }
    }
    // A different forwarded client is counted apart and is served on the sixth connection.
    ASSERT_TRUE(fromBalancer[5].send(forwardedGet("203.0.113.8")));
    EXPECT_EQ(RawConnection::status(fromBalancer[5].readAnswer()), 200);
    // A connection that next carries another client's request moves to that client.
    ASSERT_TRUE(fromBalancer[0].send(forwardedGet("203.0.113.8")));
    EXPECT_EQ(RawConnection::status(fromBalancer[0].readAnswer()), 200);
    RawConnection freed(ts.port());
    ASSERT_TRUE(freed.send(forwardedGet("203.0.113.7")));
    EXPECT_EQ(RawConnection::status(freed.readAnswer()), 200);
}

TEST(HttpServer, IdleKeepAliveConnectionsHoldNoThread)
{
    // Only 4 worker threads for 384 connections. If an idle keep-alive connection held a thread,
    // the 16 parallel sessions below could not be served.
    ServerConfig config = loopbackConfig();
    config.threads = 4;
    config.ioThreads = 2;
    TestServer ts([](Page& p) { p.add<Label>("lbl")->setText(p.session().id()); }, config);

    // 64 browsers, six connections each, every one served once and then left open.
    std::vector<RawConnection> idle;
    for (int browser = 0; browser < 64; ++browser) {
        const std::string id = ts.newSession();
        for (int c = 0; c < 6; ++c) {
            idle.emplace_back(ts.port());
            // Each browser's first connection asks for its session page, and the other five fetch
            // the stylesheet.
            ASSERT_TRUE(idle.back().send(keepAliveGet(c == 0 ? "/s/" + id + "/" : "/vw/app.css", ts.browserCookie())));
        }
    }
    for (RawConnection& c : idle)
        ASSERT_EQ(RawConnection::status(c.readAnswer()), 200);
    EXPECT_GE(ts.server().connections(), 64u * 6u);

    // Other sessions are served meanwhile, in parallel.
    std::vector<std::thread> others;
    std::atomic<int> served{0};
    for (int i = 0; i < 16; ++i)
        others.emplace_back([&] {
            const std::string id = ts.newSession();
            if (has(ts.page(id), ">" + id + "<"))
                ++served;
        });
    for (std::thread& t : others)
        t.join();
    EXPECT_EQ(served, 16);

    // The idle connections are still usable.
    for (std::size_t i = 0; i < idle.size(); i += 37) {
        ASSERT_TRUE(idle[i].send(keepAliveGet("/vw/app.js")));
        EXPECT_EQ(RawConnection::status(idle[i].readAnswer()), 200);
    }
}

TEST(HttpServer, ClosesAConnectionThatDoesNotFinishItsRequestInTime)
{
    ServerConfig config = loopbackConfig();
    // Both timeouts are 300 ms, and the 10 s waits below leave a wide margin for the close.
    config.readTimeout = 300ms;
    config.keepAliveTimeout = 300ms;
    TestServer ts([](Page&) {}, config);
    RawConnection slow(ts.port());
    // The header lacks its final empty line, so the request never completes and the read timeout
    // closes it.
    ASSERT_TRUE(slow.send("GET /vw/app.css HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    EXPECT_TRUE(slow.closedWithin(10s));

    RawConnection idle(ts.port());
    // A completed keep-alive request is answered, and the connection is then closed once it has
    // stayed idle past keepAliveTimeout.
    ASSERT_TRUE(idle.send(keepAliveGet("/vw/app.css")));
    EXPECT_EQ(RawConnection::status(idle.readAnswer()), 200);
    EXPECT_TRUE(idle.closedWithin(10s));
}

TEST(HttpServer, StopEndsOpenConnections)
{
    ServerConfig config = loopbackConfig();
    // A Server is built directly so the test itself can call stop while connections are open.
    Server server(config, [](Session& s) { return std::make_unique<Page>(s); });
    const int port = server.start();
    RawConnection idle(port);
    ASSERT_TRUE(idle.send(keepAliveGet("/vw/app.css")));
    ASSERT_EQ(RawConnection::status(idle.readAnswer()), 200);
    RawConnection halfway(port);
    // Half a request is sent, so stop must also end a connection still waiting for its header.
    ASSERT_TRUE(halfway.send("GET / HTTP/1.1\r\n"));
    server.stop();
    EXPECT_TRUE(idle.closedWithin(5s));
    EXPECT_TRUE(halfway.closedWithin(5s));
    EXPECT_EQ(server.connections(), 0u);
}

TEST(HttpServer, HeadIsAnsweredAsGetWithoutTheBody)
{
    TestServer ts([](Page&) {});
    for (const std::string path : {"/vw/app.css", "/"}) {
        SCOPED_TRACE(path);
        RawConnection c(ts.port());
        ASSERT_TRUE(c.send(keepAliveGet(path, ts.browserCookie())));
        const std::string get = c.readAnswer();
        // HEAD is made from the GET text by replacing its first three characters. readHeader reads
        // only the header, and Content-Length must match the GET's.
        ASSERT_TRUE(c.send("HEAD" + keepAliveGet(path, ts.browserCookie()).substr(3)));
        const std::string head = c.readHeader();
        EXPECT_EQ(RawConnection::status(head), RawConnection::status(get));
        EXPECT_EQ(lengthOf(head), lengthOf(get)) << "the length GET has";
        // No body follows: the next answer on the connection starts right away.
        ASSERT_TRUE(c.send(keepAliveGet("/vw/app.css")));
        EXPECT_EQ(RawConnection::status(c.readAnswer()), 200);
    }
    RawConnection put(ts.port());
    ASSERT_TRUE(put.send("PUT / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"));
    const std::string refused = put.readAnswer();
    // PUT is refused with 405, and the Allow header names the three accepted methods.
    EXPECT_EQ(RawConnection::status(refused), 405);
    EXPECT_TRUE(has(refused, "Allow: GET, HEAD, POST"));
}

TEST(HttpServer, AnHttp10RequestWithATransferCodingClosesAfterItsAnswer)
{
    TestServer ts([](Page&) {});
    const std::string next = keepAliveGet("/vw/app.css");
    for (const std::string version : {"1.0", "1.1"}) {
        SCOPED_TRACE(version);
        RawConnection c(ts.port());
        // The chunked POST and a pipelined GET go out in one send. Under HTTP/1.1 the GET is
        // served after the POST's 404, but under 1.0 the connection closes and the GET gets no
        // answer.
        ASSERT_TRUE(c.send("POST /vw/app.js HTTP/" + version + "\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                           "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + next));
        EXPECT_EQ(RawConnection::status(c.readAnswer()), 404);
        if (version == "1.0") {
            EXPECT_TRUE(c.closedWithin(10s));
            EXPECT_EQ(c.readAnswer(1ms), "") << "the request after it is not served";
        } else {
            EXPECT_EQ(RawConnection::status(c.readAnswer()), 200);
        }
    }
}

TEST(HttpServer, RefusesABodyFramedByAnythingButOneChunkedCodingAndCloses)
{
    TestServer ts([](Page&) {});
    // The body carries a whole second request that a server reading no body
    // would answer on the same connection.
    const std::string smuggled = keepAliveGet("/vw/app.css");
    // Each coding is refused with 400 and the connection closed. The GET carried in the body is
    // therefore never answered as a request of its own.
    for (const std::string coding : {"xchunked", "chunked, chunked", "gzip", "identity"}) {
        SCOPED_TRACE(coding);
        RawConnection c(ts.port());
        ASSERT_TRUE(c.send("POST /vw/app.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                           "Transfer-Encoding: " + coding + "\r\n\r\n" + smuggled));
        EXPECT_EQ(RawConnection::status(c.readAnswer()), 400);
        EXPECT_TRUE(c.closedWithin(10s));
        EXPECT_EQ(c.readAnswer(1ms), "");
    }
}
