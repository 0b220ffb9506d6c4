// The web dashboard server in a window of its own: it serves from the start,
// shows its address, and stops the server when the window closes or when the
// process gets SIGTERM or SIGINT.
#include "BTRVTables.h"
#include "FormIWMain.h"
#include "ServerController.h"
#include "StopSignals.h"

#include <QApplication>

using namespace vornal;
using namespace vornal::web;

int main(int argc, char* argv[])
{
    // Before QApplication starts threads of its own.
    BlockStopSignals();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromLatin1(TIWServerController::Description));

    TFormIWMain window;
    window.show();

    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::received, &window, [&window] {
        window.close();
        QCoreApplication::quit();
    });
    const int result = QApplication::exec();
    BtrvShutdown();
    return result;
}
