/*
 * Serves one shared edit menu for the designer's text controls. Attach makes a control's context
 * request call Popup, which first sets each item's enabled state for that control and rebuilds the
 * variable submenu, then shows the menu. A chosen item carries its command as an int tag;
 * ItemClick runs it on the control remembered at popup time, matched by class in the same order as
 * when the menu was set up. The module is made on first use and deleted when the application shuts
 * down.
 */
#include "DMDashboard.h"

#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "dsCodeEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vornal::desktop {

namespace {

QPointer<TDataModuleDashboard> dataModule;

// Runs as a Qt post routine; if the module is already gone the QPointer is null and the delete
// does nothing.
void FreeDataModuleDashboard()
{
    delete dataModule.data();
}

bool ClipboardHasText()
{
    return !QApplication::clipboard()->text().isEmpty();
}

// The commands on a memo of either kind.
template <class TMemo>
void RunMemoCommand(TMemo* Memo, int Tag, const QString& Insert)
{
    switch (Tag) {
    case TDataModuleDashboard::ecUndo: Memo->undo(); break;
    case TDataModuleDashboard::ecCut: Memo->cut(); break;
    case TDataModuleDashboard::ecCopy: Memo->copy(); break;
    case TDataModuleDashboard::ecPaste: Memo->paste(); break;
    // Removing through the copy of the cursor edits the memo's document.
    case TDataModuleDashboard::ecDelete: Memo->textCursor().removeSelectedText(); break;
    case TDataModuleDashboard::ecSelectAll: Memo->selectAll(); break;
    // The remaining tags insert Insert as plain text at the cursor.
    default: Memo->insertPlainText(Insert); break;
    }
}

// The line edit the commands act on: the control itself or the edit of an
// editable combo box.
QLineEdit* LineEditOf(QWidget* Control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control))
        return edit;
    auto* combo = qobject_cast<QComboBox*>(Control);
    // A non-editable combo box or any other control gives null, and no command applies.
    return combo && combo->isEditable() ? combo->lineEdit() : nullptr;
}

} // namespace

TVarMenuItem::TVarMenuItem(const QString& VarName, QObject* parent)
    : QAction(VarName, parent), VarName(VarName), Text(u'%' + VarName + u'%')
{
    setData(int(TDataModuleDashboard::ecInsertVariable));
}

TDataModuleDashboard::TDataModuleDashboard()
{
    // The menu has no parent; the destructor deletes it.
    EditorsPopup = new QMenu;
    EditorsPopup->setObjectName(QStringLiteral("EditorsPopup"));
    auto add = [this](const char* name, const char* caption, TEditCommand tag) {
        QAction* item = EditorsPopup->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        item->setData(int(tag));
        return item;
    };
    mnuUndo2 = add("mnuUndo2", "Undo", ecUndo);
    EditorsPopup->addSeparator();
    mnuCut2 = add("mnuCut2", "Cut", ecCut);
    mnuCopy2 = add("mnuCopy2", "Copy", ecCopy);
    mnuPaste2 = add("mnuPaste2", "Paste", ecPaste);
    mnuDelete2 = add("mnuDelete2", "Delete", ecDelete);
    EditorsPopup->addSeparator();
    mnuSelectAll2 = add("mnuSelectAll2", "Select All", ecSelectAll);
    EditorsPopup->addSeparator();
    mnuSelectVariable2 = EditorsPopup->addMenu(QStringLiteral("Variable"));
    mnuSelectVariable2->setObjectName(QStringLiteral("mnuSelectVariable2"));
    // One handler for every item: the tag set on each action tells ItemClick what to do.
    connect(EditorsPopup, &QMenu::triggered, this, &TDataModuleDashboard::ItemClick);
}

TDataModuleDashboard::~TDataModuleDashboard()
{
    delete EditorsPopup;
}

void TDataModuleDashboard::Attach(QWidget* Control)
{
    Control->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes relative to the control; the menu needs it in screen coordinates.
    connect(Control, &QWidget::customContextMenuRequested, this,
            [this, Control](const QPoint& pos) { Popup(Control, Control->mapToGlobal(pos)); });
}

