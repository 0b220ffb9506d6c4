/*
 * Serves HTTP/1.x on one accepted socket: read a header, send 100 Continue if asked, read the
 * body, hand the request to the hub's handler, write one answer, then read the next request or
 * linger and close. Each step is an async operation whose handler holds a shared pointer to the
 * connection. While the handler owns a request, the connection keeps itself alive in self_ until
 * answer or close drops it. The hub, under its mutex, tracks open connections and per-address
 * counts, which the destructor gives back. Unreadable or oversized requests get a small HTML
 * refusal page, then the connection closes.
 */
#include "HttpConnection.h"

#include "ClientAddress.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <QDebug>

namespace vornal::web::detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// How long a refused client may go on sending before the connection closes.
constexpr auto kLingerTime = std::chrono::seconds(2);
// Sent raw, ahead of the real answer, to a client that waits with Expect: 100-continue before
// sending its body.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// The 413 text gives the body limit in whole KB, rounded down: a 1,000,000 byte limit shows as 976
// KB. No-store keeps the refusal out of caches.
HttpResponse refusalPage(int status, const HttpLimits& limits)
{
    std::string title;
    std::string text;
    switch (status) {
    case 413:
        title = "Request too large";
        text = "The form you sent is larger than the server accepts (" + std::to_string(limits.maxBodyBytes / 1024) +
               " KB). Go back and send less.";
        break;
    case 414:
        title = "Address too long";
        text = "The address is longer than the server accepts.";
        break;
    case 431:
        title = "Request headers too large";
        text = "The request headers are larger than the server accepts.";
        break;
    case 503:
        title = "Too many connections";
        text = "Your address has as many connections open to this server as it may. Close some and try again.";
        break;
    case 505:
        title = "HTTP version not supported";
        text = "The server speaks HTTP/1.0 and HTTP/1.1.";
        break;
    default:
        title = "Bad request";
        text = "The server cannot read this request.";
        break;
    }
    HttpResponse r = HttpResponse::html(status, "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                                                    "</title></head><body><h1>" + title + "</h1><p>" + text +
                                                    "</p></body></html>\n");
    r.set("Cache-Control", "no-store");
    return r;
}

// Beast's HTTP errors share one category, reached here through bad_target. In that category,
// end_of_stream and partial_message mean the client stopped sending, not that it sent something
// unreadable.
bool isParseError(const beast::error_code& error)
{
    return &error.category() == &http::make_error_code(http::error::bad_target).category() &&
           error != http::error::end_of_stream && error != http::error::partial_message;
}

} // namespace

// Call with the hub's mutex held. operator[] inserts a zero count for a new address; if that
// address is refused at once (a limit of zero), the entry is erased so refusals leave no empty
// entries.
bool ConnectionHub::takePlaceLocked(const std::string& client)
{
    std::size_t& count = byAddress[client];
    if (count >= config.maxConnectionsPerAddress) {
        if (count == 0)
            byAddress.erase(client);
        return false;
    }
    ++count;
    return true;
}

// Call with the mutex held. Drops one count and removes the address when its count reaches zero.
void ConnectionHub::leavePlaceLocked(const std::string& client)
{
    if (auto it = byAddress.find(client); it != byAddress.end() && --it->second == 0)
        byAddress.erase(it);
}

// open holds weak pointers. Connections already being destroyed fail to lock and are skipped, so
// each one returned stays alive while the caller holds it.
std::vector<std::shared_ptr<Connection>> ConnectionHub::all()
{
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<Connection>> live;
    for (const auto& [raw, weak] : open)
        if (auto c = weak.lock())
            live.push_back(std::move(c));
    return live;
}

// Errors from setting no_delay or reading the remote endpoint are ignored; without an endpoint,
// peer_ keeps its default value.
Connection::Connection(net::ip::tcp::socket socket, ConnectionHub& hub, bool overCap, std::string place)
    : stream_(std::move(socket)), hub_(hub), overCap_(overCap), place_(std::move(place))
{
    beast::error_code ignored;
    // Answers go out at once instead of waiting for the client's acknowledgement.
    stream_.socket().set_option(net::ip::tcp::no_delay(true), ignored);
    const auto peer = stream_.socket().remote_endpoint(ignored);
    if (!ignored)
        peer_ = Unmapped(peer.address());
}

