// The drivers as a project uses them: settings written to and read from a
// project file, databases connected when the file opens, and items reading
// their queries with the project's variables.
#include "ConnectionABS.h"
#include "ConnectionIB.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMySQL.h"
#include "ConnectionOracle2.h"
#include "ConnectionPSQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "ServerDriverTest.h"

#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "DashboardFile.h"
#include "DashboardGrid.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"
#include "DashboardText.h"
#include "dsSimpleEncode.h"

#include <QRegularExpression>

using namespace vornal;
using namespace vornal::test;

namespace {

// Each test starts from a headless dashboard with a new project; dir holds any file the test
// writes. RegisterForProjectTests runs before NewProject.
class ProjectItemsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterForProjectTests();
        project = root.NewProject();
    }

    template <class Driver>
    Driver* AddDatabase(const QString& name)
    {
        // Returns a pointer to the driver of a database added to project under the given name.
        return &test::AddDatabase<Driver>(*project, name);
    }
    // Adds a project variable of the given type whose expression is its own name; defaultExpr
    // stays empty unless given, and date and time variables get a value text instead.
    TDashboardVariable* AddVariable(const QString& name, TVariableType type, const QString& defaultExpr = {})
    {
        TDashboardVariable* variable = project->Variables()->Add();
        variable->SetVarName(name);
        variable->SetVarType(type);
        variable->SetDefaultExpr(defaultExpr);
        variable->SetExpression(name);
        return variable;
    }
    // Creates a panel and a grid, both parented to root, names the grid from the panel count,
    // points it at the database and query, and puts it on the panel. The grid is not opened here.
    TDashboardGrid* AddGrid(const QString& database, const QString& sql)
    {
        auto* panel = new headless::TDashboardPanel(&root);
        panel->SetName(root.NewPanelName());
        auto* grid = new TDashboardGrid(&root);
        grid->SetName(QStringLiteral("Grid%1").arg(root.Panels().size()));
        grid->SetDatabase(database);
        grid->SQL()->SetText(sql);
        panel->SetItem(grid);
        return grid;
    }
    // The lines of the file that set a property of a connection.
    QStringList ConnectionLines() const
    {
        // Lines are indented in the written text, so the pattern allows leading whitespace;
        // Trimmed removes it before comparing.
        return WriteComponentText(root).filter(QRegularExpression(QStringLiteral("^\\s*Connection\\.")));
    }
    static QStringList Trimmed(QStringList lines)
    {
        for (QString& line : lines)
            line = line.trimmed();
        return lines;
    }

    // Removed with its contents when the fixture is destroyed.
    QTemporaryDir dir;
    headless::TDashboard root;
    TDashboardProject* project = nullptr;
};

TEST_F(ProjectItemsTest, MySQLWritesThePasswordOnlyWhenSavedAndThePortOnlyWhenNotDefault)
{
    // With the default port and an unsaved password, neither Port nor Password is written, but
    // SavePassword = False is.
    auto* mysql = AddDatabase<TConnectionMySQL>("Sales");
    mysql->Host = "db.local";
    mysql->UserName = "sa";
    mysql->Password.Plain = "secret";
    mysql->DatabaseName = "sales";
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.Host = 'db.local'", "Connection.UserName = 'sa'",
                           "Connection.SavePassword = False", "Connection.DatabaseName = 'sales'"}));

    // Saving the password and moving off 3306 adds both lines, giving the order Host, Port,
    // UserName, Password, SavePassword, DatabaseName.
    mysql->Password.Save = true;
    mysql->Port = 3307;
    const QStringList lines = Trimmed(ConnectionLines());
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], "Connection.Port = 3307");
    ASSERT_TRUE(lines[3].startsWith("Connection.Password = '"));
    // section takes the text between the first and second single quote: the stored password, which
    // must differ from the plain one and decrypt back to it.
    const QString stored = lines[3].section(u'\'', 1, 1);
    EXPECT_NE(stored, "secret");
    EXPECT_EQ(DecryptString(stored), "secret");
    EXPECT_EQ(lines[4], "Connection.SavePassword = True");

    const QString file = dir.path() + "/sales.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    // Strict reading followed by AdoptProject gives the project read from the file.
    ReadDashboardFile(back, file, TProjectReading::Strict);
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionMySQL*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Host, "db.local");
    EXPECT_EQ(read->Port, 3307);
    EXPECT_EQ(read->Password.Plain, "secret");
    EXPECT_TRUE(read->Password.Save);

    TConnectionMySQL copy;
    copy.Assign(read);
    // Assign copies the plain password and the port; a new driver defaults to port 3306.
    EXPECT_EQ(copy.Password.Plain, "secret") << "Assign hands over the plain password";
    EXPECT_EQ(copy.Port, 3307);
    EXPECT_EQ(TConnectionMySQL().Port, 3306);
}

