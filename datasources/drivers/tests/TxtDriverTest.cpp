// The text-file driver on a temporary folder of text files: the catalogue
// from the definitions alone, queries through the local SQL engine, statements
// that write the files back whole or not at all, and the definitions in a
// project file.
#include "ConnectionTXT.h"
#include "DriverTestSupport.h"
#include "RegConnections.h"
#include "TxtDriverTestSupport.h"
#include "dsTxtDataset.h"

#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"
#include "CodePage.h"
#include "DateTime.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

const QByteArray kSales = "\"Id\";\"Region\";\"Amount\";\"Day\";\"Paid\";\"At\"\r\n"
                          "1;North;10.50;2024-01-02;Y;08:30:00\r\n"
                          "2;\"South; East\";4.00;2023-05-03;N;09:00:00\r\n"
                          "3;North;2.25;2024-02-01;Y;10:15:00\r\n";
// Tab-separated with no header line; "South; East" is spelled exactly as sales row 2's region, so
// a join on region finds Rome for it.
const QByteArray kRegions = "North\tOslo\r\nSouth; East\tRome\r\n";

// Each test gets a fresh temporary folder holding both files and a driver with two table
// definitions, sales first and regions second; tests that pick Tables()->Items(1) rely on that
// order.
class TxtDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterForProjectTests();
        // Ends with a slash because Write, Read and the expected error texts join it straight to a
        // file name.
        folder = dir.path() + "/";
        Write("sales.csv", kSales);
        Write("regions.txt", kRegions);
        driver.Database = folder;
        // Id is six characters wide, which is what a later update overflows: 3 * 400000 = 1200000
        // has seven digits.
        TTxtTable& sales = DefineTxtTable(driver, "sales.csv", u';', true,
                                          {{"Id", tdtInteger, 6}, {"Region", tdtString, 12}, {"Amount", tdtCurrency, 8},
                                           {"Day", tdtDate, 10}, {"Paid", tdtBool, 1}, {"At", tdtTime, 8}});
        // Only sales has CsvFormat set; its quoted region "South; East" is expected back as one
        // value, and "West, far" is expected written quoted.
        sales.CsvFormat = true;
        // Name is 12 wide, enough for the 11 characters of "South; East".
        DefineTxtTable(driver, "regions.txt", u'\t', false, {{"Name", tdtString, 12}, {"City", tdtString, 10}});
    }

    // An ASSERT in a void helper returns from the helper only, so a failed open skips the write
    // but not the rest of the test. The QFile closes when it goes out of scope, so the next read
    // sees all the bytes.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives "(missing)" instead of failing, so a comparison with the expected bytes fails with
    // readable text.
    QByteArray Read(const QString& name)
    {
        QFile file(folder + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // Opens the query, records each field's type in field order, then returns the rows as TxtRows
    // renders them. lastTypes is cleared only after Open succeeds, so after a failing query it
    // still holds the previous query's types.
    QStringList Query(const QString& sql, const TVornalParams& params = {})
    {
        std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(sql, params);
        query->Open();
        lastTypes.clear();
        for (const auto& field : query->Fields())
            lastTypes << field->DataType();
        return TxtRows(*query);
    }

    // Declared before driver: members are destroyed in reverse order, so the driver goes before
    // the temporary folder is removed.
    QTemporaryDir dir;
    QString folder;
    TConnectionTXT driver;
    QList<TFieldType> lastTypes;
};

// Connections over one file share what they read of it while it stays as it
// is: a file written since, or read by another definition, is read again, and
// a connection that read the old file moves to the new one at its next query.
TEST_F(TxtDriverTest, AReadIsSharedOnlyWhileTheFileAndItsDefinitionStay)
{
    // group_concat joins the regions with '/' in row order, so both an added row and a narrower
    // column show up in the one string.
    const auto regions = [](TConnectionTXT& connection) {
        std::unique_ptr<TQueryDataSet> query = connection.OpenQuery("SELECT group_concat(Region, '/') FROM sales", {});
        query->Open();
        return TxtRows(*query);
    };
    EXPECT_EQ(regions(driver), QStringList{"North/South; East/North"});
    TConnectionTXT same;
    // Assign copies the driver's folder and table definitions; the same file under the same
    // definition gives the same text.
    same.Assign(&driver);
    EXPECT_EQ(regions(same), QStringList{"North/South; East/North"});

    // Appending row 4 writes the file anew; a connection made afterwards reads the new file, and
    // the driver that read the old one picks it up at its next query.
    Write("sales.csv", kSales + "4;West;1.00;2024-03-01;N;11:00:00\r\n");
    TConnectionTXT later;
    later.Assign(&driver);
    EXPECT_EQ(regions(later), QStringList{"North/South; East/North/West"}) << "the file changed";
    EXPECT_EQ(regions(driver), QStringList{"North/South; East/North/West"}) << "the next query sees the change";

    TConnectionTXT narrower;
    narrower.Assign(&driver);
    // Narrowing Region to 5 characters cuts "South; East" to "South"; this differing definition
    // gets its own read rather than the shared one.
    narrower.FindTable("sales").Fields()->Items(1)->SetSize(5);
    EXPECT_EQ(regions(narrower), QStringList{"North/South/North/West"}) << "another definition";
    // After Disconnect the driver reads again under its own 12-wide definition, so the full region
    // comes back.
    driver.Disconnect();
    EXPECT_EQ(regions(driver), QStringList{"North/South; East/North/West"});
}

// Connections running one statement with the same values on a file that stays
// as it is hold one result; other values or a file written since give their own.
TEST_F(TxtDriverTest, ConnectionsHoldOneResultOfOneStatementOnAFileThatStays)
{
    // The vector keeps each connection alive until the end of the test, after the lambda has
    // returned its query.
    std::vector<std::unique_ptr<TConnectionTXT>> connections;
    const auto open = [&](double min) {
        connections.push_back(std::make_unique<TConnectionTXT>());
        connections.back()->Assign(&driver);
        std::unique_ptr<TQueryDataSet> query =
            connections.back()->OpenQuery("SELECT Id, Region FROM sales WHERE Amount > :Min", {{"Min", Variant(min)}});
        query->Open();
        return query;
    };
    // The pointer StoredCell gives for the first field of the first row serves as the identity of
    // the held result: equal pointers mean one shared copy.
    const auto storeOf = [](TQueryDataSet& query) {
        int row = 0, column = 0;
        query.First();
        return query.StoredCell(*query.Fields()[0], row, column);
    };
    // Amount > 3 keeps rows 1 (10.50) and 2 (4.00); Amount > 1 also keeps row 3 (2.25). The first
    // two open the same statement with the same value.
    std::unique_ptr<TQueryDataSet> first = open(3), second = open(3), other = open(1);
    ASSERT_NE(storeOf(*first), nullptr);
    EXPECT_EQ(storeOf(*second), storeOf(*first)) << "one copy";
    EXPECT_EQ(TxtRows(*second), QStringList({"1|North", "2|South; East"}));
    EXPECT_NE(storeOf(*other), storeOf(*first)) << "another value";
    EXPECT_EQ(TxtRows(*other), QStringList({"1|North", "2|South; East", "3|North"}));

    // Row 4's 9.00 passes > 3, so the query opened after the write returns rows 1, 2 and 4, while
    // the result opened before still holds two rows.
    Write("sales.csv", kSales + "4;West;9.00;2024-03-01;N;11:00:00\r\n");
    std::unique_ptr<TQueryDataSet> later = open(3);
    EXPECT_NE(storeOf(*later), storeOf(*first)) << "the file changed";
    EXPECT_EQ(TxtRows(*later), QStringList({"1|North", "2|South; East", "4|West"}));
    EXPECT_EQ(TxtRows(*first), QStringList({"1|North", "2|South; East"})) << "an open result stays as it was read";
}

TEST_F(TxtDriverTest, ErrorsNameTheFolderTheTableOrTheFile)
{
    // ErrorOf gives "(no error)" when nothing is thrown, so this checks that connecting to the
    // existing folder succeeds.
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "(no error)");
    EXPECT_TRUE(driver.IsConnected());
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());

    TConnectionTXT missing;
    missing.Database = folder + "none";
    // The message holds the full path as set in Database.
    EXPECT_EQ(ErrorOf([&] { missing.Connect(); }), folder + "none doesn't exists.");
    EXPECT_FALSE(missing.IsConnected());

    QStringList fields;
    // Catalogue calls name the undefined table in the driver's own words; a query instead gets the
    // SQL engine's message.
    EXPECT_EQ(ErrorOf([&] { driver.GetFieldNames("orders", fields); }), "Table orders doesn't exists.");
    EXPECT_EQ(ErrorOf([&] { driver.CreateTableDataSet("orders"); }), "Table orders doesn't exists.");
    EXPECT_EQ(ErrorOf([&] { Query("SELECT * FROM orders"); }), "no such table: orders");

    // A defined table whose file is gone fails the statements that use it, and only those.
    QFile::remove(folder + "regions.txt");
    // With regions.txt deleted, a statement on sales still runs; only statements that read regions
    // fail, with the file's full path.
    EXPECT_EQ(Query("SELECT count(*) FROM sales"), QStringList{"3"});
    EXPECT_EQ(ErrorOf([&] { Query("SELECT * FROM regions"); }),
              "TdsTxtDataset.InternalOpen: File : \"" + folder + "regions.txt\" doesn't exists.");
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("DELETE FROM regions", {}); }),
              "TdsTxtDataset.InternalOpen: File : \"" + folder + "regions.txt\" doesn't exists.");

    // A file name is a bare name: no way out of the folder.
    driver.Tables()->Items(1)->FileName = "../regions.txt";
    // The refusal is checked after a disconnect, at the next CreateTableDataSet on the changed
    // definition.
    driver.Disconnect();
    EXPECT_EQ(ErrorOf([&] { driver.CreateTableDataSet("regions"); }),
              "The file name ../regions.txt of a table must not hold a folder.");
}

