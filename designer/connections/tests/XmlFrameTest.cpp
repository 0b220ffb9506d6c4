// The XML driver's frame with the XML import wizard on Qt's offscreen
// platform: the table the frame makes from the wizard is read through the
// driver; a file it cannot read adds nothing.
#include "ConnectionXML.h"
#include "ConnectionXMLFrame.h"
#include "DriverTestSupport.h"
#include "FrameTestFixtures.h"
#include "FXmlWizard.h"
#include "FXmlWizardAdvanced.h"
#include "dsMsgBox.h"
#include "TxtDriverTestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// The prices use '.' for thousands and ',' for decimals, which matches the separators the advanced
// callback sets below.
const QByteArray kStock = R"(<?xml version="1.0"?>
<stock>
  <item code="A1"><name>Bolt</name><price>1.234,50</price><added>2024-03-01</added></item>
  <item code="B2"><name>Nut</name><price>0,25</price><added>2023-12-31</added></item>
</stock>
)";

using XmlFrameTest = TFolderFrameFixture<TConnectionXML, TConnectionXMLFrame, TXmlImportWizardForm>;

// Drives one full import through the wizard, checks the table the driver gets, queries its data,
// and then deletes the table through the frame.
TEST_F(XmlFrameTest, TheWizardsTableIsReadThroughTheDriver)
{
    Write("stock.xml", kStock);
    // The callback gets the wizard that the frame opens for this file and plays the user's clicks
    // on it.
    Add(folder + "stock.xml", [&](TXmlImportWizardForm& wizard) {
        EXPECT_EQ(wizard.parentWidget(), frame.get()) << "owned by the frame's dialog, not the screen";
        QAbstractItemModel& model = *wizard.TreeView1->model();
        // Picks the first child of the first top node, which the checks below expect to become
        // RecordNode "/stock/item".
        wizard.TreeView1->setCurrentIndex(model.index(0, 0, model.index(0, 0)));
        wizard.cbAttributesAsFields->setChecked(true);
        // The advanced step is answered by this callback, which returns true with the separators
        // and date format filled in, so no form waits for input.
        wizard.ShowAdvanced = [](TXmlImportWizardAdvancedForm& form) {
            form.eThousandSep->setText(".");
            form.eDecimalSep->setText(",");
            form.eDateFormat->setText("yyyy-mm-dd");
            return true;
        };
        wizard.btnNext->click();
        wizard.btnAdvanced->click();
        QAbstractItemModel& grid = *wizard.eList2->model();
        // There are four rows, one for each of the four columns that the query below selects.
        ASSERT_EQ(grid.rowCount(), 4);
        grid.setData(grid.index(1, 1), "2");
        grid.setData(grid.index(2, 1), "3");
        grid.setData(grid.index(0, 2), "4");
        wizard.btnNext->click();
    });
    // The driver and the frame's list must agree, and the table is named "stock" after its file.
    ASSERT_EQ(driver.Tables()->Count(), 1);
    EXPECT_EQ(frame->eTables->count(), 1);
    EXPECT_EQ(frame->eTables->item(0)->text(), "stock");
    const TXmlTable& table = *driver.Tables()->Items(0);
    EXPECT_EQ(table.FileName, "stock.xml");
    EXPECT_EQ(table.Root, "/stock");
    EXPECT_EQ(table.RecordNode, "/stock/item");
    EXPECT_TRUE(table.AttributesAsFields);
    EXPECT_FALSE(table.ExpandNodeAsFields);
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT code, name, price, added < '2024-01-01' FROM stock", {});
    query->Open();
    // With '.' as thousands and ',' as decimal, "1.234,50" reads as 1234.5 and "0,25" as 0.25. The
    // last column is the comparison's result, which is 0 for the first row and 1 for the second.
    EXPECT_EQ(TxtRows(*query), QStringList({"A1|Bolt|1234.5|0", "B2|Nut|0.25|1"}));
    // No message box came up at any point during the import.
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join('\n').toStdString();

    driver.ReadFromFrame(*frame);
    frame->eTables->setCurrentRow(0);
    // Answers Yes in advance to the confirmation that the delete button raises, so the headless
    // run goes on.
    HeadlessMessageBoxes().queueAnswer(mrYes);
    frame->btnDelete->click();
    EXPECT_EQ(driver.Tables()->Count(), 0);
    EXPECT_EQ(frame->eTables->count(), 0);
}

// Covers two failures: an XML parse error, and a file that lies outside the database folder.
TEST_F(XmlFrameTest, AFileItCannotReadOrOutsideTheFolderAddsNothing)
{
    // The item element is never closed, so the parser fails on the second line.
    Write("broken.xml", "<stock>\n<item></stock>");
    // It starts as true, so the false checks show that Add cleared it: the wizard was never shown.
    bool shown = true;
    EXPECT_FALSE(Add(folder + "broken.xml", [](TXmlImportWizardForm&) {}, &shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(Messages(), QStringList{folder + "broken.xml: Opening and ending tag mismatch. (line 2, column 14)"});
    QTemporaryDir other;
    // Clears the recorded boxes, so the next Messages() check sees only the folder error.
    HeadlessMessageBoxes().clear();
    // The file is never written there; the message shows that it is the folder rule that refuses
    // it.
    EXPECT_FALSE(Add(other.path() + "/stock.xml", [](TXmlImportWizardForm&) {}, &shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(Messages(), QStringList{"Table must be in the same folder as defined for a database."});
    // Neither failure left a table in the driver or a row in the frame's list.
    EXPECT_EQ(driver.Tables()->Count(), 0);
    EXPECT_EQ(frame->eTables->count(), 0);
}

} // namespace
