// The Pervasive.SQL driver: its SQL side over the fake ODBC (data source or
// connection string, the login retry, the catalogue script, quoting) and its
// Btrieve side on a DDF dictionary written with the engine library.
#include "BTRVDatabase.h"
#include "ConnectionPSQL.h"
#include "DDFWriter.h"
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "MemDataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace vornal;
using namespace vornal::test;

namespace {

class PSQLDriver : public ::testing::Test {
protected:
    TFakeOdbc odbc;
    TConnectionPSQL driver;
};

TEST_F(PSQLDriver, DatabaseNameIsADataSourceUnlessTheSwitchSaysConnectionString)
{
    // Macros are expanded in the database name, and the expanded name goes into the DSN braced.
    // The semicolon stays inside the value rather than starting a new attribute.
    driver.OnExpandMacros = [](TConnection*, QString& text) { text.replace("%Site%", "north"); };
    driver.DatabaseName = "%Site% Demo;x";
    driver.Connect();
    EXPECT_TRUE(driver.IsConnected());
    EXPECT_EQ(odbc.connectionStrings.last(), "DSN={north Demo;x}") << "a name cannot add attributes";

    // The driver that the connection string names is added to the fake ODBC's list of installed
    // drivers before the connection string is used.
    odbc.drivers << "Pervasive ODBC Interface";
    TConnectionPSQL withString;
    withString.UseConnectionString = true;
    withString.DatabaseName = "Driver={Pervasive ODBC Interface};ServerName=db;DBQ=DEMODATA";
    withString.Connect();
    EXPECT_EQ(odbc.connectionStrings.last(), withString.DatabaseName);

    // Assign turns the switch off again: the next Connect reads a data source name.
    TConnectionPSQL plain;
    plain.DatabaseName = "Demo";
    // Assign copies plain's settings, including a false UseConnectionString.
    withString.Assign(&plain);
    EXPECT_FALSE(withString.UseConnectionString);
    withString.Connect();
    EXPECT_EQ(odbc.connectionStrings.last(), "DSN=Demo");

    withString.Disconnect();
    EXPECT_FALSE(withString.IsConnected());
    // After Disconnect, catalogue calls throw "Not connected." rather than querying.
    EXPECT_EQ(ErrorOf([&] { QStringList list; withString.GetTableNames(list); }), "Not connected.");
}

TEST_F(PSQLDriver, ARefusedLoginPromptsOnceAndTriesAgain)
{
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    prompt.answer = std::pair{QStringLiteral("clerk"), QStringLiteral("p;w")};
    driver.DatabaseName = "Demo";
    // SQLSTATE 28000 is an authorization failure. After it, the prompt is asked for the data
    // source name, and the retry adds UID and PWD, with the password braced because it contains a
    // semicolon.
    odbc.connectError = EOdbcError("Invalid user name or password", "28000");
    driver.Connect();
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, "Demo");
    EXPECT_EQ(odbc.connectionStrings, (QStringList{"DSN=Demo", "DSN=Demo;UID=clerk;PWD={p;w}"}));
    EXPECT_TRUE(driver.IsConnected());

    // Another error is no login question.
    odbc.connectError = EOdbcError("Data source name not found", "IM002");
    // IM002 is the error for a data source that is not found. It gets the shared message, and the
    // prompt is not asked.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "ODBC data source or driver \"Demo\" is not defined.");
    EXPECT_EQ(prompt.calls.size(), 1u);

    // Cancelled, nothing more is tried.
    prompt.answer.reset();
    odbc.connectError = EOdbcError("Invalid user name or password", "28000");
    EXPECT_THROW(driver.Connect(), EAbort);
    EXPECT_FALSE(driver.IsConnected());
    // Four strings in total: two from the first Connect, one from the IM002 attempt and one from
    // the cancelled attempt.
    EXPECT_EQ(odbc.connectionStrings.size(), 4);
}

TEST_F(PSQLDriver, WithoutAPromptARefusedLoginFailsAtOnce)
{
    driver.DatabaseName = "Demo";
    odbc.connectError = EOdbcError("Invalid user name or password", "28000");
    // With no prompt installed, the login error turns into a message about the unsaved password
    // after a single attempt.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "Password of database Demo is not saved in the project.");
    EXPECT_EQ(odbc.connectionStrings.size(), 1);
}

