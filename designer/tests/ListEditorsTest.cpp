// The databases and variables lists driven as a user drives them: copies under
// the next free name, deleting several rows after one question, and what a
// change (or none) leaves in the dashboard's and the dialog's flags.
#include "ConnectionSQLite.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "FDatabases.h"
#include "FEditVariable.h"
#include "FMain.h"
#include "FVariables.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

// Each test gets a fresh main window over the scripted file dialogs. The headless message-box
// queue is emptied before the window is built and again after the test, so an answer queued but
// never asked for cannot reply to a question in a later test.
class ListEditorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    // Looked up on every call rather than stored, so the helpers below always act on the dashboard
    // the window holds at that moment, including after window->NewDashboard().
    TDashboardProject& Project() { return *window->Dashboard()->Project(); }

    // The database goes straight into the project's collection. The cast assumes SetConnectionType
    // has just given it a connection of the SQLite class, and the file path lives on that
    // connection rather than on the database entry.
    void AddDatabase(const QString& name, const QString& file)
    {
        TDashboardDatabase* database = Project().Databases()->Add();
        database->SetDatabaseName(name);
        database->SetConnectionType(QStringLiteral("TConnectionSQLite"));
        static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName = file;
    }
    void AddVariable(const QString& name)
    {
        TDashboardVariable* variable = Project().Variables()->Add();
        variable->SetVarName(name);
        variable->SetDefaultExpr(QStringLiteral("''"));
    }
    // Names in collection order, so comparing them with Rows of the form checks that the list
    // shows the same entries in the same order.
    QStringList DatabaseNames()
    {
        QStringList names;
        for (int i = 0; i < Project().Databases()->Count(); ++i)
            names.append(Project().Databases()->Items(i)->DatabaseName());
        return names;
    }
    QStringList VariableNames()
    {
        QStringList names;
        for (int i = 0; i < Project().Variables()->Count(); ++i)
            names.append(Project().Variables()->Items(i)->VarName());
        return names;
    }
    static QStringList Rows(const QListWidget* list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows.append(list->item(i)->text());
        return rows;
    }
    // Drains the recorded message-box texts, so each call returns only what was shown since the
    // previous call.
    static QStringList Messages() { return test::TakeMessages(); }

    test::TScriptedFileDialogs dialogs;
    // Declared after dialogs, so it is destroyed first and never outlives the dialogs object it
    // was given by address.
    std::unique_ptr<TMainForm> window;
};

TEST_F(ListEditorsTest, CopyTakesTheFirstFreeNumberIgnoringCaseAndTheSettings)
{
    struct Case {
        QStringList existing;
        QString copy;
    };
    // Each case copies the current row, which is always Sales. Tracing the last case: Sales1 is
    // taken by SALES1 once case is ignored, and Sales2 is free, so the copy is Sales2 even though
    // Sales3 exists further on.
    const Case cases[] = {
        {{"Sales"}, "Sales1"},
        {{"Sales", "Sales1"}, "Sales2"},
        {{"Sales", "sales1"}, "Sales2"},
        {{"Sales", "SALES1", "Sales3"}, "Sales2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing.join(u',').toStdString());
        // A new dashboard per case, so the names expected at the end are just this case's list
        // plus the copy.
        window->NewDashboard();
        for (const QString& name : c.existing)
            AddDatabase(name, QStringLiteral("/data/") + name + QStringLiteral(".db"));
        TDatabasesForm form(&Project());
        form.show();
        EXPECT_EQ(form.windowTitle(), "Databases");
        // The form is expected to open with row 0 current, and that row is what the Copy button
        // copies.
        ASSERT_EQ(form.eList->currentRow(), 0);
        ASSERT_TRUE(form.btnCopy->isEnabled());
        form.btnCopy->click();

        EXPECT_EQ(DatabaseNames(), c.existing + QStringList{c.copy});
        // The copy is appended after the existing entries, at index existing.size().
        TDashboardDatabase* copy = Project().Databases()->Items(c.existing.size());
        EXPECT_EQ(copy->ConnectionType(), "TConnectionSQLite");
        EXPECT_EQ(static_cast<TConnectionSQLite*>(copy->Connection())->DatabaseName, "/data/Sales.db");
        // Same type and file, but the copy must own a separate connection object rather than share
        // the original's.
        EXPECT_NE(copy->Connection(), Project().Databases()->Items(0)->Connection());
        EXPECT_EQ(Rows(form.eList), DatabaseNames());
        EXPECT_EQ(form.eList->currentRow(), c.existing.size());
        EXPECT_EQ(form.eList->selectedItems().size(), 1);
        EXPECT_TRUE(form.Changed());
        EXPECT_TRUE(window->Dashboard()->Modified());
    }
}

TEST_F(ListEditorsTest, DeleteAsksOnceForSeveralRowsAndDeletesEachOfThem)
{
    for (const char* name : {"A", "B", "C", "D"})
        AddVariable(QString::fromLatin1(name));
    TVariablesForm form(&Project());
    form.show();
    EXPECT_EQ(form.windowTitle(), "Variables");
    EXPECT_TRUE(form.btnCopy->isHidden());

    // One row: named in the question; No keeps it.
    form.eList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    HeadlessMessageBoxes().queueAnswer(mrNo);
    form.btnDelete->click();
    EXPECT_EQ(Messages(), QStringList{"Delete B?"});
    EXPECT_EQ(VariableNames(), (QStringList{"A", "B", "C", "D"}));
    EXPECT_FALSE(form.Changed());

    // Three rows through the Delete key: one question, all three gone.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    form.eList->setCurrentRow(1, QItemSelectionModel::Select);
    form.eList->setCurrentRow(3, QItemSelectionModel::Select);
    HeadlessMessageBoxes().queueAnswer(mrYes);
    QTest::keyClick(form.eList, Qt::Key_Delete);
    EXPECT_EQ(Messages(), QStringList{"Delete selected items?"});
    EXPECT_EQ(VariableNames(), QStringList{"C"});
    EXPECT_EQ(Rows(form.eList), QStringList{"C"});
    EXPECT_TRUE(form.Changed());
    EXPECT_TRUE(window->Dashboard()->Modified());

    // The key works anywhere in the dialog.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    HeadlessMessageBoxes().queueAnswer(mrYes);
    // Sent to the Add button, not the list: Delete is expected to act on the list's selection from
    // whichever widget receives the key.
    QTest::keyClick(form.btnAdd, Qt::Key_Delete);
    EXPECT_EQ(Messages(), QStringList{"Delete C?"});
    EXPECT_TRUE(VariableNames().isEmpty());
    // With the last variable gone no row is selected, so Copy is disabled even though this form
    // keeps the button hidden.
    EXPECT_FALSE(form.btnCopy->isEnabled());
}

TEST_F(ListEditorsTest, ClosingWithoutAChangeLeavesBothFlagsClear)
{
    AddVariable(QStringLiteral("Year"));
    TVariablesForm form(&Project());
    form.show();
    EXPECT_EQ(Rows(form.eList), QStringList{"Year"});
    // Copy follows the selection.
    EXPECT_TRUE(form.btnCopy->isEnabled());
    // Clearing the selection disables Copy at once. The row is selected again before Edit is
    // pressed.
    form.eList->clearSelection();
    EXPECT_FALSE(form.btnCopy->isEnabled());
    // A cancelled edit changes nothing either.
    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    // The handler answers the variable dialog with Cancel when it opens; Driven() then confirms
    // the dialog really was shown.
    test::TWhenModal<TEditVariableForm> cancel([](TEditVariableForm& dialog) { dialog.btnCancel->click(); });
    form.btnEdit->click();
    EXPECT_TRUE(cancel.Driven());
    form.btnClose->click();
    // Close accepts the dialog even though nothing changed, so the result alone does not tell
    // whether the project was modified; Changed() does.
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.Changed());
    EXPECT_FALSE(window->Dashboard()->Modified());
}

