/*
 * Installs and removes the server as a systemd service. InstallService first checks for root and a
 * running systemd, then creates the service account when it is missing. It then derives a
 * ServiceUnit from the settings (read folders, and write folders found by scanning project files
 * for cubes that have an ETL file), gives the account's group access to those folders, writes the
 * unit file, and reloads and enables systemd. UninstallService disables and stops the unit,
 * deletes its file and reloads, leaving the account and the permissions in place.
 */
#include "ServiceInstall.h"

#include "DashboardCube.h"
#include "DashboardFile.h"
#include "DashboardServerSettings.h"
#include "Exception.h"
#include "KnownFolders.h"
#include "Process.h"
#include "SaveFile.h"
#include "ServerController.h"
#include "WebDashboards.h"
#include "WebUtils.h"
#include "dsFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vornal::web {

namespace {

const QString kUnitName = QString::fromLatin1(kServiceName);
const QString kUser = QString::fromLatin1(kServiceUser);

// A line break in a value would start a new directive in the unit file, so such values are
// rejected.
bool hasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

// A double-quoted word of a unit file with systemd's escape and specifier
// characters protected; ExecStart also expands "$".
QString quotedWord(const QString& text, bool execLine)
{
    QString word = text;
    // Backslashes are doubled first, so the backslashes added for quotes are not doubled again.
    // For example, a%b"c becomes "a%%b\"c", and with execLine, $HOME becomes $$HOME.
    word.replace(u'\\', QLatin1String("\\\\"));
    word.replace(u'"', QLatin1String("\\\""));
    word.replace(u'%', QLatin1String("%%"));
    if (execLine)
        word.replace(u'$', QLatin1String("$$"));
    return u'"' + word + u'"';
}

// The folders systemd's ProtectHome hides.
bool underHome(const QString& folder)
{
    // The trailing slash makes /home match /home/ while /homework does not.
    const QString path = QDir::cleanPath(folder) + u'/';
    for (const char* home : {"/home/", "/root/", "/run/user/"})
        if (path.startsWith(QLatin1String(home)))
            return true;
    return false;
}

// Checks shared by both commands; answers an empty text or what is missing.
QString systemctlProblem(QString& systemctl)
{
    // The effective user id is tested, so the check passes under sudo.
    if (geteuid() != 0)
        return QStringLiteral("This must run as root (for example with sudo).");
    // systemctl is filled in before the systemd test, so the caller gets the path only when the
    // whole check passes.
    systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty())
        return QStringLiteral("systemctl was not found: this system does not run systemd.");
    // systemd's own test whether it is the running init system.
    if (!QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        return QStringLiteral("systemd is not running on this system (no /run/systemd/system).");
    return {};
}

bool run(const QString& program, const QStringList& args, QTextStream& err)
{
    QString path = QStandardPaths::findExecutable(program);
    // /usr/sbin and /sbin are searched when PATH lacks them, which is where groupadd and useradd
    // usually live.
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    const int code = path.isEmpty() ? -1 : StartProcess(path, args, true);
    if (code == 0)
        return true;
    // For example: "groupadd --system NAME failed with exit code 9." A program that was not found
    // gives -1, which reads "failed to run".
    err << program << " " << args.join(u' ') << " failed"
        << (code < 0 ? QStringLiteral(" to run") : QStringLiteral(" with exit code %1").arg(code)) << ".\n";
    return false;
}

// The system user and group of the service, created when missing; answers
// the group's id, or -1.
gid_t ensureServiceAccount(QTextStream& out, QTextStream& err)
{
    // The group is created first because useradd names it with --gid. The user gets no home and a
    // nologin shell.
    const QByteArray name = kUser.toLatin1();
    if (!getgrnam(name.constData())) {
        if (!run(QStringLiteral("groupadd"), {QStringLiteral("--system"), kUser}, err))
            return gid_t(-1);
        out << "Created the group " << kUser << "\n";
    }
    if (!getpwnam(name.constData())) {
        if (!run(QStringLiteral("useradd"),
                 {QStringLiteral("--system"), QStringLiteral("--gid"), kUser, QStringLiteral("--no-create-home"),
                  QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                  QStringLiteral("/usr/sbin/nologin"), kUser},
                 err))
            return gid_t(-1);
        out << "Created the user " << kUser << "\n";
    }
    // The group is looked up again after any creation; a failed lookup answers -1, just like a
    // failed command.
    const group* g = getgrnam(name.constData());
    return g ? g->gr_gid : gid_t(-1);
}

void addGroupRead(const QString& path, gid_t group, mode_t add, std::optional<mode_t> exact = std::nullopt)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    // A uid of -1 leaves the owner as it is. Without exact, the existing permission bits are kept
    // and add is ORed in, so 0600 with S_IRGRP becomes 0640. Any failing step throws with the
    // errno text.
    if (lstat(native.constData(), &st) != 0 || chown(native.constData(), uid_t(-1), group) != 0 ||
        chmod(native.constData(), exact ? *exact : ((st.st_mode & 07777) | add)) != 0)
        throw Exception(QStringLiteral("Cannot give the group read access to %1: %2")
                            .arg(path, QString::fromLocal8Bit(strerror(errno))));
}

