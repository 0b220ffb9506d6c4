// The database dialog, alone and through the databases list: the driver list,
// the driver's frame, Test and OK over SQLite files and the MariaDB server of
// the environment, and the project's own database left alone until OK.
#include "ConnectionFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "DriverTestSupport.h"
#include "FDatabases.h"
#include "FEditDatabase.h"
#include "FMain.h"
#include "QueryDataSet.h"
#include "dsMsgBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

// Fixture with a main window whose project the dialogs edit, scripted file dialogs, and a
// temporary SQLite file local.db holding one table with one row.
class DatabaseDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        // Collected messages are cleared here and in TearDown, so leftovers from one test are not
        // seen by the next.
        HeadlessMessageBoxes().clear();
        // The window is built over the scripted dialogs; being declared after them, it is
        // destroyed before them.
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        databaseFile = dir.filePath(QStringLiteral("local.db"));
        test::CreateDatabaseFile(databaseFile, QStringLiteral("create table t (id integer); insert into t values (1);"));
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    TDashboardProject& Project() { return *window->Dashboard()->Project(); }

    static void ChooseType(TDatabaseEditForm& dialog, const QString& className)
    {
        // The combo box keeps each driver's class name as item data.
        const int index = dialog.eConnectionType->findData(className);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_GE(index, 0) << className.toStdString();
        dialog.eConnectionType->setCurrentIndex(index);
        // Setting the index alone does not emit activated, so the signal is emitted by hand to run
        // the dialog's handler as a user's choice would.
        emit dialog.eConnectionType->activated(index);
    }
    static TConnectionSQLiteFrame* SQLiteFrame(const TDatabaseEditForm& dialog)
    {
        // Null when the panel shows no SQLite frame.
        return dynamic_cast<TConnectionSQLiteFrame*>(dialog.PanelContent());
    }
    static QStringList Messages() { return test::TakeMessages(); }

    QTemporaryDir dir;
    QString databaseFile;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
};

