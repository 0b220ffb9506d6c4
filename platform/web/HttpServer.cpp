/*
 * Runs the server: start resolves and binds the listener, builds a Running with one
 * single-threaded io_context per I/O thread, and begins accepting. Accepted sockets are dealt to
 * the contexts in turn, checked against the per-client and total caps in the shared hub, and
 * handed to a Connection. HttpReply carries answers from any thread to the connection's executor
 * through its ReplyState. stop shuts the reply gate, stops and joins the I/O threads, and only
 * then closes the sockets; the control mutex serializes start, stop and the queries.
 */
#include "HttpServer.h"

#include "ClientAddress.h"
#include "Exception.h"
#include "HttpConnection.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <QDebug>
#include <QString>
#include <thread>

namespace vornal::web {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using detail::Connection;
using detail::ConnectionHub;
using detail::ReplyGate;
using detail::ReplyState;

bool HttpReply::send(HttpResponse response) const
{
    // The gate's lock is held across the check and the post, so stop cannot shut the gate in
    // between; it is always taken before the state's lock.
    std::lock_guard gate(state_->gate->mutex);
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->answered)
            return false;
        // Marked before posting, so any later send returns false even when this one is dropped.
        state_->answered = true;
        // The connection may already be gone; then the answer counts as given but goes nowhere.
        connection = state_->connection.lock();
    }
    // Once the gate is shut the I/O has stopped: the connection is only let go,
    // under the gate, before the server frees its sockets.
    if (connection && state_->gate->open)
        net::post(connection->executor(), [connection, response = std::move(response)]() mutable {
            connection->answer(std::move(response));
        });
    return true;
}

// Leaves answered unset, so a send after this still returns true.
void HttpReply::sendAfter(std::chrono::milliseconds wait, HttpResponse fallback) const
{
    std::lock_guard gate(state_->gate->mutex);
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->answered)
            return;
        connection = state_->connection.lock();
    }
    if (connection && state_->gate->open)
        net::post(connection->executor(), [connection, wait, fallback = std::move(fallback)]() mutable {
            connection->answerAfter(wait, std::move(fallback));
        });
}

bool HttpReply::answered() const
{
    std::lock_guard lock(state_->mutex);
    return state_->answered;
}

namespace {

// The I/O of one run of the server: one I/O context per thread, each serving
// its share of the connections, so that a connection's handlers all run on
// one thread without locks or hand-offs between threads. Members fall in
// reverse order, so the connections freed with the I/O contexts still find
// their hub.
struct Running {
    // The hub is filled in member order; the acceptor and the retry timer live on the first
    // context, so accept handlers run on its thread.
    Running(const HttpServerConfig& config, const HttpHandler& handler, int threads)
        : hub{config, handler, std::make_shared<ReplyGate>(), {}, {}, 0, ParseTrustedProxies(config.trustedProxies), {}},
          contexts(ContextsOf(threads)),
          acceptor(*contexts.front()),
          retry(*contexts.front())
    {
    }

    static std::vector<std::unique_ptr<net::io_context>> ContextsOf(int threads)
    {
        std::vector<std::unique_ptr<net::io_context>> contexts;
        for (int i = 0; i < threads; ++i)
            contexts.push_back(std::make_unique<net::io_context>(1));
        return contexts;
    }

    ConnectionHub hub;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    tcp::acceptor acceptor;
    net::steady_timer retry;
    std::vector<std::thread> threads;
    std::size_t nextContext = 0; // of the next connection, in turn
    int port = 0;

    void accept()
    {
        // With 4 contexts, successive connections go to contexts 0, 1, 2, 3, 0, and so on.
        net::io_context& context = *contexts[nextContext++ % contexts.size()];
        acceptor.async_accept(context, [this](const boost::system::error_code& error, tcp::socket socket) {
            // Closing the acceptor in stop aborts the pending accept; then no new accept is
            // started.
            if (error == net::error::operation_aborted || !acceptor.is_open())
                return;
            if (error) {
                // Out of file handles, for one: try again shortly instead of spinning.
                qWarning("web: accepting a connection failed: %s", error.message().c_str());
                retry.expires_after(std::chrono::milliseconds(100));
                retry.async_wait([this](const boost::system::error_code& e) {
                    if (!e)
                        accept();
                });
                return;
            }
            // A client past its own limit is refused at once, before it costs
            // more than the accept; a balancer's connections count for the
            // clients their requests name.
            boost::system::error_code ignored;
            const auto peer = Unmapped(socket.remote_endpoint(ignored).address());
            // A trusted balancer gets an empty place, so its connections are not counted against
            // its own address here.
            const std::string place = IsTrusted(peer, hub.trusted) ? std::string() : peer.to_string();
            bool refused = false, overCap = false;
            {
                std::lock_guard lock(hub.mutex);
                // One lock covers the whole decision: at counted == maxConnections a connection is
                // over the cap, gives back the place it just took, and leaves counted unchanged.
                refused = !place.empty() && !hub.takePlaceLocked(place);
                overCap = !refused && hub.counted >= hub.config.maxConnections;
                if (overCap && !place.empty())
                    hub.leavePlaceLocked(place); // it only answers 503
                if (!refused && !overCap)
                    hub.counted++;
            }
            // A client past its limit is closed without any answer.
            if (refused) {
                socket.close(ignored);
                accept();
                return;
            }
            auto connection =
                std::make_shared<Connection>(std::move(socket), hub, overCap, overCap ? std::string() : place);
            {
                std::lock_guard lock(hub.mutex);
                // A weak pointer lets stop reach the live connections through all() without
                // keeping them alive.
                hub.open.emplace(connection.get(), connection);
            }
            net::post(connection->executor(), [connection] { connection->start(); });
            // Only one accept is ever pending; the next starts as each one ends.
            accept();
        });
    }
};

} // namespace