// Walks the whole component tree depth first and collects, without duplicates, the folder of each
// cube that has an ETL file. Backslashes become slashes, and relative cube paths are skipped.
void addCubeFolders(const TComponent& owner, QStringList& folders)
{
    for (int i = 0; i < owner.ComponentCount(); ++i) {
        const TComponent* child = owner.Components(i);
        const auto* cube = dynamic_cast<const TDashboardCube*>(child);
        if (cube && !cube->EtlFile().isEmpty()) {
            QString file = ExpandDashboardsFolder(cube->Cube());
            file.replace(u'\\', u'/');
            if (QDir::isAbsolutePath(file) && !folders.contains(QFileInfo(file).absolutePath()))
                folders << QFileInfo(file).absolutePath();
        }
        addCubeFolders(*child, folders);
    }
}

} // namespace

QStringList CubeBuildFolders(const QString& ServerFolder)
{
    // The item kinds are registered before any project is read.
    RegisterWebServerClasses();
    QStringList files, folders;
    FindFiles(QStringLiteral("*.vdash"), ServerFolder, false, true, files);
    for (const QString& file : files) {
        TDashboard dashboard;
        try {
            ReadDashboardFile(dashboard, file, TProjectReading::Lenient);
        } catch (const Exception&) {
            continue; // the server cannot open it either
        }
        addCubeFolders(dashboard, folders);
    }
    return folders;
}

ServiceUnit ThisServiceUnit(const QString& Executable)
{
    ServiceUnit unit;
    unit.executable = Executable;
    // These paths are resolved in the installing process and written into the unit, so the service
    // uses the same folders.
    unit.environment = {
        {QStringLiteral("VORNAL_COMMON_APPDATA"), SpecialFolderPath(SpecialFolder::CommonAppData)},
        {QStringLiteral("VORNAL_DOCUMENTS"), SpecialFolderPath(SpecialFolder::Documents)},
    };
    // The listen address is carried into the unit only when it is set here.
    if (const QString address = qEnvironmentVariable("VORNAL_LISTEN_ADDRESS"); !address.isEmpty())
        unit.environment.append({QStringLiteral("VORNAL_LISTEN_ADDRESS"), address});
    unit.port = GetServerPort();
    // Order matters: InstallService grants read access on the first entry, the app-data folder,
    // and names the last entry, the server folder, in its message.
    unit.readFolders = {GetCommonAppDataFolder(QStringLiteral("VornalDashboard")), GetServerFolder()};
    unit.writeFolders = CubeBuildFolders(GetServerFolder());
    return unit;
}

QString ServiceUnitText(const ServiceUnit& Unit)
{
    // Every input is checked before any text is built, so an invalid unit produces no partial
    // text.
    if (!QDir::isAbsolutePath(Unit.executable) || hasLineBreak(Unit.executable))
        throw Exception(
            QStringLiteral("The service needs the program's absolute path, not \"%1\".").arg(Unit.executable));
    QString environment;
    for (const auto& [name, value] : Unit.environment) {
        if (hasLineBreak(value))
            throw Exception(QStringLiteral("The value of %1 must be one line.").arg(name));
        // NAME=value is quoted as one word. "$" is not doubled here because Environment does not
        // expand it.
        environment += QStringLiteral("Environment=%1\n").arg(quotedWord(name + u'=' + value, false));
    }
    QString writable;
    for (const QString& folder : Unit.writeFolders) {
        if (!QDir::isAbsolutePath(folder) || hasLineBreak(folder))
            throw Exception(QStringLiteral("The service cannot be given write access to \"%1\".").arg(folder));
        writable += QStringLiteral("ReadWritePaths=%1\n").arg(quotedWord(folder, true));
    }
    // ProtectHome=yes would hide a folder such as /home/x/dash from the service, so any read or
    // write folder under a home turns it into read-only.
    const bool homeRead = std::any_of(Unit.readFolders.begin(), Unit.readFolders.end(), underHome)
        || std::any_of(Unit.writeFolders.begin(), Unit.writeFolders.end(), underHome);
    // Ports 1 to 1023 keep only CAP_NET_BIND_SERVICE, so port 80 gets both capability lines; any
    // other port, such as 8080, gets an empty bounding set and no capabilities at all.
    const QString capabilities = Unit.port > 0 && Unit.port < 1024
        ? QStringLiteral("CapabilityBoundingSet=CAP_NET_BIND_SERVICE\nAmbientCapabilities=CAP_NET_BIND_SERVICE\n")
        : QStringLiteral("CapabilityBoundingSet=\n");
    // Every %1 receives the user, used as both User and Group. The multi-argument arg fills all
    // placeholders in one pass, so a "%" inside a substituted value is not read as a placeholder.
    return QStringLiteral("[Unit]\n"
                          "Description=Vornal Dashboard web server\n"
                          "Wants=network-online.target\n"
                          "After=network-online.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "User=%1\n"
                          "Group=%1\n"
                          "%2"
                          "ExecStart=%3\n"
                          "KillSignal=SIGTERM\n"
                          "Restart=on-failure\n"
                          "RestartSec=5\n"
                          "LimitNOFILE=65536\n"
                          "NoNewPrivileges=yes\n"
                          "ProtectSystem=strict\n"
                          "PrivateTmp=yes\n"
                          "ProtectHome=%4\n"
                          "%5"
                          "%6"
                          "\n"
                          "[Install]\n"
                          "WantedBy=multi-user.target\n")
        .arg(kUser, environment, quotedWord(Unit.executable, true),
             homeRead ? QStringLiteral("read-only") : QStringLiteral("yes"), writable, capabilities);
}

