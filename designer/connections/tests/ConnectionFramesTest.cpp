// The drivers' settings frames and the login dialog, on Qt's offscreen platform.
#include "ConnectionFrames.h"
#include "ConnectionIB.h"
#include "ConnectionIBFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionPostgre.h"
#include "ConnectionPostgreFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"
#include "DriverTestSupport.h"
#include "FLoginPrompt.h"
#include "dsMsgBox.h"
#include "FrameTestFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Shares TFramesTest's set-up and adds nothing of its own.
class FramesTest : public test::TFramesTest {};

TEST_F(FramesTest, ANewMySQLFrameShowsTheDefaultPortAndReadsIntoTheDriver)
{
    TConnectionMySQL driver;
    // CreateFrame returns the frame through the interface; the dynamic_cast checks its type.
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionMySQLFrame*>(made.get());
    ASSERT_TRUE(frame);
    // A new frame shows the driver's default port; the host starts empty.
    EXPECT_EQ(frame->ePort->text(), "3306");
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame->eHost->text(), "");

    frame->eHost->setText("db.local");
    frame->ePort->setText("3307");
    frame->eUsername->setText("sa");
    frame->ePassword->setText("secret");
    frame->eDatabaseName->setText("sales");
    frame->cbSavePassword->setChecked(true);
    // ReadFromFrame copies every control into the driver's fields.
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.Host, "db.local");
    EXPECT_EQ(driver.Port, 3307);
    EXPECT_EQ(driver.UserName, "sa");
    EXPECT_EQ(driver.Password.Plain, "secret") << "the typed password arrives plain";
    EXPECT_TRUE(driver.Password.Save);
    EXPECT_EQ(driver.DatabaseName, "sales");

    // A frame made on its own, without CreateFrame, receives the settings back through
    // WriteToFrame.
    TConnectionMySQLFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eHost->text(), "db.local");
    EXPECT_EQ(shown.ePort->text(), "3307");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
}

TEST_F(FramesTest, AMySQLPortThatIsNoNumberStopsTheReading)
{
    // Empty text, a letter inside the digits, and a number past int's range each raise
    // EConvertError.
    for (const char* port : {"", "33o6", "99999999999"}) {
        TConnectionMySQL driver;
        TConnectionMySQLFrame frame;
        frame.eHost->setText("db.local");
        frame.ePort->setText(port);
        frame.eUsername->setText("sa");
        EXPECT_THROW(driver.ReadFromFrame(frame), EConvertError) << port;
        // The controls are read in order (host, then port, then user), so a bad port leaves the
        // host read, the default port kept and the user untouched.
        EXPECT_EQ(driver.Host, "db.local") << "read before the port";
        EXPECT_EQ(driver.Port, 3306) << port;
        EXPECT_EQ(driver.UserName, "") << "not read after the port";
    }
}

TEST_F(FramesTest, APostgreSQLFrameShowsTheDefaultPortAndRoundTripsEveryControl)
{
    TConnectionPostgre driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionPostgreFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    EXPECT_EQ(frame->ePort->text(), "5432");
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    // Host and database are editable combo boxes, and the host list starts empty.
    EXPECT_TRUE(frame->eHost->isEditable());
    EXPECT_EQ(frame->eHost->count(), 0);
    EXPECT_TRUE(frame->eDatabase->isEditable());

    frame->eHost->setEditText("db.local");
    frame->ePort->setText("5433");
    frame->eUserName->setText("sa");
    frame->ePassword->setText("secret");
    frame->cbSavePassword->setChecked(true);
    frame->eDatabase->setEditText("sales");
    frame->eSchema->setText("%Schema%");
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.Server, "db.local");
    EXPECT_EQ(driver.Port, 5433);
    EXPECT_EQ(driver.UserName, "sa");
    EXPECT_EQ(driver.Password.Plain, "secret") << "the typed password arrives plain";
    EXPECT_TRUE(driver.Password.Save);
    EXPECT_EQ(driver.Database, "sales");
    EXPECT_EQ(driver.Schema, "%Schema%");

    // This frame is built with the driver, unlike the MySQL frame above.
    TConnectionPostgreFrame shown(driver);
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eHost->currentText(), "db.local");
    EXPECT_EQ(shown.ePort->text(), "5433");
    EXPECT_EQ(shown.eUserName->text(), "sa");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
    EXPECT_EQ(shown.eDatabase->currentText(), "sales");
    EXPECT_EQ(shown.eSchema->text(), "%Schema%");

    // Each failing port leaves the server read and the database unread, as with MySQL.
    for (const char* port : {"", "54x2", "99999999999"}) {
        TConnectionPostgre other;
        shown.ePort->setText(port);
        EXPECT_THROW(other.ReadFromFrame(shown), EConvertError) << port;
        EXPECT_EQ(other.Server, "db.local") << "read before the port";
        EXPECT_EQ(other.Port, 5432) << port;
        EXPECT_EQ(other.Database, "") << "not read after the port";
    }
}

