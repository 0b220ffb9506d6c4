/*
 * Drives TMainForm through scripted file dialogs and recorded message boxes, checking that a
 * project written as kProject with CRLF line ends reads back into panels and saves to the same
 * bytes. Further tests cover failing opens and saves, the save-changes question, and the
 * recent-file list. They also cover dragging, resizing, maximising and deleting panels, the cell
 * chosen for new panels, menus reached by keys, the log window and A4 proportions. Each test
 * builds its window through Start or directly. TearDown destroys the window before restoring the
 * working folder, which opening a file changes.
 */
#include "DashboardCanvas.h"
#include "DashboardLog.h"
#include "DashboardPanel.h"
#include "DashboardProject.h"
#include "DashboardServerSettings.h"
#include "DesignerTestSupport.h"
#include "FLogForm.h"
#include "FMain.h"
#include "dsFileUtils.h"
#include "dsMsgBox.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using desktop::TDashboard;
using desktop::TDashboardPanel;
using desktop::TMainForm;
using test::TFakeFrame;
using test::TFakeItem;

// Two panels (one fake item with a frame, one without), a variable, and the
// window's size and place.
const char* kProject = R"(object TDashboard
  Left = 0
  Top = 0
  Width = 600
  Height = 400
  Description = 'Round trip'
  OriginLeft = 40
  OriginTop = 30
  PanelWidth = 600
  PanelHeight = 400
  object DashboardProject: TDashboardProject
    Databases = <>
    Variables = <
      item
        VarName = 'Level'
        VarType = vtInteger
        Prompt = False
        DefaultExpr = '7'
        Expression = 'Level'
      end>
  end
  object Dashboard1: TDashboardPanel
    Left = 8
    Top = 8
    Width = 300
    Height = 200
    object Item1: TFakeItem
      Caption = 'First'
      Description.Strings = (
        'Sales of %Level%')
      Text = 'one'
    end
  end
  object Dashboard2: TDashboardPanel
    Left = 316
    Top = 8
    Width = 250
    Height = 180
    object Item2: TUnboundItem
      Caption = 'Second'
    end
  end
end
)";

// Turns each LF into CRLF, so "a\nb" becomes "a\r\nb". Files are written and compared in this
// form, so a save must reproduce the CRLF bytes exactly.
QByteArray WithCrLf(const char* text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Each test starts with a project file in a fresh temporary folder, no recent-file list, and an
// item editor that accepts.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterFakes();
        // With EditorAnswer true the fake editor accepts, so AddFake gets a panel.
        // AnEditorThatIsCancelledAddsNothing sets it to false.
        test::EditorAnswer = true;
        HeadlessMessageBoxes().clear();
        // Opening a file makes its folder the current one, as OpeningAndSavingGivesTheSameText
        // checks, so TearDown restores this path.
        savedDir = QDir::currentPath();
        // Removing the stored list means RecentFiles starts empty, and a test can see whether
        // closing writes it.
        QFile::remove(TMainForm::RecentFilesIniName());
        projectFile = dir.filePath("project.vdash");
        test::WriteBytes(projectFile, WithCrLf(kProject));
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(savedDir);
        HeadlessMessageBoxes().clear();
    }

    TMainForm& Start(const QStringList& arguments = {})
    {
        form = std::make_unique<TMainForm>(arguments, &dialogs);
        form->show();
        QCoreApplication::processEvents();
        return *form;
    }
    // Opens the file and lets the window take its new size.
    void Open(const QString& fileName, bool addToRecent = false)
    {
        form->OpenFile(fileName, addToRecent);
        QCoreApplication::processEvents();
    }
    TDashboard& Dashboard() { return *form->Dashboard(); }
    TDashboardPanel* Panel(int index) { return Dashboard().DesktopPanels().at(size_t(index)); }
    QList<THeadlessMessageBoxes::Call> Boxes() { return HeadlessMessageBoxes().calls(); }
    TDashboardPanel* AddFake(const QString& text = "added")
    {
        // AddDashboardItem returns null when the editor is refused or the kind has no editor. Text
        // is set only on a panel that was actually added.
        TDashboardPanel* panel = form->AddDashboardItem(TFakeItem::StaticClassInfo());
        if (panel)
            static_cast<TFakeItem*>(panel->Item())->Text = text;
        return panel;
    }
    // Presses the left button at From on Target, moves the mouse by Delta in
    // two steps and releases it; the target may move meanwhile.
    static void Drag(QWidget* target, QPoint from, QPoint delta)
    {
        // The start point stays in global coordinates, and every event maps its point back through
        // the target's current position. A caption that moves with its panel therefore still sees
        // the pointer travel by exactly delta.
        const QPointF start = target->mapToGlobal(QPointF(from));
        auto send = [&](QEvent::Type type, QPoint offset, Qt::MouseButtons buttons) {
            const QPointF global = start + QPointF(offset);
            QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(target, &event);
        };
        send(QEvent::MouseButtonPress, {}, Qt::LeftButton);
        send(QEvent::MouseMove, delta / 2, Qt::LeftButton);
        send(QEvent::MouseMove, delta, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, delta, Qt::NoButton);
    }

    QTemporaryDir dir;
    QString projectFile;
    QString savedDir;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainWindowTest, StartsWithAnUntitledDashboardThatHasAProject)
{
    Start();
    EXPECT_EQ(form->windowTitle(), "Vornal Dashboard - Untitled");
    ASSERT_NE(Dashboard().Project(), nullptr);
    EXPECT_EQ(Dashboard().Project()->Name(), "DashboardProject");
    EXPECT_TRUE(Dashboard().FileName().isEmpty());
    EXPECT_FALSE(Dashboard().Modified());
    EXPECT_EQ(desktop::CurrentDashboard(), form->Dashboard());
    EXPECT_FALSE(EnableMessageBoxGlyphs);
}

