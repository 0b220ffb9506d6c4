/*
 * Checks the systemd unit written for the server and the folder modes set for its service account.
 * A ServiceUnit holds the executable, environment, port, read folders and write folders.
 * ServiceUnitText renders it, and WriteServiceUnit writes it as vornal-dashboard.service into a
 * folder. ThisServiceUnit builds a unit from the settings file, project files and environment seen
 * at that moment. The helpers pick single lines out of the rendered text, so the tests compare
 * lines and not whole files.
 */
#include "ServiceInstall.h"

#include "Exception.h"
#include "ProjectFiles.h"
#include "ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace vornal;
using namespace vornal::web;
using vornal::test::ScopedEnv;

namespace {

// Answers the first line, split on '\n' only, that begins with start, or a null QString when no
// line does.
QString lineStarting(const QString& text, const QString& start)
{
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(start))
            return line;
    return {};
}

QStringList serviceLines(const QString& text)
{
    // Takes the text after the first "[Service]\n" header, up to the first blank line. Without
    // that header, the section is empty and so is the list.
    const QString service = text.section(QStringLiteral("[Service]\n"), 1).section(QStringLiteral("\n\n"), 0, 0);
    return service.split(u'\n', Qt::SkipEmptyParts);
}

// The aggregate order is executable, environment, port, read folders, then write folders, which
// are left empty here.
ServiceUnit unitOf(const QString& executable, int port = 8080, QStringList readFolders = {QStringLiteral("/srv/dash/")},
                   ServiceEnvironment environment = {})
{
    return ServiceUnit{executable, std::move(environment), port, std::move(readFolders), {}};
}

} // namespace