TEST_F(DatabaseDialogTest, TypesAreTheRegisteredDriversByClassNameShownByDriverName)
{
    // The list has one entry per registered driver, sorted case-insensitively by class name, with
    // the driver name as text; nothing is chosen at first, so there is no driver.
    TDatabaseEditForm dialog(&Project());
    QStringList classes = RegisteredConnections();
    ASSERT_FALSE(classes.isEmpty());
    std::sort(classes.begin(), classes.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    ASSERT_EQ(dialog.eConnectionType->count(), classes.size());
    for (int i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(dialog.eConnectionType->itemData(i).toString(), classes[i]);
        EXPECT_EQ(dialog.eConnectionType->itemText(i), GetConnectionDriverName(classes[i]));
    }
    EXPECT_EQ(dialog.eConnectionType->currentIndex(), -1);
    // The panel that holds the driver's frame has a fixed size.
    EXPECT_EQ(dialog.Panel2->size(), QSize(503, 322));
    EXPECT_EQ(dialog.Driver(), nullptr);
}

TEST_F(DatabaseDialogTest, SQLiteAddedThroughTheListConnectsFirst)
{
    TDatabasesForm list(&Project());
    list.show();
    const QString missing = dir.filePath(QStringLiteral("missing.db"));

    // A missing file keeps the dialog open; Cancel then adds nothing.
    test::TWhenModal<TDatabaseEditForm> refused([&](TDatabaseEditForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Add database");
        dialog.eName->setText(QStringLiteral("Local"));
        ChooseType(dialog, QStringLiteral("TConnectionSQLite"));
        ASSERT_NE(SQLiteFrame(dialog), nullptr);
        SQLiteFrame(dialog)->eDatabaseName->setText(missing);
        // OK with a missing file raises a box and keeps the dialog open.
        dialog.btnOk->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel->click();
    });
    // Add runs the dialog modally; TWhenModal drives it from inside, and Driven confirms that it
    // ran.
    list.btnAdd->click();
    ASSERT_TRUE(refused.Driven());
    // The box names the missing path.
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Database file %1 not found.").arg(missing)});
    EXPECT_EQ(Project().Databases()->Count(), 0);
    EXPECT_FALSE(list.Changed());
    // Cancel leaves both the list and the dashboard unmodified.
    EXPECT_FALSE(window->Dashboard()->Modified());

    test::TWhenModal<TDatabaseEditForm> added([&](TDatabaseEditForm& dialog) {
        dialog.eName->setText(QStringLiteral("Local"));
        ChooseType(dialog, QStringLiteral("TConnectionSQLite"));
        SQLiteFrame(dialog)->eDatabaseName->setText(databaseFile);
        dialog.btnOk->click();
    });
    list.btnAdd->click();
    ASSERT_TRUE(added.Driven());
    // An existing file is accepted without any box.
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_EQ(Project().Databases()->Count(), 1);
    TDashboardDatabase* database = Project().Databases()->Items(0);
    EXPECT_EQ(database->DatabaseName(), "Local");
    EXPECT_EQ(database->ConnectionType(), "TConnectionSQLite");
    // The typed path reaches the connection's DatabaseName.
    EXPECT_EQ(static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName, databaseFile);
    // The new entry becomes the list's current item.
    EXPECT_EQ(list.eList->currentItem()->text(), "Local");
    EXPECT_TRUE(list.Changed());
    EXPECT_TRUE(window->Dashboard()->Modified());
}

TEST_F(DatabaseDialogTest, ANewDatabaseNeedsANameNoOtherHas)
{
    TDashboardDatabase* sales = Project().Databases()->Add();
    sales->SetDatabaseName(QStringLiteral("Sales"));
    sales->SetConnectionType(QStringLiteral("TConnectionSQLite"));
    struct Case {
        const char* name;
        const char* message;
    };
    // Empty names are refused, and so is a name matching an existing one regardless of case; a new
    // name is added, so the final count of 2 is Sales plus Sales2.
    const Case cases[] = {
        {"", "Enter database name."},
        {"sales", "Database sales already exists."},
        {"Sales2", nullptr},
    };
    TDatabasesForm list(&Project());
    list.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TWhenModal<TDatabaseEditForm> add([&](TDatabaseEditForm& dialog) {
            dialog.eName->setText(QString::fromLatin1(c.name));
            ChooseType(dialog, QStringLiteral("TConnectionSQLite"));
            SQLiteFrame(dialog)->eDatabaseName->setText(databaseFile);
            dialog.btnOk->click();
            // A refused OK keeps the dialog open, so Cancel closes it and lets Add return.
            if (dialog.isVisible())
                dialog.btnCancel->click();
        });
        list.btnAdd->click();
        ASSERT_TRUE(add.Driven());
        // A null message means the name is accepted with no box.
        EXPECT_EQ(Messages(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
    }
    EXPECT_EQ(Project().Databases()->Count(), 2);
}

TEST_F(DatabaseDialogTest, WithoutADriverTestAndOkAskForAConnectionType)
{
    test::ResetFakeTables(); // the fake driver: registered, without a frame
    TDatabaseEditForm dialog(&Project());
    dialog.eName->setText(QStringLiteral("X"));
    dialog.show();
    // Test and OK each raise their own box while no type is chosen.
    dialog.btnTest->click();
    dialog.btnOk->click();
    EXPECT_EQ(Messages(), (QStringList{"Select connection type.", "Select connection type."}));

    ChooseType(dialog, QStringLiteral("TConnectionFake"));
    // With no frame for the fake driver, Driver() stays null and the panel holds a wrapped label
    // naming the class.
    EXPECT_EQ(dialog.Driver(), nullptr);
    auto* label = dialog.PanelContent() ? dialog.PanelContent()->findChild<QLabel*>() : nullptr;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "No settings frame for TConnectionFake.");
    EXPECT_TRUE(label->wordWrap());
    dialog.btnOk->click();
    // OK still asks for a type and keeps the dialog open.
    EXPECT_EQ(Messages(), QStringList{"Select connection type."});
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DatabaseDialogTest, SwitchingTheTypeDestroysTheFrameAndWhatWasTyped)
{
    TDatabaseEditForm dialog(&Project());
    dialog.show();
    ChooseType(dialog, QStringLiteral("TConnectionSQLite"));
    QPointer<QWidget> first = dialog.PanelContent();
    ASSERT_NE(SQLiteFrame(dialog), nullptr);
    // The frame is placed directly in Panel2.
    EXPECT_EQ(first->parentWidget(), dialog.Panel2);
    SQLiteFrame(dialog)->eDatabaseName->setText(databaseFile);

    ChooseType(dialog, QStringLiteral("TConnectionMySQL"));
    // The previous frame is destroyed, not hidden, and the MySQL driver becomes current.
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(dynamic_cast<TConnectionMySQLFrame*>(dialog.PanelContent()), nullptr);
    EXPECT_EQ(dialog.Driver()->ClassName(), "TConnectionMySQL");

    ChooseType(dialog, QStringLiteral("TConnectionSQLite"));
    ASSERT_NE(SQLiteFrame(dialog), nullptr);
    // A new SQLite frame starts empty, and Panel2 holds only the current frame among its direct
    // children.
    EXPECT_TRUE(SQLiteFrame(dialog)->eDatabaseName->text().isEmpty());
    EXPECT_EQ(dialog.Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(DatabaseDialogTest, EditShowsTheDatabaseAndChangesItOnlyOnOk)
{
    const QString second = dir.filePath(QStringLiteral("second.db"));
    test::CreateDatabaseFile(second, QStringLiteral("create table u (id integer);"));
    TDashboardDatabase* database = Project().Databases()->Add();
    database->SetDatabaseName(QStringLiteral("Local"));
    database->SetConnectionType(QStringLiteral("TConnectionSQLite"));
    // Kept to check that the project's connection is the same object after each dialog.
    auto* connection = static_cast<TConnectionSQLite*>(database->Connection());
    connection->DatabaseName = databaseFile;

    TDatabasesForm list(&Project());
    list.show();
    // Fields are filled from the database, and the name cannot be changed; Test with the other
    // file succeeds, and Cancel then discards it.
    test::TWhenModal<TDatabaseEditForm> cancelled([&](TDatabaseEditForm& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Edit database");
        EXPECT_EQ(dialog.eName->text(), "Local");
        EXPECT_FALSE(dialog.eName->isEnabled());
        EXPECT_EQ(dialog.eConnectionType->currentData().toString(), "TConnectionSQLite");
        ASSERT_NE(SQLiteFrame(dialog), nullptr);
        EXPECT_EQ(SQLiteFrame(dialog)->eDatabaseName->text(), databaseFile);
        SQLiteFrame(dialog)->eDatabaseName->setText(second);
        dialog.btnTest->click();
        dialog.btnCancel->click();
    });
    list.btnEdit->click();
    ASSERT_TRUE(cancelled.Driven());
    EXPECT_EQ(Messages(), QStringList{"Test connection succeeded."});
    // After Cancel the project's connection is the same object, still on the first file, and left
    // unconnected by Test.
    EXPECT_EQ(database->Connection(), connection);
    EXPECT_EQ(connection->DatabaseName, databaseFile);
    EXPECT_FALSE(connection->IsConnected());
    EXPECT_FALSE(list.Changed());

    test::TWhenModal<TDatabaseEditForm> changed([&](TDatabaseEditForm& dialog) {
        // OK writes the new file into the database's connection and marks the list and dashboard
        // changed without adding a database.
        SQLiteFrame(dialog)->eDatabaseName->setText(second);
        dialog.btnOk->click();
    });
    list.btnEdit->click();
    ASSERT_TRUE(changed.Driven());
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName, second);
    EXPECT_EQ(Project().Databases()->Count(), 1);
    EXPECT_TRUE(list.Changed());
    EXPECT_TRUE(window->Dashboard()->Modified());
}

// --- against the MariaDB server of the environment ---

class MariaDbDatabaseDialogTest : public DatabaseDialogTest {
protected:
    void SetUp() override
    {
        // CheckServer fills server when the environment provides one; without it the base SetUp is
        // skipped, so no window or file is made.
        test::CheckServer(server);
        if (!server)
            return;
        DatabaseDialogTest::SetUp();
    }

    // The dialog on the MySQL driver with the server's settings typed.
    void TypeServer(TDatabaseEditForm& dialog, bool savePassword)
    {
        // Choosing MySQL first creates the frame whose fields are typed below.
        ChooseType(dialog, QStringLiteral("TConnectionMySQL"));
        auto* frame = dynamic_cast<TConnectionMySQLFrame*>(dialog.PanelContent());
        ASSERT_NE(frame, nullptr);
        frame->eHost->setText(server->host);
        frame->ePort->setText(QString::number(server->port));
        frame->eUsername->setText(server->user);
        // Without a saved password the field is left empty, so connecting has to ask the login
        // prompt.
        frame->ePassword->setText(savePassword ? server->password : QString());
        frame->eDatabaseName->setText(server->database);
        frame->cbSavePassword->setChecked(savePassword);
    }
    static TConnectionMySQLFrame* Frame(TDatabaseEditForm& dialog)
    {
        return dynamic_cast<TConnectionMySQLFrame*>(dialog.PanelContent());
    }
    // A value of the dialog's own connection.
    static QString Select(TDatabaseEditForm& dialog, const QString& expression)
    {
        // Runs on the dialog's own driver, so CONNECTION_ID() shows whether OK kept the session
        // that Test opened.
        auto query = dialog.Driver()->OpenQuery(QStringLiteral("SELECT ") + expression + QStringLiteral(" AS v"), {});
        query->Open();
        return query->FieldByName(QStringLiteral("v")).AsString();
    }

    std::optional<test::MySqlServer> server;
};

TEST_F(MariaDbDatabaseDialogTest, TestConnectsAndAWrongPasswordShowsTheServersMessage)
{
    TDatabasesForm list(&Project());
    list.show();
    // With the right password Test succeeds; with a wrong one Test shows the server's Access
    // denied text, OK reports once more and stays open, and Cancel adds nothing.
    test::TWhenModal<TDatabaseEditForm> add([&](TDatabaseEditForm& dialog) {
        dialog.eName->setText(QStringLiteral("Sales"));
        TypeServer(dialog, true);
        dialog.btnTest->click();
        EXPECT_EQ(Messages(), QStringList{"Test connection succeeded."});

        Frame(dialog)->ePassword->setText(server->password + QStringLiteral("-wrong"));
        dialog.btnTest->click();
        const QStringList messages = Messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Access denied"))) << messages[0].toStdString();
        dialog.btnOk->click();
        // A failing OK raises exactly one box.
        EXPECT_EQ(Messages().size(), 1);
        EXPECT_TRUE(dialog.isVisible());
        dialog.btnCancel->click();
    });
    list.btnAdd->click();
    ASSERT_TRUE(add.Driven());
    EXPECT_EQ(Project().Databases()->Count(), 0);
    EXPECT_FALSE(list.Changed());
    EXPECT_FALSE(window->Dashboard()->Modified());
}

TEST_F(MariaDbDatabaseDialogTest, APasswordThatIsNotSavedIsAskedForOnTest)
{
    test::TScriptedLoginPrompt prompt;
    // The prompt answers with the server's user and password and records each call.
    prompt.answer = std::make_pair(server->user, server->password);
    test::TInstalledLoginPrompt installed(prompt);
    TDatabaseEditForm dialog(&Project());
    dialog.eName->setText(QStringLiteral("Sales"));
    dialog.show();
    TypeServer(dialog, false);
    dialog.btnTest->click();
    EXPECT_EQ(Messages(), QStringList{"Test connection succeeded."});
    // Asked once, with the database and user typed in the frame.
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].database, server->database);
    EXPECT_EQ(prompt.calls[0].userName, server->user);

    // OK with nothing changed keeps that connection: no second question.
    dialog.btnOk->click();
    // Accepted without a second question.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.calls.size(), 1u);

    // A cancelled question ends Test without a box.
    prompt.answer.reset();
    // Shown again because OK closed it.
    dialog.show();
    dialog.btnTest->click();
    EXPECT_TRUE(Messages().isEmpty());
    // A cancelled prompt leaves the driver unconnected.
    EXPECT_FALSE(dialog.Driver()->IsConnected());
}