TEST_F(MainWindowTest, OpeningAndSavingGivesTheSameText)
{
    Start();
    Open(projectFile, true);

    EXPECT_EQ(form->windowTitle(), "Vornal Dashboard - " + projectFile);
    EXPECT_EQ(Dashboard().FileName(), projectFile);
    EXPECT_FALSE(Dashboard().Modified());
    // Opening switched the current folder to the file's folder, which is compared in canonical
    // form.
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    // The size comes from PanelWidth and PanelHeight, 600 by 400.
    EXPECT_EQ(Dashboard().size(), QSize(600, 400));
    EXPECT_EQ(form->RecentFiles().Files(), QStringList({projectFile}));
    EXPECT_TRUE(Boxes().isEmpty());

    ASSERT_EQ(Dashboard().DesktopPanels().size(), 2u);
    auto* frame = dynamic_cast<TFakeFrame*>(Panel(0)->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->View->text(), "one");
    // The description's %Level% is replaced with the variable's default of 7, and the frame was
    // told of the project once.
    EXPECT_EQ(frame->lblDescription->text(), "Sales of 7");
    EXPECT_EQ(frame->ProjectChanges, 1);
    EXPECT_EQ(Panel(0)->CaptionText(), "First");
    EXPECT_EQ(Panel(0)->geometry(), QRect(8, 8, 300, 200));

    const QString copy = dir.filePath("copy.vdash");
    form->SaveFile(copy);
    // Saving the unchanged dashboard reproduces the file byte for byte, and the new name goes
    // first in the recent list.
    EXPECT_EQ(test::ReadBytes(copy), WithCrLf(kProject));
    EXPECT_EQ(Dashboard().FileName(), copy);
    EXPECT_EQ(form->RecentFiles().Files(), QStringList({copy, projectFile}));
}

TEST_F(MainWindowTest, AStoredSizeOfZeroKeepsTheCurrentSize)
{
    Start();
    const QSize before = Dashboard().size();
    QByteArray text = WithCrLf(kProject);
    // Sets a width of 0 and a height of -5. With these stored values the dashboard keeps the size
    // it had.
    text.replace("PanelWidth = 600", "PanelWidth = 0").replace("PanelHeight = 400", "PanelHeight = -5");
    test::WriteBytes(projectFile, text);
    Open(projectFile);
    EXPECT_EQ(Dashboard().size(), before);
}

TEST_F(MainWindowTest, AFailedOpenLeavesAnUntitledDashboardAndTouchesNoFile)
{
    Start();
    Open(projectFile, true);
    const QString broken = dir.filePath("broken.vdash");
    // A Width with no value makes this file unreadable.
    const QByteArray brokenText = "object TDashboard\r\n  Width = \r\n";
    test::WriteBytes(broken, brokenText);

    dialogs.OpenAnswers.enqueue(broken);
    form->acOpen->trigger();

    // Expects one Error box. The window then falls back to an untitled dashboard with a project
    // and no panels, and the failed file is not added to the recent list.
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_EQ(form->windowTitle(), "Vornal Dashboard - Untitled");
    EXPECT_TRUE(Dashboard().FileName().isEmpty());
    ASSERT_NE(Dashboard().Project(), nullptr);
    EXPECT_TRUE(Dashboard().DesktopPanels().empty());
    EXPECT_EQ(form->RecentFiles().Files(), QStringList({projectFile}));

    // Saving now asks for a name instead of writing over either file.
    form->Save();
    EXPECT_EQ(test::ReadBytes(broken), brokenText);
    EXPECT_EQ(test::ReadBytes(projectFile), WithCrLf(kProject));
}

