// "Define expression" driven as a user would: the function tree and its
// signatures, insertion from the trees and the child editors, the OK rule
// and the test of the text.
#include "dsCodeEditor.h"
#include "dsExprEditor.h"
#include "dsExprFunctions.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace vornal::desktop {
namespace {

// A function of a category of its own, with unnamed parameters of the
// types date, number and an unknown letter.
class TFinanceFunction : public TRPNFunction {
public:
    // Passes the expression on to TRPNFunction; the environment creates instances when
    // RegisterFunction is called with this type.
    explicit TFinanceFunction(TdsRPNExpr* expr) : TRPNFunction(expr) {}
    // The result does not matter; only the name, parameter types and category are used by the
    // tests.
    Variant Execute() override { return Variant(1); }
    QString FunctionName() const override { return QStringLiteral("DISCOUNT"); }
    // One letter per parameter and no names. The signature test expects these letters turned into
    // the words "date;number;unknown".
    QString ParamTypes() const override { return QStringLiteral("DNX"); }
    // A category outside the standard five, so the tree must place it after them.
    QString Category() const override { return QStringLiteral("Finance"); }
};

// Walks one path text per level, starting at the top-level items and matching column 0 exactly;
// the first match at each level wins. Returns null as soon as a step is missing, and also for an
// empty path, since node is never set.
QTreeWidgetItem* NodeByPath(QTreeWidget* tree, const QStringList& path)
{
    QTreeWidgetItem* node = nullptr;
    for (const QString& text : path) {
        const int count = node ? node->childCount() : tree->topLevelItemCount();
        QTreeWidgetItem* found = nullptr;
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* candidate = node ? node->child(i) : tree->topLevelItem(i);
            if (candidate->text(0) == text)
                found = candidate;
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

// Column-0 texts of the top-level nodes, in display order.
QStringList TopNodes(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts.append(tree->topLevelItem(i)->text(0));
    return texts;
}

// Builds one expression editor with the standard functions and the Finance one, a "No category"
// group, two variables, and a "Dataset" group holding the fields Name and Amount.
class ExprEditorTest : public ::testing::Test {
protected:
    ExprEditorTest()
    {
        RegisterStandardFunctions(environment);
        environment.RegisterFunction<TFinanceFunction>();
        // The environment is given to the form only once every function has been registered in it.
        form.SetEnvironment(&environment);
        form.AddNoCategory();
        // No category, so Level sits under "No category"; its value 2024 is what makes "Level + 1"
        // test as 2025.
        form.AddVariable(QStringLiteral("Level"), QString(), Variant(2024));
        // Category "Sales" with the value "North", used both by the variable tree and by the text
        // test.
        form.AddVariable(QStringLiteral("Region"), QStringLiteral("Sales"), Variant(QStringLiteral("North")));
        QTreeWidgetItem* group = form.AddDataFieldGroup(QStringLiteral("Dataset"));
        form.AddDataField(group, QStringLiteral("Name"), false);
        form.AddDataField(group, QStringLiteral("Amount"), false);
    }

    // Runs Drive on the child editor that the button opens, then lets it close.
    void WithChild(QPushButton* button, const std::function<void(TExprEditorForm&)>& Drive)
    {
        // Set inside the timer callback. It is checked after click() returns, so it proves the
        // child was found and driven.
        bool driven = false;
        // click() returns only after the child editor has closed, so the driving is queued
        // beforehand on a zero-delay timer. The timer then runs while the child is showing.
        QTimer::singleShot(0, &form, [&] {
            auto* child = form.findChild<TExprEditorForm*>();
            ASSERT_NE(child, nullptr);
            driven = true;
            Drive(*child);
            // If Drive left the child open, reject it so the click can return.
            if (child->isVisible())
                child->reject();
        });
        button->click();
        EXPECT_TRUE(driven);
    }

    QTreeWidgetItem* Function(const QString& category, const QString& name)
    {
        // A function leaf is found by its category node's text, then its own name.
        return NodeByPath(form.FunctionsTree, {category, name});
    }

    TdsExprEnvironment environment;
    TExprEditorForm form;
};

TEST_F(ExprEditorTest, SignaturesComeFromNamesElseTypeWordsElseEmptyBrackets)
{
    struct Case {
        const char* name;
        const char* signature;
    };
    // COPY has named parameters, so the signature uses the names joined by "; ". DISCOUNT has only
    // type letters, which become type words joined by ";" with no space. DATE has no parameters
    // and gets "()". An unknown name gives an empty text.
    const Case cases[] = {
        {"COPY", "COPY(string; index; length)"},
        {"DISCOUNT", "DISCOUNT(date;number;unknown)"},
        {"UPPER", "UPPER(string)"},
        {"DATE", "DATE()"},
        {"nosuch", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form.FunctionSignature(QString::fromLatin1(c.name)), c.signature) << c.name;

    form.show();
    form.PageControl1->setCurrentWidget(form.tbFunctions);
    form.FunctionsTree->setCurrentItem(Function("String", "COPY"));
    // The description label shows the signature, then " - ", then a description that must not be
    // empty.
    EXPECT_TRUE(form.lblFuncDesc->text().startsWith("COPY(string; index; length) - "));
    EXPECT_GT(form.lblFuncDesc->text().size(), QString("COPY(string; index; length) - ").size());
    form.FunctionsTree->setCurrentItem(Function("Finance", "DISCOUNT"));
    // DISCOUNT has no description, so the label shows the signature alone, without the separator.
    EXPECT_EQ(form.lblFuncDesc->text(), "DISCOUNT(date;number;unknown)");
}

TEST_F(ExprEditorTest, FunctionTreeListsTheFiveCategoriesFirstThenOthersAsMet)
{
    form.show();
    const QStringList top = TopNodes(form.FunctionsTree);
    // At least the five fixed categories, plus System and Finance.
    ASSERT_GE(top.size(), 7);
    EXPECT_EQ(top.mid(0, 5), QStringList({"Math", "String", "Date & Time", "Convert", "Logical"}));
    EXPECT_TRUE(top.contains("System"));
    // Any index above 4 puts Finance after the five fixed categories.
    EXPECT_GT(top.indexOf("Finance"), 4);
    ASSERT_NE(Function("Finance", "DISCOUNT"), nullptr);
    // Functions of a category stay in registry (name) order.
    QTreeWidgetItem* dates = form.FunctionsTree->topLevelItem(2);
    QStringList names;
    for (int i = 0; i < dates->childCount(); ++i)
        names.append(dates->child(i)->text(0));
    QStringList sorted = names;
    // Case-insensitive order. The children must already be in this order, so no sorting is needed
    // to match.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(names, sorted);
    EXPECT_TRUE(names.contains("YEAR"));
    // The variable tree opens expanded.
    EXPECT_TRUE(form.VariablesTree->topLevelItem(0)->isExpanded());
}

TEST_F(ExprEditorTest, DoubleClickOnAFunctionReplacesTheSelection)
{
    form.eExpression->setText(QStringLiteral("1 + abc"));
    form.show();
    form.eExpression->setSelection(0, 4, 0, 7);
    QTreeWidgetItem* upper = Function("String", "UPPER");
    // The signal is emitted directly, standing in for the user's double-click on the function
    // node.
    emit form.FunctionsTree->itemDoubleClicked(upper, 0);
    EXPECT_EQ(form.eExpression->text(), "1 + UPPER(string)");
    // A category node inserts nothing.
    emit form.FunctionsTree->itemDoubleClicked(form.FunctionsTree->topLevelItem(0), 0);
    EXPECT_EQ(form.eExpression->text(), "1 + UPPER(string)");
}

TEST_F(ExprEditorTest, ChildEditorsInsertAFieldPathOrAVariableName)
{
    form.eExpression->setText(QStringLiteral("SUM()"));
    form.show();
    // Places the cursor between the brackets of "SUM()", where the field path must land.
    form.eExpression->setCursorPosition(0, 4);
    WithChild(form.btnDataField, [](TExprEditorForm& child) {
        // The data-field child shows tab 0, hides tab 3 and opens on the data-field page.
        EXPECT_TRUE(child.PageControl1->isTabVisible(0));
        EXPECT_FALSE(child.PageControl1->isTabVisible(3));
        EXPECT_EQ(child.PageControl1->currentWidget(), child.tbDataField);
        child.DataFieldsTree->setCurrentItem(NodeByPath(child.DataFieldsTree, {"Dataset", "Amount"}));
        child.btnOk->click();
    });
    // The chosen field is inserted at the cursor as its group and field joined by a dot, in square
    // brackets.
    EXPECT_EQ(form.eExpression->text(), "SUM([Dataset.Amount])");

    form.eExpression->setText(QStringLiteral("x"));
    // Everything is selected, so the variable name replaces "x".
    form.eExpression->selectAll();
    WithChild(form.btnVariable, [](TExprEditorForm& child) {
        EXPECT_EQ(child.PageControl1->currentWidget(), child.tbVariable);
        EXPECT_EQ(TopNodes(child.VariablesTree), QStringList({"No category", "Sales"}));
        // A category node leaves OK off, and double-clicking it does nothing.
        QTreeWidgetItem* sales = NodeByPath(child.VariablesTree, {"Sales"});
        child.VariablesTree->setCurrentItem(sales);
        // With a category node current, OK stays disabled. Double-clicking that node must not
        // close the child.
        EXPECT_FALSE(child.btnOk->isEnabled());
        emit child.VariablesTree->itemDoubleClicked(sales, 0);
        EXPECT_TRUE(child.isVisible());
        QTreeWidgetItem* region = NodeByPath(child.VariablesTree, {"Sales", "Region"});
        child.VariablesTree->setCurrentItem(region);
        EXPECT_TRUE(child.btnOk->isEnabled());
        // Double-clicking a variable leaf accepts it as OK would, closing the child.
        emit child.VariablesTree->itemDoubleClicked(region, 0);
        EXPECT_FALSE(child.isVisible());
    });
    // The variable is inserted as its bare name, without its category or any brackets.
    EXPECT_EQ(form.eExpression->text(), "Region");

    // Cancelled: nothing inserted.
    WithChild(form.btnVariable, [](TExprEditorForm& child) {
        child.VariablesTree->setCurrentItem(NodeByPath(child.VariablesTree, {"No category", "Level"}));
        // Cancel after choosing Level must insert nothing, so the text stays "Region".
        child.btnCancel->click();
    });
    EXPECT_EQ(form.eExpression->text(), "Region");
}

TEST_F(ExprEditorTest, OkIsOffUntilTheTextChangesOrALeafIsSelected)
{
    form.show();
    // Shown with empty text, OK is off, and it stays off on the functions page while no leaf is
    // current.
    EXPECT_FALSE(form.btnOk->isEnabled());
    form.PageControl1->setCurrentWidget(form.tbFunctions);
    EXPECT_FALSE(form.btnOk->isEnabled());
    form.eExpression->setFocus();
    // Typing into the expression is what turns OK on.
    form.eExpression->insert(QStringLiteral("1"));
    EXPECT_TRUE(form.btnOk->isEnabled());

    // Switching pages applies the node rule to the new page's tree.
    form.PageControl1->setCurrentWidget(form.tbDataField);
    // Switching to the data-field page turns OK off again despite the typed text, because that
    // page's tree has no current leaf. A group node keeps it off; a field leaf turns it on.
    EXPECT_FALSE(form.btnOk->isEnabled());
    form.DataFieldsTree->setCurrentItem(form.DataFieldsTree->topLevelItem(0));
    EXPECT_FALSE(form.btnOk->isEnabled());
    form.DataFieldsTree->setCurrentItem(form.DataFieldsTree->topLevelItem(0)->child(0));
    EXPECT_TRUE(form.btnOk->isEnabled());

    // A second form whose text is set before it is shown; it must open with OK already on.
    TExprEditorForm withText;
    withText.eExpression->setText(QStringLiteral("YEAR(DATE())"));
    withText.show();
    EXPECT_TRUE(withText.btnOk->isEnabled());
}

TEST_F(ExprEditorTest, TestShowsTheResultOrTheErrorInRed)
{
    form.show();
    // The label colour before any Test click, used as the expected colour for results that are not
    // errors.
    const QColor normal = form.palette().color(QPalette::WindowText);
    struct Case {
        const char* text;
        QString shown;
        bool error;
    };
    // Today's year from DATE(); a type error on a text argument; a variable in arithmetic; string
    // concatenation with a variable; an unknown identifier.
    const Case cases[] = {
        {"YEAR(DATE())", QString::number(QDate::currentDate().year()), false},
        {"YEAR('x')", "Parameter 1 should be of type DateTime. Value of parameter is x.", true},
        {"Level + 1", "2025", false},
        {"Region + '!'", "North!", false},
        {"nosuch + 1", "Unknown ident >nosuch< in expression >nosuch + 1<.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        form.eExpression->setText(QString::fromLatin1(c.text));
        form.btnTest->click();
        EXPECT_EQ(form.Label3->text(), c.shown);
        // Errors show in red, other results in the normal colour. A success right after the error
        // case therefore proves the colour is reset.
        EXPECT_EQ(form.Label3->palette().color(QPalette::WindowText), c.error ? QColor(Qt::red) : normal);
    }
}

} // namespace
} // namespace vornal::desktop
