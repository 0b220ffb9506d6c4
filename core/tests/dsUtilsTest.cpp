/*
 * Exercises the general helpers against the real process, file system and environment. It covers
 * number parsing with either decimal separator, running programs with an argument vector,
 * temporary files, list freeing, version info, special folders, path checks, and ini file names
 * and values. ScopedEnv sets the folder variables only for its scope, and QTemporaryDir gives each
 * test its own files.
 */
#include "Exception.h"
#include "Process.h"
#include "ScopedEnv.h"
#include "dsFileUtils.h"
#include "dsIniUtils.h"
#include "dsUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace vornal;
using vornal::test::ScopedEnv;

TEST(dsUtils, StrToFloatExTakesEitherSeparator)
{
    FormatSettings comma;
    comma.decimalSeparator = u',';
    comma.thousandSeparator = u'.';
    EXPECT_DOUBLE_EQ(StrToFloatEx("1.234,5", comma), 1234.5);
    // Both 1.234,5 and 1,234.5 give 1234.5, so the settings do not fix which mark is the decimal
    // point.
    EXPECT_DOUBLE_EQ(StrToFloatEx("1,234.5", comma), 1234.5);
    EXPECT_DOUBLE_EQ(StrToFloatEx("1.234.567,5", comma), 1234567.5);
    EXPECT_DOUBLE_EQ(StrToFloatEx("2,5", comma), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloatEx("2.5", comma), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloatEx("1,234.5"), 1234.5);
    EXPECT_THROW(StrToFloatEx("1.234,5"), EConvertError); // "," is kept and is no decimal separator here
    try {
        // The thousand separator twice with no decimal part is rejected.
        StrToFloatEx("1.234.567", comma);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), "Invalid number 1.234.567.");
    }
    try {
        StrToFloatEx("1,2x.5", comma);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        // The comma before the later dot is dropped, and the dot is kept as the decimal point.
        EXPECT_EQ(e.message(), "Invalid number 12x.5."); // the cleaned text
    }
}

TEST(dsUtils, RunProcessPassesAnArgumentVector)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.txt");
    // $0 gets the output path and $@ the two arguments after it. printf writes each argument
    // followed by a |, so backslashes, spaces and quotes arrive unchanged, and with waiting the
    // exit code 4 is returned.
    EXPECT_EQ(RunProcess("/bin/sh", true, {"-c", "printf '%s|' \"$@\" > \"$0\"; exit 4", out, "C:\\My Files\\a b.etl", "\"q\""}), 4);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "C:\\My Files\\a b.etl|\"q\"|");
    // Without waiting the result is 0 whatever the exit code; a program that does not exist gives
    // -1.
    EXPECT_EQ(RunProcess("/bin/sh", false, {"-c", "exit 9"}), 0);
    EXPECT_EQ(RunProcess(dir.filePath("missing"), true, {}), -1);
}

TEST(dsUtils, MakeTempFileNameCreatesTheFile)
{
    QTemporaryDir dir;
    const QString name = MakeTempFileName(dir.path(), "dsPrinter");
    EXPECT_TRUE(QFileInfo(name).isFile());
    EXPECT_TRUE(QFileInfo(name).fileName().startsWith("dsPrinter"));
    EXPECT_NE(MakeTempFileName(dir.path(), "dsPrinter"), name);
    EXPECT_THROW(MakeTempFileName(dir.filePath("missing"), "x"), Exception);
    EXPECT_TRUE(GetTempDirectory().endsWith('/'));
}

TEST(dsUtils, FreeListObjectsDeletesLastToFirst)
{
    struct Tracked {
        QList<int>* log;
        int id;
        ~Tracked() { log->append(id); }
    };
    QList<int> deleted;
    QList<Tracked*> list = {new Tracked{&deleted, 1}, new Tracked{&deleted, 2}, new Tracked{&deleted, 3}};
    // Deletes from the last entry to the first and sets each slot to nullptr; the list keeps its
    // three entries.
    FreeListObjects(list);
    EXPECT_EQ(deleted, QList<int>({3, 2, 1}));
    EXPECT_EQ(list, QList<Tracked*>({nullptr, nullptr, nullptr}));
}

TEST(dsUtils, VersionOfOwnProgramOnly)
{
    TFileVersionInfo info;
    ASSERT_TRUE(info.ReadVersionInfo(ApplicationFilePath()));
    const QVersionNumber v = ProductVersion();
    EXPECT_EQ(info.Major, v.majorVersion());
    EXPECT_EQ(info.Minor, v.minorVersion());
    EXPECT_EQ(GetFileVersionString(ApplicationFilePath(), 3),
              QStringLiteral("%1.%2.%3").arg(v.segmentAt(0)).arg(v.segmentAt(1)).arg(v.segmentAt(2)));
    EXPECT_EQ(GetFileVersionString(ApplicationFilePath(), 0), "");
    // Other files yield zeros in the requested number of parts; asking for 0 parts gives an empty
    // string.
    EXPECT_EQ(GetFileVersionString("/bin/sh", 4), "0.0.0.0");
    EXPECT_EQ(GetFileVersionString("/no/such/file", 2), "0.0");
    TFileVersionInfo other;
    EXPECT_FALSE(other.ReadVersionInfo("/bin/sh"));
    EXPECT_TRUE(other.ProductName.isEmpty());
}