TEST_F(MainWindowTest, AFileWithoutProjectGetsAnEmptyOneAndSaysSo)
{
    Start();
    QByteArray text = WithCrLf(kProject);
    const qsizetype from = text.indexOf("  object DashboardProject");
    const qsizetype to = text.indexOf("  object Dashboard1");
    // Cuts the text from the project object up to the first panel, which removes the whole
    // DashboardProject block and keeps the panels.
    text.remove(from, to - from);
    test::WriteBytes(projectFile, text);

    Open(projectFile);
    ASSERT_NE(Dashboard().Project(), nullptr);
    // The window substitutes a project with no variables and reports the missing one in an Error
    // box.
    EXPECT_EQ(Dashboard().Project()->Variables()->Count(), 0);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_TRUE(Boxes()[0].message.contains("no dashboard project"));
    // The panels are there and their items have the new project.
    ASSERT_EQ(Dashboard().DesktopPanels().size(), 2u);
    EXPECT_EQ(Panel(0)->Item()->Project(), Dashboard().Project());
}

TEST_F(MainWindowTest, SaveAsWritesAFileThatReadsBackWithTheSameItems)
{
    Start();
    ASSERT_NE(AddFake("first"), nullptr);
    ASSERT_NE(AddFake("second"), nullptr);
    EXPECT_TRUE(Dashboard().Modified());
    EXPECT_EQ(Panel(1)->Name(), "Dashboard2");

    const QString target = dir.filePath("new.vdash");
    dialogs.SaveAnswers.enqueue(target);
    form->acSave->trigger();
    EXPECT_EQ(Dashboard().FileName(), target);
    EXPECT_FALSE(Dashboard().Modified());

    const QString text = QString::fromLatin1(test::ReadBytes(target));
    // The project object is written before the first panel, and the panels' Bevel and BorderStyle
    // are not written.
    EXPECT_LT(text.indexOf("object DashboardProject: TDashboardProject"), text.indexOf("object Dashboard1: TDashboardPanel"));
    EXPECT_FALSE(text.contains("Bevel"));
    EXPECT_FALSE(text.contains("BorderStyle"));

    // A second window reads the file on its own. It is a local object, destroyed at the end of the
    // test body.
    TMainForm second({}, &dialogs);
    second.show();
    second.OpenFile(target, false);
    ASSERT_EQ(second.Dashboard()->DesktopPanels().size(), 2u);
    auto* item = dynamic_cast<TFakeItem*>(second.Dashboard()->DesktopPanels()[1]->Item());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Text, "second");
}

TEST_F(MainWindowTest, CancelledOrFailedSavesKeepNameAndModifiedFlag)
{
    Start();
    AddFake();
    // No answer is queued, so the dialog is asked once and gives no name. The name and the
    // Modified flag stay as they were.
    form->acSave->trigger(); // no name chosen
    EXPECT_EQ(dialogs.Asked, 1);
    EXPECT_TRUE(Dashboard().Modified());
    EXPECT_TRUE(Dashboard().FileName().isEmpty());

    // Writing into a folder that does not exist fails, which raises one Error box and changes
    // nothing.
    dialogs.SaveAnswers.enqueue(dir.filePath("missing-folder/x.vdash"));
    form->acSaveAs->trigger();
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_TRUE(Dashboard().Modified());
    EXPECT_TRUE(Dashboard().FileName().isEmpty());
    EXPECT_EQ(form->windowTitle(), "Vornal Dashboard - Untitled");
}

