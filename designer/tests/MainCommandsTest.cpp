// The main window's commands driven from their actions: the dialogs answered
// as a user answers them, programs and addresses handed to recorders.
#include "ConnectionSQLite.h"
#include "ConnectionSQLiteFrame.h"
#include "DashboardCanvas.h"
#include "DashboardItem.h"
#include "DashboardPanel.h"
#include "DashboardServerSettings.h"
#include "DesignerTestSupport.h"
#include "FAbout.h"
#include "FDatabases.h"
#include "FDescription.h"
#include "FEditDatabase.h"
#include "FMain.h"
#include "FSelectDashboard.h"
#include "FakeConnection.h"
#include "FServerFolder.h"
#include "TestFolders.h"
#include "dsIniUtils.h"
#include "dsMsgBox.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::desktop {
namespace {

using test::TFakeItem;

// A grid reading the database "Local", which the project lacks, beside a
// fake panel that counts its reloads.
const char* kCommandsProject = R"(object TDashboard
  Left = 0
  Top = 0
  Width = 600
  Height = 400
  PanelWidth = 600
  PanelHeight = 400
  object DashboardProject: TDashboardProject
    Databases = <>
    Variables = <>
  end
  object Dashboard1: TDashboardPanel
    Left = 8
    Top = 8
    Width = 300
    Height = 200
    object Grid1: TDashboardGrid
      Caption = 'Numbers'
      Database = 'Local'
      SQL.Strings = (
        'select id from t')
    end
  end
  object Dashboard2: TDashboardPanel
    Left = 316
    Top = 8
    Width = 250
    Height = 180
    object Item2: TFakeItem
      Caption = 'Counted'
      Text = 'two'
    end
  end
end
)";

