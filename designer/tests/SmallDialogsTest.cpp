/*
 * Drives three of the designer's small modal dialogs, the item-kind chooser, server settings and
 * description, by clicking their buttons. Each test then checks the result code, whether the
 * dialog is still visible and any message text. Message boxes go to the headless implementation,
 * which SetUp reinstates and clears so that Messages holds only the current test's text.
 * TRecordingBoxes wraps the headless folder chooser to log the title, root and starting folder of
 * every request while still giving its scripted answer. The test that installs it puts the default
 * boxes back at its end.
 */
#include "DashboardItem.h"
#include "DashboardItemKinds.h"
#include "FDescription.h"
#include "FSelectDashboard.h"
#include "FServerFolder.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace vornal::desktop {
namespace {

// The headless folder chooser, noting what it was asked.
class TRecordingBoxes : public THeadlessMessageBoxes {
public:
    bool browseForFolder(const QString& Title, const QString& Root, QString& Folder, bool StatusText) override
    {
        // The request is logged before delegating, so asked shows what the form passed even when
        // the chooser is cancelled.
        asked.append(Title + "|" + Root + "|" + Folder);
        return THeadlessMessageBoxes::browseForFolder(Title, Root, Folder, StatusText);
    }
    QStringList asked;
};

class SmallDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Passing nullptr puts back the headless boxes that Messages reads from.
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
    }

    static QStringList Messages() { return HeadlessMessageBoxes().messages(); }
};

TEST_F(SmallDialogsTest, KindListShowsTheRegisteredKindsInOrderWithTheFirstSelected)
{
    // The kinds are registered before the form is built, because the form fills its list from the
    // registry when it is constructed.
    RegisterDashboardItemKinds();
    TSelectDashboardForm form;
    form.show();

    EXPECT_EQ(form.windowTitle(), "Select dashboard type");
    const auto& kinds = RegisteredItems();
    ASSERT_EQ(form.ListBox1->count(), int(kinds.size()));
    QStringList names;
    for (int i = 0; i < form.ListBox1->count(); ++i) {
        // Each row keeps a pointer to its registry entry. The assert checks that row i points at
        // entry i, so row order is registration order.
        const auto* entry = static_cast<const TRegisteredDashboardItem*>(
            form.ListBox1->item(i)->data(TSelectDashboardForm::EntryRole).value<void*>());
        ASSERT_EQ(entry, &kinds[size_t(i)]);
        names.append(entry->KindName);
        // The paint test below samples 45 pixels down a row, which stays inside this 52-pixel
        // height.
        EXPECT_EQ(form.ListBox1->visualItemRect(form.ListBox1->item(i)).height(), 52);
    }
    const QStringList ten = {"Grid", "Gauge", "Pie", "Bar", "Horizontal bar", "Line", "Cube", "Compare4",
                             "Text", "Filter"};
    // The ten built-in kinds must appear as one unbroken run. The second assert keeps that run
    // inside the list, and other registered kinds may come before or after it.
    const qsizetype first = names.indexOf(ten.first());
    ASSERT_GE(first, 0);
    ASSERT_LE(first + 10, names.size());
    for (int i = 0; i < 10; ++i) {
        const auto& entry = kinds[size_t(first + i)];
        EXPECT_FALSE(entry.KindName.isEmpty());
        EXPECT_FALSE(entry.KindDescription.isEmpty()) << entry.KindName.toStdString();
        EXPECT_GE(entry.KindImageIndex, 0);
        // Each image index must fall inside ImageList1, or the row would have no picture to draw.
        EXPECT_LT(entry.KindImageIndex, form.ImageList1.size());
    }
    EXPECT_EQ(names.mid(first, 10), ten);
    EXPECT_EQ(form.SelectedIndex(), 0);
    EXPECT_EQ(form.ImageList1.first().size(), QSize(48, 48));
}

TEST_F(SmallDialogsTest, KindListPaintsTheSelectedRowInTheHighlightColour)
{
    RegisterDashboardItemKinds();
    TSelectDashboardForm form;
    form.show();
    ASSERT_GE(form.ListBox1->count(), 2);
    const QImage image = form.ListBox1->viewport()->grab().toImage();
    const QRect first = form.ListBox1->visualItemRect(form.ListBox1->item(0));
    const QRect second = form.ListBox1->visualItemRect(form.ListBox1->item(1));
    // A point right of the picture and left of the text.
    EXPECT_EQ(image.pixelColor(first.topLeft() + QPoint(70, 45)), form.ListBox1->palette().color(QPalette::Highlight));
    EXPECT_EQ(image.pixelColor(second.topLeft() + QPoint(70, 45)), form.ListBox1->palette().color(QPalette::Base));
}

