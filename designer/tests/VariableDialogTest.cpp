// The variable dialog over a project's variables: the name rules, the default
// expression tried in the chosen type, the type defaults, the mapping both
// ways and the expression editors; a failed OK leaves the collection as it was.
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "ErrorOf.h"
#include "FEditVariable.h"
#include "Variant.h"
#include "dsCodeEditor.h"
#include "dsExprEditor.h"
#include "dsMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vornal::desktop {
namespace {

// Every test starts with one variable, Other: an integer whose default "41 + 1" gives 42. It is
// used for the duplicate-name cases and appears in the expression editor.
class VariableDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        TDashboardVariable* other = project.Variables()->Add();
        other->SetVarName(QStringLiteral("Other"));
        other->SetVarType(vtInteger);
        other->SetDefaultExpr(QStringLiteral("41 + 1"));
        other->SetExpression(QStringLiteral("Other"));
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    QStringList Names() const
    {
        QStringList names;
        for (int i = 0; i < project.Variables()->Count(); ++i)
            names.append(project.Variables()->Items(i)->VarName());
        return names;
    }
    static QStringList Messages() { return test::TakeMessages(); }
    // A new variable's dialog, shown, with the name, type and default typed.
    std::unique_ptr<TEditVariableForm> NewDialog(const QString& name, int type, const QString& defaultExpr)
    {
        // The type is set by combo index. The tests rely on each index matching its vt constant,
        // for example vtDate showing "Date".
        auto dialog = std::make_unique<TEditVariableForm>(project.Environment(), project.Variables());
        dialog->show();
        dialog->eVarName->setText(name);
        dialog->eDataType->setCurrentIndex(type);
        dialog->eDefault->setText(defaultExpr);
        return dialog;
    }

    TDashboardProject project;
};