// Every test starts with the fakes registered, the fake editor set to answer yes with its run
// count at zero, and the headless message queue empty. The main window is shown with its program
// folder set to a fresh temporary directory. The working directory is saved so TearDown can put it
// back.
class MainCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterFakes();
        test::EditorAnswer = true;
        test::EditorRuns = 0;
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        savedDir = QDir::currentPath();
        window = std::make_unique<TMainForm>(QStringList(), &dialogs);
        // The trailing slash matters: commands join this folder and a file name directly, as the
        // expected messages below show.
        window->ProgramFolder = programs.path() + u'/';
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, then the working directory saved in SetUp is restored, so a
        // directory change made while the window lived does not reach the next test.
        window.reset();
        QDir::setCurrent(savedDir);
        HeadlessMessageBoxes().clear();
    }

    TDashboard& Dashboard() { return *window->Dashboard(); }
    // An executable file in the program folder.
    QString Program(const QString& name)
    {
        const QString path = programs.filePath(name);
        test::WriteBytes(path, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Finds the row of a kind in the registered list by comparing class-info addresses. It returns
    // -1 when the kind is not registered, which leaves the list without a current row.
    static int KindRow(const TClassInfo& kind)
    {
        const auto& kinds = RegisteredItems();
        for (size_t i = 0; i < kinds.size(); ++i)
            if (kinds[i].ItemClass == &kind)
                return int(i);
        return -1;
    }

    test::TestFolders folders;
    QTemporaryDir programs;
    QString savedDir;
    test::TScriptedFileDialogs dialogs;
    std::unique_ptr<TMainForm> window;
};

TEST_F(MainCommandsTest, AddDashboardTakesTheChosenKindAndAddsOnlyWhatTheEditorConfirms)
{
    // ok decides whether the kind list is answered with OK or Cancel, and editorAnswer is what the
    // fake editor returns. A cancelled list never runs the editor. An editor that says no runs
    // once but adds no panel and leaves the dashboard unmodified.
    struct Case {
        const char* name;
        bool ok;
        bool editorAnswer;
        int editorRuns;
        bool added;
    } cases[] = {
        {"editor says yes", true, true, 1, true},
        {"editor says no", true, false, 1, false},
        {"kind list cancelled", false, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->NewDashboard();
        test::EditorAnswer = c.editorAnswer;
        test::EditorRuns = 0;
        test::TWhenModal<TSelectDashboardForm> choose([&](TSelectDashboardForm& form) {
            // Adding a fresh item hides the copy-from field and its label.
            EXPECT_TRUE(form.eCopyFrom->isHidden());
            EXPECT_TRUE(form.lblCopyFrom->isHidden());
            form.ListBox1->setCurrentRow(KindRow(TFakeItem::StaticClassInfo()));
            (c.ok ? form.btnOk : form.btnCancel)->click();
        });
        window->acAddDashboard->trigger();
        ASSERT_TRUE(choose.Driven());
        EXPECT_EQ(test::EditorRuns, c.editorRuns);
        const auto panels = Dashboard().DesktopPanels();
        ASSERT_EQ(panels.size(), c.added ? 1u : 0u);
        EXPECT_EQ(Dashboard().Modified(), c.added);
        if (c.added) {
            EXPECT_NE(dynamic_cast<TFakeItem*>(panels[0]->Item()), nullptr);
            EXPECT_NE(panels[0]->Frame(), nullptr);
        }
        EXPECT_TRUE(test::TakeMessages().isEmpty());
    }
}

TEST_F(MainCommandsTest, DatabasesRefreshTheDashboardOnlyAfterAChange)
{
    const QString project = folders.Path() + QStringLiteral("project.vdash");
    test::WriteBytes(project, QByteArray(kCommandsProject).replace("\n", "\r\n"));
    const QString database = folders.Path() + QStringLiteral("local.db");
    test::CreateDatabaseFile(database, QStringLiteral("create table t (id integer); insert into t values (1);"));
    window->OpenFile(project, false);
    // Opening reports the missing database; those messages are dropped so the check at the end
    // sees only what the dialogs cause.
    test::TakeMessages();
    TDashboardPanel* grid = Dashboard().DesktopPanels().at(0);
    auto* counted = static_cast<TFakeItem*>(Dashboard().DesktopPanels().at(1)->Item());
    ASSERT_NE(grid->ErrorLabel(), nullptr);
    EXPECT_EQ(grid->ErrorLabel()->text(), "Can't find database \"Local\".");

    // Closed without a change: nothing reloads.
    const int opensBefore = counted->Opens;
    test::TWhenModal<TDatabasesForm> unchanged([](TDatabasesForm& form) { form.btnClose->click(); });
    window->acDatabases->trigger();
    ASSERT_TRUE(unchanged.Driven());
    // A databases list closed without a change reloads nothing: the counted item's Opens stays the
    // same and the grid keeps its error.
    EXPECT_EQ(counted->Opens, opensBefore);
    EXPECT_NE(grid->ErrorLabel(), nullptr);

    // The database the grid names, added through the list: every item reloads.
    std::unique_ptr<test::TWhenModal<TDatabaseEditForm>> add;
    test::TWhenModal<TDatabasesForm> list([&](TDatabasesForm& form) {
        EXPECT_EQ(form.ImageList1.size(), 1);
        add = std::make_unique<test::TWhenModal<TDatabaseEditForm>>([&](TDatabaseEditForm& dialog) {
            dialog.eName->setText(QStringLiteral("Local"));
            const int index = dialog.eConnectionType->findData(QStringLiteral("TConnectionSQLite"));
            dialog.eConnectionType->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which only a user's choice does, so the
            // test emits it itself. The SQLite frame looked up next is expected to follow that
            // signal.
            emit dialog.eConnectionType->activated(index);
            auto* frame = dynamic_cast<TConnectionSQLiteFrame*>(dialog.PanelContent());
            ASSERT_NE(frame, nullptr);
            frame->eDatabaseName->setText(database);
            dialog.btnOk->click();
        });
        form.btnAdd->click();
        form.btnClose->click();
    });
    window->acDatabases->trigger();
    ASSERT_TRUE(list.Driven());
    ASSERT_TRUE(add && add->Driven());
    // After the change every item reloads: Opens grows, and the grid, now finding Local, drops its
    // error label.
    EXPECT_GT(counted->Opens, opensBefore);
    EXPECT_EQ(grid->ErrorLabel(), nullptr);
    EXPECT_TRUE(test::TakeMessages().isEmpty());
}

TEST_F(MainCommandsTest, DescriptionChangesOnlyOnOk)
{
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        window->NewDashboard();
        // Set directly, the description is expected not to mark the dashboard modified, since the
        // Cancel run checks that Modified() is false.
        Dashboard().SetDescription(QStringLiteral("Old"));
        test::TWhenModal<TDescriptionForm> edit([&](TDescriptionForm& form) {
            EXPECT_EQ(form.eDescription->text(), "Old");
            form.eDescription->setText(QStringLiteral("Sales by region"));
            (ok ? form.btnOk : form.btnCancel)->click();
        });
        window->acDescription->trigger();
        ASSERT_TRUE(edit.Driven());
        EXPECT_EQ(Dashboard().Description(), ok ? "Sales by region" : "Old");
        EXPECT_EQ(Dashboard().Modified(), ok);
    }
}

TEST_F(MainCommandsTest, ServerSettingsWriteFolderAndPortOnlyOnOk)
{
    const QString file = GetServerSettingsFileName();
    const QByteArray before = test::ReadBytes(file);
    const QString shownFolder = GetServerFolder();
    // Cancel runs before OK, and both runs expect the original folder and port 8080 in the form.
    // That holds only because the cancelled run wrote nothing.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        test::TWhenModal<TServerFolderForm> edit([&](TServerFolderForm& form) {
            EXPECT_EQ(form.eDir->text(), shownFolder);
            EXPECT_EQ(form.ePort->text(), "8080");
            form.eDir->setText(QStringLiteral("/srv/dash/"));
            form.ePort->setText(QStringLiteral("8181"));
            (ok ? form.btnOk : form.btnCancel)->click();
        });
        window->acServerSettings->trigger();
        ASSERT_TRUE(edit.Driven());
        if (!ok) {
            // Cancel leaves the settings file byte for byte as it was.
            EXPECT_EQ(test::ReadBytes(file), before);
            continue;
        }
        EXPECT_EQ(ReadIniString(file, "Settings", "ServerFolder", {}), "/srv/dash/");
        EXPECT_EQ(ReadIniString(file, "Settings", "ServerPort", {}), "8181");
        // GetServerPort reads the saved port back as a number.
        EXPECT_EQ(GetServerPort(), 8181);
    }
    EXPECT_TRUE(test::TakeMessages().isEmpty());
}