// Runs when the last shared pointer is released. Only connections within the cap were counted, and
// an empty place_ means no per-address count is held.
Connection::~Connection()
{
    std::lock_guard lock(hub_.mutex);
    hub_.open.erase(this);
    if (!overCap_)
        hub_.counted--;
    if (!place_.empty())
        hub_.leavePlaceLocked(place_);
}

void Connection::start()
{
    // Over the cap, the connection answers 503 with Retry-After 10 and closes without reading any
    // request.
    if (overCap_) {
        HttpResponse busy = HttpResponse::text(503, "The server is busy; please try again later.\n");
        busy.set("Retry-After", "10");
        write(std::move(busy), false);
        return;
    }
    readHeader();
}

void Connection::readHeader()
{
    // Each request gets a fresh parser with the configured limits. The first request waits under
    // the read timeout; later ones wait idle under the keep-alive timeout.
    head_ = false;
    parser_.emplace();
    limitParser(*parser_, hub_.config.limits);
    stream_.expires_after(firstRequest_ ? hub_.config.readTimeout : hub_.config.keepAliveTimeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](const beast::error_code& error, std::size_t) {
                                self->onHeader(error);
                            });
}

// Returns true when the caller must stop: the connection is already closed, or the error has been
// handled by refusing (parse errors) or closing (anything else).
bool Connection::readFailed(const beast::error_code& error)
{
    if (closed_)
        return true;
    if (!error)
        return false;
    if (isParseError(error))
        refuse(refusalOfError(error));
    else
        close(); // the client went away or was too slow
    return true;
}

void Connection::onHeader(const beast::error_code& error)
{
    if (readFailed(error))
        return;
    // Set before any refusal, so a refusal to HEAD also goes out without a body.
    head_ = parser_->get().method() == http::verb::head;
    if (const int refusal = refusalOfHeader(*parser_, hub_.config.limits)) {
        refuse(refusal);
        return;
    }
    // The 100 Continue is written under the write timeout; if that write fails, the connection
    // closes instead of reading a body.
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
        stream_.expires_after(hub_.config.writeTimeout);
        net::async_write(stream_, net::buffer(kContinue.data(), kContinue.size()),
                         [self = shared_from_this()](const beast::error_code& e, std::size_t) {
                             if (e)
                                 self->close();
                             else
                                 self->readBody();
                         });
        return;
    }
    readBody();
}

void Connection::readBody()
{
    // The parser is done right after the header when the message has no body, so onBody runs at
    // once with no error.
    if (parser_->is_done()) {
        onBody({});
        return;
    }
    stream_.expires_after(hub_.config.readTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](const beast::error_code& error, std::size_t) {
        self->onBody(error);
    });
}

void Connection::onBody(const beast::error_code& error)
{
    if (readFailed(error))
        return;
    const auto& message = parser_->get();
    // An HTTP/1.0 message with a transfer coding may be framed otherwise by
    // a front end: the connection closes after the answer (RFC 9112 6.1).
    keepAlive_ = message.keep_alive() &&
                 !(message.version() == 10 && message.find(http::field::transfer_encoding) != message.end());
    HttpRequest request = toRequest(parser_->release());
    parser_.reset();
    request.remoteAddress = ClientAddress(peer_, request.headers, hub_.trusted);
    // When the request names a client other than the current place, the connection's count moves
    // to that client. If the client already has the maximum, the request is refused with 503 and
    // no place is held.
    if (request.remoteAddress != place_) {
        // A balancer's connection counts for the client of its request.
        bool placed;
        {
            std::lock_guard lock(hub_.mutex);
            if (!place_.empty())
                hub_.leavePlaceLocked(place_);
            placed = hub_.takePlaceLocked(request.remoteAddress);
            place_ = placed ? request.remoteAddress : std::string();
        }
        if (!placed) {
            refuse(503);
            return;
        }
    }
    // No timeout while the handler works; answer, the fallback timer or close ends the wait.
    stream_.expires_never();

    // The reply state holds only a weak pointer to the connection, while self_ keeps the
    // connection alive until answer or close releases it.
    auto state = std::make_shared<ReplyState>();
    state->connection = weak_from_this();
    state->gate = hub_.gate;
    pending_ = state;
    self_ = shared_from_this();
    // A throwing handler gets a 500 through the same reply state; the message of a std::exception
    // is also logged.
    try {
        hub_.handler(std::move(request), HttpReply(state));
    } catch (const std::exception& e) {
        qWarning("web: the request handler failed: %s", e.what());
        HttpReply(state).send(HttpResponse::text(500, "Internal server error"));
    } catch (...) {
        HttpReply(state).send(HttpResponse::text(500, "Internal server error"));
    }
}

