/*
 * Finds the print server CUPS uses on the calling thread and checks whether it answers a
 * CUPS-Get-Default request within a bound. Ask uses that bound as its connect timeout and installs
 * StillWaiting, so reads give up once the same bound has passed. When called from the GUI thread,
 * CupsServerSilence runs Ask on a worker thread and spins an event loop that excludes user input
 * until the worker finishes. It then turns the outcome into a message that names the server.
 */
#include "CupsServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <cups/cups.h>

#include <memory>

namespace vornal {

namespace {

// Unreachable means no connection was made; Silent means a connection was made but no response
// came back in time.
enum class TAnswer { Answered, Unreachable, Silent };

struct TDeadline {
    QElapsedTimer Timer;
    qint64 Milliseconds = 0;
};

// CUPS asks this whenever a read has waited its timeout: 0 gives up.
int StillWaiting(http_t*, void* Data)
{
    // Returning 0 once the bound has passed makes cupsDoRequest fail, so Ask reports Silent; with
    // 2000 ms and 0.2 s checks, about ten timeouts pass before it gives up.
    const auto* deadline = static_cast<const TDeadline*>(Data);
    return deadline->Timer.elapsed() < deadline->Milliseconds ? 1 : 0;
}

// Connects and asks for the default printer, which every CUPS server answers
// (with the printer or "not found").
TAnswer Ask(const TCupsServer& Server, int Milliseconds)
{
    TDeadline deadline;
    deadline.Timer.start();
    deadline.Milliseconds = Milliseconds;
    http_t* http = httpConnect2(Server.Host.constData(), Server.Port, nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                Milliseconds, nullptr);
    if (!http)
        return TAnswer::Unreachable;
    // Waits are checked every 0.2 s against the one deadline started before connecting, so the
    // connect and the request together stay near Milliseconds.
    httpSetTimeout(http, 0.2, StillWaiting, &deadline);
    // cupsDoRequest takes the request and frees it, so only the response is deleted here.
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    httpClose(http);
    return answered ? TAnswer::Answered : TAnswer::Silent;
}

} // namespace

TCupsServer CurrentCupsServer()
{
    return {QByteArray(cupsServer()), ippPort()};
}

QString CupsServerName(const TCupsServer& Server)
{
    // A socket path is shown as it is, without a port.
    if (Server.Host.startsWith('/'))
        return QString::fromUtf8(Server.Host);
    return QStringLiteral("%1:%2").arg(QString::fromUtf8(Server.Host)).arg(Server.Port);
}

QString CupsServerUnreachable(const TCupsServer& Server)
{
    return QStringLiteral("the print server %1 cannot be reached").arg(CupsServerName(Server));
}

QString CupsServerSilence(int Milliseconds)
{
    // The server is read here on the calling thread, because it is set per thread; the worker
    // connects to this host explicitly.
    const TCupsServer server = CurrentCupsServer();
    TAnswer answer = TAnswer::Answered;
    const auto ask = [&] { answer = Ask(server, Milliseconds); };
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // The window repaints while the server is asked; what the user does
        // waits for the answer.
        std::unique_ptr<QThread> thread(QThread::create(ask));
        QEventLoop loop;
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        thread->start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // Waiting ensures the thread has fully ended before unique_ptr deletes it, since finished
        // is emitted from the thread itself.
        thread->wait();
    } else {
        ask();
    }
    switch (answer) {
    case TAnswer::Answered: return {};
    case TAnswer::Unreachable: return CupsServerUnreachable(server);
    case TAnswer::Silent:
        return QStringLiteral("the print server %1 does not answer within %2 s")
            .arg(CupsServerName(server))
            .arg(Milliseconds / 1000);
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

} // namespace vornal