TEST_F(ListEditorsTest, VariablesAreAddedAndEditedThroughTheVariableDialog)
{
    AddVariable(QStringLiteral("Year"));
    TVariablesForm form(&Project());
    form.show();

    test::TWhenModal<TEditVariableForm> add([](TEditVariableForm& dialog) {
        dialog.eVarName->setText(QStringLiteral("Region"));
        // The type combo is indexed by vtInteger directly, so this relies on the combo's items
        // following the order of the type values.
        dialog.eDataType->setCurrentIndex(vtInteger);
        dialog.btnOk->click();
    });
    form.btnAdd->click();
    ASSERT_TRUE(add.Driven());
    EXPECT_EQ(VariableNames(), (QStringList{"Year", "Region"}));
    EXPECT_EQ(Project().Variables()->Items(1)->VarType(), vtInteger);
    EXPECT_EQ(Rows(form.eList), VariableNames());
    EXPECT_EQ(form.eList->currentRow(), 1);
    EXPECT_TRUE(form.Changed());
    EXPECT_TRUE(window->Dashboard()->Modified());

    form.eList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    test::TWhenModal<TEditVariableForm> edit([](TEditVariableForm& dialog) {
        EXPECT_EQ(dialog.eVarName->text(), "Year");
        dialog.eVarName->setText(QStringLiteral("FiscalYear"));
        dialog.btnOk->click();
    });
    const QPoint row = form.eList->visualItemRect(form.eList->item(0)).center();
    // A single click first makes row 0 current. The double click on the same point then opens the
    // editor for it, which shows the existing name before it is replaced.
    QTest::mouseClick(form.eList->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(form.eList->viewport(), Qt::LeftButton, {}, row);
    ASSERT_TRUE(edit.Driven());
    EXPECT_EQ(VariableNames(), (QStringList{"FiscalYear", "Region"}));
    EXPECT_EQ(Rows(form.eList), VariableNames());
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ListEditorsTest, RowsShowTheListPictureOnlyWhenThereIsExactlyOne)
{
    AddVariable(QStringLiteral("Year"));
    QPixmap red(24, 24);
    red.fill(Qt::red);
    // A new form for each count, with ImageList1 filled before show() is called.
    for (int pictures : {0, 1, 2}) {
        SCOPED_TRACE(pictures);
        TVariablesForm form(&Project());
        for (int i = 0; i < pictures; ++i)
            form.ImageList1.append(red);
        form.show();
        // With no selection, the sampled pixels show the row's own painting rather than a
        // highlight.
        form.eList->clearSelection();
        const QRect row = form.eList->visualItemRect(form.eList->item(0));
        // The row is 24 pixels high whatever the picture count. A 24 by 24 red picture shows at
        // column 16 only when there is exactly one, and column 2 is never red, so the picture does
        // not start at the row's left edge.
        EXPECT_EQ(row.height(), 24);
        const QImage shot = form.eList->viewport()->grab().toImage();
        EXPECT_EQ(shot.pixelColor(row.left() + 16, row.top() + 12) == QColor(Qt::red), pictures == 1);
        EXPECT_NE(shot.pixelColor(row.left() + 2, row.top() + 12), QColor(Qt::red));
    }
}

} // namespace
} // namespace vornal::desktop
