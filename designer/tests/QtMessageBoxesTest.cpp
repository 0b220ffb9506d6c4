/*
 * Tests for the Qt message-box backend installed with SetMessageBoxes. Each test first arms a
 * polling timer and then calls a blocking routine. Once the modal box is up, the timer records its
 * caption, buttons, text, scroll height and parent into the fixture's seen record, then clicks a
 * button or rejects the box. The fixture installs the backend before each test and removes it
 * afterwards, so the routines the tests call go through it. Other tests check the cap on the box's
 * height, the box's owner when no window is active, and the folder dialog's root limit.
 */
#include "dsMessageBoxForm.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace vornal {
namespace {

// What a box looked like, then answers it with Answer.
struct TSeenBox {
    QString caption;
    QStringList buttons;
    QString text;
    // Height of the box's scroll area. It is not reset between boxes, so it keeps the previous
    // value when a box has no scroll area.
    int textHeight = 0;
    QWidget* owner = nullptr;
};

class QtMessageBoxesTest : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxes(&backend); }
    void TearDown() override { SetMessageBoxes(nullptr); }

    // Once the box is up: records it and clicks the button with that caption,
    // or closes the box when the caption is empty.
    void AnswerNextBox(const QString& caption)
    {
        // The timer must be armed before the call, because the routine only returns once the box
        // closes. The 10 ms ticks then run inside the box's own event loop, and the parentless
        // timer deletes itself once it has found a box.
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, caption] {
            // Ticks that come before the box is shown find no modal widget and wait for the next
            // tick.
            auto* box = qobject_cast<TdsMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            seen.caption = box->windowTitle();
            seen.owner = box->parentWidget();
            seen.buttons.clear();
            for (QAbstractButton* button : box->Buttons())
                seen.buttons.append(button->text());
            if (auto* text = box->findChild<QLabel*>("lblText"))
                seen.text = text->text();
            if (auto* scroll = box->findChild<QScrollArea*>())
                seen.textHeight = scroll->height();
            // Buttons are matched on their full text, ampersand included, such as "&No". An empty
            // or unmatched caption falls through to reject, which the cases expect to yield
            // Cancel, 0 or OK, depending on the routine.
            for (QAbstractButton* button : box->Buttons())
                if (button->text() == caption) {
                    button->click();
                    return;
                }
            box->reject();
        });
        timer->start();
    }

    TQtMessageBoxes backend;
    TSeenBox seen;
};

TEST_F(QtMessageBoxesTest, RoutinesShowTheirCaptionsAndButtonsAndReturnTheButtonPressed)
{
    struct Case {
        std::function<int()> ask;
        QString press;
        QString caption;
        QStringList buttons;
        int result;
    };
    // Each case holds the routine to run, the button text to press (empty closes the box), the
    // expected caption, the button texts in order and the return value.
    const Case cases[] = {
        {[] { return AskYesNoCancel("Save changes?"); }, "&No", "Question", {"&Yes", "&No", "&Cancel"}, mrNo},
        {[] { return AskYesNoCancel("Save changes?"); }, "&Yes", "Question", {"&Yes", "&No", "&Cancel"}, mrYes},
        // Closed without a button: Cancel, never Yes.
        {[] { return AskYesNoCancel("Save changes?"); }, "", "Question", {"&Yes", "&No", "&Cancel"}, mrCancel},
        {[] { return int(AskYesNo("Delete this dashboard?")); }, "&Yes", "Question", {"&Yes", "&No"}, 1},
        {[] { return int(AskYesNo("Delete this dashboard?")); }, "", "Question", {"&Yes", "&No"}, 0},
        {[] { ShowError("Broken"); return 0; }, "&OK", "Error", {"&OK"}, 0},
        {[] { return ShowMessageBox("Closed", "Info", mbOK, miInformation); }, "", "Info", {"&OK"}, mrOk},
        {[] { return ShowMessageBox("All?", "Question", mbYesNoCancelAll, miQuestion); }, "&All", "Question",
         {"&Yes", "&No", "&Cancel", "&All"}, mrAll},
    };
    for (const Case& c : cases) {
        AnswerNextBox(c.press);
        // The caption and the pressed text are printed so that a failing case can be told apart
        // from the others.
        EXPECT_EQ(c.ask(), c.result) << c.caption.toStdString() << " " << c.press.toStdString();
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.buttons, c.buttons);
    }
}