TEST_F(MainWindowTest, SaveChangesQuestionGuardsNewOpenAndClose)
{
    Start();
    Open(projectFile);
    TDashboard* opened = form->Dashboard();
    opened->SetModified(true);

    // Each queued answer is consumed by the next "Save changes?" question, in order.
    HeadlessMessageBoxes().queueAnswer(mrCancel);
    form->acNew->trigger();
    EXPECT_EQ(form->Dashboard(), opened);
    EXPECT_EQ(Boxes().last().message, "Save changes?");

    HeadlessMessageBoxes().queueAnswer(mrCancel);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    // Yes saves to the dashboard's file first; the added panel is in it.
    AddFake("kept");
    // Yes writes to the opened file before the new dashboard replaces it, so the file then
    // contains the added panel's text.
    HeadlessMessageBoxes().queueAnswer(mrYes);
    form->acNew->trigger();
    EXPECT_NE(form->Dashboard(), opened);
    EXPECT_TRUE(QString::fromLatin1(test::ReadBytes(projectFile)).contains("Text = 'kept'"));

    // Yes on an untitled dashboard whose save dialog is cancelled keeps it.
    AddFake();
    TDashboard* untitled = form->Dashboard();
    HeadlessMessageBoxes().queueAnswer(mrYes);
    form->acNew->trigger();
    EXPECT_EQ(form->Dashboard(), untitled);

    HeadlessMessageBoxes().queueAnswer(mrNo);
    form->acExit->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindowTest, RecentFilesAreWrittenOnCloseAndOpenFromTheMenu)
{
    Start();
    Open(projectFile, true);
    // Closing writes the list to disk, and the next window reads it back on creation.
    ASSERT_TRUE(form->close());
    form.reset();

    Start();
    EXPECT_EQ(form->RecentFiles().Files(), QStringList({projectFile}));
    // The recent entries are appended at the end of the File menu with a numbered accelerator, "&1
    // " for the first.
    QAction* entry = form->mnuFile->actions().last();
    EXPECT_EQ(entry->text(), "&1 " + projectFile);
    entry->trigger();
    EXPECT_EQ(Dashboard().FileName(), projectFile);
}

TEST_F(MainWindowTest, AFileFromTheCommandLineStaysOutOfTheRecentFilesButEditsStillAsk)
{
    // The file is read before the window shows; it still takes the stored size.
    form = std::make_unique<TMainForm>(QStringList{projectFile}, &dialogs);
    form->show();
    QCoreApplication::processEvents();
    // The stored 600 by 400 is applied even though the file was read before the window was shown.
    EXPECT_EQ(Dashboard().size(), QSize(600, 400));
    EXPECT_TRUE(form->StartedWithFile());
    EXPECT_EQ(Dashboard().FileName(), projectFile);
    // A file given on the command line is not added to the recent list.
    EXPECT_TRUE(form->RecentFiles().Files().isEmpty());

    AddFake();
    // The modified dashboard still asks once on close. Answering No closes the window, and no
    // recent-file ini is written at all.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    ASSERT_TRUE(form->close());
    EXPECT_EQ(Boxes().size(), 1);
    EXPECT_FALSE(QFile::exists(TMainForm::RecentFilesIniName()));

    form.reset();
    // A command-line file that does not exist leaves an untitled dashboard, and StartedWithFile is
    // false.
    Start({dir.filePath("absent.vdash")});
    EXPECT_FALSE(form->StartedWithFile());
    EXPECT_TRUE(Dashboard().FileName().isEmpty());
}

TEST_F(MainWindowTest, MovingAndResizingAPanelModifiesTheDashboard)
{
    Start();
    Open(projectFile);
    TDashboardPanel* panel = Panel(0);
    QWidget* caption = panel->findChild<QWidget*>("lblCaption");
    ASSERT_NE(caption, nullptr);

    // A click without moving changes nothing.
    Drag(caption, QPoint(30, 10), QPoint(0, 0));
    EXPECT_FALSE(Dashboard().Modified());

    // The panel starts at (8,8). Dragging its caption by (40,25) moves it to (48,33) and marks the
    // dashboard modified.
    Drag(caption, QPoint(30, 10), QPoint(40, 25));
    EXPECT_EQ(panel->pos(), QPoint(48, 33));
    EXPECT_TRUE(Dashboard().Modified());

    Dashboard().SetModified(false);
    // Starting 2 pixels inside the bottom-right corner grabs the resize edge, so 300 by 200 plus
    // (30,20) gives 330 by 220.
    Drag(panel, QPoint(panel->width() - 2, panel->height() - 2), QPoint(30, 20));
    EXPECT_EQ(panel->size(), QSize(330, 220));
    EXPECT_TRUE(Dashboard().Modified());

    // The canvas grows to hold a panel dragged past its edge.
    Drag(caption, QPoint(30, 10), QPoint(700, 0));
    // QRect::right() is left + width - 1, so the canvas must be at least right() + 1 wide.
    EXPECT_GE(Dashboard().Canvas()->width(), panel->geometry().right() + 1);
}

TEST_F(MainWindowTest, MaximisingRestoresTheBoundsAndSavesThem)
{
    Start();
    Open(projectFile);
    TDashboardPanel* panel = Panel(1);
    // Maximising fills the viewport from (0,0) but does not count as a modification. The file
    // saved meanwhile still holds the panel's own bounds, equal to kProject.
    panel->ToggleMaximise();
    EXPECT_EQ(panel->geometry(), QRect(QPoint(0, 0), Dashboard().viewport()->size()));
    EXPECT_FALSE(Dashboard().Modified());

    const QString copy = dir.filePath("maximised.vdash");
    form->SaveFile(copy);
    EXPECT_EQ(test::ReadBytes(copy), WithCrLf(kProject));

    panel->ToggleMaximise();
    EXPECT_EQ(panel->geometry(), QRect(316, 8, 250, 180));
}

