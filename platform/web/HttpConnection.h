#pragma once
// One client connection of the HTTP layer and the server state it shares.
#include "HttpParse.h"
#include "HttpServer.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>

#include <mutex>
#include <unordered_map>

namespace vornal::web::detail {

class Connection;

// Lets answers from other threads reach the connections while the I/O runs.
struct ReplyGate {
    std::mutex mutex;
    bool open = true;
};

struct ReplyState {
    std::mutex mutex;
    bool answered = false;
    std::weak_ptr<Connection> connection;
    std::shared_ptr<ReplyGate> gate;
};

// What the connections of one running server share.
struct ConnectionHub {
    const HttpServerConfig& config;
    const HttpHandler& handler;
    std::shared_ptr<ReplyGate> gate;
    std::mutex mutex;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> open;
    std::size_t counted = 0; // open connections within the cap
    std::vector<boost::asio::ip::address> trusted; // the balancers
    std::unordered_map<std::string, std::size_t> byAddress; // counted connections by client

    std::vector<std::shared_ptr<Connection>> all();
    // Under the lock: one more connection of the client, unless it has its
    // limit already; the other gives its place up.
    bool takePlaceLocked(const std::string& client);
    void leavePlaceLocked(const std::string& client);
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    // A connection over the cap only answers 503 and closes. The place is
    // the client address it counts for (taken), empty for none yet.
    Connection(boost::asio::ip::tcp::socket socket, ConnectionHub& hub, bool overCap, std::string place);
    ~Connection();

    void start();
    boost::asio::any_io_executor executor() { return stream_.get_executor(); }
    // On the connection's strand.
    void answer(HttpResponse response);
    void answerAfter(std::chrono::milliseconds wait, HttpResponse fallback);
    // Ends the connection at once; on the strand, or once no I/O thread runs.
    void close();

private:
    // Ends a failed read: a malformed request is refused, anything else closes.
    bool readFailed(const boost::beast::error_code& error);
    void readHeader();
    void onHeader(const boost::beast::error_code& error);
    void readBody();
    void onBody(const boost::beast::error_code& error);
    void refuse(int status);
    void write(HttpResponse response, bool keepAlive);
    void onWritten(const boost::beast::error_code& error, bool keepAlive);
    void linger();
    void drainRest();

    boost::beast::tcp_stream stream_;
    ConnectionHub& hub_;
    const bool overCap_;
    boost::beast::flat_buffer buffer_;
    std::optional<RequestParser> parser_;
    boost::asio::ip::address peer_;
    std::string place_; // guarded by the hub's lock
    bool firstRequest_ = true;
    bool keepAlive_ = false;
    bool head_ = false; // the request is a HEAD
    bool closed_ = false;
    // Held while the handler owes an answer.
    std::shared_ptr<Connection> self_;
    std::shared_ptr<ReplyState> pending_;
    std::unique_ptr<boost::asio::steady_timer> fallbackTimer_;
    std::unique_ptr<boost::beast::http::response<boost::beast::http::string_body>> response_;
    std::array<char, 4096> drain_{};
};

} // namespace vornal::web::detail