TEST_F(QtMessageBoxesTest, AShortMessageFitsALongOneScrollsWithinTwoThirdsOfTheScreen)
{
    AnswerNextBox("&OK");
    ShowInfo("Two\nlines");
    EXPECT_EQ(seen.text, "Two\nlines");
    const int shortHeight = seen.textHeight;

    // The cap is two thirds of the available height, dividing first: 1080 gives 360 * 2 = 720.
    const int limit = QApplication::primaryScreen()->availableGeometry().height() / 3 * 2;
    // Two lines must stay well under half the cap, which shows that the scroll area shrinks to its
    // content.
    EXPECT_LT(shortHeight, limit / 2);

    QStringList lines;
    // 500 lines are far more than fit, so the scroll area is clamped to exactly the cap.
    for (int i = 0; i < 500; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    AnswerNextBox("&OK");
    ShowError(lines.join('\n'));
    EXPECT_EQ(seen.textHeight, limit);
}

// No window is active while a dialog closes or before it has the focus: the
// box still belongs to the running dialog, else to the main window.
TEST_F(QtMessageBoxesTest, ABoxWithoutAnActiveWindowBelongsToTheDialogElseTheMainWindow)
{
    QMainWindow main;
    main.show();
    // Clearing the active window mimics the gap between dialogs. With no dialog open, the box must
    // belong to the main window.
    QApplication::setActiveWindow(nullptr);
    AnswerNextBox("&OK");
    ShowError("After the dialog");
    EXPECT_EQ(seen.owner, &main);

    QDialog dialog(&main);
    // open() shows the dialog window-modal and returns at once, so the test can go on while the
    // dialog is up.
    dialog.open();
    QApplication::setActiveWindow(nullptr);
    AnswerNextBox("&OK");
    ShowError("Table must be in the same folder as defined for a database.");
    EXPECT_EQ(seen.owner, &dialog);
    // The dialog is closed before it leaves scope.
    dialog.reject();
}

// Once the folder dialog is up: notes its folder and accepts Path.
void AcceptFolderDialog(const QString& path, QString& shownFolder)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Polls the same way as AnswerNextBox. shownFolder is captured by reference, so the caller's
    // string must outlive the dialog.
    QObject::connect(timer, &QTimer::timeout, [timer, path, &shownFolder] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        // The starting folder is noted before selectFile changes the selection.
        shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    timer->start();
}

TEST_F(QtMessageBoxesTest, FolderDialogKeepsTheChoiceInsideItsRoot)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("a/b")));
    QString shown;
    // folder starts at root/a, so the dialog must open there. The chosen root/a/b lies inside root
    // and is returned together with true.
    QString folder = root.filePath(QStringLiteral("a"));
    AcceptFolderDialog(root.filePath(QStringLiteral("a/b")), shown);
    EXPECT_TRUE(backend.browseForFolder(QStringLiteral("Output"), root.path(), folder, false));
    EXPECT_EQ(folder, root.filePath(QStringLiteral("a/b")));
    EXPECT_EQ(shown, root.filePath(QStringLiteral("a")));

    folder.clear();
    // A choice outside root is refused: the call returns false and leaves folder empty. With
    // folder cleared, the dialog opens at root itself.
    AcceptFolderDialog(elsewhere.path(), shown);
    EXPECT_FALSE(backend.browseForFolder(QStringLiteral("Output"), root.path(), folder, false));
    EXPECT_EQ(shown, root.path());
    EXPECT_TRUE(folder.isEmpty());
}

} // namespace
} // namespace vornal