TEST_F(MainWindowTest, DeletingAPanelFreesItsItemAndLeavesTheFile)
{
    Start();
    Open(projectFile);
    TDashboardPanel* panel = Panel(0);

    HeadlessMessageBoxes().queueAnswer(mrNo);
    panel->DeleteWithQuestion();
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 2u);
    EXPECT_FALSE(Dashboard().Modified());

    HeadlessMessageBoxes().queueAnswer(mrYes);
    panel->DeleteWithQuestion();
    EXPECT_EQ(Boxes().last().message, "Delete this dashboard?");
    EXPECT_TRUE(Dashboard().Modified());
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 1u);
    EXPECT_EQ(Dashboard().FindComponent(u"Item1"), nullptr);
    // The panel's widget goes away only when the posted DeferredDelete event is delivered, so that
    // event is sent before counting the canvas's children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Dashboard().Canvas()->findChildren<TDashboardPanel*>().size(), 1);

    const QString copy = dir.filePath("deleted.vdash");
    form->SaveFile(copy);
    const QString text = QString::fromLatin1(test::ReadBytes(copy));
    EXPECT_FALSE(text.contains("Item1"));
    EXPECT_TRUE(text.contains("Item2"));

    // The next panel takes the first free number.
    EXPECT_EQ(AddFake()->Name(), "Dashboard1");
}

TEST_F(MainWindowTest, NewPanelsTakeTheFirstFreeCellAndAreScrolledIntoView)
{
    Start();
    // Resizes the window so the viewport is 700 by 450. Two 300-pixel columns fit (700 / 300 = 2),
    // and the rows are 300 apart.
    form->resize(form->size() + QSize(700, 450) - Dashboard().viewport()->size());
    QCoreApplication::processEvents();
    ASSERT_EQ(Dashboard().viewport()->width() / 300, 2);
    // Cells are filled row by row. The fifth, at y 600, lies below the 450-pixel viewport.
    const QPoint expected[] = {{0, 0}, {300, 0}, {0, 300}, {300, 300}, {0, 600}};
    std::vector<TDashboardPanel*> added;
    for (const QPoint& place : expected) {
        added.push_back(AddFake());
        ASSERT_NE(added.back(), nullptr);
        EXPECT_EQ(added.back()->pos(), place) << added.size();
    }
    // The last one lies below the visible area: the canvas scrolled to it.
    const QRect visible(QPoint(Dashboard().horizontalScrollBar()->value(), Dashboard().verticalScrollBar()->value()),
                        Dashboard().viewport()->size());
    EXPECT_TRUE(visible.contains(added.back()->geometry())) << visible.y();

    // A panel moved away frees its cell; one across four cells takes them all.
    added[0]->move(1000, 1000);
    added[3]->move(150, 450);
    EXPECT_EQ(AddFake()->pos(), QPoint(0, 0));
    EXPECT_EQ(AddFake()->pos(), QPoint(0, 900));
}

