// prepare_demo <server folder> <port>
//
// Points the shared settings file of the common application-data folder
// (VORNAL_COMMON_APPDATA) at the server folder and port. The demo user comes
// from web_user.
#include "DashboardServerSettings.h"
#include "Exception.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

using namespace vornal;

// Stores the folder as an absolute path ending in a slash, together with the port, under the
// Settings section.
void WriteServerSettings(const QString& serverFolder, int port)
{
    const QString fileName = GetServerSettingsFileName();
    // The settings file's folder may not exist yet, and IniFile needs it in order to write the
    // file.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    IniFile ini(fileName);
    QString path = QFileInfo(serverFolder).absoluteFilePath();
    if (!path.endsWith(u'/'))
        path += u'/';
    // If either write fails, an Exception naming the file is thrown, and main turns it into exit
    // code 1.
    if (!ini.writeString(QStringLiteral("Settings"), QStringLiteral("ServerFolder"), path) ||
        !ini.writeInteger(QStringLiteral("Settings"), QStringLiteral("ServerPort"), port))
        throw Exception(QStringLiteral("Cannot write %1").arg(ini.fileName()));
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means bad arguments, 1 means the settings could not be written, and 0 means
    // success.
    if (argc != 3) {
        std::fprintf(stderr, "usage: prepare_demo <server folder> <port>\n");
        return 2;
    }
    bool portOk = false;
    const int port = QString::fromLocal8Bit(argv[2]).toInt(&portOk);
    // Text that does not convert to a number, such as "80x", and numbers outside 1..65535 are
    // rejected before anything is written.
    if (!portOk || port < 1 || port > 65535) {
        std::fprintf(stderr, "prepare_demo: invalid port %s\n", argv[2]);
        return 2;
    }
    try {
        WriteServerSettings(QString::fromLocal8Bit(argv[1]), port);
    } catch (const vornal::Exception& e) {
        std::fprintf(stderr, "prepare_demo: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
