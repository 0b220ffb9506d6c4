#pragma once
// The print server CUPS talks to on the current thread: its name, and
// whether it answers, asked on a thread of its own within a bound while the
// GUI thread's window keeps painting.
#include <QByteArray>
#include <QString>

namespace vornal {

struct TCupsServer {
    QByteArray Host; // a name, an address or a socket path
    int Port = 0;
};

// The current thread's print server.
TCupsServer CurrentCupsServer();

// "host:port" of the server, or its socket path.
QString CupsServerName(const TCupsServer& Server);

// "the print server <name> cannot be reached".
QString CupsServerUnreachable(const TCupsServer& Server = CurrentCupsServer());

// Empty when the current thread's print server answers a request within the
// time; else why not, naming the server.
QString CupsServerSilence(int Milliseconds);

} // namespace vornal