TEST_F(MainWindowTest, TheOptionsMenuOffersTheFramesEntriesAndDeletesItsOwnPanel)
{
    Start();
    Open(projectFile);
    QPointer<TDashboardPanel> panel = Panel(0);
    QWidget* options = panel->findChild<QWidget*>("lblOptions");
    ASSERT_NE(options, nullptr);

    QStringList entries;
    // A timer polls every 10 ms until a popup menu is active. It then records the entries, with
    // separators as "-", makes &Delete active and presses Return.
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        chooser.stop();
        for (QAction* action : menu->actions()) {
            entries.append(action->isSeparator() ? "-" : action->text());
            if (action->text() == "&Delete")
                menu->setActiveAction(action);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    chooser.start();
    HeadlessMessageBoxes().queueAnswer(mrYes);
    const QPointF inside(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, options->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, options->mapToGlobal(inside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(options, &press);
    QApplication::sendEvent(options, &release);
    QCoreApplication::processEvents();
    // The panel is removed through a deferred delete, after which the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(entries, QStringList({"&Edit", "&Delete", "-", "&Print", "E&xport", "-", "&Maximise"}));
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 1u);
    EXPECT_TRUE(Dashboard().Modified());
}

TEST_F(MainWindowTest, OpenAndSaveAsStartInTheOpenFilesFolderOrTheServerFolder)
{
    Start();
    const QString server = GetServerFolder();
    // The server folder must not exist yet, so the first step expects the documents folder as the
    // fallback.
    ASSERT_FALSE(QDir(server).exists());
    struct Step {
        std::function<void()> before;
        QString folder;
    } steps[] = {
        {[] {}, GetDocumentsFolder(QString())},
        {[&] { QDir().mkpath(server); }, server},
        {[&] { Open(projectFile); }, QFileInfo(projectFile).absolutePath()},
    };
    // Each step changes the state, and then Save As and Open must both start in the same folder.
    // That is the documents folder, then the created server folder, then the open file's folder.
    for (const Step& step : steps) {
        step.before();
        form->acSaveAs->trigger();
        EXPECT_EQ(dialogs.SaveDirectory, step.folder);
        form->acOpen->trigger();
        EXPECT_EQ(dialogs.OpenDirectory, step.folder);
    }
    QDir(server).removeRecursively();
}

TEST_F(MainWindowTest, DatabasesAndVariablesOpenCentredOnTheMainWindow)
{
    Start();
    form->setGeometry(30, 20, 500, 480);
    QCoreApplication::processEvents();
    const QPoint centre = form->frameGeometry().center();
    // The window's centre lies more than 100 pixels from the screen's, so a dialog centred on the
    // screen would fail the check below.
    ASSERT_GT((centre - form->screen()->availableGeometry().center()).manhattanLength(), 100);
    for (QAction* command : {form->acDatabases, form->acVariables}) {
        QRect shown;
        QWidget* owner = nullptr;
        // Records the modal dialog's frame and parent and rejects it, so trigger returns.
        test::TWhenModal<QDialog> answer([&](QDialog& dialog) {
            shown = dialog.frameGeometry();
            owner = dialog.parentWidget();
            dialog.reject();
        });
        command->trigger();
        ASSERT_TRUE(answer.Driven()) << command->text().toStdString();
        EXPECT_EQ(owner, form.get()) << command->text().toStdString();
        // The dialog must be centred within 4 pixels, measured as the Manhattan distance between
        // the frame centres.
        EXPECT_LE((shown.center() - centre).manhattanLength(), 4) << command->text().toStdString();
    }
}

TEST_F(MainWindowTest, ALongCaptionIsElidedWithTheWholeOneInItsTooltip)
{
    Start();
    Open(projectFile);
    TDashboardPanel* panel = Panel(0);
    // Four copies of the phrase without the final space, far wider than the 300-pixel panel.
    const QString caption = QStringLiteral("Revenue by region and quarter ").repeated(4).trimmed();
    panel->Item()->SetCaption(caption);
    panel->Refresh();
    QCoreApplication::processEvents();
    auto* label = panel->findChild<QLabel*>("lblCaption");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(panel->CaptionText(), caption);
    EXPECT_EQ(label->toolTip(), caption);
    // The label shows the text cut off with U+2026 and fits its contents width, while the tooltip
    // and CaptionText keep the whole caption.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());

    panel->resize(2000, panel->height());
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), caption);
}

TEST_F(MainWindowTest, EveryMenuEntryIsReachedByKeysAlone)
{
    Start();
    QApplication::setActiveWindow(form.get());
    struct Case {
        Qt::Key menu;
        Qt::Key entry;
        const char* text;
    } cases[] = {
        {Qt::Key_F, Qt::Key_N, "&New"},
        {Qt::Key_F, Qt::Key_O, "&Open"},
        {Qt::Key_F, Qt::Key_S, "&Save"},
        {Qt::Key_F, Qt::Key_A, "Save &As..."},
        {Qt::Key_F, Qt::Key_P, "&Print"},
        {Qt::Key_F, Qt::Key_X, "E&xit"},
        {Qt::Key_E, Qt::Key_V, "&Variables"},
        {Qt::Key_E, Qt::Key_D, "&Databases"},
        {Qt::Key_E, Qt::Key_P, "Descri&ption"},
        {Qt::Key_E, Qt::Key_A, "&Add dashboard"},
        {Qt::Key_E, Qt::Key_H, "Adjust &height to fit A4 proportions"},
        {Qt::Key_E, Qt::Key_W, "Adjust &width to fit A4 proportions"},
        {Qt::Key_V, Qt::Key_L, "Show &log"},
        {Qt::Key_S, Qt::Key_S, "&Settings"},
        {Qt::Key_S, Qt::Key_U, "&Users"},
        {Qt::Key_S, Qt::Key_T, "S&tart standalone server"},
        {Qt::Key_S, Qt::Key_I, "&Install server as service and start services"},
        {Qt::Key_H, Qt::Key_H, "&Help"},
        {Qt::Key_H, Qt::Key_A, "&About"},
    };
    for (const Case& c : cases) {
        QAction* action = nullptr;
        // Finds the entry by its text among actions without a submenu. If several match, the last
        // one found is used.
        for (QAction* candidate : form->findChildren<QAction*>())
            if (candidate->text() == QLatin1String(c.text) && !candidate->menu())
                action = candidate;
        ASSERT_NE(action, nullptr) << c.text;
        // Only the route is checked here: the command itself does not run.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        int runs = 0;
        QObject::connect(action, &QAction::triggered, [&] { ++runs; });
        // Alt plus the menu letter opens that menu as the active popup. The entry letter must then
        // trigger its action once and close the popup.
        QTest::keyClick(form.get(), c.menu, Qt::AltModifier);
        QCoreApplication::processEvents();
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr) << c.text;
        QTest::keyClick(menu, c.entry);
        QCoreApplication::processEvents();
        EXPECT_EQ(runs, 1) << c.text;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.text;
        // runs ends with this iteration, so its counter is disconnected before the next case.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    }

    // F10 opens the first menu, the arrow keys the next.
    QTest::keyClick(form.get(), Qt::Key_F10);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&File");
    QTest::keyClick(menu, Qt::Key_Right);
    QCoreApplication::processEvents();
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "&Edit");
    QTest::keyClick(menu, Qt::Key_Escape);
}