TEST_F(ProjectItemsTest, PostgreSQLWritesThePasswordOnlyWhenSavedAndThePortOnlyWhenNotDefault)
{
    auto* pg = AddDatabase<TConnectionPostgre>("Sales");
    // PostgreSQL defaults to 5432, so Port is not written until it changes.
    EXPECT_EQ(pg->Port, 5432);
    pg->Server = "db.local";
    pg->UserName = "sa";
    pg->Password.Plain = "secret";
    pg->Database = "sales";
    // The schema macro is written as it stands, not expanded.
    pg->Schema = "%Schema%";
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.Server = 'db.local'", "Connection.UserName = 'sa'",
                           "Connection.SavePassword = False", "Connection.Database = 'sales'",
                           "Connection.Schema = '%Schema%'"}));

    pg->Password.Save = true;
    pg->Port = 5433;
    const QStringList lines = Trimmed(ConnectionLines());
    // Seven lines now: Port after Server and Password after UserName, as for MySQL.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], "Connection.Port = 5433");
    ASSERT_TRUE(lines[3].startsWith("Connection.Password = '"));
    const QString stored = lines[3].section(u'\'', 1, 1);
    EXPECT_FALSE(stored.contains("secret"));
    EXPECT_EQ(DecryptString(stored), "secret");
    EXPECT_EQ(lines[4], "Connection.SavePassword = True");

    const QString file = dir.path() + "/pg.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    ReadDashboardFile(back, file, TProjectReading::Strict);
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionPostgre*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Server, "db.local");
    EXPECT_EQ(read->Port, 5433);
    EXPECT_EQ(read->Password.Plain, "secret");
    // The schema comes back still holding the macro.
    EXPECT_EQ(read->Schema, "%Schema%");

    TConnectionPostgre copy;
    copy.Assign(read);
    EXPECT_EQ(copy.Password.Plain, "secret") << "Assign hands over the plain password";
    EXPECT_EQ(copy.Port, 5433);
    EXPECT_EQ(copy.Database, "sales");
    EXPECT_EQ(copy.Schema, "%Schema%");
}

TEST_F(ProjectItemsTest, MSSQLStoresAuthenticationByNameAlways)
{
    auto* mssql = AddDatabase<TConnectionMSSQL>("Sales");
    // Authentication is written even at its default, so the file always names the method; the
    // unsaved password is absent.
    EXPECT_EQ(mssql->Authentication, auServer) << "a new driver logs in to SQL Server";
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.Authentication = auServer", "Connection.SavePassword = False"}));
    mssql->Authentication = auWindows;
    mssql->Server = "db\\inst";
    mssql->Password.Plain = "secret";
    mssql->Password.Save = true;
    // Four lines, Authentication second; secret appears nowhere in plain form, yet it reads back
    // below.
    const QStringList lines = Trimmed(ConnectionLines());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "Connection.Authentication = auWindows");
    EXPECT_FALSE(lines.join(u'\n').contains("secret"));

    headless::TDashboard back;
    // This round trip goes through the text in memory, without a file.
    TComponentTextReader().ReadRoot(back, WriteComponentText(root));
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionMSSQL*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Authentication, auWindows);
    EXPECT_EQ(read->Password.Plain, "secret");
}