TEST(ServiceUnit, RunsTheProgramAsTheServiceUserOnAHardenedSystem)
{
    QTemporaryDir dir;
    // WriteServiceUnit answers the path of the file it wrote.
    const QString file = WriteServiceUnit(dir.path(), unitOf(QStringLiteral("/opt/vornal/bin/VornalDashboardSrv")));
    EXPECT_EQ(file, dir.path() + QStringLiteral("/vornal-dashboard.service"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(serviceLines(text), QStringList({
                                      "Type=simple",
                                      "User=vornal-dashboard",
                                      "Group=vornal-dashboard",
                                      "ExecStart=\"/opt/vornal/bin/VornalDashboardSrv\"",
                                      "KillSignal=SIGTERM",
                                      "Restart=on-failure",
                                      "RestartSec=5",
                                      "LimitNOFILE=65536",
                                      "NoNewPrivileges=yes",
                                      "ProtectSystem=strict",
                                      "PrivateTmp=yes",
                                      "ProtectHome=yes",
                                      "CapabilityBoundingSet=",
                                  }));
    EXPECT_EQ(lineStarting(text, QStringLiteral("WantedBy=")), QStringLiteral("WantedBy=multi-user.target"));
    EXPECT_TRUE(text.contains(QStringLiteral("[Unit]\n")) && text.contains(QStringLiteral("[Install]\n")));
    // Everyone may read the unit, but others may not write it.
    EXPECT_TRUE(QFileInfo(file).permissions().testFlag(QFile::ReadOther));
    EXPECT_FALSE(QFileInfo(file).permissions().testFlag(QFile::WriteOther));

    // Installing again replaces the unit whole.
    WriteServiceUnit(dir.path(), unitOf(QStringLiteral("/usr/bin/VornalDashboardSrv")));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(lineStarting(QString::fromUtf8(f.readAll()), QStringLiteral("ExecStart=")),
              QStringLiteral("ExecStart=\"/usr/bin/VornalDashboardSrv\""));
}

TEST(ServiceUnit, HomeAccessAndCapabilitiesFollowFoldersAndPort)
{
    struct Case {
        int port;
        QStringList folders;
        QString protectHome;
        QStringList capabilities;
    };
    const QString none = QStringLiteral("CapabilityBoundingSet=");
    const QStringList bind = {QStringLiteral("CapabilityBoundingSet=CAP_NET_BIND_SERVICE"),
                              QStringLiteral("AmbientCapabilities=CAP_NET_BIND_SERVICE")};
    // Folders under /home/, /root/ or /run/user/ give ProtectHome=read-only; "/homework/" does not
    // count, because the match needs a whole folder name. Ports below 1024 (80, 443, 1023) add
    // CAP_NET_BIND_SERVICE both as bounding and as ambient capability, while 1024 and 8080 get an
    // empty bounding set.
    const QList<Case> cases = {
        {8080, {"/var/lib/VornalDashboard/", "/srv/dash/"}, "yes", {none}},
        {1024, {"/var/lib/VornalDashboard/", "/home/ann/Documents/VornalDashboard/Samples/"}, "read-only", {none}},
        {80, {"/root/Documents/VornalDashboard/Samples/"}, "read-only", bind},
        {1023, {"/homework/dash/"}, "yes", bind},
        {443, {"/run/user/1000/dash"}, "read-only", bind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders.join(u' ').toStdString() + " port " + std::to_string(c.port));
        const QStringList lines = serviceLines(ServiceUnitText(unitOf(QStringLiteral("/usr/bin/x"), c.port, c.folders)));
        EXPECT_TRUE(lines.contains(QStringLiteral("ProtectHome=") + c.protectHome));
        QStringList capabilities;
        // Collecting every line that mentions "Capabilit" makes any unexpected extra capability
        // line fail the comparison.
        for (const QString& line : lines)
            if (line.contains(QLatin1String("Capabilit")))
                capabilities << line;
        EXPECT_EQ(capabilities, c.capabilities);
    }
}

TEST(ServiceUnit, PinsTheFoldersTheInstallerSees)
{
    QTemporaryDir appData, docs;
    ScopedEnv appDataEnv("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    ScopedEnv docsEnv("VORNAL_DOCUMENTS", docs.path().toUtf8());
    // The installer's variables are copied into the unit's environment, so the service sees the
    // same folders and listen address.
    ScopedEnv address("VORNAL_LISTEN_ADDRESS", "127.0.0.1");
    QDir(appData.path()).mkpath(QStringLiteral("VornalDashboard"));
    QFile ini(appData.path() + QStringLiteral("/VornalDashboard/VornalDashboard.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Settings]\r\nServerPort=80\r\nServerFolder=/srv/dashboards\r\n");
    ini.close();
    const ServiceUnit unit = ThisServiceUnit(QStringLiteral("/usr/bin/VornalDashboardSrv"));
    EXPECT_EQ(unit.port, 80);
    // Read folders are the product folder and the server folder from the settings, each with a
    // trailing slash.
    EXPECT_EQ(unit.readFolders,
              QStringList({appData.path() + QStringLiteral("/VornalDashboard/"), QStringLiteral("/srv/dashboards/")}));
    const ServiceEnvironment expected = {{QStringLiteral("VORNAL_COMMON_APPDATA"), appData.path()},
                                         {QStringLiteral("VORNAL_DOCUMENTS"), docs.path()},
                                         {QStringLiteral("VORNAL_LISTEN_ADDRESS"), QStringLiteral("127.0.0.1")}};
    EXPECT_EQ(unit.environment, expected);
}

TEST(ServiceUnit, MayWriteExactlyTheFoldersOfTheCubesItsItemsBuild)
{
    QTemporaryDir appData, docs, server;
    ScopedEnv appDataEnv("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    ScopedEnv docsEnv("VORNAL_DOCUMENTS", docs.path().toUtf8());
    QDir(appData.path()).mkpath(QStringLiteral("VornalDashboard"));
    QFile ini(appData.path() + QStringLiteral("/VornalDashboard/VornalDashboard.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Settings]\r\nServerFolder=%1\r\n").arg(server.path()).toUtf8());
    ini.close();
    // Built from an ETL file: its folder; only read: none.
    auto cube = [](const QString& name, const QString& file, const QString& etl) {
        return QStringLiteral("    object %1: TDashboardCube\r\n      Caption = 'c'\r\n      Cube = '%2'\r\n"
                              "      EtlFile = '%3'\r\n    end\r\n")
            .arg(name, file, etl);
    };
    // The built cube's path uses %DashboardsFolder% with backslashes, which should resolve to the
    // server folder's "cubes" subfolder.
    for (const auto& [name, item] :
         {std::pair(QStringLiteral("built.vdash"),
                    cube(QStringLiteral("Cube1"), QStringLiteral("%DashboardsFolder%\\cubes\\sales.cube"),
                         QStringLiteral("/srv/etl/sales.etl"))),
          std::pair(QStringLiteral("read.vdash"),
                    cube(QStringLiteral("Cube2"), QStringLiteral("/srv/readonly/stock.cube"), QString()))}) {
        QFile project(server.path() + u'/' + name);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(OnePanelProject(item));
    }
    const ServiceUnit unit = ThisServiceUnit(QStringLiteral("/usr/bin/VornalDashboardSrv"));
    // Only the built cube's folder may be written; /srv/readonly stays read-only. cleanPath on
    // both sides evens out slash differences.
    const QString cubes = QDir::cleanPath(server.path() + QStringLiteral("/cubes"));
    ASSERT_EQ(unit.writeFolders.size(), 1);
    EXPECT_EQ(QDir::cleanPath(unit.writeFolders.first()), cubes);
    const QStringList lines = serviceLines(ServiceUnitText(unit));
    // ReadWritePaths only opens folders under ProtectSystem=strict, so that line must be present
    // too.
    const qsizetype strict = lines.indexOf(QStringLiteral("ProtectSystem=strict"));
    ASSERT_GE(strict, 0);
    QStringList writable;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("ReadWritePaths=")))
            writable << line;
    EXPECT_EQ(writable, QStringList({QStringLiteral("ReadWritePaths=\"%1\"").arg(unit.writeFolders.first())}));
}

TEST(ServiceUnit, QuotesPathsAndValuesSoSystemdTakesThemLiterally)
{
    // Values are quoted whole, '%' and '$' are doubled, and '"' and '\' are escaped with a
    // backslash. For example, "100%" becomes "100%%", "$HOME" becomes "$$HOME", and a"b\c becomes
    // a\"b\\c.
    const QString text = ServiceUnitText(unitOf(QStringLiteral("/opt/my apps/100%/$HOME/a\"b\\c"), 8080, {},
                                                {{QStringLiteral("VORNAL_COMMON_APPDATA"), QStringLiteral("/srv/data 50%")}}));
    EXPECT_EQ(lineStarting(text, QStringLiteral("ExecStart=")),
              QStringLiteral("ExecStart=\"/opt/my apps/100%%/$$HOME/a\\\"b\\\\c\""));
    EXPECT_EQ(lineStarting(text, QStringLiteral("Environment=")),
              QStringLiteral("Environment=\"VORNAL_COMMON_APPDATA=/srv/data 50%%\""));
}

TEST(ServiceUnit, RefusesARelativePathLineBreaksAndAnUnwritableFolder)
{
    // A relative executable, a newline that would add another directive, and a newline in an
    // environment value each throw Exception.
    EXPECT_THROW(ServiceUnitText(unitOf(QStringLiteral("VornalDashboardSrv"))), Exception);
    EXPECT_THROW(ServiceUnitText(unitOf(QStringLiteral("/bin/x\nExecStartPre=/bin/evil"))), Exception);
    EXPECT_THROW(ServiceUnitText(unitOf(QStringLiteral("/bin/x"), 8080, {},
                                        {{QStringLiteral("A"), QStringLiteral("1\n[Service]")}})),
                 Exception);
    QTemporaryDir dir;
    try {
        // The target folder does not exist, so writing must fail with a message beginning "Cannot
        // write ".
        WriteServiceUnit(dir.path() + QStringLiteral("/missing"), unitOf(QStringLiteral("/bin/x")));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write "))) << e.what();
    }
}

TEST(ServiceAccount, GroupReadsTheSharedFolderAndUsersFileButOthersDoNot)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/VornalDashboard");
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    for (const char* name : {"Users.cfg", "VornalDashboard.ini"}) {
        QFile f(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(f.fileName()).constData(), 0666);
    }
    ::chmod(QFile::encodeName(folder + QStringLiteral("/VornalDashboard.ini")).constData(), 0600);
    // Afterwards the folder is 0750 and both files are 0640: group read is added and every bit for
    // others is removed, even from 0666.
    GrantGroupRead(folder, getegid());
    auto mode = [](const QString& path) {
        struct stat st{};
        ::stat(QFile::encodeName(path).constData(), &st);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode(folder), 0750u);
    EXPECT_EQ(mode(folder + QStringLiteral("/Users.cfg")), 0640u);
    EXPECT_EQ(mode(folder + QStringLiteral("/VornalDashboard.ini")), 0640u);
    // A missing folder is made, readable by the group.
    GrantGroupRead(dir.path() + QStringLiteral("/fresh"), getegid());
    EXPECT_EQ(mode(dir.path() + QStringLiteral("/fresh")) & 0050, 0050u);
}