TEST_F(MainWindowTest, APanelsCommandsAreReachedByKeysWhenItHasTheFocus)
{
    Start();
    Open(projectFile);
    QApplication::setActiveWindow(form.get());
    TDashboardPanel* panel = Panel(0);
    auto* frame = dynamic_cast<TFakeFrame*>(panel->Frame());
    ASSERT_NE(frame, nullptr);
    panel->setFocus();
    ASSERT_TRUE(panel->hasFocus());

    // Opens the Options menu by Open and presses Entry in it.
    auto choose = [&](QKeyCombination open, Qt::Key entry) {
        bool shown = false;
        QTimer chooser;
        chooser.setInterval(5);
        // Presses Entry in the first active popup and stops polling.
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            if (!menu)
                return;
            chooser.stop();
            shown = true;
            QTest::keyClick(menu, entry);
        });
        chooser.start();
        QTest::keyClick(panel, open.key(), open.keyboardModifiers());
        // The menu opens on a queued call, so it may take more than one pass.
        return QTest::qWaitFor([&] { return shown; }, 2000);
    };
    const QKeyCombination menuKey(Qt::Key_Menu), shiftF10(Qt::ShiftModifier, Qt::Key_F10);
    // The editor run count before the cases, so the edit case checks for exactly one more.
    const int editorRuns = test::EditorRuns;
    HeadlessMessageBoxes().clear();
    // This No answers the delete case's question, so the panel stays and the later cases still
    // find it.
    HeadlessMessageBoxes().queueAnswer(mrNo);
    struct Case {
        QKeyCombination open;
        Qt::Key entry;
        std::function<bool()> done;
        const char* what;
    } cases[] = {
        {menuKey, Qt::Key_E, [&] { return test::EditorRuns == editorRuns + 1; }, "edit"},
        {shiftF10, Qt::Key_D, [&] { return test::TakeMessages() == QStringList{"Delete this dashboard?"}; }, "delete"},
        {menuKey, Qt::Key_P, [&] { return frame->Prints == 1; }, "print"},
        {shiftF10, Qt::Key_X, [&] { return frame->Exports == 1; }, "export"},
        {menuKey, Qt::Key_M, [&] { return panel->IsMaximised(); }, "maximise"},
        {shiftF10, Qt::Key_R, [&] { return !panel->IsMaximised(); }, "restore"},
    };
    // Order matters: the restore case needs the maximise from the case before it.
    for (const Case& c : cases) {
        // A dialog of the case before may have taken the activation away.
        QApplication::setActiveWindow(form.get());
        panel->setFocus();
        EXPECT_TRUE(choose(c.open, c.entry)) << c.what;
        EXPECT_TRUE(c.done()) << c.what;
    }
    EXPECT_EQ(Dashboard().DesktopPanels().size(), 2u);

    // The keys open the menu of the panel that has the focus.
    Panel(1)->setFocus();
    EXPECT_TRUE(choose(menuKey, Qt::Key_M));
    EXPECT_TRUE(Panel(1)->IsMaximised());
    EXPECT_FALSE(panel->IsMaximised());
}