TEST_F(ProjectItemsTest, OraclePasswordIsWrittenEncipheredAndAPlainOneStillReads)
{
    auto* oracle = AddDatabase<TConnectionOracle>("Hr");
    oracle->Server = "ORCL";
    oracle->Password.Plain = "tiger";
    oracle->Password.Save = true;
    // Oracle writes Coded = True first, and the enciphered password is the third line.
    const QStringList written = WriteComponentText(root);
    const QStringList lines = Trimmed(ConnectionLines());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Connection.Coded = True");
    EXPECT_FALSE(lines.join(u'\n').contains("tiger"));
    EXPECT_EQ(DecryptString(lines[2].section(u'\'', 1, 1)), "tiger");

    // Reads a component text into a fresh dashboard and returns the Oracle password, or a marker
    // text when the database is not an Oracle driver, so the comparison fails instead of
    // dereferencing null.
    const auto readBack = [](const QStringList& text) {
        headless::TDashboard back;
        TComponentTextReader().ReadRoot(back, text);
        EXPECT_TRUE(back.AdoptProject());
        auto* read = dynamic_cast<TConnectionOracle*>(back.Project()->Databases()->Items(0)->Connection());
        return read ? read->Password.Plain : QString("(no driver)");
    };
    EXPECT_EQ(readBack(written), "tiger");

    // A file from before: no Coded line, the password in plain text.
    QStringList legacy;
    // Builds the older form: drop the Coded line and put the password in plain text, with the
    // file's indentation on the replaced line.
    for (const QString& line : written) {
        if (line.trimmed().startsWith("Connection.Coded"))
            continue;
        legacy << (line.trimmed().startsWith("Connection.Password") ? "      Connection.Password = 'tiger'" : line);
    }
    // Without Coded, the password is taken as written.
    EXPECT_EQ(readBack(legacy), "tiger");
}

TEST_F(ProjectItemsTest, SQLiteStoresItsFileAndEncoding)
{
    auto* sqlite = AddDatabase<TConnectionSQLite>("Local");
    // A new SQLite driver writes no Connection line at all.
    EXPECT_TRUE(ConnectionLines().isEmpty()) << "empty settings are not written";
    // The folder macro stays unexpanded in the written line.
    sqlite->DatabaseName = "%DashboardsFolder%sales.db";
    sqlite->Encoding = "UTF8";
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.DatabaseName = '%DashboardsFolder%sales.db'", "Connection.Encoding = 'UTF8'"}));
    TConnectionSQLite copy;
    copy.Assign(sqlite);
    EXPECT_EQ(copy.DatabaseName, sqlite->DatabaseName);
    EXPECT_EQ(copy.Encoding, "UTF8");
}

TEST_F(ProjectItemsTest, SQLiteItemReadsItsQueryWithVariablesOfEveryType)
{
    // The file is created in the folder TestFolders gives as ServerFolder, and the connection
    // names it through %DashboardsFolder%, so the rows are found only if the macro expands to that
    // folder.
    TestFolders server;
    // Both rows share score, born and at, so only Name and Id tell them apart; every variable must
    // still bind with the right type for row 1 to match.
    CreateDatabaseFile(server.ServerFolder() + "sales.db", R"(
        CREATE TABLE people (id INTEGER, name TEXT, score REAL, born DATE, at TIME);
        INSERT INTO people VALUES (1, 'Ann', 12.5, '2020-01-15', '08:30:00'), (2, 'Bob', 12.5, '2020-01-15', '08:30:00');
    )");
    AddDatabase<TConnectionSQLite>("Sales")->DatabaseName = "%DashboardsFolder%sales.db";
    AddVariable("Name", vtString, "'Ann'");
    AddVariable("Id", vtInteger, "1");
    AddVariable("Score", vtFloat, "12.5");
    // Dates and times get a value text, day.month.year and hour:minute, rather than a default
    // expression.
    AddVariable("Day", vtDate)->SetValueText("15.01.2020");
    AddVariable("At", vtTime)->SetValueText("08:30");
    TDashboardGrid* grid = AddGrid("Sales", "SELECT id, name, born FROM people\r\n"
                                            "WHERE name = :Name AND id = :Id AND score = :Score AND born = :Day AND at = :At");
    // The database is connected and the grid given its project before Open.
    project->Databases()->Items(0)->Connect();
    grid->SetProject(project);
    grid->Open();
    ASSERT_TRUE(grid->DataSet());
    EXPECT_EQ(Column(*grid->DataSet(), "name"), QStringList{"Ann"});
    EXPECT_EQ(grid->DataSet()->FieldByName("born").AsDateTime(), EncodeDate(2020, 1, 15));

    // The project opened from its file connects and reads the same.
    const QString file = dir.path() + "/people.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    const TProjectOpenResult result = OpenDashboardFile(back, file, TProjectReading::Strict);
    EXPECT_TRUE(result.Messages().isEmpty()) << result.Messages().join("\n").toStdString();
    auto* item = dynamic_cast<TDashboardGrid*>(back.Panels().at(0)->Item());
    ASSERT_TRUE(item && item->DataSet());
    EXPECT_TRUE(item->DataSet()->IsEmpty()) << "Day and At are not stored: today and now";
    // Setting the two variables makes the item's data set show row 1 without another Open call.
    back.SetVariable("Day", "15.01.2020");
    back.SetVariable("At", "08:30");
    ASSERT_TRUE(item->DataSet());
    EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList{"1"});
}

