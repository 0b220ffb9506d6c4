/*
 * Tests IniFile on real files in a temporary directory. Reads match names ignoring case, take the
 * first duplicate, and trim and unquote values. Writes keep unrelated lines and changes made
 * through other objects, and texts that would break the line format are refused. A failed or
 * impossible write leaves the existing file as it was.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace vornal;

namespace {

// Each test gets a fresh temporary directory, and path() names a file inside it.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "test.ini") const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes the file's bytes directly, without IniFile, so the tests can set up exact raw
    // contents.
    void writeRaw(const QByteArray& bytes, const char* name = "test.ini") const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened, for example when no write ever
    // created it.
    QByteArray readRaw(const char* name = "test.ini") const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Runs in a child process that may write only 8 bytes per file; exits 0 when the write reports failure.
void writeWithFileSizeLimit(const QString& fileName)
{
    // SIGXFSZ is ignored so that going over the size limit makes the write fail with an error
    // instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{8, 8};
    setrlimit(RLIMIT_FSIZE, &limit);
    IniFile ini(fileName);
    // _exit skips destructors and test-framework teardown in the child, and the result is inverted
    // so that exit code 0 means the write reported failure.
    _exit(ini.writeString("S", "Key", QString(1000, u'n')) ? 1 : 0);
}

} // namespace

TEST_F(IniFileTest, ReadsWithProfileStringSemantics)
{
    // The file uses CRLF lines, spaces around keys and values, a quoted value, duplicate keys, a
    // second section whose name differs only in case, and high bytes.
    writeRaw("; comment\r\n[Settings]\r\n  ServerFolder = C:\\Dash\\ \r\nServerPort=8081\r\nQuoted=\"  a b \"\r\n"
             "ServerPort=9999\r\nEmpty=\r\nHex=0x1F\r\nBad=12a\r\n[settings]\r\nOther=1\r\n[Caf\xe9]\r\nName=\xe9t\xe9\r\n");
    const IniFile ini(path());
    EXPECT_EQ(ini.readString("SETTINGS", "serverfolder", "x"), "C:\\Dash\\");
    // With duplicate keys only the first one is used, so 9999 is never read.
    EXPECT_EQ(ini.readInteger("Settings", "ServerPort", 8080), 8081); // the first duplicate counts
    EXPECT_EQ(ini.readString("Settings", "Quoted"), "  a b ");
    EXPECT_EQ(ini.readString("Settings", "Empty", "def"), "");
    EXPECT_EQ(ini.readString("Settings", "Missing", "def"), "def");
    EXPECT_EQ(ini.readString("Nowhere", "ServerPort", "def"), "def");
    // A later section whose name matches ignoring case is not merged; only the first one is
    // searched.
    EXPECT_EQ(ini.readString("Settings", "Other", "def"), "def"); // only the first section of a name
    EXPECT_EQ(ini.readInteger("Settings", "Hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Settings", "Bad", -5), -5);
    EXPECT_EQ(ini.readInteger("Settings", "Empty", 7), 7);
    // The number 8081 reads as true, and a missing key gives the default.
    EXPECT_TRUE(ini.readBool("Settings", "ServerPort", false));
    EXPECT_TRUE(ini.readBool("Settings", "Missing", true));
    EXPECT_EQ(ini.readString(QString::fromUtf8("CAFÉ"), "name"), QString::fromUtf8("été"));
    // sections() and keys() list every header and key as spelled, duplicates included.
    EXPECT_EQ(ini.sections(), QStringList({"Settings", "settings", QString::fromUtf8("Café")}));
    EXPECT_EQ(ini.keys("settings"),
              QStringList({"ServerFolder", "ServerPort", "Quoted", "ServerPort", "Empty", "Hex", "Bad"}));
}

TEST_F(IniFileTest, ValuesAreCutAt4096Characters)
{
    // A 5000-character value reads back cut to 4096 characters.
    writeRaw("[S]\nLong=" + QByteArray(5000, 'x') + "\n");
    EXPECT_EQ(IniFile(path()).readString("S", "Long").size(), 4096);
}

TEST_F(IniFileTest, WritesRoundTripAndKeepOtherLines)
{
    writeRaw("; keep me\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(path());
    // Section and key match ignoring case, so "x" keeps its spelling and place. New keys go at the
    // end of their section, before its blank line; a new section is added at the end of the file;
    // and "€" is stored as one byte.
    EXPECT_TRUE(ini.writeString("a", "X", "one"));
    EXPECT_TRUE(ini.writeString("A", "z", QString::fromUtf8("€3")));
    EXPECT_TRUE(ini.writeInteger("New", "Port", 8080));
    EXPECT_TRUE(ini.writeBool("B", "Flag", true));
    EXPECT_EQ(readRaw(), QByteArray("; keep me\r\n[A]\r\nx=one\r\nz=\x80" "3\r\n\r\n[B]\r\ny=2\r\nFlag=1\r\n[New]\r\nPort=8080\r\n"));

    const IniFile again(path());
    EXPECT_EQ(again.readString("A", "Z"), QString::fromUtf8("€3"));
    EXPECT_EQ(again.readInteger("new", "port", 0), 8080);

    EXPECT_TRUE(ini.deleteKey("A", "X"));
    EXPECT_TRUE(ini.eraseSection("b"));
    EXPECT_FALSE(ini.valueExists("A", "x"));
    EXPECT_FALSE(ini.sectionExists("B"));
    EXPECT_EQ(IniFile(path()).sections(), QStringList({"A", "New"}));
    EXPECT_EQ(IniFile(path()).keys("A"), QStringList({"z"}));
}

TEST_F(IniFileTest, WritesKeepChangesMadeByOthers)
{
    // Two objects on one file: the later write must not drop the key that the earlier write added.
    IniFile mine(path());
    IniFile theirs(path());
    EXPECT_TRUE(theirs.writeString("S", "Theirs", "1"));
    EXPECT_TRUE(mine.writeString("S", "Mine", "2"));
    const IniFile check(path());
    EXPECT_EQ(check.readString("S", "Theirs"), "1");
    EXPECT_EQ(check.readString("S", "Mine"), "2");
}

TEST_F(IniFileTest, RejectsTextsThatWouldBreakTheFile)
{
    IniFile ini(path());
    // A value holding a line break, "=" in a key and "]" in a section name are refused.
    EXPECT_FALSE(ini.writeString("S", "Key", "a\r\n[Other]\r\nb=c"));
    EXPECT_FALSE(ini.writeString("S", "K=ey", "v"));
    EXPECT_FALSE(ini.writeString("S]x", "Key", "v"));
    // Keys that would read back as a section header or a comment.
    for (const char* key : {"[Other]", "[", " [x", ";note", "  ;x", "a=b"})
        EXPECT_FALSE(ini.writeString("S", key, "v")) << key;
    // Refused writes must not even create the file.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(ini.writeString("S", "a[1];b", "v")) << "brackets and semicolons later in a key are kept";
    EXPECT_EQ(IniFile(path()).readString("S", "a[1];b", "none"), "v");
}

TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole)
{
    const QByteArray old = "[S]\r\nKey=old\r\n";
    writeRaw(old);
    // A child process may write only a few bytes per file: the new contents cannot be written.
    EXPECT_EXIT(writeWithFileSizeLimit(path()), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readRaw(), old);
    // The directory must hold only the original file afterwards, with no temporary file left
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"test.ini"})); // no leftover
}

TEST_F(IniFileTest, UnreadableFileIsNeverOverwritten)
{
    // A directory takes the file's name, so the file cannot be read. Reads then give the default,
    // and the write is refused instead of replacing the entry.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.ini"));
    IniFile ini(path("folder.ini"));
    EXPECT_EQ(ini.readString("S", "K", "def"), "def");
    EXPECT_FALSE(ini.writeString("S", "K", "v"));
}
