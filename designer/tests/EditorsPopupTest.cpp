// The shared editor menu: what it enables on each kind of control, the
// "Variable" sub-menu of the open dashboard's variables, and the commands.
#include "DMDashboard.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "FMain.h"
#include "dsCodeEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

// Fixture with a main form built over scripted file dialogs. Before any test runs, it checks that
// DataModuleDashboard hands back the same module on a second call, and that the module's
// EditorsPopup is the menu GetEditorsPopup returns. The module's actions can then be compared with
// what the menu shows.
class EditorsPopupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        module = DataModuleDashboard();
        // A second call must give the same pointer; otherwise the actions the tests trigger could
        // belong to another module than the one that opens the popup.
        ASSERT_EQ(module, DataModuleDashboard());
        ASSERT_EQ(GetEditorsPopup(), module->EditorsPopup);
    }

    // Clears the open dashboard's variables, then adds one per name, in order. A name such as "-"
    // is stored as it stands; the sub-menu test shows it comes out as a separator.
    void SetVariables(const QStringList& names)
    {
        TDashboardVariables* variables = window->Dashboard()->Project()->Variables();
        variables->Clear();
        for (const QString& name : names)
            variables->Add()->SetVarName(name);
    }

    // The enabled state of Undo, Cut, Copy, Paste, Delete and Select All.
    QString Enabled() const
    {
        // One character per command, in the order Undo, Cut, Copy, Paste, Delete, Select All: '1'
        // when enabled, '0' when not. For example "000101" means only Paste and Select All are on.
        QString flags;
        for (QAction* item : {module->mnuUndo2, module->mnuCut2, module->mnuCopy2, module->mnuPaste2,
                              module->mnuDelete2, module->mnuSelectAll2})
            flags += item->isEnabled() ? u'1' : u'0';
        return flags;
    }

    // Scans the "Variable" sub-menu for the item carrying that variable name. Separators and any
    // action that is not a TVarMenuItem fail the cast and are skipped. Returns null when no item
    // matches.
    TVarMenuItem* VariableItem(const QString& name) const
    {
        for (QAction* item : module->mnuSelectVariable2->actions())
            if (auto* variable = qobject_cast<TVarMenuItem*>(item); variable && variable->VarName == name)
                return variable;
        return nullptr;
    }

    // Declared before window, so it is destroyed after the form that was handed its address.
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
    TDataModuleDashboard* module = nullptr;
};

TEST_F(EditorsPopupTest, VariableSubMenuListsTheOpenDashboardsVariables)
{
    // Three names, the middle one "-", so the sub-menu should show A, a separator, then B.
    SetVariables({"A", "-", "B"});
    QLineEdit edit;
    module->EditorsPopupPopup(&edit);
    const QList<QAction*> items = module->mnuSelectVariable2->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "A");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "B");
    // An item's caption is the bare name, while the text it inserts is the name wrapped in percent
    // signs.
    EXPECT_EQ(qobject_cast<TVarMenuItem*>(items[2])->Text, "%B%");

    // Rebuilt at each opening.
    SetVariables({});
    // Opening the popup again after the variables were cleared leaves the sub-menu empty, so each
    // opening rebuilds it rather than appending.
    module->EditorsPopupPopup(&edit);
    EXPECT_TRUE(module->mnuSelectVariable2->actions().isEmpty());
    // The menu holds the edit commands, then the sub-menu.
    QStringList texts;
    for (QAction* item : module->EditorsPopup->actions())
        texts.append(item->isSeparator() ? "-" : item->text());
    // The whole menu in order, with separators written as "-" and the sub-menu last.
    EXPECT_EQ(texts, QStringList({"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All", "-", "Variable"}));
}

TEST_F(EditorsPopupTest, AVariableReplacesTheSelectionInEveryKindOfEditor)
{
    // A single variable A, inserted in turn into four editor kinds. Each editor already holds a
    // selection, so the expected texts show that selection replaced by "%A%".
    SetVariables({"A"});
    QLineEdit edit(QStringLiteral("x = 1"));
    // Start 4, length 1: selects the "1" of "x = 1".
    edit.setSelection(4, 1);
    TdsCodeEditor code;
    code.setText(QStringLiteral("where y = 2"));
    code.setSelection(0, 10, 0, 11);
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("z3"));
    // Selects the "3" of "z3" inside the combo's line edit.
    combo.lineEdit()->setSelection(1, 1);
    QPlainTextEdit memo(QStringLiteral("abc"));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(1);
    // Anchor at 1 and position at 2 select the "b" of "abc".
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);

    const std::pair<QWidget*, std::function<QString()>> editors[] = {
        {&edit, [&] { return edit.text(); }},
        {&code, [&] { return code.text(); }},
        {&combo, [&] { return combo.currentText(); }},
        {&memo, [&] { return memo.toPlainText(); }},
    };
    const QStringList expected = {"x = %A%", "where y = %A%", "z%A%", "a%A%c"};
    for (int i = 0; i < 4; ++i) {
        // Each editor gets its own opening, so the item acts on that editor. The item is looked up
        // again afterwards because every opening rebuilds the sub-menu.
        module->EditorsPopupPopup(editors[i].first);
        ASSERT_NE(VariableItem("A"), nullptr);
        VariableItem("A")->trigger();
        EXPECT_EQ(editors[i].second(), expected[i]) << i;
    }
}