struct HttpServer::Impl {
    HttpServerConfig config;
    HttpHandler handler;
    mutable std::mutex control;
    std::unique_ptr<Running> running;
};

HttpServer::HttpServer(HttpServerConfig config, HttpHandler handler) : impl_(std::make_shared<Impl>())
{
    impl_->config = std::move(config);
    impl_->handler = std::move(handler);
}

HttpServer::~HttpServer()
{
    stop();
}

int HttpServer::start()
{
    std::lock_guard control(impl_->control);
    if (impl_->running)
        throw Exception(QStringLiteral("The web server is already running"));
    const HttpServerConfig& config = impl_->config;
    // hardware_concurrency may return 0, so at least one thread runs.
    const int threads = config.ioThreads > 0 ? config.ioThreads : int(std::max(1u, std::thread::hardware_concurrency()));
    // If a step below throws, run is destroyed and nothing has started.
    auto run = std::make_unique<Running>(config, impl_->handler, threads);
    const auto cannotListen = [&config](const std::string& why) {
        return Exception(QStringLiteral("Cannot listen on %1:%2 (%3)")
                             .arg(QString::fromStdString(config.host))
                             .arg(config.port)
                             .arg(QString::fromStdString(why)));
    };
    boost::system::error_code error;
    tcp::resolver resolver(*run->contexts.front());
    const auto endpoints =
        resolver.resolve(config.host, std::to_string(config.port), tcp::resolver::passive | tcp::resolver::numeric_service, error);
    if (error || endpoints.empty())
        throw cannotListen(error ? error.message() : "no address");
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    run->acceptor.open(endpoint.protocol(), error);
    // Plain SO_REUSEADDR: a second server on a port in use fails instead of sharing it.
    if (!error)
        run->acceptor.set_option(net::socket_base::reuse_address(true), error);
    if (!error)
        run->acceptor.bind(endpoint, error);
    if (!error)
        run->acceptor.listen(config.backlog, error);
    if (error)
        throw cannotListen(error.message());
    // With config.port 0 the system picks the port, read back here.
    run->port = run->acceptor.local_endpoint().port();
    run->accept();

    for (const auto& context : run->contexts)
        run->threads.emplace_back([ioc = context.get()] {
            // The work guard keeps run() from returning when the context runs out of work; the
            // loop logs a handler's exception and resumes, returning only once the context is
            // stopped.
            const auto work = net::make_work_guard(*ioc);
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (const std::exception& e) {
                    qWarning("web: an I/O handler failed: %s", e.what());
                }
            }
        });
    // The server counts as running only once binding and every thread have succeeded.
    impl_->running = std::move(run);
    return impl_->running->port;
}

void HttpServer::stop()
{
    std::lock_guard control(impl_->control);
    if (!impl_->running)
        return;
    Running& run = *impl_->running;
    {
        std::lock_guard gate(run.hub.gate->mutex);
        // Shut under the gate's lock: a send holding the lock finishes posting first, and later
        // ones see the gate shut and post nothing.
        run.hub.gate->open = false;
    }
    for (const auto& context : run.contexts)
        context->stop();
    for (std::thread& t : run.threads)
        t.join();
    // No I/O thread runs now: the sockets are closed from here.
    boost::system::error_code ignored;
    run.acceptor.close(ignored);
    // Closing from this thread is allowed only because no I/O thread runs now.
    for (const auto& connection : run.hub.all())
        connection->close();
    // Destroying Running frees its members in reverse order: threads, timer, acceptor, then the
    // contexts with the connections their handlers hold, and the hub last.
    impl_->running.reset();
}

bool HttpServer::isRunning() const
{
    std::lock_guard control(impl_->control);
    return impl_->running != nullptr;
}

int HttpServer::port() const
{
    std::lock_guard control(impl_->control);
    return impl_->running ? impl_->running->port : 0;
}

std::size_t HttpServer::connections() const
{
    std::lock_guard control(impl_->control);
    if (!impl_->running)
        return 0;
    std::lock_guard lock(impl_->running->hub.mutex);
    // Connections over the cap are never added to counted.
    return impl_->running->hub.counted;
}

} // namespace vornal::web