class ProjectItemsMySQLTest : public ProjectItemsTest {
protected:
    // Without a reachable MySQL server, SetUp stops early and leaves mysql null, which TearDown
    // checks. Otherwise it creates and fills a uniquely named table, then disconnects so each test
    // starts disconnected.
    void SetUp() override
    {
        ProjectItemsTest::SetUp();
        CheckServer(server);
        if (!server)
            return;
        mysql = AddDatabase<TConnectionMySQL>("Sales");
        UseServer(*mysql, *server);
        table = UniqueName("items");
        mysql->Connect();
        mysql->ExecSQL("CREATE TABLE " + table + " (id INT, name VARCHAR(20), day DATE, at TIME, score DOUBLE)", {});
        mysql->ExecSQL("INSERT INTO " + table
                           + " VALUES (1, 'Ann', '2020-01-15', '08:30:00', 12.5), (2, 'Bob', '2020-01-15', '08:30:00', 12.5)",
                       {});
        mysql->Disconnect();
    }
    void TearDown() override
    {
        if (!mysql)
            return;
        // A test may clear Save, and an unsaved password is asked for at connect; saving it again
        // lets TearDown connect and drop the table.
        mysql->Password.Save = true;
        mysql->Connect();
        mysql->ExecSQL("DROP TABLE IF EXISTS " + table, {});
    }
    // The dashboard written and opened again as a web server opens it.
    TProjectOpenResult Reopen(headless::TDashboard& back)
    {
        const QString file = dir.path() + "/mysql.vdash";
        WriteDashboardFile(root, file);
        return OpenDashboardFile(back, file, TProjectReading::Strict);
    }
    static TDashboardGrid* Grid(headless::TDashboard& back)
    {
        // The first panel's item as a grid, or null if it is some other item.
        return dynamic_cast<TDashboardGrid*>(back.Panels().at(0)->Item());
    }

    std::optional<MySqlServer> server;
    TConnectionMySQL* mysql = nullptr;
    QString table;
};

// The MySQL counterpart of the SQLite test above: each variable type must bind for row 1 to match.
TEST_F(ProjectItemsMySQLTest, ItemReadsItsQueryWithVariablesOfEveryType)
{
    AddVariable("Name", vtString, "'Ann'");
    AddVariable("Id", vtInteger, "1");
    AddVariable("Score", vtFloat, "12.5");
    AddVariable("Day", vtDate)->SetValueText("15.01.2020");
    AddVariable("At", vtTime)->SetValueText("08:30");
    TDashboardGrid* grid = AddGrid("Sales", "SELECT id, name, day FROM " + table
                                                + " WHERE name = :Name AND id = :Id AND score = :Score"
                                                  " AND day = :Day AND at = :At");
    project->Databases()->Items(0)->Connect();
    grid->SetProject(project);
    grid->Open();
    ASSERT_TRUE(grid->DataSet());
    EXPECT_EQ(Column(*grid->DataSet(), "name"), QStringList{"Ann"});
    EXPECT_EQ(grid->DataSet()->FieldByName("day").AsDateTime(), EncodeDate(2020, 1, 15));
}

