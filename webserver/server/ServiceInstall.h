#pragma once
// The server as a systemd service: "/install" writes and enables the unit,
// "/uninstall" stops, disables and removes it.
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

namespace vornal::web {

inline constexpr const char* kServiceName = "vornal-dashboard.service";
inline constexpr const char* kSystemUnitFolder = "/etc/systemd/system";

using ServiceEnvironment = QList<QPair<QString, QString>>;

// The folder and address overrides (VORNAL_COMMON_APPDATA, VORNAL_DOCUMENTS,
// VORNAL_LISTEN_ADDRESS) set in this process, for the service to keep.
ServiceEnvironment InheritedServiceEnvironment();

// The unit file that runs Executable (an absolute path) in the foreground
// with those environment variables.
QString ServiceUnitText(const QString& Executable, const ServiceEnvironment& Environment = {});
// Writes the unit into Folder, replacing an old one whole; answers its path.
// Raises vornal::Exception when it cannot be written.
QString WriteServiceUnit(const QString& Folder, const QString& Executable, const ServiceEnvironment& Environment = {});

// Both answer the process exit code and tell the user what happened or why
// not (not root, no systemctl, a failing systemctl call).
int InstallService(const QString& Executable, QTextStream& out, QTextStream& err);
int UninstallService(QTextStream& out, QTextStream& err);

} // namespace vornal::web
