/*
 * Builds a systemd unit file for the server, writes it into the system unit folder and drives
 * systemctl to install or remove the service. InstallService checks for root and a running
 * systemd, then writes the unit through WriteServiceUnit, which renders ServiceUnitText with the
 * inherited VORNAL_ overrides, then reloads systemd and enables the unit. UninstallService
 * disables and stops the unit before deleting the file and reloading. Both report on the given
 * streams and answer 0 or 1.
 */
#include "ServiceInstall.h"

#include "Exception.h"
#include "Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace vornal::web {

namespace {

const QString kUnitName = QString::fromLatin1(kServiceName);

bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// A double-quoted word of a unit file with systemd's escape and specifier
// characters protected; ExecStart also expands "$".
QString quotedWord(const QString& text, bool execLine)
{
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again;
    // a"b becomes "a\"b". Doubling % keeps systemd from reading it as a specifier.
    QString word = text;
    word.replace(u'\\', QLatin1String("\\\\"));
    word.replace(u'"', QLatin1String("\\\""));
    word.replace(u'%', QLatin1String("%%"));
    // Only the ExecStart line expands $, so only there is it doubled.
    if (execLine)
        word.replace(u'$', QLatin1String("$$"));
    return u'"' + word + u'"';
}

// Checks shared by both commands; answers an empty text or what is missing.
QString systemctlProblem(QString& systemctl)
{
    // Checked first, so a user without root gets this reason rather than a failing write or
    // systemctl call.
    if (geteuid() != 0)
        return QStringLiteral("This must run as root (for example with sudo).");
    // systemctl is an out-parameter filled here; callers use it only when the answer is empty.
    systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return QStringLiteral("systemctl was not found: this system does not run systemd.");
    // systemd's own test whether it is the running init system.
    if (!QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        return QStringLiteral("systemd is not running on this system (no /run/systemd/system).");
    return {};
}

bool run(const QString& systemctl, const QStringList& args, QTextStream& err)
{
    // A negative code is reported as the command failing to run, any other non-zero code as its
    // exit code.
    const int code = StartProcess(systemctl, args, true);
    if (code == 0)
        return true;
    err << "systemctl " << args.join(u' ') << " failed"
        << (code < 0 ? QStringLiteral(" to run") : QStringLiteral(" with exit code %1").arg(code)) << ".\n";
    return false;
}

} // namespace

ServiceEnvironment InheritedServiceEnvironment()
{
    ServiceEnvironment env;
    for (const char* name : {"VORNAL_COMMON_APPDATA", "VORNAL_DOCUMENTS", "VORNAL_LISTEN_ADDRESS"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            env.append({QString::fromLatin1(name), value});
    }
    return env;
}

QString ServiceUnitText(const QString& Executable, const ServiceEnvironment& Environment)
{
    // A relative path or a line break could change which program ExecStart runs or add lines to
    // the unit, so both are refused.
    if (!QDir::isAbsolutePath(Executable) || hasLineBreak(Executable))
        throw Exception(QStringLiteral("The service needs the program's absolute path, not \"%1\".").arg(Executable));
    QString environment;
    for (const auto& [name, value] : Environment) {
        // A line break would end the Environment= line early; name and value are quoted as one
        // word, so A=x y becomes "A=x y".
        if (hasLineBreak(value))
            throw Exception(QStringLiteral("The value of %1 must be one line.").arg(name));
        environment += QStringLiteral("Environment=%1\n").arg(quotedWord(name + u'=' + value, false));
    }
    return QStringLiteral("[Unit]\n"
                          "Description=Vornal Dashboard web server\n"
                          "Wants=network-online.target\n"
                          "After=network-online.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "%1"
                          "ExecStart=%2\n"
                          "KillSignal=SIGTERM\n"
                          "Restart=on-failure\n"
                          "RestartSec=5\n"
                          "NoNewPrivileges=yes\n"
                          "PrivateTmp=yes\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(environment, quotedWord(Executable, true));
}

QString WriteServiceUnit(const QString& Folder, const QString& Executable, const ServiceEnvironment& Environment)
{
    const QString text = ServiceUnitText(Executable, Environment);
    const QString fileName = QDir(Folder).filePath(kUnitName);
    // QSaveFile writes to a temporary file and commit replaces the unit in one step, so a failed
    // write leaves the previous unit whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    // Mode 0644: the owner may write, everyone may read.
    QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return fileName;
}

int InstallService(const QString& Executable, QTextStream& out, QTextStream& err)
{
    QString systemctl;
    if (const QString problem = systemctlProblem(systemctl); !problem.isEmpty()) {
        err << "Cannot install the service: " << problem << "\n";
        return 1;
    }
    QString unitFile;
    try {
        unitFile = WriteServiceUnit(QString::fromLatin1(kSystemUnitFolder), Executable, InheritedServiceEnvironment());
    } catch (const Exception& e) {
        err << "Cannot install the service: " << e.message() << "\n";
        return 1;
    }
    out << "Wrote " << unitFile << "\n";
    // daemon-reload runs before enable so that systemd reads the new or changed unit; the || stops
    // at the first failing call.
    if (!run(systemctl, {QStringLiteral("daemon-reload")}, err) ||
        !run(systemctl, {QStringLiteral("enable"), QStringLiteral("--now"), kUnitName}, err)) {
        err << "The unit file is in place, but the service was not enabled and started.\n";
        return 1;
    }
    out << "The service " << kUnitName << " is enabled and started.\n";
    return 0;
}

int UninstallService(QTextStream& out, QTextStream& err)
{
    QString systemctl;
    if (const QString problem = systemctlProblem(systemctl); !problem.isEmpty()) {
        err << "Cannot uninstall the service: " << problem << "\n";
        return 1;
    }
    const QString unitFile = QDir(QString::fromLatin1(kSystemUnitFolder)).filePath(kUnitName);
    // Without the unit file there is nothing to disable, so this fails before calling systemctl.
    if (!QFileInfo::exists(unitFile)) {
        err << "The service is not installed: " << unitFile << " does not exist.\n";
        return 1;
    }
    // Disabling with --now also stops the running server; on failure the file stays, so systemd
    // still knows the unit.
    if (!run(systemctl, {QStringLiteral("disable"), QStringLiteral("--now"), kUnitName}, err)) {
        err << "The service was left installed.\n";
        return 1;
    }
    if (!QFile::remove(unitFile)) {
        err << "Cannot remove " << unitFile << ".\n";
        return 1;
    }
    // The reload makes systemd forget the removed unit; if it fails, err says so, but the answer
    // stays 0.
    run(systemctl, {QStringLiteral("daemon-reload")}, err);
    out << "The service " << kUnitName << " is stopped, disabled and removed.\n";
    return 0;
}

} // namespace vornal::web
