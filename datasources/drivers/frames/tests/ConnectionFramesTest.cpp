// The drivers' settings frames and the login dialog, on Qt's offscreen platform.
#include "ConnectionFrames.h"
#include "ConnectionIB.h"
#include "ConnectionIBFrame.h"
#include "ConnectionMySQL.h"
#include "ConnectionMySQLFrame.h"
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"
#include "FLoginPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vornal;

namespace {

// Shared fixture: makes the one QApplication the widgets need and registers the frames once for
// the suite.
class FramesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps referring to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "frames";
        static char* argv[] = {name, nullptr};
        // Another suite in the same binary may have made the application already.
        if (!QApplication::instance())
            new QApplication(argc, argv);
        RegisterConnectionFrames();
    }
};

// A frame made by the driver shows the default port and reads its edits into the driver, and a
// fresh frame then shows the driver's settings again.
TEST_F(FramesTest, ANewMySQLFrameShowsTheDefaultPortAndReadsIntoTheDriver)
{
    TConnectionMySQL driver;
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionMySQLFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->ePort->text(), "3306");
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(frame->eHost->text(), "");

    frame->eHost->setText("db.local");
    frame->ePort->setText("3307");
    frame->eUsername->setText("sa");
    frame->ePassword->setText("secret");
    frame->eDatabaseName->setText("sales");
    frame->cbSavePassword->setChecked(true);
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.Host, "db.local");
    EXPECT_EQ(driver.Port, 3307);
    EXPECT_EQ(driver.UserName, "sa");
    EXPECT_EQ(driver.Password.Plain, "secret") << "the typed password arrives plain";
    EXPECT_TRUE(driver.Password.Save);
    EXPECT_EQ(driver.DatabaseName, "sales");

    // A second frame, not the one read from, proves that the values come from the driver.
    TConnectionMySQLFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eHost->text(), "db.local");
    EXPECT_EQ(shown.ePort->text(), "3307");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
}

TEST_F(FramesTest, AMySQLPortThatIsNoNumberStopsTheReading)
{
    // An empty text, a letter o in place of a zero, and a number beyond int each fail.
    for (const char* port : {"", "33o6", "99999999999"}) {
        TConnectionMySQL driver;
        TConnectionMySQLFrame frame;
        frame.eHost->setText("db.local");
        frame.ePort->setText(port);
        frame.eUsername->setText("sa");
        EXPECT_THROW(driver.ReadFromFrame(frame), EConvertError) << port;
        // Host comes before the port in ReadSettings and UserName after it, so these checks show
        // where the reading stopped.
        EXPECT_EQ(driver.Host, "db.local") << "read before the port";
        EXPECT_EQ(driver.Port, 3306) << port;
        EXPECT_EQ(driver.UserName, "") << "not read after the port";
    }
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
    // The stub records each start value and answers with answer, which the test changes between
    // clicks.
    frame->ChooseFile = [&](QWidget*, const QString& start) {
        starts << start;
        return answer;
    };
    frame->eDatabaseName->setText("old.db");
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eDatabaseName->text(), "/data/sales.db");
    // An empty answer counts as a cancel and leaves the name as it was.
    answer.clear(); // cancelled
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eDatabaseName->text(), "/data/sales.db");
    // Each click starts at the text that is then in the edit.
    EXPECT_EQ(starts, (QStringList{"old.db", "/data/sales.db"}));

    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.DatabaseName, "/data/sales.db");
    EXPECT_EQ(driver.Encoding, "UTF8");
    // An empty encoding in the driver shows as empty, not as the UTF8 default.
    driver.Encoding.clear();
    driver.WriteToFrame(*frame);
    EXPECT_EQ(frame->eEncoding->text(), "");
}

// Answers the next modal dialog once it shows.
void WhenTheDialogShows(std::function<void(TLoginPrompt&)> answer)
{
    // A zero-delay timer fires once the dialog's own event loop runs, when the dialog is the
    // active modal widget; a failed ASSERT only leaves this lambda.
    QTimer::singleShot(0, [answer] {
        auto* dialog = dynamic_cast<TLoginPrompt*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no login dialog";
        answer(*dialog);
    });
}

TEST_F(FramesTest, TheLoginDialogAsksAndWritesBackOnlyOnOK)
{
    InstallDesktopLoginPrompt();
    QString user = "sa";
    QString password;
    WhenTheDialogShows([](TLoginPrompt& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Login");
        EXPECT_EQ(dialog.eUserName->text(), "sa");
        EXPECT_FALSE(dialog.eUserName->isEnabled());
        EXPECT_FALSE(dialog.lblUserName->isEnabled());
        EXPECT_TRUE(dialog.ePassword->isEnabled());
        EXPECT_EQ(dialog.ePassword->echoMode(), QLineEdit::Password);
        dialog.ePassword->setText("pw");
        dialog.btnOK->click();
    });
    // With the fourth argument false, the user name is shown but locked, and OK writes the typed
    // password back.
    EXPECT_TRUE(ShowLoginPrompt("sales", user, password, false, true));
    EXPECT_EQ(user, "sa");
    EXPECT_EQ(password, "pw");

    WhenTheDialogShows([](TLoginPrompt& dialog) {
        EXPECT_TRUE(dialog.eUserName->isEnabled());
        dialog.eUserName->setText("other");
        dialog.btnCancel->click();
    });
    // With that argument true, the user name can be edited; Cancel returns false and writes
    // nothing back.
    EXPECT_FALSE(ShowLoginPrompt("sales", user, password, true, true));
    EXPECT_EQ(user, "sa") << "unchanged on Cancel";
    EXPECT_EQ(password, "pw");
    // Clears the prompt installed above.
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
    EXPECT_EQ(frame->cbSavePassword->text(), "Save password");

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
    // The chooser starts at the whole database text, host and port included.
    EXPECT_EQ(startedAt, "db.local/3051:/data/books.fdb");
    EXPECT_EQ(shown.eDatabase->text(), "/data/other.fdb");
    // An empty answer from the chooser keeps the database text.
    shown.ChooseFile = [](QWidget*, const QString&) { return QString(); }; // cancelled
    shown.btnDatabaseName->click();
    EXPECT_EQ(shown.eDatabase->text(), "/data/other.fdb");
}

} // namespace
