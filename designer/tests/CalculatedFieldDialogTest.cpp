// The calculated-field dialog alone (its checks, the type rule, the mapping)
// and through the query wizard's calculated-fields page over a SQLite file.
#include "CalculatedFields.h"
#include "ConnectionSQLite.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "FCalculatedField.h"
#include "FConnectionWizard.h"
#include "FMain.h"
#include "FakeConnection.h"
#include "dsCodeEditor.h"
#include "dsExprEditor.h"
#include "dsExprFunctions.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vornal::desktop {
namespace {

// Fixture for the dialog on its own. Each test gets a fresh expression environment with the
// standard functions registered, and the collected headless messages start and end empty.
class CalculatedFieldDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        // Clearing here and in TearDown keeps one test's messages from being read by the next.
        HeadlessMessageBoxes().clear();
        RegisterStandardFunctions(environment);
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    // As a fixture member, the environment outlives every dialog a test builds over it.
    TdsExprEnvironment environment;
};

TEST_F(CalculatedFieldDialogTest, OkChecksTheNameAndTheSizeOfAString)
{
    struct Case {
        const char* name;
        int type;
        const char* size;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {"Total", 0, "255", nullptr},
        {"Total", 0, "1", nullptr},
        {"Total", 0, "256", "Size must be betwen 1 and 255."},
        {"Total", 0, "0", "Size must be betwen 1 and 255."},
        {"Total", 0, "abc", "Size is not a valid number."},
        {"Total", 1, "", nullptr},
        {"", 0, "50", "Enter field name."},
        {"9lives", 0, "50", "Field name must start with a letter."},
        {"a b", 0, "50", "Field name must include only valid characters."},
    };
    // Several cases share the name "Total", so the trace adds the size text to tell failures
    // apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.size);
        // A new dialog for each case keeps the state of a rejected case out of the next one.
        TCalculatedFieldForm dialog(&environment, nullptr);
        dialog.show();
        dialog.eFieldName->setText(QString::fromLatin1(c.name));
        dialog.eDataType->setCurrentIndex(c.type);
        dialog.eSize->setText(QString::fromLatin1(c.size));
        dialog.btnOk->click();
        // The click must produce exactly the expected message, or none at all for an accepted
        // case.
        EXPECT_EQ(test::TakeMessages(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList());
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message == nullptr);
        // A rejected entry keeps the dialog showing; an accepted one closes it.
        EXPECT_EQ(dialog.isVisible(), c.message != nullptr);
    }
}

TEST_F(CalculatedFieldDialogTest, SizeIsOnlyForStringsAndStartsAtFifty)
{
    TCalculatedFieldForm dialog(&environment, nullptr);
    // Each case sets a name, a type index and a size text, then clicks OK. It expects either
    // acceptance with no message, or exactly the listed message with the dialog left open. With
    // type index 0 the size must lie in 1 to 255: 1 and 255 pass, 0 and 256 fail. With index 1 an
    // empty size passes, so the size check applies only to index 0.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Calculated field");
    EXPECT_EQ(dialog.eDataType->currentText(), "String");
    EXPECT_EQ(dialog.eAlignment->currentText(), "Left");
    EXPECT_EQ(dialog.eSize->text(), "50");
    EXPECT_TRUE(dialog.eSize->isEnabled());

    // 20 is typed before switching the type, to show that returning to String brings back 50 and
    // not the typed 20.
    dialog.eSize->setText(QStringLiteral("20"));
    dialog.eDataType->setCurrentText(QStringLiteral("Integer"));
    // A type that is not a string clears the size and disables both the box and its label.
    EXPECT_TRUE(dialog.eSize->text().isEmpty());
    EXPECT_FALSE(dialog.eSize->isEnabled());
    EXPECT_FALSE(dialog.lblSize->isEnabled());
    dialog.eDataType->setCurrentText(QStringLiteral("String"));
    EXPECT_EQ(dialog.eSize->text(), "50");
    EXPECT_TRUE(dialog.lblSize->isEnabled());
}