TEST_F(MainWindowTest, PanelsWithoutFrameStayEmptyAndFailuresStayInTheirPanel)
{
    Start();
    QByteArray text = WithCrLf(kProject);
    // Adds an OpenError line to the fake item, and the item reports it in its own panel.
    text.replace("Text = 'one'", "Text = 'one'\r\n      OpenError = 'Table missing'");
    test::WriteBytes(projectFile, text);
    Open(projectFile);

    TDashboardPanel* failing = Panel(0);
    // The failing panel shows the text in its error label, keeps its frame, and raises no message
    // box.
    ASSERT_NE(failing->ErrorLabel(), nullptr);
    EXPECT_EQ(failing->ErrorLabel()->text(), "Table missing");
    EXPECT_NE(failing->Frame(), nullptr);
    EXPECT_TRUE(Boxes().isEmpty());

    TDashboardPanel* unbound = Panel(1);
    // The item without a frame leaves the panel empty and shows no error label. The item is active
    // and has no change handler.
    EXPECT_EQ(unbound->Frame(), nullptr);
    EXPECT_EQ(unbound->ErrorLabel(), nullptr);
    EXPECT_EQ(unbound->CaptionText(), "Second");
    EXPECT_TRUE(unbound->Item()->Active());
    EXPECT_EQ(unbound->Item()->OnChange, nullptr);
}

TEST_F(MainWindowTest, AnEditorThatIsCancelledAddsNothing)
{
    Start();
    test::EditorAnswer = false;
    const int components = Dashboard().ComponentCount();
    // The editor is refused, so there is no panel, no new component, and the dashboard stays
    // unmodified.
    EXPECT_EQ(AddFake(), nullptr);
    EXPECT_EQ(Dashboard().ComponentCount(), components);
    EXPECT_FALSE(Dashboard().Modified());
    // A kind without an editor is not added either.
    EXPECT_EQ(form->AddDashboardItem(test::TUnboundItem::StaticClassInfo()), nullptr);
}

TEST_F(MainWindowTest, LogLinesGoToTheLogWindowUntilTheNextDashboard)
{
    Start();
    // Log lines are joined with newlines in the log window's memo.
    AddLogLine("Sales - Open query");
    AddLogLine("SELECT 1");
    EXPECT_EQ(form->LogForm()->Memo1->toPlainText(), "Sales - Open query\nSELECT 1");
    form->acNew->trigger();
    EXPECT_TRUE(form->LogForm()->Memo1->toPlainText().isEmpty());
    form.reset();
    // Destroying the window leaves LogSink null.
    EXPECT_EQ(LogSink, nullptr);
}

TEST_F(MainWindowTest, AdjustingToA4Proportions)
{
    Start();
    form->resize(900, 700);
    QCoreApplication::processEvents();
    const int width = Dashboard().width();
    form->AdjustHeight();
    QCoreApplication::processEvents();
    // The height becomes the width divided by the ratio, rounded: a width of 700 gives 494.95, so
    // 495. Adjusting the width multiplies back: 495 gives 700.07, so 700.
    EXPECT_EQ(Dashboard().height(), qRound(width / 1.4142857142857144));
    const int height = Dashboard().height();
    form->AdjustWidth();
    QCoreApplication::processEvents();
    EXPECT_EQ(Dashboard().width(), qRound(height * 1.4142857142857144));
}

TEST_F(MainWindowTest, ScreenshotOfTheMainWindowWithPanels)
{
    Start();
    Open(projectFile);
    AddFake("added panel")->move(120, 200);
    HeadlessMessageBoxes().clear();
    Panel(2)->ShowError("Table \"sales\" not found");
    QCoreApplication::processEvents();
    const QImage image = form->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The image is written into the designer folder of the build tree, which must exist for save
    // to succeed.
    const QString file = QStringLiteral(VORNAL_BINARY_DIR) + "/designer/main-window.png";
    EXPECT_TRUE(image.save(file));
}

} // namespace
} // namespace vornal

namespace vornal {
namespace {

// Every .vdash file in the source tree's samples folder must open with at least one panel and save
// to exactly its original bytes. At least one sample must exist.
TEST_F(MainWindowTest, SampleDashboardsOfEveryKindSurviveARoundTrip)
{
    Start();
    const QDir samples(QStringLiteral(VORNAL_SOURCE_DIR) + "/samples");
    const QStringList files = samples.entryList({"*.vdash"}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        const QString original = samples.filePath(name);
        Open(original);
        EXPECT_FALSE(Dashboard().DesktopPanels().empty()) << name.toStdString();
        const QString copy = dir.filePath(name);
        form->SaveFile(copy);
        EXPECT_EQ(test::ReadBytes(copy), test::ReadBytes(original)) << name.toStdString();
    }
}

} // namespace
} // namespace vornal