TEST_F(VariableDialogTest, OkChecksTheNameAndTheDefaultAndOnlyThenAdds)
{
    struct Case {
        const char* name;
        int type;
        const char* defaultExpr;
        QString message; // empty: accepted
    };
    const QString notInteger = test::ErrorOf([] { Variant(QStringLiteral("x")).toInt64(); });
    // These cases show the rules. Names may not start with a digit or an underscore. The hyphen
    // and the non-ASCII ß are rejected as characters. The default is evaluated in the chosen type,
    // without the other variables, so "Other + 1" is an unknown ident. Duplicates are found
    // regardless of case, and the message gives the stored spelling. a_1 shows that underscores
    // and digits are fine after a first letter.
    const Case cases[] = {
        {"", vtString, "''", "Enter var name."},
        {"1abc", vtString, "''", "Variable name must start with a letter."},
        {"_ab", vtString, "''", "Variable name must start with a letter."},
        {"ab-c", vtString, "''", "Variable name must include only valid characters."},
        {"Straße", vtString, "''", "Variable name must include only valid characters."},
        {"n", vtInteger, "'x'", "Default value error: " + notInteger},
        {"n", vtDate, "'no date'", "Default value error: " +
                                        test::ErrorOf([] { Variant(QStringLiteral("no date")).toDateTime(); })},
        {"n", vtString, "Other + 1", "Default value error: Unknown ident >Other< in expression >Other + 1<."},
        {"Other", vtString, "''", "A variable named Other exists already."},
        {"OTHER", vtString, "''", "A variable named Other exists already."},
        {"a_1", vtFloat, "2.5", {}},
    };
    ASSERT_NE(notInteger, "(no error)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.defaultExpr);
        const QStringList before = Names();
        // The name is decoded as UTF-8 so that ß arrives intact.
        auto dialog = NewDialog(QString::fromUtf8(c.name), c.type, QString::fromLatin1(c.defaultExpr));
        dialog->btnOk->click();
        EXPECT_EQ(Messages(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.message.isEmpty()) {
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(Names(), before + QStringList{QString::fromUtf8(c.name)});
        } else {
            // A refused OK keeps the dialog open and adds nothing.
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(Names(), before);
        }
    }
}

TEST_F(VariableDialogTest, OnlyAValidNameBecomesTheResultValueWhichMustCompile)
{
    auto dialog = NewDialog(QString(), vtInteger, QStringLiteral("0"));
    // The allowed-values box shows at least four lines.
    EXPECT_GE(dialog->eAllowedValues->viewport()->height(), 4 * dialog->eAllowedValues->fontMetrics().lineSpacing());
    // Focus leaving the name field fills the result expression from the name, but only for a valid
    // name. The invalid ones below leave it empty, which is why "abcde" can still fill it.
    auto leaveName = [&](const char* name) {
        dialog->eVarName->setText(QString::fromLatin1(name));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(dialog->eVarName, &out);
        return dialog->eExpression->text();
    };
    EXPECT_EQ(leaveName("1abc"), "");
    EXPECT_EQ(leaveName("ab-c"), "");
    EXPECT_EQ(leaveName("abcde"), "abcde");

    struct Case {
        const char* expression;
        bool accepted;
    } cases[] = {{"abcde * (", false}, {"NoSuchFunction(1)", false}, {"Other + abcde", true}};
    for (const Case& c : cases) {
        const QStringList before = Names();
        dialog->eExpression->setText(QString::fromLatin1(c.expression));
        dialog->btnOk->click();
        const QStringList messages = Messages();
        if (c.accepted) {
            EXPECT_TRUE(messages.isEmpty()) << c.expression << messages.join(u'|').toStdString();
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(Names(), before + QStringList{"abcde"});
        } else {
            ASSERT_EQ(messages.size(), 1) << c.expression;
            EXPECT_TRUE(messages[0].startsWith("Result value error: ")) << messages[0].toStdString();
            EXPECT_EQ(Names(), before);
        }
    }
}

TEST_F(VariableDialogTest, TheInputTypeSetsItsDefaultText)
{
    auto dialog = std::make_unique<TEditVariableForm>(project.Environment(), project.Variables());
    dialog->show();
    EXPECT_EQ(dialog->eDataType->currentText(), "String");
    // A new dialog starts as String with the empty string literal as its default.
    EXPECT_EQ(dialog->eDefault->text(), "''");
    const struct {
        int type;
        const char* text;
    } cases[] = {{vtDate, "DATE()"}, {vtString, "''"}, {vtInteger, "0"}, {vtTime, "TIME()"}, {vtFloat, "0"}};
    for (const auto& c : cases) {
        dialog->eDefault->setText(QStringLiteral("typed"));
        // Changing the type overwrites the default even when text has been typed.
        dialog->eDataType->setCurrentIndex(c.type);
        EXPECT_EQ(dialog->eDefault->text(), c.text) << c.type;
    }
}

TEST_F(VariableDialogTest, LoadAndOkMapEveryControlIntoTheLoadedVariable)
{
    TDashboardVariable* variable = project.Variables()->Add();
    variable->SetVarName(QStringLiteral("Day"));
    variable->SetLabelCaption(QStringLiteral("Day:"));
    variable->SetVarType(vtDate);
    variable->SetDefaultExpr(QStringLiteral("DATE() - 1"));
    variable->SetExpression(QStringLiteral("Day + 1"));
    variable->AllowedValues()->SetText(QStringLiteral("01.01.2024\r\n02.01.2024"));
    variable->SetPrompt(true);
    // DefaultValue is a stored value, separate from the default expression.
    variable->SetDefaultValue(Variant(5));

    TEditVariableForm dialog(project.Environment(), project.Variables());
    dialog.Load(*variable);
    dialog.show();
    EXPECT_EQ(dialog.eVarName->text(), "Day");
    EXPECT_EQ(dialog.eDisplayLabel->text(), "Day:");
    EXPECT_EQ(dialog.eDataType->currentText(), "Date");
    EXPECT_EQ(dialog.eDefault->text(), "DATE() - 1");
    EXPECT_EQ(dialog.eExpression->text(), "Day + 1");
    // The stored CRLF lines show as plain newlines.
    EXPECT_EQ(dialog.eAllowedValues->toPlainText(), "01.01.2024\n02.01.2024");
    EXPECT_TRUE(dialog.cbPrompt->isChecked());

    // Tab in the allowed values moves on instead of typing a tab into a value.
    dialog.activateWindow();
    dialog.eAllowedValues->setFocus();
    QTest::keyClick(dialog.eAllowedValues, Qt::Key_Tab);
    EXPECT_EQ(dialog.eAllowedValues->toPlainText(), "01.01.2024\n02.01.2024");
    EXPECT_FALSE(dialog.eAllowedValues->hasFocus());

    // Its own name, in another case, is no other variable's.
    dialog.eVarName->setText(QStringLiteral("DAY"));
    dialog.eExpression->setText(QStringLiteral("DAY"));
    dialog.btnOk->click();
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(variable->VarName(), "DAY");

    dialog.eVarName->setText(QStringLiteral("Amount"));
    dialog.eDisplayLabel->setText(QStringLiteral("Amount:"));
    dialog.eDataType->setCurrentIndex(vtFloat);
    dialog.eDefault->setText(QStringLiteral("2.5"));
    dialog.eExpression->setText(QStringLiteral("Amount * 2"));
    dialog.eAllowedValues->setPlainText(QStringLiteral("1\n2.5"));
    dialog.cbPrompt->setChecked(false);
    dialog.btnOk->click();
    EXPECT_TRUE(Messages().isEmpty());
    // OK changed the loaded variable and added none: Day, renamed twice, is still second.
    EXPECT_EQ(Names(), (QStringList{"Other", "Amount"}));
    EXPECT_EQ(variable->LabelCaption(), "Amount:");
    EXPECT_EQ(variable->VarType(), vtFloat);
    EXPECT_EQ(variable->DefaultExpr(), "2.5");
    EXPECT_EQ(variable->Expression(), "Amount * 2");
    // The lines are stored with CRLF, and one also follows the last line.
    EXPECT_EQ(variable->AllowedValues()->Text(), "1\r\n2.5\r\n");
    EXPECT_FALSE(variable->Prompt());
    // OK leaves the stored DefaultValue at 5. It is not replaced by the 2.5 from the default text.
    EXPECT_EQ(variable->DefaultValue().toInt(), 5);
    // The new result expression is the one evaluated, over the new default.
    EXPECT_EQ(variable->GetResultValue().toDouble(), 5.0);
}

TEST_F(VariableDialogTest, NameFillsAnEmptyLabelAndResultValue)
{
    auto dialog = NewDialog(QStringLiteral("Region"), vtString, QStringLiteral("''"));
    // The same focus events are sent again further down.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(dialog->eVarName, &out);
    EXPECT_EQ(dialog->eExpression->text(), "Region");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(dialog->eDisplayLabel, &in);
    // Focus entering an empty label fills it with the name.
    EXPECT_EQ(dialog->eDisplayLabel->text(), "Region");

    // Filled ones are kept.
    dialog->eVarName->setText(QStringLiteral("Area"));
    QApplication::sendEvent(dialog->eVarName, &out);
    QApplication::sendEvent(dialog->eDisplayLabel, &in);
    // Both fields already hold text, so the new name fills neither.
    EXPECT_EQ(dialog->eExpression->text(), "Region");
    EXPECT_EQ(dialog->eDisplayLabel->text(), "Region");
}

TEST_F(VariableDialogTest, ExpressionEditorsShowFunctionsAndForTheResultTheVariables)
{
    auto dialog = NewDialog(QStringLiteral("Mine"), vtInteger, QStringLiteral("6 * 7"));
    dialog->eExpression->setText(QStringLiteral("Mine"));
    QStringList variablesSeen;
    test::TWhenModal<TExprEditorForm> result([&](TExprEditorForm& editor) {
        // The result editor shows the functions page and hides the data field page.
        EXPECT_TRUE(editor.PageControl1->isTabVisible(editor.PageControl1->indexOf(editor.tbFunctions)));
        EXPECT_FALSE(editor.PageControl1->isTabVisible(editor.PageControl1->indexOf(editor.tbDataField)));
        EXPECT_EQ(editor.eExpression->text(), "Mine");
        QTreeWidgetItem* category = nullptr;
        for (int i = 0; i < editor.VariablesTree->topLevelItemCount(); ++i)
            if (editor.VariablesTree->topLevelItem(i)->text(0) == "Variables")
                category = editor.VariablesTree->topLevelItem(i);
        ASSERT_NE(category, nullptr);
        for (int i = 0; i < category->childCount(); ++i) {
            // The cast assumes every child of the Variables category is a TVariableNode.
            auto* node = static_cast<TVariableNode*>(category->child(i));
            variablesSeen.append(node->text(0) + "=" + node->Value.toString());
        }
        // The new variable existed for the moment its value was computed.
        EXPECT_EQ(Names(), QStringList{"Other"});
        editor.eExpression->setText(QStringLiteral("Mine + Other"));
        editor.btnOk->click();
    });
    dialog->btnExpression->click();
    ASSERT_TRUE(result.Driven());
    // Mine shows 42, from its default "6 * 7", next to Other's 42, from "41 + 1".
    EXPECT_EQ(variablesSeen, (QStringList{"Other=42", "Mine=42"}));
    EXPECT_EQ(dialog->eExpression->text(), "Mine + Other");
    // After OK the edited text comes back into the field, and Mine was still not added.
    EXPECT_EQ(Names(), QStringList{"Other"});

    bool hadVariables = true;
    test::TWhenModal<TExprEditorForm> defaults([&](TExprEditorForm& editor) {
        EXPECT_EQ(editor.eExpression->text(), "6 * 7");
        hadVariables = false;
        for (int i = 0; i < editor.VariablesTree->topLevelItemCount(); ++i)
            hadVariables = hadVariables || editor.VariablesTree->topLevelItem(i)->childCount() > 0;
        editor.eExpression->setText(QStringLiteral("7 * 6"));
        editor.btnCancel->click();
    });
    dialog->btnDefaultValue->click();
    ASSERT_TRUE(defaults.Driven());
    EXPECT_FALSE(hadVariables);
    // Cancel keeps the default text as it was.
    EXPECT_EQ(dialog->eDefault->text(), "6 * 7");
}

} // namespace
} // namespace vornal::desktop