TEST_F(MainCommandsTest, ProgramsAndHelpBesideTheDesignerAreHandedOverAsRecorded)
{
    test::TRecordingStarter starter;
    test::TRecordingOpener opener;
    const QString folder = programs.path() + u'/';

    // Nothing there yet: each command names what it misses.
    window->acStartServer->trigger();
    window->acService->trigger();
    window->acHelp->trigger();
    EXPECT_EQ(test::TakeMessages(), (QStringList{"Cannot start " + folder + "VornalDashboardWeb.",
                                       "Cannot start " + folder + "VornalDashboardSrv.",
                                       "Help file " + folder + "help/index.html not found."}));
    EXPECT_TRUE(starter.Calls.isEmpty());
    EXPECT_TRUE(opener.Opened.isEmpty());

    const QString web = Program(QStringLiteral("VornalDashboardWeb"));
    const QString server = Program(QStringLiteral("VornalDashboardSrv"));
    QDir(programs.path()).mkdir(QStringLiteral("help"));
    test::WriteBytes(folder + "help/index.html", "<html></html>");

    window->acStartServer->trigger();
    ASSERT_EQ(starter.Calls.size(), 1);
    EXPECT_EQ(starter.Calls[0].Program, web);
    EXPECT_TRUE(starter.Calls[0].Arguments.isEmpty());

    // The service keeps the folders the designer's settings name.
    starter.RunOutput = QStringLiteral("Installed and started vornal-dashboard.service.");
    // Installing the service runs pkexec with /usr/bin/env in front, passing on both VORNAL
    // variables, then the server program and /install. The output of the run is shown as a
    // message.
    window->acService->trigger();
    ASSERT_EQ(starter.Calls.size(), 2);
    EXPECT_EQ(starter.Calls[1].Program, "pkexec");
    EXPECT_EQ(starter.Calls[1].Arguments,
              (QStringList{"/usr/bin/env", "VORNAL_COMMON_APPDATA=" + qEnvironmentVariable("VORNAL_COMMON_APPDATA"),
                           "VORNAL_DOCUMENTS=" + qEnvironmentVariable("VORNAL_DOCUMENTS"), server, "/install"}));
    EXPECT_EQ(test::TakeMessages(), QStringList{"Installed and started vornal-dashboard.service."});
    {
        // With both variables emptied inside this block, the env prefix is dropped and pkexec gets
        // only the server and /install. A failing exit code still shows the run's output, while
        // exit code -1 with no output reports that pkexec could not be started.
        test::ScopedEnv common("VORNAL_COMMON_APPDATA", QByteArray());
        test::ScopedEnv documents("VORNAL_DOCUMENTS", QByteArray());
        starter.RunExitCode = 1;
        starter.RunOutput = QStringLiteral("VornalDashboardSrv: /install must run as root.");
        window->acService->trigger();
        ASSERT_EQ(starter.Calls.size(), 3);
        EXPECT_EQ(starter.Calls[2].Arguments, (QStringList{server, "/install"}));
        EXPECT_EQ(test::TakeMessages(), QStringList{"VornalDashboardSrv: /install must run as root."});
        starter.RunExitCode = -1;
        starter.RunOutput.clear();
        window->acService->trigger();
        EXPECT_EQ(test::TakeMessages(), QStringList{"Cannot start pkexec."});
    }

    window->acHelp->trigger();
    // Help opens as a local file URL through the opener, not the starter.
    EXPECT_EQ(opener.Opened, QList<QUrl>{QUrl::fromLocalFile(folder + "help/index.html")});

    // A program that is there but does not start.
    starter.Starts = false;
    // A program that exists but fails to start gets the same wording as a missing one, naming its
    // full path.
    window->acStartServer->trigger();
    EXPECT_EQ(test::TakeMessages(), QStringList{"Cannot start " + web + "."});
}

TEST_F(MainCommandsTest, AboutShowsTheProductTheSupportLineAndTheDonationLine)
{
    // The About box is checked for its title, both lines and its link, then closed with OK;
    // Driven() confirms it was shown.
    test::TWhenModal<TAboutForm> about([](TAboutForm& form) {
        EXPECT_EQ(form.windowTitle(), "About Vornal Dashboard");
        EXPECT_EQ(form.lblLine1->text(), "Support software developers and donate.");
        EXPECT_EQ(form.lblLine2->text(), DonationLine());
        EXPECT_EQ(form.LinkUrl(), QUrl(ProductPage()));
        form.btnOk->click();
    });
    window->acAbout->trigger();
    EXPECT_TRUE(about.Driven());
}

} // namespace
} // namespace vornal::desktop