QString WriteServiceUnit(const QString& Folder, const ServiceUnit& Unit)
{
    const QString text = ServiceUnitText(Unit);
    const QString fileName = QDir(Folder).filePath(kUnitName);
    QString reason;
    // The unit file gets mode 0644: the owner may write it, and everyone may read it.
    if (!SaveFileBytes(fileName, text.toUtf8(), &reason,
                       QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
    return fileName;
}

void GrantGroupRead(const QString& Folder, gid_t Group)
{
    if (!QDir().mkpath(Folder))
        throw Exception(QStringLiteral("Cannot create %1").arg(Folder));
    // The folder gets group r+x, so the group can list it and open files in it. Only the regular
    // files directly inside it, hidden ones included and symlinks excluded, are changed;
    // subfolders are left as they are.
    addGroupRead(Folder, Group, S_IRGRP | S_IXGRP);
    const QDir dir(Folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        // Users.cfg gets exactly 0600 plus group read (0640), with nothing for others, whatever
        // its mode was before.
        if (name == QLatin1String("Users.cfg"))
            addGroupRead(dir.filePath(name), Group, 0, S_IRUSR | S_IWUSR | S_IRGRP);
        else
            addGroupRead(dir.filePath(name), Group, S_IRGRP);
    }
}

// Nothing is changed until the root and systemd checks pass. The unit file is written only after
// every permission change has succeeded; a systemctl failure after that leaves the file in place.
int InstallService(const QString& Executable, QTextStream& out, QTextStream& err)
{
    QString systemctl;
    if (const QString problem = systemctlProblem(systemctl); !problem.isEmpty()) {
        err << "Cannot install the service: " << problem << "\n";
        return 1;
    }
    const gid_t group = ensureServiceAccount(out, err);
    if (group == gid_t(-1)) {
        err << "Cannot install the service: the account " << kUser << " is missing.\n";
        return 1;
    }
    QString unitFile;
    ServiceUnit unit;
    try {
        unit = ThisServiceUnit(Executable);
        // Only the app-data folder is granted here; the message below tells the operator that the
        // group needs read access to the server folder.
        GrantGroupRead(unit.readFolders.first(), group);
        for (const QString& folder : unit.writeFolders)
            addGroupRead(folder, group, S_IRGRP | S_IWGRP | S_IXGRP);
        unitFile = WriteServiceUnit(QString::fromLatin1(kSystemUnitFolder), unit);
    } catch (const Exception& e) {
        err << "Cannot install the service: " << e.message() << "\n";
        return 1;
    }
    out << "Wrote " << unitFile << "\n"
        << "The service runs as " << kUser << " and reads the dashboards in " << unit.readFolders.last()
        << ": the group " << kUser << " needs read access there.\n";
    for (const QString& folder : unit.writeFolders)
        out << "It may write the cube files it builds in " << folder << ".\n";
    // The || stops at the first failure, so enable runs only after a successful daemon-reload.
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
    // A missing unit file ends the command before systemctl is run.
    if (!QFileInfo::exists(unitFile)) {
        err << "The service is not installed: " << unitFile << " does not exist.\n";
        return 1;
    }
    if (!run(systemctl, {QStringLiteral("disable"), QStringLiteral("--now"), kUnitName}, err)) {
        err << "The service was left installed.\n";
        return 1;
    }
    if (!QFile::remove(unitFile)) {
        err << "Cannot remove " << unitFile << ".\n";
        return 1;
    }
    // The result of this reload is ignored: the unit is already removed, so the command answers 0.
    run(systemctl, {QStringLiteral("daemon-reload")}, err);
    out << "The service " << kUnitName << " is stopped, disabled and removed; the user " << kUser
        << " and the files are left.\n";
    return 0;
}

} // namespace vornal::web