TEST_F(MariaDbDatabaseDialogTest, ASettingCorrectedAfterASuccessfulTestIsUsedByOk)
{
    TDatabaseEditForm dialog(&Project());
    dialog.eName->setText(QStringLiteral("Sales"));
    dialog.show();
    TypeServer(dialog, true);
    dialog.btnTest->click();
    ASSERT_EQ(Messages(), QStringList{"Test connection succeeded."});
    // The session id of the tested connection.
    const QString tested = Select(dialog, QStringLiteral("CONNECTION_ID()"));

    // Unchanged: OK keeps the tested connection.
    dialog.btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The same id means OK reused the session.
    EXPECT_EQ(Select(dialog, QStringLiteral("CONNECTION_ID()")), tested);

    // A database that does not exist: OK reports the server's error and stays.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    Frame(dialog)->eDatabaseName->setText(QStringLiteral("no_such_database_here"));
    dialog.btnOk->click();
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    // The server's message names the missing database.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("no_such_database_here"))) << messages[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Corrected after a successful Test: OK connects again with the correction.
    Frame(dialog)->eDatabaseName->setText(server->database);
    dialog.btnTest->click();
    ASSERT_EQ(Messages(), QStringList{"Test connection succeeded."});
    // Changed after the successful Test, so OK must reconnect; DATABASE() shows that the new
    // setting took effect.
    Frame(dialog)->eDatabaseName->setText(QStringLiteral("information_schema"));
    dialog.btnOk->click();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Select(dialog, QStringLiteral("DATABASE()")), "information_schema");
}

} // namespace
} // namespace vornal::desktop