void TDataModuleDashboard::Popup(QWidget* Control, const QPoint& GlobalPos)
{
    // The states are set before the menu is shown.
    EditorsPopupPopup(Control);
    EditorsPopup->popup(GlobalPos);
}

void TDataModuleDashboard::EditorsPopupPopup(QWidget* Control)
{
    popupComponent_ = Control;
    bool undo = false, selected = false, paste = false, all = false;
    if (auto* code = qobject_cast<TdsCodeEditor*>(Control)) {
        undo = code->isUndoAvailable();
        selected = code->hasSelectedText();
        paste = ClipboardHasText();
        all = true;
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(Control)) {
        undo = plain->document()->isUndoAvailable();
        selected = plain->textCursor().hasSelection();
        paste = ClipboardHasText();
        all = true;
    } else if (auto* rich = qobject_cast<QTextEdit*>(Control)) {
        undo = rich->document()->isUndoAvailable();
        selected = rich->textCursor().hasSelection();
        paste = ClipboardHasText();
        all = true;
    } else if (QLineEdit* edit = LineEditOf(Control)) {
        // Undo is offered only for a QLineEdit itself, never for a combo box's edit.
        undo = edit == Control && edit->isUndoAvailable();
        selected = edit->hasSelectedText();
        paste = ClipboardHasText();
        all = true;
    }
    mnuUndo2->setEnabled(undo);
    mnuCut2->setEnabled(selected);
    mnuCopy2->setEnabled(selected);
    mnuDelete2->setEnabled(selected);
    mnuPaste2->setEnabled(paste);
    mnuSelectAll2->setEnabled(all);

    // clear() drops the last popup's variable items, which the submenu owns, so they do not pile
    // up.
    mnuSelectVariable2->clear();
    TDashboard* dashboard = CurrentDashboard();
    TDashboardProject* project = dashboard ? dashboard->Project() : nullptr;
    // Without a control or a project the submenu stays empty while the edit items keep their
    // states.
    if (!Control || !project)
        return;
    TDashboardVariables* variables = project->Variables();
    for (int i = 0; i < variables->Count(); ++i) {
        const QString& name = variables->Items(i)->VarName();
        // A variable named "-" shows as a separator.
        if (name == QLatin1String("-"))
            mnuSelectVariable2->addSeparator();
        else
            mnuSelectVariable2->addAction(new TVarMenuItem(name, mnuSelectVariable2));
    }
}

void TDataModuleDashboard::ItemClick(QAction* Item)
{
    QWidget* control = popupComponent_;
    const int tag = Item->data().toInt();
    // Nothing happens when no control was remembered or the tag is not one of the edit commands.
    if (!control || tag < ecUndo || tag > ecInsertVariable)
        return;
    const auto* variable = qobject_cast<TVarMenuItem*>(Item);
    const QString insert = variable ? variable->Text : QString();
    if (auto* code = qobject_cast<TdsCodeEditor*>(control)) {
        switch (tag) {
        case ecUndo: code->undo(); break;
        case ecCut: code->cut(); break;
        case ecCopy: code->copy(); break;
        case ecPaste: code->paste(); break;
        case ecDelete: code->removeSelectedText(); break;
        case ecSelectAll: code->selectAll(); break;
        default: code->ReplaceSelection(insert); break;
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        RunMemoCommand(plain, tag, insert);
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        RunMemoCommand(rich, tag, insert);
    } else if (QLineEdit* edit = LineEditOf(control)) {
        switch (tag) {
        case ecUndo: edit->undo(); break;
        case ecCut: edit->cut(); break;
        case ecCopy: edit->copy(); break;
        case ecPaste: edit->paste(); break;
        case ecDelete: edit->del(); break;
        case ecSelectAll: edit->selectAll(); break;
        default: edit->insert(insert); break;
        }
    }
}

TDataModuleDashboard* DataModuleDashboard()
{
    // Made on first use; the QPointer turns null if the module is deleted, and the next call makes
    // a new one.
    if (!dataModule) {
        dataModule = new TDataModuleDashboard;
        qAddPostRoutine(FreeDataModuleDashboard);
    }
    return dataModule;
}

QMenu* GetEditorsPopup()
{
    return DataModuleDashboard()->EditorsPopup;
}

} // namespace vornal::desktop