TEST_F(TxtDriverTest, CatalogueComesFromTheDefinitionsWithoutReadingFiles)
{
    // Both files are deleted first, so every name below can come only from the definitions.
    QFile::remove(folder + "sales.csv");
    QFile::remove(folder + "regions.txt");
    // A second file of the same table name: the first defined one is used.
    DefineTxtTable(driver, "Sales.txt", u',', false, {{"Other", tdtString, 5}});
    QStringList tables;
    driver.GetTableNames(tables);
    // Names are file names without their extension: "sales.csv" gives sales and "Sales.txt" gives
    // Sales, and both are listed though they differ only in case.
    EXPECT_EQ(tables, QStringList({"sales", "regions", "Sales"}));
    QStringList fields;
    // "SALES" matches regardless of case and picks the first defined table, so the six sales
    // fields come back rather than Other.
    driver.GetFieldNames("SALES", fields);
    EXPECT_EQ(fields, QStringList({"Id", "Region", "Amount", "Day", "Paid", "At"}));

    QStringList description;
    driver.Database = "%Data%sub";
    driver.OnExpandMacros = [&](TConnection*, QString& text) { text.replace("%Data%", folder); };
    // The description shows the folder with the macro expanded, while the location text keeps the
    // stored, unexpanded value.
    driver.GetDescription(description);
    EXPECT_EQ(description, QStringList{"Database: " + folder + "sub"});
    EXPECT_EQ(driver.GetLocationText(), "%Data%sub");
    EXPECT_EQ(driver.GetPreviewSQL("sales"), "SELECT * FROM [sales]");
    EXPECT_EQ(TConnectionTXT::GetDriverName(), "Txt Files");
    EXPECT_TRUE(driver.UsesLocalQueryEngine());
    EXPECT_FALSE(driver.SupportsExecSQL());
    EXPECT_FALSE(driver.SupportsTransactions());

    // Parameters are listed as the engine reads them: not inside quotes or comments.
    EXPECT_EQ(SqlParamNames(driver, "SELECT * FROM [a:b] WHERE x = :Year AND y = ':no' -- :none\n AND z = :Day"),
              (QStringList{"Year", "Day"}));

    RegisterConnections();
    EXPECT_EQ(GetConnectionDriverName("TConnectionTXT"), "Txt Files");
    const QStringList registered = RegisteredConnections();
    // The text driver is registered right before the MySQL one.
    EXPECT_EQ(registered.indexOf("TConnectionTXT"), registered.indexOf("TConnectionMySQL") - 1);
}

