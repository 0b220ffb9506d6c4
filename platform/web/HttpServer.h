#pragma once
// The HTTP/1.1 layer of the web server, on Boost.Beast: connections are served
// asynchronously on a few I/O threads, so an idle keep-alive connection costs
// no thread. A request reaches the handler on an I/O thread; the handler
// answers at once or later from any thread through its HttpReply.
#include "HttpMessage.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vornal::web {

struct HttpServerConfig {
    std::string host = "0.0.0.0";
    int port = 8080; // 0 picks a free port; start() answers it
    int ioThreads = 0; // 0: one per core
    HttpLimits limits;
    std::size_t maxConnections = 10000; // more are answered 503 and closed
    // Connections of one client address; more are closed as they are
    // accepted. A trusted balancer's connections count for the client each
    // request names, and one past that client's limit is answered 503 and closed.
    std::size_t maxConnectionsPerAddress = 1000;
    // Load balancers whose X-Forwarded-For (its last address) names the
    // client; from any other address that header is ignored.
    std::vector<std::string> trustedProxies;
    int backlog = 1024;
    std::chrono::milliseconds readTimeout = std::chrono::seconds(10);  // a request once it has begun
    std::chrono::milliseconds writeTimeout = std::chrono::seconds(10); // an answer
    std::chrono::milliseconds keepAliveTimeout = std::chrono::seconds(30); // idle between requests
    HttpFields defaultHeaders; // on every answer
};

namespace detail {
struct ReplyState;
}

// The answer to one request. Only the first answer counts; the others are dropped.
class HttpReply {
public:
    explicit HttpReply(std::shared_ptr<detail::ReplyState> state) : state_(std::move(state)) {}
    // Callable from any thread; answers whether this was the first answer.
    bool send(HttpResponse response) const;
    // Sends the fallback unless an answer comes within the wait.
    void sendAfter(std::chrono::milliseconds wait, HttpResponse fallback) const;
    bool answered() const;

private:
    std::shared_ptr<detail::ReplyState> state_;
};

using HttpHandler = std::function<void(HttpRequest&&, HttpReply)>;

class HttpServer {
public:
    HttpServer(HttpServerConfig config, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds, listens and starts the I/O threads; answers the port. Throws
    // vornal::Exception when the address cannot be bound.
    int start();
    // Closes the listener and every connection and joins the I/O threads.
    // Answers sent later are dropped; the object may be started again.
    void stop();
    bool isRunning() const;
    int port() const;
    // Connections open now, not counting those refused as over the cap.
    std::size_t connections() const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace vornal::web
