#pragma once
// The server as a systemd service: "/install" creates the service account,
// lets its group read the shared settings, writes and enables the unit;
// "/uninstall" stops, disables and removes the unit and leaves the account
// and the files.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <sys/types.h>

namespace vornal::web {

inline constexpr const char* kServiceName = "vornal-dashboard.service";
inline constexpr const char* kServiceUser = "vornal-dashboard";
inline constexpr const char* kSystemUnitFolder = "/etc/systemd/system";

using ServiceEnvironment = QList<QPair<QString, QString>>;

struct ServiceUnit {
    QString executable; // absolute path
    ServiceEnvironment environment;
    int port = 8080;
    // Folders the server reads; one under a home folder keeps the homes
    // readable instead of hidden.
    QStringList readFolders;
    // Folders the server writes: those of the cube files that its cube items
    // build from an ETL file with the OLAP tool.
    QStringList writeFolders;
};

// The folders of the cube files that the cube items of the server folder's
// project files build from an ETL file (absolute names only).
QStringList CubeBuildFolders(const QString& ServerFolder);

// The unit this process would install: the program, the folders it sees
// (pinned, since the service runs as another user), the listen address when
// overridden, the port and the folders the server reads.
ServiceUnit ThisServiceUnit(const QString& Executable);

// The unit file: runs the program in the foreground as the service user, on
// a read-only system with a private /tmp where only the write folders are
// writable, without capabilities but the one to bind a port below 1024 when
// it needs it.
QString ServiceUnitText(const ServiceUnit& Unit);
// Writes the unit into Folder, replacing an old one whole; answers its path.
// Raises vornal::Exception when it cannot be written.
QString WriteServiceUnit(const QString& Folder, const ServiceUnit& Unit);

// Gives Group read access to Folder and the files directly in it; Users.cfg
// gets exactly 0640. Raises vornal::Exception when that fails.
void GrantGroupRead(const QString& Folder, gid_t Group);

// Both answer the process exit code and tell the user what happened or why
// not (not root, no systemctl, a failing command).
int InstallService(const QString& Executable, QTextStream& out, QTextStream& err);
int UninstallService(QTextStream& out, QTextStream& err);

} // namespace vornal::web