// The parameter query keeps rows whose Day is in 2024 (rows 1 and 3) and after 2024-01-10, which
// drops row 1 (2024-01-02) and leaves 3.
TEST_F(TxtDriverTest, QueriesKeepTheColumnTypesAndTakeParameters)
{
    std::unique_ptr<TQueryDataSet> typed =
        driver.OpenQuery("SELECT Id, Region, Amount, Day, Paid, At FROM [sales] WHERE Id = 2", {});
    typed->Open();
    // Row 2: the region keeps its delimiter, Paid "N" reads as false, and At is compared as a
    // double of 09:00.
    EXPECT_EQ(typed->FieldByName("Region").AsString(), "South; East");
    EXPECT_EQ(typed->FieldByName("Amount").AsFloat(), 4.0);
    EXPECT_EQ(typed->FieldByName("Day").AsDateTime(), EncodeDate(2023, 5, 3));
    EXPECT_FALSE(typed->FieldByName("Paid").AsBoolean());
    EXPECT_DOUBLE_EQ(typed->FieldByName("At").AsDateTime(), EncodeTime(9, 0, 0, 0));
    Query("SELECT Id, Region, Amount, Day, Paid, At FROM [sales]");
    // Integer columns come back as ftLargeint; the other definition types map one to one.
    EXPECT_EQ(lastTypes, QList<TFieldType>({ftLargeint, ftString, ftCurrency, ftDate, ftBoolean, ftTime}));

    // Row 1 and 3 (North) join to Oslo and row 2 to Rome, listed by descending Id.
    EXPECT_EQ(Query("SELECT s.Id, r.City FROM sales s JOIN regions r ON r.Name = s.Region ORDER BY s.Id DESC"),
              QStringList({"3|Oslo", "2|Rome", "1|Oslo"}));
    // North: 2 rows, 10.50 + 2.25 = 12.75; South; East: 1 row of 4, shown without trailing zeros.
    EXPECT_EQ(Query("SELECT Region, count(*), sum(Amount) FROM sales GROUP BY Region ORDER BY Region"),
              QStringList({"North|2|12.75", "South; East|1|4"}));

    // :Year from a variable, a date parameter compared with the date column.
    EXPECT_EQ(Query("SELECT Id FROM sales WHERE strftime('%Y', Day) = CAST(:Year AS TEXT) AND Day > :From",
                    {{"Year", Variant(2024)}, {"From", Variant::fromDateTime(EncodeDate(2024, 1, 10))}}),
              QStringList{"3"});
    // Runs the select and returns the Region of the row whose Id is 3, which is North.
    EXPECT_EQ(driver.LookupValue("SELECT Id, Region FROM sales", "Id", "Region", {{"Id", Variant(3)}}).toString(),
              "North");
}