TEST_F(PSQLDriver, ScriptNamesEachTypeFromTheCatalogue)
{
    auto row = [](const char* name, int type, int size) {
        return QList<Variant>{Variant(QString::fromLatin1(name)), Variant(qint64(type)), Variant(qint64(size))};
    };
    // Each row gives a name, a type code and a size. The script maps the same code differently by
    // size: code 1 becomes BIGINT at 8 bytes and SMALLINT at 2, and code 6 becomes UNKNOWN.
    odbc.Answer("X$Field", {{{"Xe$Name", ftString, 20}, {"Xe$DataType", ftInteger}, {"Xe$Size", ftInteger}},
                            {row("Odd", 6, 4), row("ID", 15, 2), row("Total", 1, 8), row("Small", 1, 2),
                             row("Name", 11, 30), row("Price", 2, 4), row("Flags", 14, 4)}});
    driver.DatabaseName = "Demo";
    driver.Connect();
    // The script joins its column lines with CRLF, and each column line starts with one space.
    EXPECT_EQ(driver.GetTableScript("Orders"),
              "CREATE TABLE Orders(\r\n Odd UNKNOWN,\r\n ID SMALLIDENTITY,\r\n Total BIGINT,\r\n Small SMALLINT,\r\n"
              " Name VARCHAR(30),\r\n Price REAL,\r\n Flags UINTEGER\r\n)");
    const FakeOdbcStatement& statement = odbc.statements.back();
    // The table name is bound as the single parameter of the catalogue query, not written into its
    // text.
    EXPECT_TRUE(statement.sql.contains("WHERE X$File.Xf$Name = ?")) << statement.sql.toStdString();
    ASSERT_EQ(statement.values.size(), 1u);
    EXPECT_EQ(statement.values[0].value.toString(), "Orders");
}

TEST_F(PSQLDriver, ATableTheCatalogueLacksHasNoScript)
{
    odbc.Answer("X$Field", {{{"Xe$Name", ftString, 20}, {"Xe$DataType", ftInteger}, {"Xe$Size", ftInteger}}, {}});
    driver.Connect();
    EXPECT_EQ(driver.GetTableScript("Nothing"), "Unable to retrieve struct");
}

TEST_F(PSQLDriver, NamesAreQuotedWithInnerQuotesDoubled)
{
    // An inner quote is doubled inside the quoted name, and the preview is limited with TOP 100.
    EXPECT_EQ(driver.GetPreviewSQL("Order \"Lines\""), "SELECT TOP 100 * FROM \"Order \"\"Lines\"\"\"");
    // Field names come from a query whose WHERE 1 = -1 returns no rows but still describes the
    // columns.
    odbc.Answer("SELECT * FROM \"Order \"\"Lines\"\"\" WHERE 1 = -1", {{{"No", ftInteger}, {"Qty", ftInteger}}, {}});
    odbc.tables = {{"", "Order \"Lines\""}, {"", "Billing"}};
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, (QStringList{"Order \"Lines\"", "Billing"}));
    QStringList fields;
    driver.GetFieldNames(tables[0], fields);
    EXPECT_EQ(fields, (QStringList{"No", "Qty"}));
}

TEST_F(PSQLDriver, DescriptionAndCapabilities)
{
    driver.DatabaseName = "Demo";
    QStringList lines;
    driver.GetDescription(lines);
    EXPECT_EQ(lines, QStringList{"Database name: Demo"});
    EXPECT_EQ(driver.GetLocationText(), "Demo");
    EXPECT_FALSE(driver.ExtraCapability());
    EXPECT_TRUE(driver.SupportsTableScript());
    // SupportsTables is false while DDFPath is empty.
    EXPECT_FALSE(driver.SupportsTables()) << "no DDF path, no tables";
}

