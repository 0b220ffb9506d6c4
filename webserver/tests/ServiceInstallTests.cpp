#include "ServiceInstall.h"

#include "Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::web;

namespace {

QString lineStarting(const QString& text, const QString& start)
{
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(start))
            return line;
    return {};
}

} // namespace

TEST(ServiceUnit, RunsTheProgramInTheForegroundAndStartsWithTheSystem)
{
    QTemporaryDir dir;
    const QString file = WriteServiceUnit(dir.path(), QStringLiteral("/opt/vornal/bin/VornalDashboardSrv"));
    EXPECT_EQ(file, dir.path() + QStringLiteral("/vornal-dashboard.service"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_EQ(lineStarting(text, QStringLiteral("ExecStart=")),
              QStringLiteral("ExecStart=\"/opt/vornal/bin/VornalDashboardSrv\""));
    EXPECT_EQ(lineStarting(text, QStringLiteral("Type=")), QStringLiteral("Type=simple"));
    EXPECT_EQ(lineStarting(text, QStringLiteral("WantedBy=")), QStringLiteral("WantedBy=multi-user.target"));
    EXPECT_TRUE(text.contains(QStringLiteral("[Unit]\n")) && text.contains(QStringLiteral("[Service]\n")) &&
                text.contains(QStringLiteral("[Install]\n")));
    EXPECT_TRUE(lineStarting(text, QStringLiteral("Environment=")).isEmpty());
    EXPECT_TRUE(QFileInfo(file).permissions().testFlag(QFile::ReadOther));
    EXPECT_FALSE(QFileInfo(file).permissions().testFlag(QFile::WriteOther));

    // Installing again replaces the unit whole.
    WriteServiceUnit(dir.path(), QStringLiteral("/usr/bin/VornalDashboardSrv"));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(lineStarting(QString::fromUtf8(f.readAll()), QStringLiteral("ExecStart=")),
              QStringLiteral("ExecStart=\"/usr/bin/VornalDashboardSrv\""));
}

TEST(ServiceUnit, QuotesPathsAndValuesSoSystemdTakesThemLiterally)
{
    const QString text = ServiceUnitText(QStringLiteral("/opt/my apps/100%/$HOME/a\"b\\c"),
                                         {{QStringLiteral("VORNAL_COMMON_APPDATA"), QStringLiteral("/srv/data 50%")}});
    EXPECT_EQ(lineStarting(text, QStringLiteral("ExecStart=")),
              QStringLiteral("ExecStart=\"/opt/my apps/100%%/$$HOME/a\\\"b\\\\c\""));
    EXPECT_EQ(lineStarting(text, QStringLiteral("Environment=")),
              QStringLiteral("Environment=\"VORNAL_COMMON_APPDATA=/srv/data 50%%\""));
}

TEST(ServiceUnit, RefusesARelativePathLineBreaksAndAnUnwritableFolder)
{
    EXPECT_THROW(ServiceUnitText(QStringLiteral("VornalDashboardSrv")), Exception);
    EXPECT_THROW(ServiceUnitText(QStringLiteral("/bin/x\nExecStartPre=/bin/evil")), Exception);
    EXPECT_THROW(ServiceUnitText(QStringLiteral("/bin/x"), {{QStringLiteral("A"), QStringLiteral("1\n[Service]")}}),
                 Exception);
    QTemporaryDir dir;
    try {
        WriteServiceUnit(dir.path() + QStringLiteral("/missing"), QStringLiteral("/bin/x"));
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot write "))) << e.what();
    }
}
