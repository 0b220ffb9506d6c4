// The web dashboard server as a service: runs in the foreground until SIGTERM
// (systemd's stop) or SIGINT; "/install" and "/uninstall" manage its unit.
#include "BTRVTables.h"
#include "Exception.h"
#include "Process.h"
#include "ServerController.h"
#include "ServiceInstall.h"

#include <QGuiApplication>
#include <QTextStream>

#include <csignal>
#include <pthread.h>
#include <sys/resource.h>

using namespace vornal;
using namespace vornal::web;

namespace {

void usage(QTextStream& out)
{
    out << "Usage: VornalDashboardSrv [--port N] | /install | /uninstall\n"
           "  Serves the dashboards of the server folder until it is stopped.\n"
           "  --port N     listen on port N instead of the ServerPort setting\n"
           "  /install     write, enable and start the systemd unit "
        << kServiceName
        << "\n"
           "  /uninstall   stop, disable and remove that unit\n"
           "  The listen address is VORNAL_LISTEN_ADDRESS (default 0.0.0.0);\n"
           "  VORNAL_SESSION_TIMEOUT_SECONDS shortens the 10-minute idle time of a session.\n";
}

// Each kept-alive browser connection holds a file handle: take the hard limit,
// not the soft 1,024 a shell or service starts with.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() == 1 && args[0].compare(QLatin1String("/install"), Qt::CaseInsensitive) == 0)
        return InstallService(ApplicationFilePath(), out, err);
    if (args.size() == 1 && args[0].compare(QLatin1String("/uninstall"), Qt::CaseInsensitive) == 0)
        return UninstallService(out, err);
    TServerOptions options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            options.port = args[++i].toInt(&ok);
            if (ok)
                continue;
        } else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
            usage(out);
            return 0;
        }
        err << "Unknown argument: " << args[i] << "\n";
        usage(err);
        return 2;
    }

    RaiseOpenFileLimit();
    // Every thread started from here on leaves the stop signals to the wait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Pictures are painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    try {
        TIWServerController controller(options);
        Server& server = controller.server();
        const int port = server.start();
        out << "Vornal Dashboard serves on " << QString::fromStdString(server.config().host) << ":" << port
            << Qt::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        out << "Stopped by signal " << signal << Qt::endl;
    } catch (const Exception& e) {
        err << "VornalDashboardSrv: " << e.message() << Qt::endl;
        BtrvShutdown();
        return 1;
    }
    BtrvShutdown();
    return 0;
}