TEST_F(ProjectItemsMySQLTest, GridAndTextItemsShowDecimalsWithEveryDigit)
{
    // The value has 19 digits, more than a double keeps; grid and text must both show all of them.
    const QString sql = "SELECT CAST('12345678901234567.89' AS DECIMAL(30,2)) AS v FROM " + table + " WHERE id = 1";
    TDashboardGrid* grid = AddGrid("Sales", sql);
    auto* text = new TDashboardText(&root);
    text->SetName("Text1");
    text->SetDatabase("Sales");
    text->SQL()->SetText(sql);
    // %v% in the text is replaced by the query's v field.
    text->SetText("Total: %v%");
    project->Databases()->Items(0)->Connect();
    grid->SetProject(project);
    text->SetProject(project);
    grid->Open();
    text->Open();
    ASSERT_TRUE(grid->DataSet());
    EXPECT_EQ(grid->DataSet()->FieldByName("v").DisplayText(), "12345678901234567.89");
    EXPECT_EQ(text->GetDisplayText(), "Total: 12345678901234567.89");
}

TEST_F(ProjectItemsMySQLTest, ASavedPasswordOpensTheDashboardWithoutAsking)
{
    AddVariable("Id", vtInteger, "2");
    AddGrid("Sales", "SELECT name FROM " + table + " WHERE id = :Id");
    // The scripted prompt records every call while installed; with the password saved, reopening
    // must not call it.
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    headless::TDashboard back;
    const TProjectOpenResult result = Reopen(back);
    EXPECT_TRUE(result.Messages().isEmpty()) << result.Messages().join("\n").toStdString();
    EXPECT_TRUE(prompt.calls.empty());
    ASSERT_TRUE(Grid(back)->DataSet());
    EXPECT_EQ(Column(*Grid(back)->DataSet(), "name"), QStringList{"Bob"});
}

TEST_F(ProjectItemsMySQLTest, AnUnsavedPasswordIsAskedWithTheSavedUserNameOrRefusedOnTheWeb)
{
    AddVariable("Id", vtInteger, "1");
    AddGrid("Sales", "SELECT name FROM " + table + " WHERE id = :Id");
    // Clearing Save before Reopen means the written file carries no password.
    mysql->Password.Save = false;
    {
        // With no prompt installed, opening reports one database error and leaves the grid without
        // data.
        headless::TDashboard back;
        const TProjectOpenResult result = Reopen(back);
        ASSERT_EQ(result.DatabaseErrors.size(), 1u);
        EXPECT_EQ(result.DatabaseErrors[0].Message,
                  "Password of database " + server->database + " is not saved in the project.");
        EXPECT_FALSE(Grid(back)->DataSet());
    }
    TScriptedLoginPrompt prompt;
    TInstalledLoginPrompt installed(prompt);
    // Now the prompt answers with the server's user and password.
    prompt.answer = std::pair(server->user, server->password);
    headless::TDashboard back;
    const TProjectOpenResult result = Reopen(back);
    EXPECT_TRUE(result.Messages().isEmpty()) << result.Messages().join("\n").toStdString();
    // The prompt is called once, filled with the saved user name and an empty password.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].userName, server->user);
    EXPECT_EQ(prompt.calls[0].password, "");
    ASSERT_TRUE(Grid(back)->DataSet());
    EXPECT_EQ(Column(*Grid(back)->DataSet(), "name"), QStringList{"Ann"});
}