TEST_F(TxtDriverTest, ItemQueriesNeverChangeAFile)
{
    const QString sql = "WITH gone AS (SELECT 1) DELETE FROM sales";
    // A WITH that ends in a DELETE is refused by Query, ReopenQuery and LookupValue alike, all
    // with the same message.
    EXPECT_EQ(ErrorOf([&] { Query(sql); }), "Statement not allowed: WITH");
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT * FROM sales", {});
    EXPECT_EQ(ErrorOf([&] { driver.ReopenQuery(*query, sql, {}, {}); }), "Statement not allowed: WITH");
    EXPECT_EQ(ErrorOf([&] { driver.LookupValue("WITH x AS (SELECT 1) DELETE FROM regions", "Name", "Name",
                                               {{"Name", Variant("North")}}); }),
              "Statement not allowed: WITH");
    EXPECT_EQ(ErrorOf([&] { Query("DELETE FROM sales"); }), "Only SELECT can be used in OpenQuery");
    // After every refusal both files are byte for byte as written in SetUp.
    EXPECT_EQ(Read("sales.csv"), kSales);
    EXPECT_EQ(Read("regions.txt"), kRegions);
    EXPECT_EQ(Query("SELECT count(*) FROM sales"), QStringList{"3"});
}

TEST_F(TxtDriverTest, StatementsWriteTheFileOnceWithTheEnginesCount)
{
    // North is rows 1 and 3: 10.50 * 2 = 21.00 and 2.25 * 2 = 4.50, and Paid 1 is written as Y;
    // the engine's count of 2 is returned.
    EXPECT_EQ(driver.ExecSQL("UPDATE sales SET Amount = Amount * 2, Paid = 1 WHERE Region = :r",
                             {{"r", Variant("North")}}),
              2);
    EXPECT_EQ(driver.ExecSQL("INSERT INTO sales (Id, Region, Amount, Day, At) "
                             "VALUES (4, 'West, far', 1.5, :d, '07:05:00')",
                             {{"d", Variant::fromDateTime(EncodeDate(2024, 3, 4))}}),
              1);
    EXPECT_EQ(driver.ExecSQL("DELETE FROM sales WHERE Id = 2", {}), 1);
    // A delete that matches nothing returns 0, and the expected file below shows the changes that
    // did run.
    EXPECT_EQ(driver.ExecSQL("DELETE FROM sales WHERE Id = 99", {}), 0);
    // Row 2 is gone; the inserted row 4, given no Paid, has an empty Paid field, and its region
    // with a comma is written quoted.
    EXPECT_EQ(Read("sales.csv"), QByteArray("\"Id\";\"Region\";\"Amount\";\"Day\";\"Paid\";\"At\"\r\n"
                                            "1;North;21.00;2024-01-02;Y;08:30:00\r\n"
                                            "3;North;4.50;2024-02-01;Y;10:15:00\r\n"
                                            "4;\"West, far\";1.50;2024-03-04;;07:05:00\r\n"));
    // The empty Paid cell of row 4 reads back as nothing; Y reads as True.
    EXPECT_EQ(Query("SELECT Id, Paid FROM sales ORDER BY Id"), QStringList({"1|True", "3|True", "4|"}));

    // ExecQuery runs a query object of this driver.
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT 1", {});
    // SetSQL replaces the SELECT 1 text with a DELETE, and ExecQuery runs it with City bound to
    // Rome, leaving only the North line.
    query->SetSQL("DELETE FROM regions WHERE City = :City");
    EXPECT_EQ(driver.ExecQuery(*query, {{"City", Variant("Rome")}}), 1);
    EXPECT_EQ(Read("regions.txt"), QByteArray("North\tOslo\r\n"));
}

