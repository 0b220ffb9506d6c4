/*
 * Checks how TdsLog::LoadSettings reads the [Log] section of an ini file written to a temporary
 * folder. Covered are the defaults when no keys are set, Enabled only for the exact value 1,
 * EnabledGroups split on commas with empty pieces dropped and spaces kept, and session logs
 * numbered with the first unused number.
 */
#include "DesignerTestSupport.h"
#include "dsLog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal {
namespace {

class LogSettingsTest : public ::testing::Test {
protected:
    // Writes the [Log] header plus the given lines with CRLF endings, then loads. The second path
    // is the file name the log falls back on when FileName is absent.
    TdsLog Load(const QString& section)
    {
        const QString ini = dir.filePath("VornalDashboard.ini");
        test::WriteBytes(ini, ("[Log]\r\n" + section).toUtf8());
        TdsLog log;
        log.LoadSettings(ini, dir.filePath("VornalDashboard.log"));
        return log;
    }
    QTemporaryDir dir;
};

TEST_F(LogSettingsTest, DefaultsWithoutKeys)
{
    const TdsLog log = Load("");
    EXPECT_FALSE(log.Enabled);
    EXPECT_EQ(log.FileName, dir.filePath("VornalDashboard.log"));
    EXPECT_TRUE(log.Groups.isEmpty());
    EXPECT_EQ(log.TimeFormat, "dd.mm.yyyy hh:nn:ss");
}

TEST_F(LogSettingsTest, EnabledOnlyByOne)
{
    EXPECT_TRUE(Load("Enabled=1\r\n").Enabled);
    EXPECT_FALSE(Load("Enabled=true\r\n").Enabled);
    EXPECT_FALSE(Load("Enabled=2\r\n").Enabled);
}

TEST_F(LogSettingsTest, GroupsAreTheNonEmptyPiecesUntrimmed)
{
    EXPECT_EQ(Load("EnabledGroups=a,,b,\r\n").Groups, QStringList({"a", "b"}));
    EXPECT_EQ(Load("EnabledGroups=sql, ui\r\n").Groups, QStringList({"sql", " ui"}));
}

TEST_F(LogSettingsTest, SessionsNumberTheFileWithTheFirstFreeNumber)
{
    test::WriteBytes(dir.filePath("app0001.log"), "");
    test::WriteBytes(dir.filePath("app0002.log"), "");
    // app0001 and app0002 already exist, so this session takes app0003; the number goes right
    // after the name, before the extension.
    const TdsLog log = Load(QStringLiteral("Sessions=1\r\nFileName=%1\r\n").arg(dir.filePath("app.log")));
    EXPECT_EQ(log.FileName, dir.filePath("app0003.log"));
    EXPECT_EQ(NumberedLogFileName("C:\\Logs.d\\app"), "C:\\Logs.d\\app0001");
}

} // namespace
} // namespace vornal
