// The ADO and Excel and Access file frames on Qt's offscreen platform.
#include "ConnectionADO.h"
#include "ConnectionADOFrame.h"
#include "ConnectionFrames.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionMDBXLSFrame.h"
#include "FakeOdbc.h"
#include "FrameTestFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// Shares TFramesTest's set-up and adds nothing of its own.
class ADOFramesTest : public test::TFramesTest {};

TEST_F(ADOFramesTest, TheFileFrameRoundTrip)
{
    TConnectionMDBXLS driver;
    driver.SetFileName("/data/book.xlsx");
    driver.SetReadOnly(true);
    // CreateFrame returns the frame through the interface; the dynamic_cast checks that it is the
    // file frame.
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionMDBXLSFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(500, 263));
    EXPECT_EQ(frame->eReadOnly->text(), "&Read only (does not lock Excel file)");
    driver.WriteToFrame(*frame);
    EXPECT_EQ(frame->eFileName->text(), "/data/book.xlsx");
    EXPECT_TRUE(frame->eReadOnly->isChecked());

    QString startedAt;
    // The chooser is replaced, so no dialog opens; it records where it starts and answers a fixed
    // file.
    frame->ChooseFile = [&](QWidget*, const QString& start) {
        startedAt = start;
        return QStringLiteral("/data/db.mdb");
    };
    frame->btnDatabaseName->click();
    // The chooser starts at the name that WriteToFrame put into the edit.
    EXPECT_EQ(startedAt, "/data/book.xlsx");
    frame->eReadOnly->setChecked(false);
    TConnectionMDBXLS target;
    target.ReadFromFrame(*frame);
    EXPECT_EQ(target.FileName(), "/data/db.mdb");
    EXPECT_FALSE(target.ReadOnly());
    // An empty answer means the chooser was cancelled.
    frame->ChooseFile = [](QWidget*, const QString&) { return QString(); };
    frame->btnDatabaseName->click();
    EXPECT_EQ(frame->eFileName->text(), "/data/db.mdb") << "a cancelled chooser changes nothing";
}

TEST_F(ADOFramesTest, TheAdoFrameRoundTripAndDefine)
{
    // The fake ODBC layer supplies the data sources and the driver that the define dialog lists.
    TFakeOdbc odbc;
    odbc.dataSources = {{"Sales", "SQLite3"}, {"Stock", "MariaDB"}};
    odbc.drivers = {"SQLite3"};
    TConnectionADO driver;
    driver.SetPlainConnectionString("Provider=MSDASQL.1;Data Source=Stock;User ID=ann");
    std::unique_ptr<IConnectionFrame> made = driver.CreateFrame();
    auto* frame = dynamic_cast<TConnectionADOFrame*>(made.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->btnDefine->text(), "De&fine");
    driver.WriteToFrame(*frame);
    EXPECT_EQ(frame->eConnectionString->text(), "Provider=MSDASQL.1;Data Source=Stock;User ID=ann");

    // Cancelled: the edit keeps its text.
    QTimer::singleShot(0, [] {
        // The zero timer fires inside the dialog's modal loop, so activeModalWidget is the dialog;
        // a failed ASSERT here ends only the lambda.
        auto* dialog = dynamic_cast<TAdoDefineDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no define dialog";
        EXPECT_EQ(dialog->cbSource->currentText(), "Data source: Stock") << "starts at the string's source";
        EXPECT_EQ(dialog->eUserName->text(), "ann");
        // A source is chosen before reject, so the check below shows that Cancel discards the
        // change.
        dialog->cbSource->setCurrentIndex(0);
        dialog->reject();
    });
    frame->btnDefine->click();
    EXPECT_EQ(frame->eConnectionString->text(), "Provider=MSDASQL.1;Data Source=Stock;User ID=ann");

    // A chosen data source, user and saved password.
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TAdoDefineDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog) << "no define dialog";
        // Four entries: the two data sources, the single driver and the file entry.
        ASSERT_EQ(dialog->cbSource->count(), 4) << "two data sources, one driver, a file";
        dialog->cbSource->setCurrentIndex(0);
        dialog->eUserName->setText("bob");
        dialog->ePassword->setText("p;w");
        dialog->cbSavePassword->setChecked(true);
        dialog->accept();
    });
    frame->btnDefine->click();
    // The password holding ';' is quoted so that it is not read as a separator, and saving it adds
    // Persist Security Info=True.
    EXPECT_EQ(frame->eConnectionString->text(),
              "Provider=MSDASQL.1;Data Source=Sales;User ID=bob;Password=\"p;w\";Persist Security Info=True");
    TConnectionADO target;
    target.ReadFromFrame(*frame);
    EXPECT_EQ(target.PlainConnectionString(), frame->eConnectionString->text());

    // A file gives the file driver's string.
    TAdoDefineDialog dialog(QString(), frame);
    dialog.ChooseFile = [](QWidget*, const QString&) { return QStringLiteral("/d/book.xls"); };
    dialog.btnFileName->click();
    EXPECT_EQ(dialog.ConnectionString(), MDBXLSConnectionString("/d/book.xls", false));
}

} // namespace