// Fills a PostgreSQL frame from a reachable test server for the database-list tests.
class PostgreFrameTest : public FramesTest {
protected:
    void SetUp() override
    {
        // When no server is found, server stays empty and SetUp returns before building the frame.
        test::CheckServer(server);
        if (!server)
            return;
        // Message boxes recorded by earlier tests are cleared, so the counts below start at zero.
        HeadlessMessageBoxes().clear();
        // The frame holds the fixture's driver, so the tests can check afterwards that the listing
        // left it disconnected.
        frame = std::make_unique<TConnectionPostgreFrame>(driver);
        frame->eHost->setEditText(server->host);
        frame->ePort->setText(QString::number(server->port));
        frame->eUserName->setText(server->user);
        frame->ePassword->setText(server->password);
        frame->cbSavePassword->setChecked(true);
        frame->eDatabase->setEditText(server->database);
    }
    // The entries now in the database list, in list order.
    QStringList Listed() const
    {
        QStringList items;
        for (int i = 0; i < frame->eDatabase->count(); ++i)
            items << frame->eDatabase->itemText(i);
        return items;
    }

    std::optional<test::PgServer> server;
    TConnectionPostgre driver;
    std::unique_ptr<TConnectionPostgreFrame> frame;
};

TEST_F(PostgreFrameTest, TheDatabaseListComesFromTheServerAndLeavesTheDriverDisconnected)
{
    frame->eDatabase->setEditText("");
    // Opening the list is what fetches the names from the server.
    frame->eDatabase->showPopup();
    EXPECT_TRUE(Listed().contains(server->database)) << "listed through the maintenance database";
    frame->eDatabase->hidePopup();
    frame->eDatabase->setEditText(server->database);
    frame->eDatabase->showPopup();
    const QStringList listed = Listed();
    EXPECT_TRUE(listed.contains(server->database)) << listed.join(", ").toStdString();
    // The template databases are left out of the list.
    EXPECT_FALSE(listed.contains("template0"));
    EXPECT_FALSE(listed.contains("template1"));
    QStringList sorted = listed;
    sorted.sort();
    // The list arrives already sorted.
    EXPECT_EQ(listed, sorted);
    EXPECT_EQ(frame->eDatabase->currentText(), server->database) << "the typed name stays";
    // The driver is connected only while it lists, and it is closed again afterwards.
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_TRUE(HeadlessMessageBoxes().calls().isEmpty());
    frame->eDatabase->hidePopup();

    // A wrong password yields an empty list and exactly one error box, carrying the server's
    // message.
    frame->ePassword->setText("not-the-password");
    frame->eDatabase->showPopup();
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_FALSE(driver.IsConnected());
    const auto calls = HeadlessMessageBoxes().calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].message.contains("password authentication failed for user \"" + server->user + "\""))
        << calls[0].message.toStdString();
    frame->eDatabase->hidePopup();
}

TEST_F(PostgreFrameTest, TheDatabaseListAsksForAPasswordThatIsNotSaved)
{
    // With the password neither saved nor typed, the listing has to ask through the login prompt.
    frame->cbSavePassword->setChecked(false);
    frame->ePassword->clear();
    test::TScriptedLoginPrompt prompt;
    // The scripted prompt answers the listing's login requests; with no answer set, the request is
    // cancelled.
    test::TInstalledLoginPrompt installed(prompt);
    frame->eDatabase->showPopup(); // cancelled: nothing listed, nothing shown
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(HeadlessMessageBoxes().calls().isEmpty());
    frame->eDatabase->hidePopup();
    prompt.answer = std::pair(server->user, server->password);
    frame->eDatabase->showPopup();
    EXPECT_TRUE(Listed().contains(server->database));
    // One request for each opening: the first cancelled, the second answered.
    EXPECT_EQ(prompt.calls.size(), 2u);
    EXPECT_FALSE(driver.IsConnected());
    frame->eDatabase->hidePopup();
}

