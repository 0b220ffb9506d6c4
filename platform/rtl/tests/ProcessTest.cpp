/*
 * Runs StartProcess, CreateTempFile, the application path and version functions and
 * SpecialFolderPath against real programs, files and environment variables on a POSIX system.
 * StartProcess is checked for arguments passed without shell splitting, for exit codes, for
 * failures given as -1, and for not waiting.
 */
#include "Process.h"
#include "KnownFolders.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vornal;

TEST(StartProcess, ArgumentsArriveVerbatim)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("args.txt");
    // Under "/bin/sh -c", $0 is the first argument after the script (the output path) and "$@" the
    // rest. Each argument is printed on its own line, so any splitting, quoting, expansion or
    // globbing would show, and the empty last argument gives an empty line.
    const QStringList args = {"-c", "printf '%s\\n' \"$@\" > \"$0\"", out, "two words", "quote\"d", "it's",
                              "$HOME", "*", "a\\b", ""};
    // Passing true waits for the program and returns its exit code.
    ASSERT_EQ(StartProcess("/bin/sh", args, true), 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "two words\nquote\"d\nit's\n$HOME\n*\na\\b\n\n");
}

TEST(StartProcess, ExitCodesAndFailures)
{
    EXPECT_EQ(StartProcess("/bin/sh", {"-c", "exit 7"}, true), 7);
    // A program killed by a signal gives -1, the same as one that cannot be started.
    EXPECT_EQ(StartProcess("/bin/sh", {"-c", "kill -9 $$"}, true), -1);
    EXPECT_EQ(StartProcess("/no/such/program", {}, true), -1);
    EXPECT_EQ(StartProcess("/no/such/program", {}, false), -1);
    // Without waiting, 0 only says the program started; its exit code is never seen.
    EXPECT_EQ(StartProcess("/bin/sh", {"-c", "exit 3"}, false), 0); // not waited for
}

TEST(StartProcess, NoWaitReturnsWhileTheProgramRuns)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath("done");
    // The script creates the marker after 1.5 s. The marker must be missing right after the call,
    // and the test then polls for up to 10 s.
    EXPECT_EQ(StartProcess("/bin/sh", {"-c", "sleep 1.5; touch \"$0\"", marker}, false), 0);
    EXPECT_FALSE(QFile::exists(marker));
    for (int i = 0; i < 100 && !QFile::exists(marker); ++i)
        usleep(100000);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(CreateTempFile, CreatesDistinctFilesAndLeavesThem)
{
    QTemporaryDir dir;
    const QString a = CreateTempFile(dir.path(), "dsPrinter");
    const QString b = CreateTempFile(dir.path(), "dsPrinter");
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_NE(a, b);
    for (const QString& f : {a, b}) {
        const QFileInfo info(f);
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QDir(dir.path()).absolutePath());
        EXPECT_TRUE(info.fileName().startsWith("dsPrinter"));
    }
    // A folder that does not exist gives an empty path instead of a file.
    EXPECT_EQ(CreateTempFile(dir.filePath("missing"), "x"), "");
}

TEST(ApplicationInfo, FolderAndVersion)
{
    // The folder is the canonical path of the build's binary folder, with a trailing slash.
    EXPECT_EQ(ApplicationFolder(), QFileInfo(QStringLiteral(VORNAL_BINARY_DIR "/platform/rtl/")).canonicalFilePath() + "/");
    EXPECT_TRUE(ApplicationFilePath().endsWith("/vornal_rtl_tests"));
    EXPECT_EQ(ProductVersion().segments().size(), 4);
    EXPECT_GE(ProductVersion().majorVersion(), 1);
}

TEST(KnownFolders, EnvironmentOverridesAndDefaults)
{
    // Whether the variable was set is kept apart from its value, so an unset variable is not
    // restored as an empty one.
    const bool wasSet = qEnvironmentVariableIsSet("VORNAL_COMMON_APPDATA");
    const QByteArray saved = qgetenv("VORNAL_COMMON_APPDATA");
    // The trailing slash of the override is dropped from the result.
    qputenv("VORNAL_COMMON_APPDATA", "/srv/vornal/");
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::CommonAppData), "/srv/vornal");
    qunsetenv("VORNAL_COMMON_APPDATA");
    const QString common = SpecialFolderPath(SpecialFolder::CommonAppData);
    // Root gets "/var/lib"; any other user gets some absolute path without a trailing slash.
    if (geteuid() == 0)
        EXPECT_EQ(common, "/var/lib");
    else
        EXPECT_TRUE(common.startsWith('/') && !common.endsWith('/')) << common.toStdString();
    if (wasSet)
        qputenv("VORNAL_COMMON_APPDATA", saved);

    for (SpecialFolder f : {SpecialFolder::UserAppData, SpecialFolder::Documents, SpecialFolder::System, SpecialFolder::Temp})
        EXPECT_TRUE(QDir::isAbsolutePath(SpecialFolderPath(f)));
}