TEST_F(ProjectItemsTest, FirebirdRoundTripsItsSettingsAndAGridOpensThroughIt)
{
    // Returns without testing when no Firebird server is configured.
    std::optional<FirebirdServer> server;
    CheckServer(server);
    if (!server)
        return;
    auto* ib = AddDatabase<TConnectionIB>("Books");
    ib->DatabaseName = "db.local:/data/books.fdb";
    ib->UserName = server->user;
    ib->Password.Plain = server->password;
    // This DatabaseName is only written, never connected; the password is absent while unsaved.
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.DatabaseName = 'db.local:/data/books.fdb'",
                           "Connection.UserName = '" + server->user + "'", "Connection.SavePassword = False"}))
        << "no password while it is not saved";
    ib->Password.Save = true;
    const QStringList lines = Trimmed(ConnectionLines());
    // Saving adds the enciphered Password line third.
    ASSERT_EQ(lines.size(), 4);
    const QString stored = lines[2].section(u'\'', 1, 1);
    EXPECT_TRUE(lines[2].startsWith("Connection.Password = '"));
    EXPECT_FALSE(lines.join("\n").contains(server->password)) << "never plain";
    EXPECT_EQ(DecryptString(stored), server->password);

    const QString table = UniqueName("BOOKS").toUpper();
    // Before connecting, the database name is switched to the server's real database; the file
    // written below keeps that value.
    ib->DatabaseName = server->DatabaseName();
    ib->Connect();
    // The CREATE goes through ExecRetryingConflicts, as does the DROP at the end.
    ExecRetryingConflicts(*ib, "CREATE TABLE " + table + " (ID INTEGER, TITLE VARCHAR(30))");
    ib->ExecSQL("INSERT INTO " + table + " VALUES (1, 'Emma')", {});
    ib->ExecSQL("INSERT INTO " + table + " VALUES (2, 'Ulysses')", {});
    ib->Disconnect();
    AddVariable("Id", vtInteger, "2");
    AddGrid("Books", "SELECT TITLE FROM " + table + " WHERE ID = :Id");

    const QString file = dir.path() + "/books.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    // Opening the file connects with the saved password and opens the grid with Id = 2.
    const TProjectOpenResult result = OpenDashboardFile(back, file, TProjectReading::Strict);
    EXPECT_TRUE(result.Messages().isEmpty()) << result.Messages().join("\n").toStdString();
    auto* grid = dynamic_cast<TDashboardGrid*>(back.Panels().at(0)->Item());
    ASSERT_TRUE(grid && grid->DataSet());
    EXPECT_EQ(Column(*grid->DataSet(), "TITLE"), QStringList{"Ulysses"});
    auto* read = dynamic_cast<TConnectionIB*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    ExecRetryingConflicts(*read, "DROP TABLE " + table);
}

TEST_F(ProjectItemsTest, PostgreSQLItemOpensItsQueryWithAVariableInAProjectReadFromItsFile)
{
    std::optional<PgServer> server;
    CheckServer(server);
    // Returns without testing when no PostgreSQL server is configured.
    if (!server)
        return;
    auto* pg = AddDatabase<TConnectionPostgre>("Sales");
    UseServer(*pg, *server);
    const QString table = UniqueName("items");
    pg->Connect();
    pg->ExecSQL("CREATE TABLE " + table + " (id INT, name VARCHAR(20), day DATE)", {});
    pg->ExecSQL("INSERT INTO " + table + " VALUES (1, 'Ann', '2020-01-15'), (2, 'Bob', '2020-01-16')", {});
    pg->Disconnect();
    // Day is set before writing but again after reopening, since date variables are not stored.
    AddVariable("Day", vtDate)->SetValueText("16.01.2020");
    AddVariable("Name", vtString, "'Bob'");
    TDashboardGrid* grid = AddGrid("Sales", "SELECT id, name FROM " + table + " WHERE day = :Day AND name = :Name");
    // Text functions take the wide strings of PostgreSQL's text columns.
    TCalculatedField* upper = grid->CalculatedFields()->Add();
    // For Bob, UPPER of the name plus '!' gives BOB!.
    upper->SetFieldName("Upper");
    upper->SetDataType(ftString);
    upper->SetSize(20);
    upper->SetExpression("UPPER([name]) + '!'");

    const QString file = dir.path() + "/pg.vdash";
    WriteDashboardFile(root, file);
    {
        headless::TDashboard back;
        const TProjectOpenResult result = OpenDashboardFile(back, file, TProjectReading::Strict);
        EXPECT_TRUE(result.Messages().isEmpty()) << result.Messages().join("\n").toStdString();
        auto* item = dynamic_cast<TDashboardGrid*>(back.Panels().at(0)->Item());
        ASSERT_TRUE(item);
        back.SetVariable("Day", "16.01.2020");
        ASSERT_TRUE(item->DataSet());
        EXPECT_EQ(Column(*item->DataSet(), "id"), QStringList{"2"});
        EXPECT_EQ(item->DataSet()->FieldByName("name").DataType(), ftWideString);
        EXPECT_EQ(item->DataSet()->FieldByName("Upper").AsString(), "BOB!");
    }
    pg->Connect();
    pg->ExecSQL("DROP TABLE " + table, {});
}