TEST_F(FramesTest, TheSQLiteFrameChoosesAFileAndStartsWithUTF8)
{
    TConnectionSQLite driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionSQLiteFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->eEncoding->text(), "UTF8");

    QStringList starts;
    QString answer = "/data/sales.db";
    // The chooser records every start name and returns whatever answer holds at the time.
    frame->ChooseFile = [&](QWidget*, const QString& start) {
        starts << start;
        return answer;
    };
    frame->eDatabaseName->setText("old.db");
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eDatabaseName->text(), "/data/sales.db");
    answer.clear(); // cancelled
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eDatabaseName->text(), "/data/sales.db");
    // Each click starts at the edit's current text, including the previously chosen file.
    EXPECT_EQ(starts, (QStringList{"old.db", "/data/sales.db"}));

    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.DatabaseName, "/data/sales.db");
    EXPECT_EQ(driver.Encoding, "UTF8");
    // An empty Encoding is written back as it is, not replaced by the UTF8 that a new frame shows.
    driver.Encoding.clear();
    driver.WriteToFrame(*frame);
    EXPECT_EQ(frame->eEncoding->text(), "");
}

// Answers the next modal dialog once it shows.
void WhenTheDialogShows(std::function<void(TLoginPrompt&)> answer)
{
    // A zero timer fires once the modal dialog's event loop runs, so the dialog is already active.
    QTimer::singleShot(0, [answer] {
        auto* dialog = dynamic_cast<TLoginPrompt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no login dialog";
        answer(*dialog);
    });
}

TEST_F(FramesTest, TheLoginDialogAsksAndWritesBackOnlyOnOK)
{
    // Puts the desktop login dialog in place; SetLoginPrompt(nullptr) at the end removes it again
    // for later tests.
    InstallDesktopLoginPrompt();
    QString user = "sa";
    QString password;
    WhenTheDialogShows([](TLoginPrompt& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Login");
        EXPECT_EQ(dialog.eUserName->text(), "sa");
        // With the fourth argument false, the user name is shown but disabled; the second call
        // passes true and it can be edited.
        EXPECT_FALSE(dialog.eUserName->isEnabled());
        EXPECT_FALSE(dialog.lblUserName->isEnabled());
        EXPECT_TRUE(dialog.ePassword->isEnabled());
        EXPECT_EQ(dialog.ePassword->echoMode(), QLineEdit::Password);
        dialog.ePassword->setText("pw");
        dialog.btnOK->click();
    });
    // OK returns true and writes the password back; the disabled user name stays "sa".
    EXPECT_TRUE(ShowLoginPrompt("sales", user, password, false, true));
    EXPECT_EQ(user, "sa");
    EXPECT_EQ(password, "pw");

    WhenTheDialogShows([](TLoginPrompt& dialog) {
        EXPECT_TRUE(dialog.eUserName->isEnabled());
        dialog.eUserName->setText("other");
        dialog.btnCancel->click();
    });
    // Cancel returns false and leaves both variables as they were, even the user name edited in
    // the dialog.
    EXPECT_FALSE(ShowLoginPrompt("sales", user, password, true, true));
    EXPECT_EQ(user, "sa") << "unchanged on Cancel";
    EXPECT_EQ(password, "pw");
    SetLoginPrompt(nullptr);
}

TEST_F(FramesTest, TheFirebirdFrameRoundTripsEveryControlAndChoosesAFile)
{
    TConnectionIB driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionIBFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame->cbSavePassword->text(), "Sa&ve password");

    // A Firebird name holding host, port and path is kept verbatim in DatabaseName.
    frame->eDatabase->setText("db.local/3051:/data/books.fdb");
    frame->eUserName->setText("SYSDBA");
    frame->ePassword->setText("secret");
    frame->cbSavePassword->setChecked(true);
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.DatabaseName, "db.local/3051:/data/books.fdb");
    EXPECT_EQ(driver.UserName, "SYSDBA");
    EXPECT_EQ(driver.Password.Plain, "secret");
    EXPECT_TRUE(driver.Password.Save);

    TConnectionIBFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eDatabase->text(), "db.local/3051:/data/books.fdb");
    EXPECT_EQ(shown.eUserName->text(), "SYSDBA");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());

    QString startedAt;
    shown.ChooseFile = [&](QWidget*, const QString& start) {
        startedAt = start;
        return QStringLiteral("/data/other.fdb");
    };
    shown.btnDatabaseName->click();
    // The chooser starts at the whole typed text, host part included, and its answer replaces all
    // of it.
    EXPECT_EQ(startedAt, "db.local/3051:/data/books.fdb");
    EXPECT_EQ(shown.eDatabase->text(), "/data/other.fdb");
    shown.ChooseFile = [](QWidget*, const QString&) { return QString(); }; // cancelled
    shown.btnDatabaseName->click();
    EXPECT_EQ(shown.eDatabase->text(), "/data/other.fdb");
}

} // namespace
