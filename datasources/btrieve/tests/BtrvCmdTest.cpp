// VornalBtrvCmd check and dump on a file made through the binding.
#include "BTRVTables.h"
#include "BtrvCmd.h"
#include "BtrvCmdDdf.h"
#include "BtrvFixture.h"
#include "BtrvPager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sstream>

using namespace btrvtest;
using namespace vornal;

namespace {

// The exit code and the captured standard output and error of one in-process run.
struct Result {
    int code;
    std::string out, err;
};

// Runs the tool's entry point in this process, with the subcommand as the first argument, writing
// into string streams instead of the console.
Result Command(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int code = btrvcmd::Run(args, out, err);
    return {code, out.str(), err.str()};
}

} // namespace

// The dump lines checked below confirm the file's layout: records of 6 bytes and one key of 2
// bytes at position 1, with flags 0x100 and type 1.
TEST(BtrvCmd, CheckAndDump)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("cmd.btr").toStdString();
    {
        Client c;
        ASSERT_EQ(c.Create(path, CreateSpec(6, 0, 1, {{1, 2, 0x0100, 1}})), 0);
        ASSERT_EQ(c.Open(path), 0);
        ASSERT_EQ(c.Insert(Little(7, 2) + "abcd"), 0);
        ASSERT_EQ(c.Insert(Little(9, 2) + "wxyz"), 0);
        ASSERT_EQ(c.Close(), 0);
    }
    Result check = Command({"check", path});
    EXPECT_EQ(check.code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("no damage found"), std::string::npos);

    Result dump = Command({"dump", path});
    EXPECT_EQ(dump.code, 0) << dump.err;
    EXPECT_NE(dump.out.find("record length 6, page size 4096, keys 1, records 2"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("key 0: position 1, length 2, flags 0x100, type 1"), std::string::npos) << dump.out;
    // Little(7, 2) is 7 in two bytes low first, "0700", followed by "abcd" as 61626364.
    EXPECT_NE(dump.out.find(" 070061626364\n"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find(" 09007778797A\n"), std::string::npos) << dump.out;

    // damage: a byte of the data page changed behind the engine's back
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The first page is skipped. The page whose first byte is 1 has byte 40 XORed with 0x55, so
    // the record bytes change without the engine updating anything.
    for (qsizetype page = btrv::kPageSize; page < bytes.size(); page += btrv::kPageSize)
        if (bytes[page] == 1) // the data page
            bytes[page + 40] = char(bytes[page + 40] ^ 0x55);
    file.seek(0);
    file.write(bytes);
    file.close();
    Result damaged = Command({"check", path});
    // Damage gives exit code 1. A missing path, an unknown command and a file that does not exist
    // each give 2.
    EXPECT_EQ(damaged.code, 1);
    EXPECT_NE(damaged.out.find("Damaged file"), std::string::npos) << damaged.out;

    EXPECT_EQ(Command({"check"}).code, 2);
    EXPECT_EQ(Command({"repair", path}).code, 2);
    EXPECT_EQ(Command({"check", path + ".missing"}).code, 2);
}

// The written dictionary is read back through a table built from DDF. The location's backslash
// becomes a slash under the folder, type 14 reads as btWord, type 0 as btString, and the index
// keeps its name.
TEST(BtrvCmd, DdfWritesTheDictionaryOfADescription)
{
    QTemporaryDir dir;
    const QString json = dir.filePath("shop.json");
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"tables": [{"id": 1, "name": "Items", "location": "DATA\\ITEMS.BTR",
                  "fields": [{"name": "Code", "type": 14, "size": 2}, {"name": "Label", "type": 0, "size": 12}],
                  "indexes": [{"name": "ByCode", "segments": [{"field": "Code"}]}]}]})");
    file.close();
    const std::string folder = dir.filePath("db").toStdString();
    std::ostringstream out, err;
    ASSERT_EQ(btrvcmd::RunDdf({"ddf", folder, json.toStdString()}, out, err), 0) << err.str();

    TBTRVDatabase database;
    database.SetDatabaseName(QString::fromStdString(folder));
    database.SetConnected(true);
    ASSERT_TRUE(database.DictionaryOpen());
    TBTRVTable table;
    table.SetDatabase(&database);
    table.SetStructFromDDF(true);
    table.SetTableName("Items");
    table.Open();
    EXPECT_EQ(table.Location(), QString::fromStdString(folder) + "/DATA/ITEMS.BTR");
    ASSERT_EQ(table.BTRVFields().Count(), 2);
    EXPECT_EQ(table.BTRVFields()[0].DataType(), btWord);
    EXPECT_EQ(table.BTRVFields()[1].DataType(), btString);
    EXPECT_EQ(table.IndexDefs()[0].Name(), "ByCode");

    // the engine's own check finds the written files sound
    for (const char* name : {"FILE.DDF", "FIELD.DDF", "INDEX.DDF", "DATA/ITEMS.BTR"})
        EXPECT_EQ(Command({"check", folder + "/" + name}).code, 0) << name;

    std::ostringstream badOut, badErr;
    // A missing description argument is a usage error, 2. A description with a non-numeric type is
    // read and refused with 1 and a message naming "type".
    EXPECT_EQ(btrvcmd::RunDdf({"ddf", folder}, badOut, badErr), 2);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"tables": [{"id": 1, "name": "X", "location": "X.BTR", "fields": [{"name": "A", "type": "one"}]}]})");
    file.close();
    EXPECT_EQ(btrvcmd::RunDdf({"ddf", folder, json.toStdString()}, badOut, badErr), 1);
    EXPECT_NE(badErr.str().find("DDF description: \"type\" must be a whole number"), std::string::npos)
        << badErr.str();
}

// The tool copied without the build tree finds the engine library beside
// itself, and only there.
TEST(BtrvCmd, ACopiedProgramFolderFindsTheEngineBesideTheTool)
{
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin/");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNAL_BTRV_CMD_FILE), bin + "VornalBtrvCmd"));
    const QString json = dir.filePath("shop.json");
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"tables": [{"id": 1, "name": "Items", "location": "ITEMS.BTR",
                  "fields": [{"name": "Code", "type": 14, "size": 2}],
                  "indexes": [{"name": "ByCode", "segments": [{"field": "Code"}]}]}]})");
    file.close();
    // Runs the copied tool as a separate process with the library setting and LD_LIBRARY_PATH
    // removed, so only the tool's own folder can supply the engine.
    const auto ddf = [&] {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("VORNAL_BTRV_LIBRARY");
        environment.remove("LD_LIBRARY_PATH");
        tool.setProcessEnvironment(environment);
        tool.start(bin + "VornalBtrvCmd", {"ddf", dir.filePath("db"), json});
        EXPECT_TRUE(tool.waitForFinished(60000));
        return std::pair(tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError()));
    };
    // With no library beside the copy the run fails with status 20, which shows the build tree's
    // library was not used.
    const auto [withoutCode, withoutError] = ddf();
    EXPECT_NE(withoutCode, 0) << "the build tree's library must not be reached";
    EXPECT_TRUE(withoutError.contains("Status 20")) << "the engine is not loaded: " << withoutError.toStdString();

    // Copied under libwbtrv32.so, the name the binding loads by default, so the same run now
    // succeeds and creates the data file.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNAL_BTRV_LIBRARY_FILE), bin + "libwbtrv32.so"));
    const auto [code, error] = ddf();
    EXPECT_EQ(code, 0) << error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("db/ITEMS.BTR")));
}