TEST_F(TxtDriverTest, AFailedStatementLeavesTheFileAsItWas)
{
    EXPECT_EQ(Query("SELECT count(*) FROM sales"), QStringList{"3"});
    // The third row's number does not fit its six characters: nothing is written.
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("UPDATE sales SET Id = Id * 400000", {}); }),
              "Value '1200000' does not fit into field 'Id' of size 6.");
    EXPECT_EQ(Read("sales.csv"), kSales);
    // A sum of 1 + 2 + 3 = 6 shows that no row kept a multiplied Id.
    EXPECT_EQ(Query("SELECT sum(Id) FROM sales"), QStringList{"6"}) << "the table is read again";
    EXPECT_EQ(driver.ExecSQL("UPDATE sales SET Id = Id + 10 WHERE Id = 3", {}), 1);
    driver.Disconnect();
    // After a later update of row 3 and a disconnect, the file differs from the original only in
    // that row's Id.
    EXPECT_EQ(Read("sales.csv"), QByteArray(kSales).replace("3;North;2.25", "13;North;2.25"))
        << "nothing of the failed statement was kept for a later save";
}

TEST_F(TxtDriverTest, TableDataSetsFollowTheDefinition)
{
    // Trimmed strings with the header option alone; a filter through the record filter.
    Write("people.txt", "name |age\r\n  Ann |  30\r\nBob|41\r\n");
    // The header line "name |age" and the cells are padded with spaces; TrimStrings takes them
    // off.
    TTxtTable& people = DefineTxtTable(driver, "people.txt", u'|', true, {{"name", tdtString, 8}, {"age", tdtInteger, 4}});
    people.TrimStrings = true;
    // TrimStrings shows up as tfoTrimStrFields only in the data set's options, not in the table's.
    EXPECT_EQ(people.Options, TTxtFileOptions{tfoHeader});
    // The table name matches regardless of case; the data set is created closed.
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet("PEOPLE");
    EXPECT_FALSE(data->Active());
    auto& txt = dynamic_cast<TdsTxtDataset&>(*data);
    EXPECT_EQ(txt.FileName(), folder + "people.txt");
    EXPECT_TRUE(txt.AutoSave());
    EXPECT_EQ(txt.CurrencyFormat(), "#0.00##");
    EXPECT_EQ(txt.Options(), TTxtFileOptions({tfoHeader, tfoTrimStrFields}));
    data->Open();
    EXPECT_EQ(TxtRows(*data), QStringList({"Ann|30", "Bob|41"}));
    // The filter age > 35 leaves only Bob, 41.
    data->SetFilter("age > 35");
    data->SetFiltered(true);
    EXPECT_EQ(TxtRows(*data), QStringList{"Bob|41"});
    // The local engine sees the trimmed name too, so 'Ann' matches.
    EXPECT_EQ(Query("SELECT name FROM people WHERE name = 'Ann'"), QStringList{"Ann"});
}