// Only the first answer per request is written: pending_ is cleared here, so later answers and a
// firing fallback do nothing. Destroying the fallback timer cancels its wait.
void Connection::answer(HttpResponse response)
{
    if (closed_ || !pending_)
        return;
    pending_.reset();
    fallbackTimer_.reset();
    const auto keep = std::move(self_); // the write holds the connection from here
    write(std::move(response), keepAlive_);
}

// If the handler has not answered within wait, the fallback is sent through the pending reply
// state. A later call replaces the timer, and answer or close drops it.
void Connection::answerAfter(std::chrono::milliseconds wait, HttpResponse fallback)
{
    if (closed_ || !pending_)
        return;
    fallbackTimer_ = std::make_unique<net::steady_timer>(stream_.get_executor(), wait);
    fallbackTimer_->async_wait([self = shared_from_this(), state = pending_,
                                fallback = std::move(fallback)](const beast::error_code& error) mutable {
        if (!error)
            HttpReply(state).send(std::move(fallback));
    });
}

// A refusal always closes after it is written, even on a keep-alive connection.
void Connection::refuse(int status)
{
    keepAlive_ = false;
    write(refusalPage(status, hub_.config.limits), false);
}

// Default headers are set first so the response's own headers override them; a non-empty
// contentType overrides both.
void Connection::write(HttpResponse r, bool keepAlive)
{
    response_ = std::make_unique<http::response<http::string_body>>(http::int_to_status(unsigned(r.status)), 11);
    auto& m = *response_;
    for (const auto& [name, value] : hub_.config.defaultHeaders)
        m.set(name, value);
    for (const auto& [name, value] : r.headers)
        m.set(name, value);
    if (!r.contentType.empty())
        m.set(http::field::content_type, r.contentType);
    m.body() = std::move(r.body);
    m.keep_alive(keepAlive);
    // prepare_payload sets Content-Length from the full body before HEAD clears it, so a HEAD
    // answer carries the length GET would have.
    m.prepare_payload();
    // The answer to HEAD is that of GET without its body; its length stays.
    if (head_)
        m.body().clear();
    stream_.expires_after(hub_.config.writeTimeout);
    http::async_write(stream_, m, [self = shared_from_this(), keepAlive](const beast::error_code& error, std::size_t) {
        self->onWritten(error, keepAlive);
    });
}

// After a write error or a close during the write, the connection closes. Without keep-alive it
// lingers; otherwise it waits for the next request under the keep-alive timeout.
void Connection::onWritten(const beast::error_code& error, bool keepAlive)
{
    response_.reset();
    if (error || closed_) {
        close();
        return;
    }
    if (!keepAlive) {
        linger();
        return;
    }
    firstRequest_ = false;
    readHeader();
}

// Half-closes and reads what the client still sends, so that closing does not
// reset the connection before the client has read the answer.
void Connection::linger()
{
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
    // When this timeout fires, the pending read fails and close runs.
    stream_.expires_after(kLingerTime); // for the whole drain
    drainRest();
}

// Reads into drain_ and throws the data away, repeating until an error, end of stream or the
// linger timeout.
void Connection::drainRest()
{
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this()](const beast::error_code& error, std::size_t) {
        if (error)
            self->close();
        else
            self->drainRest();
    });
}

// Does nothing on a second call. self_ is moved into a local so the connection lives to the end of
// this call, even if self_ was its last owner.
void Connection::close()
{
    if (closed_)
        return;
    closed_ = true;
    const auto keep = std::move(self_);
    pending_.reset();
    fallbackTimer_.reset();
    beast::error_code ignored;
    stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

} // namespace vornal::web::detail