TEST_F(ProjectItemsTest, PervasiveWritesUseConnectionStringOnlyWhenTrue)
{
    // UseConnectionString is not written while false.
    auto* psql = AddDatabase<TConnectionPSQL>("Demo");
    psql->DatabaseName = "Demo";
    psql->DDFPath = "%DashboardsFolder%ddf/";
    EXPECT_EQ(Trimmed(ConnectionLines()),
              (QStringList{"Connection.DatabaseName = 'Demo'", "Connection.DDFPath = '%DashboardsFolder%ddf/'"}));

    psql->UseConnectionString = true;
    psql->DatabaseName = "ServerName=db;DBQ=DEMO";
    // Once true, it becomes the first Connection line, and DatabaseName then holds a connection
    // string.
    EXPECT_EQ(Trimmed(ConnectionLines()).value(0), "Connection.UseConnectionString = True");
    const QString file = dir.path() + "/demo.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    ReadDashboardFile(back, file, TProjectReading::Strict);
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionPSQL*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->UseConnectionString);
    EXPECT_EQ(read->DatabaseName, "ServerName=db;DBQ=DEMO");
    EXPECT_EQ(read->DDFPath, "%DashboardsFolder%ddf/");
}

TEST_F(ProjectItemsTest, AbsoluteDatabaseSettingsRoundTripAndOpeningSaysWhyNot)
{
    // The settings are written and read back like the others; only opening fails.
    auto* abs = AddDatabase<TConnectionABS>("Stock");
    abs->DatabaseName = "%DashboardsFolder%stock.abs";
    abs->Password.Plain = "secret";
    EXPECT_EQ(Trimmed(ConnectionLines()), (QStringList{"Connection.DatabaseName = '%DashboardsFolder%stock.abs'",
                                                       "Connection.SavePassword = False"}));
    abs->Password.Save = true;
    const QStringList lines = Trimmed(ConnectionLines());
    ASSERT_EQ(lines.size(), 3);
    ASSERT_TRUE(lines[1].startsWith("Connection.Password = '"));
    EXPECT_EQ(DecryptString(lines[1].section(u'\'', 1, 1)), "secret");
    QStringList description;
    abs->GetDescription(description);
    // The description masks the password.
    EXPECT_EQ(description, (QStringList{"Database name: %DashboardsFolder%stock.abs", "Password: ********"}));

    const QString file = dir.path() + "/stock.vdash";
    WriteDashboardFile(root, file);
    headless::TDashboard back;
    const TProjectOpenResult result = OpenDashboardFile(back, file, TProjectReading::Strict);
    // Opening reports kABSCannotOpen among its messages and leaves the driver disconnected with
    // its settings intact.
    EXPECT_TRUE(result.Messages().join("\n").contains(kABSCannotOpen)) << result.Messages().join("\n").toStdString();
    auto* read = dynamic_cast<TConnectionABS*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->DatabaseName, "%DashboardsFolder%stock.abs") << "never rewritten by connecting";
    EXPECT_EQ(read->Password.Plain, "secret");
    EXPECT_TRUE(read->Password.Save);
    EXPECT_FALSE(read->IsConnected());
    // Connecting directly fails the same way, and calls that need a connection refuse with Not
    // connected.
    EXPECT_EQ(ErrorOf([&] { read->Connect(); }), kABSCannotOpen);
    EXPECT_EQ(ErrorOf([&] { QStringList list; read->GetTableNames(list); }), "Not connected.");
    EXPECT_EQ(ErrorOf([&] { read->CreateTableDataSet("Items"); }), "Not connected.");
}

} // namespace