TEST_F(TxtDriverTest, TheDashboardsFolderMacroOpensTheSameFiles)
{
    TestFolders server;
    ASSERT_TRUE(QDir().mkpath(server.ServerFolder() + "text"));
    // Only sales.csv is copied into the server folder's text subfolder; the query below reads just
    // that file.
    QFile::copy(folder + "sales.csv", server.ServerFolder() + "text/sales.csv");
    RegisterConnections();
    TDashboardProject project;
    TDashboardDatabase* database = project.Databases()->Add();
    database->SetDatabaseName("Text");
    database->SetConnectionType("TConnectionTXT");
    auto& text = dynamic_cast<TConnectionTXT&>(*database->Connection());
    // %DashboardsFolder% expands to the server folder, so with the copied definitions sum(Id) = 1
    // + 2 + 3 = 6 as in the test folder.
    text.Database = "%DashboardsFolder%text";
    text.SetTables(driver.Tables());
    database->Connect();
    EXPECT_TRUE(text.IsConnected());
    std::unique_ptr<TQueryDataSet> query = text.OpenQuery("SELECT sum(Id) FROM sales", {});
    query->Open();
    EXPECT_EQ(TxtRows(*query), QStringList{"6"});
    QStringList description;
    text.GetDescription(description);
    EXPECT_EQ(description, QStringList{"Database: " + server.ServerFolder() + "text"});
}

// Each file in its table's encoding unless a byte-order mark names another,
// as spreadsheet programs and editors write them.
TEST_F(TxtDriverTest, FilesReadInTheirEncodingOrTheOneTheirMarkNames)
{
    const QString text = QString::fromUtf8("id\tname\r\n1\tZoë\r\n2\tÅsa €\r\n");
    const struct {
        const char* what;
        QByteArray bytes;
        // The empty-encoding windows-1252 case expects the process code page to read these letters
        // as windows-1252 does.
        const char* encoding; // of the table; empty: the process code page
    } cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text.toUtf8(), ""},
        {"UTF-8 without a mark", text.toUtf8(), "UTF-8"},
        {"Unicode text (UTF-16 LE with a mark)", "\xFF\xFE" + QStringEncoder(QStringConverter::Utf16LE)(text), ""},
        {"UTF-16 BE with a mark", "\xFE\xFF" + QStringEncoder(QStringConverter::Utf16BE)(text), "UTF-8"},
        {"windows-1252", EncodeText(text, "WINDOWS-1252"), ""},
        {"windows-1252 named", EncodeText(text, "WINDOWS-1252"), "windows-1252"},
    };
    TTxtTable& people = DefineTxtTable(driver, "people.txt", u'\t', true, {{"id", tdtInteger, 4}, {"name", tdtString, 10}});
    // Each case writes its bytes, sets the table's encoding and disconnects, so the query reads
    // the file afresh. In the marked cases the mark wins over the table's setting, as with UTF-16
    // BE under UTF-8.
    for (const auto& c : cases) {
        Write("people.txt", c.bytes);
        people.Encoding = c.encoding;
        driver.Disconnect();
        EXPECT_EQ(Query("SELECT id, name FROM people ORDER BY id"),
                  QStringList({"1|" + QString::fromUtf8("Zoë"), "2|" + QString::fromUtf8("Åsa €")}))
            << c.what;
    }
}