// A DDF dictionary of one table, Orders (ID, Name), written with the engine library.
class PSQLBtrieve : public PSQLDriver {
protected:
    // Describes one table with an integer key, a 20-character name and an index on ID, and writes
    // it as a dictionary into dir.
    void SetUp() override
    {
        const QJsonObject field1{{"name", "ID"}, {"type", 1}, {"size", 4}};
        const QJsonObject field2{{"name", "Name"}, {"type", 0}, {"size", 20}};
        const QJsonObject index{{"name", "ByID"}, {"segments", QJsonArray{QJsonObject{{"field", "ID"}}}}};
        const QJsonObject table{{"id", 1}, {"name", "Orders"}, {"location", "ORDERS.BTR"},
                                {"fields", QJsonArray{field1, field2}}, {"indexes", QJsonArray{index}}};
        WriteDDF(dir.path(), QJsonDocument(QJsonObject{{"tables", QJsonArray{table}}}).toJson());
        driver.DatabaseName = "Demo";
        // DDFPath holds a macro that expands to dir, so the Btrieve side must see the expanded
        // path.
        driver.OnExpandMacros = [this](TConnection*, QString& text) { text.replace("%DDF%", dir.path()); };
        driver.DDFPath = "%DDF%";
    }

    // The two records are appended in the order 7, then 3, and the source is rewound to its first
    // record before the import reads it.
    static std::unique_ptr<TMemDataSet> Source()
    {
        auto source = std::make_unique<TMemDataSet>();
        source->FieldDefs().Add("ID", ftInteger);
        source->FieldDefs().Add("Name", ftString, 20);
        source->Open();
        source->AppendRecord({Variant(qint64(7)), Variant(QStringLiteral("Nails"))});
        source->AppendRecord({Variant(qint64(3)), Variant(QStringLiteral("Screws"))});
        source->First();
        return source;
    }

    QTemporaryDir dir;
};

TEST_F(PSQLBtrieve, TablesOpenAndImportThroughTheDictionary)
{
    driver.Connect();
    EXPECT_TRUE(driver.SupportsTables());
    // The Btrieve database name is the expanded folder with a trailing slash.
    EXPECT_EQ(driver.BtrieveDatabase().DatabaseName(), dir.path() + "/") << "the expanded folder";

    std::unique_ptr<TMemDataSet> source = Source();
    // ImportTable returns the number of records copied: 2.
    EXPECT_EQ(driver.ImportTable(*source, "Orders", "ID,Name", "", ""), 2);

    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("Orders");
    EXPECT_FALSE(table->Active()) << "returned closed";
    table->Open();
    QStringList names;
    for (table->First(); !table->Eof(); table->Next())
        names << table->FieldByName("ID").AsString() + u'=' + table->FieldByName("Name").AsString();
    // The names are sorted before comparing, so the check does not depend on the order in which
    // the table returns its records.
    names.sort();
    EXPECT_EQ(names, (QStringList{"3=Screws", "7=Nails"}));
    // The table is destroyed here, before Disconnect runs.
    table.reset();

    // Disconnect leaves the Btrieve side connected.
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_TRUE(driver.SupportsTables());
}

TEST_F(PSQLBtrieve, WithoutADDFPathThereIsNoImport)
{
    driver.DDFPath.clear();
    driver.Connect();
    EXPECT_FALSE(driver.SupportsTables());
    std::unique_ptr<TMemDataSet> source = Source();
    EXPECT_EQ(ErrorOf([&] { driver.ImportTable(*source, "Orders", "ID,Name", "", ""); }), "Importing not supported.");
    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("Orders");
    // Without a dictionary, CreateTableDataSet still returns a data set, but opening it throws.
    EXPECT_THROW(table->Open(), Exception);
}

TEST_F(PSQLBtrieve, AMissingOrEmptyDDFFolderFailsConnect)
{
    const QString missing = dir.path() + "/gone";
    driver.DDFPath = missing;
    // Connect checks the DDF folder after opening the SQL side and closes that side again when the
    // check fails. The message gives the path with a trailing slash.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "The DDF folder " + missing + "/ does not exist.");
    EXPECT_FALSE(driver.IsConnected()) << "the SQL side is closed again";

    QTemporaryDir empty;
    driver.DDFPath = empty.path();
    // An existing folder without the three dictionary files fails with its own message and leaves
    // SupportsTables false.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }),
              "The folder " + empty.path() + "/ holds no DDF dictionary (FILE.DDF, FIELD.DDF and INDEX.DDF).");
    EXPECT_FALSE(driver.SupportsTables());
}

} // namespace