TEST_F(EditorsPopupTest, CommandsAreEnabledByWhatTheControlCanDo)
{
    // A text on the clipboard is what lets Paste be enabled. It is cleared at the end to check
    // Paste turns off.
    QApplication::clipboard()->setText(QStringLiteral("clip"));

    QLineEdit edit;
    edit.insert(QStringLiteral("typed"));
    edit.setSelection(0, 2);
    // Text given at construction: nothing to undo and no selection, so only Paste and Select All
    // are expected.
    QLineEdit fresh(QStringLiteral("set"));
    QComboBox editable;
    editable.setEditable(true);
    editable.lineEdit()->insert(QStringLiteral("typed"));
    editable.lineEdit()->selectAll();
    // A combo box that is not editable has no text to act on, so all six commands are off, as for
    // the label.
    QComboBox list;
    list.addItem(QStringLiteral("one"));
    TdsCodeEditor code;
    code.insert(QStringLiteral("select"));
    QPlainTextEdit memo;
    memo.insertPlainText(QStringLiteral("line"));
    memo.selectAll();
    QLabel label(QStringLiteral("label"));

    struct Case {
        const char* name;
        QWidget* control;
        // Six characters in the same order and form that Enabled() returns.
        const char* enabled; // Undo, Cut, Copy, Paste, Delete, Select All
    };
    const Case cases[] = {
        {"line edit, typed and selected", &edit, "111111"},
        {"line edit, nothing to undo or cut", &fresh, "000101"},
        {"editable combo box: no undo", &editable, "011111"},
        {"drop-down list", &list, "000000"},
        {"code editor", &code, "100101"},
        {"memo", &memo, "111111"},
        {"label", &label, "000000"},
    };
    for (const auto& c : cases) {
        module->EditorsPopupPopup(c.control);
        EXPECT_EQ(Enabled(), c.enabled) << c.name;
    }

    // With the clipboard empty, even the fresh line edit loses Paste and keeps only Select All.
    QApplication::clipboard()->clear();
    module->EditorsPopupPopup(&fresh);
    EXPECT_EQ(Enabled(), "000001");
}

TEST_F(EditorsPopupTest, EditCommandsActOnTheControlTheMenuWasOpenedOn)
{
    // Each command from a menu opened anew, as the user opens it.
    auto run = [this](QWidget* control, QAction* item) {
        // Opening the popup on a control makes it the target; the triggered action then acts on
        // that control, not on whichever one has focus.
        module->EditorsPopupPopup(control);
        item->trigger();
    };
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("alpha beta"));
    combo.lineEdit()->setSelection(0, 6);
    // The first six characters "alpha " are cut: "beta" stays in the combo and "alpha " goes to
    // the clipboard.
    run(&combo, module->mnuCut2);
    EXPECT_EQ(combo.currentText(), "beta");
    EXPECT_EQ(QApplication::clipboard()->text(), "alpha ");
    run(&combo, module->mnuSelectAll2);
    // Select All followed by Paste replaces "beta" with the clipboard's "alpha ".
    run(&combo, module->mnuPaste2);
    EXPECT_EQ(combo.currentText(), "alpha ");

    TdsCodeEditor code;
    code.setText(QStringLiteral("select 1"));
    run(&code, module->mnuSelectAll2);
    run(&code, module->mnuDelete2);
    EXPECT_TRUE(code.text().isEmpty());
    // Undo on the code editor brings back the text that Delete removed.
    run(&code, module->mnuUndo2);
    EXPECT_EQ(code.text(), "select 1");

    // A command the menu showed disabled does nothing.
    module->EditorsPopupPopup(&code);
    // The action is triggered directly, without the user's menu. The text must stay as it was.
    module->mnuDelete2->trigger();
    EXPECT_EQ(code.text(), "select 1");
}

} // namespace
} // namespace vornal::desktop
