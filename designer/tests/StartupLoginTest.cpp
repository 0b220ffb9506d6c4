// The designer's start-up wiring: a project whose MariaDB password is not
// saved asks with the "Login" dialog while it opens; OK fills its panel,
// Cancel leaves that database unconnected and opens the rest quietly.
#include "ConnectionMySQL.h"
#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardPanel.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "DriverTestSupport.h"
#include "FLoginPrompt.h"
#include "FMain.h"
#include "FrmGrid.h"
#include "ProjectText.h"
#include "DBGridEh.h"
#include "dsMsgBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal::desktop {
namespace {

using test::ComponentString;

// SetUp returns early when CheckServer finds no server. Otherwise it creates a three-row table on
// the server through admin and a two-row SQLite file. It then writes a project with a MariaDB
// database "Sales" whose password is not saved, a SQLite database "Local", and one grid on each.
class StartupLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::CheckServer(server);
        if (!server)
            return;
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        // A unique table name keeps this run's table apart from any other on the same server.
        table = test::UniqueName(QStringLiteral("startup_rows"));
        test::UseServer(admin, *server);
        admin.Connect();
        admin.ExecSQL(QStringLiteral("CREATE TABLE %1 (id INT)").arg(table), {});
        admin.ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (1), (2), (3)").arg(table), {});

        const QString local = dir.filePath(QStringLiteral("local.db"));
        test::CreateDatabaseFile(local, QStringLiteral("create table t (id integer); insert into t values (7);"
                                                       "insert into t values (8);"));
        // DashboardText builds a project around the MySQL connection. The second grid is pointed
        // at "Local" by replacing its Database line.
        QString text = QString::fromLatin1(test::DashboardText(
            QStringLiteral("TConnectionMySQL"),
            {QStringLiteral("Connection.Host = ") + ComponentString(server->host),
             QStringLiteral("Connection.Port = %1").arg(server->port),
             QStringLiteral("Connection.UserName = ") + ComponentString(server->user),
             QStringLiteral("Connection.DatabaseName = ") + ComponentString(server->database),
             QStringLiteral("Connection.SavePassword = False")},
            {},
            {{test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Remote"),
                              QStringLiteral("SELECT id FROM ") + table)},
             {test::QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Local"),
                              QStringLiteral("SELECT id FROM t"))
                  .replace(QStringLiteral("Database = 'Sales'"), QStringLiteral("Database = 'Local'"))}}));
        // The SQLite database item goes in just before the collection's closing "end>". This
        // relies on the exact CRLF layout and indentation that DashboardText writes, and if the
        // text is not found the project has no "Local" database.
        text.replace(QStringLiteral("      end>\r\n    Variables"),
                     QStringLiteral("      end\r\n      item\r\n        DatabaseName = 'Local'\r\n"
                                    "        ConnectionType = 'TConnectionSQLite'\r\n"
                                    "        Connection.DatabaseName = %1\r\n      end>\r\n    Variables")
                         .arg(ComponentString(local)));
        fileName = dir.filePath(QStringLiteral("startup.vdash"));
        // The text came from Latin-1 bytes, so it is written back the same way.
        test::WriteBytes(fileName, text.toLatin1());
    }
    void TearDown() override
    {
        // The window goes first, so its panels and connections are released before the table they
        // read is dropped.
        window.reset();
        if (admin.IsConnected())
            admin.ExecSQL(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table), {});
        HeadlessMessageBoxes().clear();
    }

    // The rows the grid of the item shows; -1 without such a grid.
    int GridRows(const QString& itemName) const
    {
        for (TDashboardPanel* panel : window->Dashboard()->DesktopPanels())
            if (panel->Item() && panel->Item()->Name() == itemName)
                if (auto* grid = dynamic_cast<TGridFrame*>(panel->Frame()))
                    return grid->DBGridEh1->model()->rowCount();
        return -1;
    }
    TDashboardDatabase* Database(const QString& name) const
    {
        return window->Dashboard()->Project()->Databases()->DatabaseByName(name);
    }

    std::optional<test::MySqlServer> server;
    TConnectionMySQL admin;
    QString table;
    QTemporaryDir dir;
    QString fileName;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
};

TEST_F(StartupLoginTest, ThePasswordTypedAtTheLoginFillsThePanel)
{
    // The lambda runs when a TLoginPrompt goes modal. It checks the prompt's title, user name and
    // masked password field, then types the password and presses OK.
    test::TWhenModal<TLoginPrompt> login([&](TLoginPrompt& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "Login");
        EXPECT_EQ(prompt.eUserName->text(), server->user);
        EXPECT_EQ(prompt.ePassword->echoMode(), QLineEdit::Password);
        prompt.ePassword->setText(server->password);
        prompt.btnOK->click();
    });
    // The constructor opens the project, so the login prompt appears during construction, and
    // Driven confirms it did.
    window = std::make_unique<TMainForm>(QStringList{fileName}, &dialogs);
    ASSERT_TRUE(login.Driven());
    EXPECT_TRUE(HeadlessMessageBoxes().calls().isEmpty());
    EXPECT_TRUE(Database(QStringLiteral("Sales"))->Connection()->IsConnected());
    // The server table has three rows and the local file two, so each grid shows its own database.
    EXPECT_EQ(GridRows(QStringLiteral("Remote")), 3);
    EXPECT_EQ(GridRows(QStringLiteral("Local")), 2);
}

TEST_F(StartupLoginTest, CancelLeavesThatDatabaseUnconnectedAndOpensTheRest)
{
    test::TWhenModal<TLoginPrompt> login([](TLoginPrompt& prompt) { prompt.btnCancel->click(); });
    window = std::make_unique<TMainForm>(QStringList{fileName}, &dialogs);
    ASSERT_TRUE(login.Driven());
    // Every box shown becomes a failure that quotes its text, so cancelling the login must raise
    // no error boxes.
    for (const auto& call : HeadlessMessageBoxes().calls())
        ADD_FAILURE() << "box: \"" << call.message.toStdString() << '"';
    EXPECT_FALSE(Database(QStringLiteral("Sales"))->Connection()->IsConnected());
    EXPECT_TRUE(Database(QStringLiteral("Local"))->Connection()->IsConnected());
    EXPECT_EQ(GridRows(QStringLiteral("Local")), 2);
    // At most 0 allows either an empty grid or no grid at all for the unconnected database.
    EXPECT_LE(GridRows(QStringLiteral("Remote")), 0);
}

} // namespace
} // namespace vornal::desktop