TEST_F(SmallDialogsTest, KindListAcceptsOkAndDoubleClickAndRefusesOkWithoutARow)
{
    RegisterDashboardItemKinds();
    {
        TSelectDashboardForm form;
        form.show();
        form.ListBox1->setCurrentRow(2);
        form.btnOk->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(form.SelectedIndex(), 2);
    }
    {
        TSelectDashboardForm form;
        form.show();
        QListWidgetItem* row = form.ListBox1->item(3);
        const QPoint centre = form.ListBox1->visualItemRect(row).center();
        // The single click selects the row first, and the double click on it then accepts and
        // closes the dialog.
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {}, centre);
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.SelectedIndex(), 3);
    }
    {
        TSelectDashboardForm form;
        form.show();
        // With no row selected, OK keeps the dialog open and shows a message instead of accepting.
        form.ListBox1->clearSelection();
        form.btnOk->click();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Messages(), QStringList{"Select dashboard type."});
    }
    {
        TSelectDashboardForm form;
        form.show();
        form.ListBox1->setCurrentRow(4);
        // Cancel rejects even with a row current, and closes the dialog.
        form.btnCancel->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(SmallDialogsTest, ServerSettingsTakeOnlyAPortFrom1To65535)
{
    struct Case {
        QString port;
        bool accepted;
    };
    // 1 and 65535 are the bounds that pass. 0 and 65536 fall just outside, and text, empty,
    // negative, fractional and overlong input are all refused with the same message.
    const Case cases[] = {{"8080", true},  {"1", true},     {"65535", true}, {"0", false},     {"65536", false},
                          {"abc", false},  {"", false},     {"-80", false},  {"80.5", false}, {"99999999999", false}};
    for (const Case& c : cases) {
        // Clearing per case keeps each case's message check from seeing the previous case's text.
        HeadlessMessageBoxes().clear();
        TServerFolderForm form;
        form.show();
        form.eDir->setText("/srv/dash");
        form.ePort->setText(c.port);
        form.btnOk->click();
        EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted) << c.port.toStdString();
        EXPECT_EQ(form.isVisible(), !c.accepted) << c.port.toStdString();
        EXPECT_EQ(Messages(), c.accepted ? QStringList() : QStringList{"Port must be a number from 1 to 65535."})
            << c.port.toStdString();
        // Both accepting and refusing keep the typed folder and port unchanged.
        EXPECT_EQ(form.eDir->text(), "/srv/dash");
        EXPECT_EQ(form.ePort->text(), c.port);
    }
}

TEST_F(SmallDialogsTest, ServerSettingsBrowseTakesAConfirmedFolderOnly)
{
    TRecordingBoxes boxes;
    SetMessageBoxes(&boxes);
    TServerFolderForm form;
    EXPECT_EQ(form.windowTitle(), "Server settings");
    form.show();
    form.eDir->setText("/srv/old");

    form.btnBrowse->click(); // nothing scripted: the chooser is cancelled
    EXPECT_EQ(form.eDir->text(), "/srv/old");

    // The queued folder becomes the chooser's answer to the next request.
    boxes.queueFolder("/srv/new");
    form.btnBrowse->click();
    EXPECT_EQ(form.eDir->text(), "/srv/new");
    EXPECT_TRUE(form.isVisible());
    // Both requests start from /srv/old: the first was cancelled, and the second was made before
    // its answer replaced the text.
    EXPECT_EQ(boxes.asked, (QStringList{"Select server folder|/srv/old|/srv/old",
                                        "Select server folder|/srv/old|/srv/old"}));

    form.btnCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The headless boxes go back in before boxes is destroyed at the end of the test.
    SetMessageBoxes(nullptr);
}

TEST_F(SmallDialogsTest, DescriptionClosesWithOkOrCancelKeepingTheText)
{
    // OK and Cancel both close the dialog, neither clears the typed text, and OK stays the default
    // button.
    for (const bool ok : {true, false}) {
        TDescriptionForm form;
        EXPECT_EQ(form.windowTitle(), "Description");
        form.show();
        form.eDescription->setText("Sales by region");
        (ok ? form.btnOk : form.btnCancel)->click();
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.eDescription->text(), "Sales by region");
        EXPECT_TRUE(form.btnOk->isDefault());
    }
}

} // namespace
} // namespace vornal::desktop
