// The Pervasive.SQL, desktop-table and Absolute Database settings frames on
// Qt's offscreen platform, their choosers replaced; the Pervasive frame's
// data sources come from a test odbc.ini through unixODBC.
#include "ConnectionABS.h"
#include "ConnectionABSFrame.h"
#include "ConnectionBDE.h"
#include "ConnectionBDEFrame.h"
#include "ConnectionFrames.h"
#include "ConnectionPSQL.h"
#include "ConnectionPSQLFrame.h"
#include "DriverTestSupport.h"
#include "FrameTestFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// Shares TFramesTest's set-up and adds a helper that takes ownership of a driver's frame.
class DesktopFramesTest : public test::TFramesTest {
protected:
    template <class Frame, class Driver>
    static std::unique_ptr<Frame> MadeFrame(Driver& driver)
    {
        std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
        std::unique_ptr<Frame> frame(dynamic_cast<Frame*>(made.get()));
        if (frame)
            made.release();
        return frame;
    }
};

// A chooser that records what it was asked and answers a folder (empty: cancelled).
struct ScriptedFolderChooser {
    QString answer;
    // Each entry is the title, the root and the start folder joined with '|'.
    QStringList asked; // title|root|start

    auto Function()
    {
        // On an answer the folder is overwritten and true returned; an empty answer returns false
        // and leaves the folder as it was.
        return [this](const QString& title, const QString& root, QString& folder) {
            asked << title + u'|' + root + u'|' + folder;
            if (answer.isEmpty())
                return false;
            folder = answer;
            return true;
        };
    }
};