// Integer columns hold 64 bits; a cell that is no whole number is a read
// error the query reports, and blank lines are no rows.
TEST_F(TxtDriverTest, IntegersOf64BitsAndReadErrorsReachTheQuery)
{
    Write("amounts.csv", "id;amount\r\n1;2147483648\r\n\r\n2;9999999999\r\n3;0x10\r\n4;-1\r\n\r\n");
    DefineTxtTable(driver, "amounts.csv", u';', true, {{"id", tdtInteger, 4}, {"amount", tdtInteger, 12}});
    std::unique_ptr<TQueryDataSet> query =
        driver.OpenQuery("SELECT count(*), count(amount), sum(amount) FROM amounts", {});
    query->Open();
    // 4 rows, 3 amounts, and 2147483648 + 9999999999 - 1 = 12147483646.
    EXPECT_EQ(TxtRows(*query), QStringList{"4|3|12147483646"});
    EXPECT_EQ(query->ReadProblems(), "amounts.csv: Line 5, field 'amount': '0x10' is not a valid Integer.");
    std::unique_ptr<TQueryDataSet> clean = driver.OpenQuery("SELECT count(*) FROM sales", {});
    clean->Open();
    // Read problems belong to the tables a query reads, so a query on sales reports none.
    EXPECT_EQ(clean->ReadProblems(), "") << "only the tables a query reads";
}

// An item over a file with read errors opens with its rows; its panel keeps
// the first error and the count as the error both programs show.
TEST_F(TxtDriverTest, ReadErrorsBecomeThePanelsError)
{
    Write("notes.csv", "id;note\r\n1;a\r\nx;b\r\n2;\"open\r\n3;c\r\n");
    headless::TDashboard root;
    TDashboardProject* project = root.NewProject();
    auto& text = AddDatabase<TConnectionTXT>(*project, "Text");
    text.Database = folder;
    DefineTxtTable(text, "notes.csv", u';', true, {{"id", tdtInteger, 4}, {"note", tdtString, 10}}).CsvFormat = true;
    auto* panel = new headless::TDashboardPanel(&root);
    panel->SetName(root.NewPanelName());
    auto* grid = new TDashboardGrid(&root);
    grid->SetName("Notes");
    grid->SetDatabase("Text");
    grid->SQL()->SetText("SELECT note FROM notes");
    panel->SetItem(grid);
    project->Databases()->Items(0)->Connect();
    grid->SetProject(project);
    panel->OpenItem();
    EXPECT_EQ(panel->OpenError(), "notes.csv: Line 4: the quoted value that starts here is not closed; the rest of "
                                  "the file is read one row per line. (2 read errors)");
    ASSERT_TRUE(grid->DataSet());
    EXPECT_EQ(TxtRows(*grid->DataSet()), QStringList({"a", "b", "open", "c"}));
}