// Load maps the stored type onto the list. Currency and smallint have no entry of their own, so
// they show as String and Store writes them back as ftString. Each other type shows under its own
// name and comes back unchanged.
TEST_F(CalculatedFieldDialogTest, LoadAndStoreMapTheField)
{
    struct Case {
        TFieldType stored;
        const char* shown;
        TFieldType back;
    };
    const Case cases[] = {
        {ftCurrency, "String", ftString}, {ftSmallint, "String", ftString}, {ftInteger, "Integer", ftInteger},
        {ftFloat, "Float", ftFloat},      {ftBoolean, "Boolean", ftBoolean}, {ftDate, "Date", ftDate},
        {ftTime, "Time", ftTime},         {ftDateTime, "DateTime", ftDateTime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TCalculatedField field;
        field.SetFieldName(QStringLiteral("Total"));
        field.SetDisplayLabel(QStringLiteral("Sum"));
        field.SetDataType(c.stored);
        field.SetSize(20);
        field.SetAlignment(taCenter);
        field.SetExpression(QStringLiteral("[price] * 2"));
        TCalculatedFieldForm dialog(&environment, nullptr);
        dialog.Load(field);
        dialog.show();
        EXPECT_EQ(dialog.eDataType->currentText(), c.shown);
        // The stored size of 20 appears only when the shown type is String; otherwise the box is
        // empty.
        EXPECT_EQ(dialog.eSize->text(), c.back == ftString ? "20" : "");
        EXPECT_EQ(dialog.eAlignment->currentText(), "Center");
        EXPECT_EQ(dialog.eExpression->text(), "[price] * 2");

        // The target's size is preset to 7, so a Store that skips the size leaves 7 behind.
        TCalculatedField stored;
        stored.SetSize(7);
        dialog.Store(stored);
        EXPECT_EQ(stored.FieldName(), "Total");
        EXPECT_EQ(stored.DisplayLabel(), "Sum");
        EXPECT_EQ(stored.DataType(), c.back);
        // The size is written only for a string.
        EXPECT_EQ(stored.Size(), c.back == ftString ? 20 : 7);
        EXPECT_EQ(stored.Alignment(), taCenter);
        EXPECT_EQ(stored.Expression(), "[price] * 2");
    }
}

// --- through the query wizard ---

class WizardCalculatedFieldsTest : public ::testing::Test {
protected:
    // Creates a SQLite file holding table t with one row (id 1, price 2.5). It then builds the
    // main window with scripted file dialogs and adds a database "Sales" whose SQLite connection
    // points at that file.
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        const QString file = dir.filePath(QStringLiteral("calc.db"));
        test::CreateDatabaseFile(file, QStringLiteral("create table t (id integer, price real);"
                                                      "insert into t values (1, 2.5);"));
        // The window must exist first, because the database is added to the project of the
        // window's dashboard.
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        TDashboardDatabase* database = window->Dashboard()->Project()->Databases()->Add();
        database->SetDatabaseName(QStringLiteral("Sales"));
        database->SetConnectionType(QStringLiteral("TConnectionSQLite"));
        // The cast holds only because the connection type was set to TConnectionSQLite just above.
        static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName = file;
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    // Members are destroyed in reverse order of declaration, so the window goes first and the
    // temporary directory with its file goes last.
    QTemporaryDir dir;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
};

// Two Next clicks, the SQL, and a third Next reach page 4, where calculated fields are added and
// edited.
TEST_F(WizardCalculatedFieldsTest, AddAndEditGoThroughTheDialog)
{
    TConnectionWizardForm wizard;
    wizard.show();
    wizard.btnNext->click();
    wizard.btnNext->click();
    wizard.eSQL->setText(QStringLiteral("select id, price from t"));
    wizard.btnNext->click();
    ASSERT_EQ(wizard.GetPageNo(), 4);
    ASSERT_TRUE(wizard.btnAddCalc->isEnabled());
    ASSERT_TRUE(wizard.btnEditCalc->isEnabled());

    QStringList dataFields;
    // The callback runs on the dialog that the next click opens modally. Driven() then reports
    // that it ran.
    test::TWhenModal<TCalculatedFieldForm> add([&](TCalculatedFieldForm& dialog) {
        EXPECT_TRUE(dialog.eFieldName->text().isEmpty());
        dialog.eFieldName->setText(QStringLiteral("Double"));
        dialog.eDataType->setCurrentText(QStringLiteral("Float"));
        test::TWhenModal<TExprEditorForm> expression([&](TExprEditorForm& editor) {
            // Collects the editor's data fields as "group.field". The query's two columns show up
            // as Dataset.id and Dataset.price.
            for (int i = 0; i < editor.DataFieldsTree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* group = editor.DataFieldsTree->topLevelItem(i);
                for (int j = 0; j < group->childCount(); ++j)
                    dataFields.append(group->text(0) + "." + group->child(j)->text(0));
            }
            editor.eExpression->setText(QStringLiteral("[Dataset.price] * 2"));
            editor.btnOk->click();
        });
        dialog.btnExpression->click();
        EXPECT_TRUE(expression.Driven());
        dialog.btnOk->click();
    });
    wizard.btnAddCalc->click();
    ASSERT_TRUE(add.Driven());
    EXPECT_EQ(dataFields, (QStringList{"Dataset.id", "Dataset.price"}));
    ASSERT_EQ(wizard.CalculatedFields()->Count(), 1);
    TCalculatedField* field = wizard.CalculatedFields()->Items(0);
    EXPECT_EQ(field->FieldName(), "Double");
    EXPECT_EQ(field->DataType(), ftFloat);
    EXPECT_EQ(field->Expression(), "[Dataset.price] * 2");
    ASSERT_EQ(wizard.eCalcFields->topLevelItemCount(), 1);
    // The list's second column shows the field's expression.
    EXPECT_EQ(wizard.eCalcFields->topLevelItem(0)->text(1), "[Dataset.price] * 2");

    // Cancel changes nothing; OK stores into the same field.
    wizard.eCalcFields->setCurrentItem(wizard.eCalcFields->topLevelItem(0));
    test::TWhenModal<TCalculatedFieldForm> cancelled([](TCalculatedFieldForm& dialog) {
        dialog.eFieldName->setText(QStringLiteral("Lost"));
        dialog.btnCancel->click();
    });
    // The edit works on the current item, which was selected above.
    wizard.btnEditCalc->click();
    ASSERT_TRUE(cancelled.Driven());
    // After Cancel, the name typed in the dialog never reaches the field.
    EXPECT_EQ(field->FieldName(), "Double");

    test::TWhenModal<TCalculatedFieldForm> edit([](TCalculatedFieldForm& dialog) {
        EXPECT_EQ(dialog.eFieldName->text(), "Double");
        EXPECT_EQ(dialog.eDataType->currentText(), "Float");
        dialog.eFieldName->setText(QStringLiteral("Triple"));
        dialog.eExpression->setText(QStringLiteral("[price] * 3"));
        dialog.btnOk->click();
    });
    wizard.btnEditCalc->click();
    ASSERT_TRUE(edit.Driven());
    ASSERT_EQ(wizard.CalculatedFields()->Count(), 1);
    // The same object is still in the list: Edit stores into the existing field and does not
    // replace it.
    EXPECT_EQ(wizard.CalculatedFields()->Items(0), field);
    EXPECT_EQ(field->FieldName(), "Triple");
    EXPECT_EQ(wizard.eCalcFields->topLevelItem(0)->text(0), "Triple");
    EXPECT_EQ(wizard.eCalcFields->currentItem(), wizard.eCalcFields->topLevelItem(0));

    // The Insert key adds too.
    test::TWhenModal<TCalculatedFieldForm> inserted([](TCalculatedFieldForm& dialog) {
        dialog.eFieldName->setText(QStringLiteral("Label"));
        dialog.btnOk->click();
    });
    // A key press on the list opens the add dialog just as the button does.
    QTest::keyClick(wizard.eCalcFields, Qt::Key_Insert);
    ASSERT_TRUE(inserted.Driven());
    ASSERT_EQ(wizard.CalculatedFields()->Count(), 2);
    // Only a name was entered, so the dialog's defaults apply: String with size 50.
    EXPECT_EQ(wizard.CalculatedFields()->Items(1)->DataType(), ftString);
    EXPECT_EQ(wizard.CalculatedFields()->Items(1)->Size(), 50);
    // The whole run, adding and editing, showed no message.
    EXPECT_TRUE(test::TakeMessages().isEmpty());
}

// The editor's Test button evaluates the expression against the current row of the query's test.
// Price 2.5 times 2 shows "5". A query that returns no row shows the message instead of a value.
TEST_F(WizardCalculatedFieldsTest, TheExpressionTestReadsTheFieldsOfTheTestsCurrentRow)
{
    struct Case {
        const char* sql;
        QString result;
    } cases[] = {
        {"select id, price from t", "5"},
        {"select id, price from t where id < 0", "The data fields have no values: the query's test gave no row."},
    };
    for (const Case& c : cases) {
        TConnectionWizardForm wizard;
        wizard.show();
        wizard.btnNext->click();
        wizard.btnNext->click();
        wizard.eSQL->setText(QString::fromLatin1(c.sql));
        wizard.btnNext->click();
        ASSERT_EQ(wizard.GetPageNo(), 4) << c.sql;
        QString shown;
        test::TWhenModal<TCalculatedFieldForm> add([&](TCalculatedFieldForm& dialog) {
            test::TWhenModal<TExprEditorForm> expression([&](TExprEditorForm& editor) {
                editor.eExpression->setText(QStringLiteral("[Dataset.price] * 2"));
                editor.btnTest->click();
                // The result is read from the editor's Label3 before the editor is closed.
                shown = editor.Label3->text();
                // Both dialogs are rejected, so nothing is added to the wizard.
                editor.reject();
            });
            dialog.btnExpression->click();
            EXPECT_TRUE(expression.Driven());
            dialog.reject();
        });
        wizard.btnAddCalc->click();
        ASSERT_TRUE(add.Driven());
        EXPECT_EQ(shown, c.result) << c.sql;
    }
}

} // namespace
} // namespace vornal::desktop