TEST_F(DesktopFramesTest, PervasiveFrameListsDataSourcesAndSwitchesBetweenNameAndString)
{
    // The test odbc.ini holds two data sources on the Pervasive driver, and ODBCINI points
    // unixODBC at it for the rest of the test.
    QTemporaryDir dir;
    QFile ini(dir.filePath("odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[DemoData]\nDriver=Pervasive ODBC Interface\nServerName=db\n\n"
              "[Payroll]\nDriver=Pervasive ODBC Interface\nServerName=db\n");
    ini.close();
    ScopedEnv odbcIni("ODBCINI", QFile::encodeName(ini.fileName()));

    TConnectionPSQL driver;
    auto frame = MadeFrame<TConnectionPSQLFrame>(driver);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    QStringList listed;
    for (int i = 0; i < frame->eDatabase->count(); ++i)
        listed << frame->eDatabase->itemText(i);
    EXPECT_TRUE(listed.contains("DemoData") && listed.contains("Payroll")) << listed.join(",").toStdString();
    // A new frame selects the data-source name rather than the connection string.
    EXPECT_TRUE(frame->cbDatabase->isChecked());

    frame->eDatabase->setCurrentText("Payroll");
    frame->eDDFPath->setText("/data/ddf/");
    driver.ReadFromFrame(*frame);
    EXPECT_FALSE(driver.UseConnectionString);
    EXPECT_EQ(driver.DatabaseName, "Payroll");
    EXPECT_EQ(driver.DDFPath, "/data/ddf/");

    frame->cbConnectionString->setChecked(true);
    // The two choices are radio buttons, so checking the string unchecks the name.
    EXPECT_FALSE(frame->cbDatabase->isChecked()) << "radio buttons";
    frame->eConnectionString->setText("ServerName=db;DBQ=DEMO");
    driver.ReadFromFrame(*frame);
    EXPECT_TRUE(driver.UseConnectionString);
    // In string mode the string is stored in DatabaseName, and UseConnectionString marks how it is
    // meant.
    EXPECT_EQ(driver.DatabaseName, "ServerName=db;DBQ=DEMO");

    TConnectionPSQLFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_TRUE(shown.cbConnectionString->isChecked());
    EXPECT_EQ(shown.eConnectionString->text(), "ServerName=db;DBQ=DEMO");
    EXPECT_EQ(shown.eDDFPath->text(), "/data/ddf/");
    // Switching the driver back to a name selects the name choice again and shows it in the list's
    // text.
    driver.UseConnectionString = false;
    driver.DatabaseName = "DemoData";
    driver.WriteToFrame(shown);
    EXPECT_TRUE(shown.cbDatabase->isChecked());
    EXPECT_EQ(shown.eDatabase->currentText(), "DemoData");
}

TEST_F(DesktopFramesTest, FolderChoosersOfTheDDFPathAndTheDesktopFolder)
{
    TConnectionPSQLFrame psql;
    ScriptedFolderChooser chooser;
    // On the Pervasive frame btnDatabaseName picks the DDF folder, not the database.
    psql.ChooseFolder = chooser.Function();
    psql.eDDFPath->setText("/data/old/");
    chooser.answer = "/data/ddf";
    psql.btnDatabaseName->click();
    EXPECT_EQ(psql.eDDFPath->text(), "/data/ddf/") << "a trailing / after a DDF folder";
    chooser.answer.clear();
    psql.btnDatabaseName->click();
    EXPECT_EQ(psql.eDDFPath->text(), "/data/ddf/") << "cancelled: unchanged";
    // The DDF chooser is asked with no root and starts at the current path.
    EXPECT_EQ(chooser.asked, (QStringList{"Select folder||/data/old/", "Select folder||/data/ddf/"}));

    TConnectionBDE bdeDriver;
    auto bde = MadeFrame<TConnectionBDEFrame>(bdeDriver);
    ASSERT_TRUE(bde);
    // The desktop-table frame is larger than the server frames' 500 by 263.
    EXPECT_EQ(bde->size(), QSize(512, 347));
    ScriptedFolderChooser folders;
    bde->ChooseFolder = folders.Function();
    bde->eDatabaseName->setText("/data/old");
    folders.answer = "/data/tables/";
    bde->btnDatabaseName->click();
    EXPECT_EQ(bde->eDatabaseName->text(), "/data/tables") << "no trailing / after a desktop folder";
    // The desktop chooser's title differs, and it is asked with the current folder as both root
    // and start.
    EXPECT_EQ(folders.asked, QStringList{"Set DatabaseName|/data/old|/data/old"});

    bdeDriver.ReadFromFrame(*bde);
    EXPECT_EQ(bdeDriver.DatabaseName, "/data/tables");
    bdeDriver.DatabaseName = "Shop";
    // A name that is no folder is written back to the frame unchanged.
    bdeDriver.WriteToFrame(*bde);
    EXPECT_EQ(bde->eDatabaseName->text(), "Shop");
}

TEST_F(DesktopFramesTest, AbsoluteDatabaseFrameRoundTripsFilePasswordAndSaving)
{
    TConnectionABS driver;
    auto frame = MadeFrame<TConnectionABSFrame>(driver);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(512, 347));
    EXPECT_EQ(frame->ePassword->echoMode(), QLineEdit::Password);
    QString started;
    // The chooser starts at the typed file name, and its answer replaces the edit's text.
    frame->ChooseFile = [&started](QWidget*, const QString& start) {
        started = start;
        return QStringLiteral("/data/stock.abs");
    };
    frame->eDatabaseName->setText("/data/old.abs");
    frame->btnDatabaseName->click();
    EXPECT_EQ(started, "/data/old.abs");
    EXPECT_EQ(frame->eDatabaseName->text(), "/data/stock.abs");
    frame->ePassword->setText("secret");
    frame->cbSavePassword->setChecked(true);
    driver.ReadFromFrame(*frame);
    EXPECT_EQ(driver.DatabaseName, "/data/stock.abs");
    EXPECT_EQ(driver.Password.Plain, "secret");
    EXPECT_TRUE(driver.Password.Save);

    // A frame made on its own receives file, password and saving back through WriteToFrame.
    TConnectionABSFrame shown;
    driver.WriteToFrame(shown);
    EXPECT_EQ(shown.eDatabaseName->text(), "/data/stock.abs");
    EXPECT_EQ(shown.ePassword->text(), "secret");
    EXPECT_TRUE(shown.cbSavePassword->isChecked());
}

} // namespace