TEST(dsFileUtils, FoldersAndNames)
{
    {
        const ScopedEnv common("VORNAL_COMMON_APPDATA", "/srv/common/");
        const ScopedEnv docs("VORNAL_DOCUMENTS", "/home/u/Docs");
        // Neither the variable's trailing slash nor the name's is doubled, and these results end
        // in exactly one slash, while GetSpecialFolder returns the folder without it.
        EXPECT_EQ(GetCommonAppDataFolder("VornalDashboard"), "/srv/common/VornalDashboard/");
        EXPECT_EQ(GetCommonAppDataFolder("VornalDashboard/"), "/srv/common/VornalDashboard/");
        EXPECT_EQ(GetDocumentsFolder("VornalDashboard"), "/home/u/Docs/VornalDashboard/");
        EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), "/srv/common");
        EXPECT_EQ(GetSpecialFolder(0x7777), "");
    }

    EXPECT_EQ(ExtractFileNameNoExt("/a/b/report.v1.vdash"), "report.v1");
    EXPECT_EQ(ExtractFileNameNoExt("C:\\Dash\\Sales.vdash"), "Sales");
    EXPECT_EQ(ExtractFileNameNoExt("noext"), "noext");
    EXPECT_TRUE(GetAppFolder().endsWith('/'));

    QTemporaryDir dir;
    const QString file = dir.filePath("f.txt");
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(DeleteFileGetError(file), 0);
    // The second delete finds no file and returns errno ENOENT; success returns 0.
    EXPECT_EQ(DeleteFileGetError(file), ENOENT);
    EXPECT_TRUE(DirectoryExistsEx(dir.path()));
    EXPECT_FALSE(DirectoryExistsEx(file));
    EXPECT_FALSE(DirectoryExistsEx(""));

    struct Case {
        const char* root;
        const char* path;
        bool inside;
    } cases[] = {
        {"/data/sales", "/data/sales", true},   {"/data/sales", "/data/sales/2026", true},
        {"/data/sales/", "/data/sales/a/b", true}, {"/data/sales", "/data/salesman", false},
        {"/data/sales", "/data", false},        {"/data/sales", "/data/sales/../other", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsInsideFolder(c.root, c.path), c.inside) << c.root << " " << c.path;
}

TEST(dsIniUtils, FileNamesAndProfileValues)
{
    QTemporaryDir dir;
    {
        const ScopedEnv common("VORNAL_COMMON_APPDATA", dir.path().toUtf8());
        const ScopedEnv user("VORNAL_USER_APPDATA", dir.filePath("user").toUtf8());
        // Both names end in the test program's base name plus .ini, under the folder taken from
        // the variable.
        EXPECT_EQ(GetCommonIniFileName("VornalDashboard"), dir.path() + "/VornalDashboard/vornal_core_tests.ini");
        EXPECT_EQ(GetUserIniFileName("VornalDashboard"), dir.path() + "/user/VornalDashboard/vornal_core_tests.ini");
    }
    EXPECT_EQ(GetAppIniFileName(), GetAppFolder() + "vornal_core_tests.ini");

    const QString ini = dir.filePath("VornalDashboard.ini");
    EXPECT_EQ(ReadIniString(ini, "Settings", "ServerFolder", "def"), "def");
    EXPECT_TRUE(WriteIniString(ini, "Settings", "ServerFolder", "/srv/dash/"));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "ServerPort", "8081"));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "Odd", "12abc"));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "Text", "abc"));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "Empty", ""));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "Hex", "0x10"));
    EXPECT_TRUE(WriteIniString(ini, "Settings", "Long", QString(5000, u'v')));
    EXPECT_EQ(ReadIniString(ini, "settings", "serverfolder", "def"), "/srv/dash/");
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "ServerPort", 8080), 8081);
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "Missing", 8080), 8080);
    // Leading digits are read and the rest ignored. Text with no digits gives 0, an empty value
    // gives the default, and 0x10 is read as hex, giving 16.
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "Odd", 1), 12);
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "Text", 1), 0);
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "Empty", 1), 1);
    EXPECT_EQ(ReadIniInteger(ini, "Settings", "Hex", 1), 16);
    // A stored 5000-character value reads back as 4096 characters.
    EXPECT_EQ(ReadIniString(ini, "Settings", "Long", "").size(), 4096);
    // Writing returns false when the folder does not exist.
    EXPECT_FALSE(WriteIniString(dir.filePath("no/such/folder.ini"), "S", "K", "V"));
}