TEST_F(TxtDriverTest, DefinitionsRoundTripThroughAProjectFile)
{
    // QChar(0) as the delimiter, set to a fixed-width table here, must survive the project file as
    // #0.
    TTxtTable& fixed = DefineTxtTable(driver, "fixed.txt", QChar(0), false, {{"Code", tdtString, 3}});
    fixed.FileType = tftFixed;
    fixed.ThousandSeparator = u'.';
    fixed.DecimalSeparator = u',';
    fixed.FloatFormat = "#0.0";
    fixed.DateFormat = "dd.mm.yyyy";
    fixed.EmptyDate = "00.00.0000";
    fixed.TimeFormat = "hh:nn";
    fixed.EmptyTime = "--:--";
    fixed.BoolTrue = "J";
    fixed.BoolFalse = "N";
    headless::TDashboard root;
    auto& text = AddDatabase<TConnectionTXT>(*root.NewProject(), "Text");
    text.Assign(&driver);
    // Assign copies all three definitions into the project's connection.
    EXPECT_EQ(text.Tables()->Count(), 3) << "Assign copies the tables";
    const QStringList written = WriteComponentText(root);
    const QString joined = written.join(u'\n');
    EXPECT_TRUE(joined.contains(QRegularExpression("Delimiter = #9\\s"))) << joined.toStdString();
    EXPECT_TRUE(joined.contains(QRegularExpression("Delimiter = #0\\s"))) << "#0 is stored too";
    EXPECT_TRUE(joined.contains(QRegularExpression("FileType = tftFixed\\s")));
    EXPECT_TRUE(joined.contains("Options = [tfoHeader]"));
    // Values that are not strings are written even at their defaults; empty strings are left out,
    // so EmptyDate appears only for the fixed table and Encoding not at all.
    EXPECT_TRUE(joined.contains("CsvFormat = False")) << "values other than strings are always stored";
    EXPECT_EQ(joined.count("EmptyDate"), 1) << "empty strings are not";
    EXPECT_EQ(joined.count("Encoding"), 0) << "an encoding only when one is set";
    // A table's formats stand in the order that project files hold them.
    QStringList formats;
    // indexOf with a regular expression needs the whole line to match, hence .* on both sides; the
    // prefix Bool takes in both BoolTrue and BoolFalse.
    for (const QString& line : written.mid(written.indexOf(QRegularExpression(".*fixed.txt.*"))))
        if (const QString name = line.trimmed().section(u' ', 0, 0); name.contains(QRegularExpression(
                "^(ThousandSeparator|DecimalSeparator|FloatFormat|DateFormat|EmptyDate|TimeFormat|EmptyTime|Bool)")))
            formats << line.trimmed();
    EXPECT_EQ(formats, (QStringList{"ThousandSeparator = '.'", "DecimalSeparator = ','", "FloatFormat = '#0.0'",
                                    "DateFormat = 'dd.mm.yyyy'", "EmptyDate = '00.00.0000'", "TimeFormat = 'hh:nn'",
                                    "EmptyTime = '--:--'", "BoolTrue = 'J'", "BoolFalse = 'N'"}));

    headless::TDashboard back;
    // Reading the written text into a new root and adopting its project gives the connection back
    // with its three tables in order.
    TComponentTextReader().ReadRoot(back, written);
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionTXT*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Tables()->Count(), 3);
    const TTxtTable& sales = *read->Tables()->Items(0);
    EXPECT_EQ(sales.FileName, "sales.csv");
    EXPECT_EQ(sales.Delimiter, u';');
    EXPECT_TRUE(sales.CsvFormat);
    EXPECT_EQ(sales.DecimalSeparator, u'.');
    EXPECT_EQ(sales.DateFormat, "yyyy-mm-dd");
    EXPECT_EQ(sales.Fields()->Count(), 6);
    EXPECT_EQ(sales.Fields()->Items(2)->DataType(), tdtCurrency);
    EXPECT_EQ(read->Tables()->Items(1)->Delimiter, u'\t');
    EXPECT_EQ(read->Tables()->Items(2)->Delimiter, QChar(0));
    EXPECT_EQ(read->Tables()->Items(2)->FileType, tftFixed);
    EXPECT_EQ(read->Tables()->Items(2)->BoolFalse, "N");
    EXPECT_EQ(read->Tables()->Items(2)->ThousandSeparator, u'.');
    // Writing what was read back gives exactly the same text.
    EXPECT_EQ(WriteComponentText(back), written);
    // Setting an encoding on one table adds exactly one Encoding line, and it reads back.
    read->Tables()->Items(1)->Encoding = "UTF-16LE";
    const QStringList withEncoding = WriteComponentText(back);
    EXPECT_EQ(withEncoding.filter("Encoding").size(), 1);
    headless::TDashboard again;
    TComponentTextReader().ReadRoot(again, withEncoding);
    ASSERT_TRUE(again.AdoptProject());
    auto* third = dynamic_cast<TConnectionTXT*>(again.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->Tables()->Items(1)->Encoding, "UTF-16LE");
    // Pointed at the test folder, the read definitions query the real file and row 2's region
    // keeps its delimiter.
    read->Database = folder;
    std::unique_ptr<TQueryDataSet> query = read->OpenQuery("SELECT Region FROM sales WHERE Id = 2", {});
    query->Open();
    EXPECT_EQ(TxtRows(*query), QStringList{"South; East"});
}

} // namespace
