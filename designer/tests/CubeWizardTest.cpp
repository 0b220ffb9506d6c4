// The cube wizard: the file choosers, the ETL controls that follow "Rebuild
// cube", and page 3 showing a cube the OLAP tool built, or staying on page 2
// with the message of a cube that cannot be opened; and the cube item's
// editor, which keeps the ETL file and the view the user left alone.
#include "DashboardCube.h"
#include "FWizardCube.h"
#include "ItemEditors.h"
#include "CubeLoading.h"
#include "CubeTempFiles.h"
#include "OlapPivot.h"
#include "OlapTool.h"
#include "ScopedEnv.h"
#include "WizardFixture.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

namespace vornal::desktop {
namespace {

class CubeWizard : public test::WizardFixture {
protected:
    QString Script() const override
    {
        // The North rows add up to 10.5 + 1200 = 1210.5, which the pivot shows as "1,210.50".
        return QStringLiteral("create table facts (region text, year integer, amount real);"
                              "insert into facts values ('North', 2023, 10.5), ('North', 2024, 1200),"
                              " ('South', 2024, 7.25);");
    }
    // cube.volap, the ETL file that builds cube.cube from the facts.
    QString WriteEtl()
    {
        const QString etl = dir.filePath("cube.volap");
        QFile file(etl);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The ETL file names the database by its file name only, and asks for cube.cube built from
        // three facts, with Region down the rows, Year across the columns and Amount summed.
        file.write(QStringLiteral("[Cube]\nName=Facts\nFile=cube.cube\nRows=Region\nColumns=Year\n"
                                  "[Source]\nDatabase=%1\nSQL=SELECT region, year, amount FROM facts\n"
                                  "[Dimensions]\nRegion=region\nYear=year\n[Measures]\nAmount=amount,Sum\n")
                       .arg(QFileInfo(databaseFile).fileName())
                       .toUtf8());
        file.close();
        return etl;
    }
    // cube.cube built by the OLAP tool from the facts.
    QString BuildCube()
    {
        olap::RunOlapTool(QStringLiteral(VORNAL_OLAP_TOOL_PATH), WriteEtl(), 60);
        return dir.filePath("cube.cube");
    }
    std::unique_ptr<TCubeWizardForm> OnParameters()
    {
        // One Next brings the wizard to page 2, where the cube file, "Rebuild cube" and ETL
        // controls are.
        auto wizard = std::make_unique<TCubeWizardForm>(nullptr, &dialogs);
        wizard->show();
        wizard->btnNext->click();
        EXPECT_EQ(wizard->GetPageNo(), 2);
        return wizard;
    }
    // Sets VORNAL_OLAP_TOOL to the built tool for as long as the fixture lives.
    test::ScopedEnv tool_{"VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH};
};

TEST_F(CubeWizard, ChoosersFillTheirEditsAndRebuildEnablesTheEtlFile)
{
    auto wizard = OnParameters();
    EXPECT_EQ(wizard->windowTitle(), "Cube wizard (step 2 of 3)");
    EXPECT_FALSE(wizard->eEtl->isEnabled());
    EXPECT_FALSE(wizard->Button2->isEnabled());
    wizard->eRebuild->setChecked(true);
    EXPECT_TRUE(wizard->eEtl->isEnabled());
    EXPECT_TRUE(wizard->Button2->isEnabled());

    // The answers are used in order by Button1, Button2 and Button2. The empty answer stands for a
    // cancelled chooser, and the ETL edit must keep its text.
    for (const char* answer : {"/data/sales.cube", "", "/data/sales.volap"})
        dialogs.OpenAnswers.enqueue(QString::fromLatin1(answer));
    wizard->Button1->click();
    EXPECT_EQ(wizard->eCube->text(), "/data/sales.cube");
    wizard->Button2->click();
    EXPECT_EQ(wizard->eEtl->text(), "") << "a cancelled chooser changes nothing";
    wizard->Button2->click();
    EXPECT_EQ(wizard->eEtl->text(), "/data/sales.volap");
    EXPECT_EQ(dialogs.Asked, 3);
    // Unticking disables the ETL edit but keeps its text.
    wizard->eRebuild->setChecked(false);
    EXPECT_FALSE(wizard->eEtl->isEnabled());
    EXPECT_EQ(wizard->eEtl->text(), "/data/sales.volap");
}

TEST_F(CubeWizard, PageThreeShowsTheCubeOrPageTwoKeepsItsMessage)
{
    const QString cube = BuildCube();
    auto wizard = OnParameters();
    EXPECT_EQ(wizard->lblInfo->text(), " Select cube");
    wizard->eCube->setText(dir.filePath("missing.cube"));
    // A missing cube keeps the wizard on page 2, with exactly one message, and that message names
    // the file.
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetPageNo(), 2);
    const QStringList messages = Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("missing.cube")) << messages[0].toStdString();

    wizard->eCube->setText(cube);
    wizard->btnNext->click();
    ASSERT_EQ(wizard->GetPageNo(), 3);
    EXPECT_EQ(wizard->lblInfo->text(), " Define cube view");
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(wizard->Cube1->Control().Active());
    ASSERT_NE(wizard->Cube1->Control().Cube(), nullptr);
    EXPECT_EQ(wizard->Cube1->Control().Cube()->name, "Facts");
    const QTableWidget* grid = wizard->Cube1->Grid();
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->item(r, c))
                cells << grid->item(r, c)->text();
    EXPECT_TRUE(cells.contains("North"));
    EXPECT_TRUE(cells.contains("1,210.50")) << "the North total";

    // Back and on to a cube that is gone: page 2 again, and the pivot emptied.
    wizard->btnPrevious->click();
    QFile::remove(cube);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetPageNo(), 2);
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_EQ(wizard->Cube1->Control().Cube(), nullptr);
}

TEST_F(CubeWizard, RebuildCubeBuildsAMissingCubeFromTheEtlFile)
{
    const QString etl = WriteEtl();
    const QString cube = dir.filePath("cube.cube");
    ASSERT_FALSE(QFile::exists(cube));
    auto wizard = OnParameters();
    wizard->eCube->setText(cube);
    wizard->eRebuild->setChecked(true);
    wizard->eEtl->setText(etl);
    // With "Rebuild cube" ticked and no cube on disk, Next runs the tool on the ETL file before
    // opening the cube.
    wizard->btnNext->click();
    EXPECT_TRUE(Messages().isEmpty());
    ASSERT_EQ(wizard->GetPageNo(), 3);
    EXPECT_TRUE(QFile::exists(cube));
    ASSERT_NE(wizard->Cube1->Control().Cube(), nullptr);
    QStringList buttons;
    for (const QToolButton* button : wizard->Cube1->findChildren<QToolButton*>())
        buttons << button->text();
    // The buttons follow the ETL file: Region on the rows, Year on the columns, then the measure
    // Amount.
    EXPECT_EQ(buttons, QStringList({"Region (rows)", "Year (columns)", "Amount"}));

    // Unticked, the ETL file is left alone and a missing cube is refused.
    wizard->btnPrevious->click();
    QFile::remove(cube);
    wizard->eRebuild->setChecked(false);
    wizard->btnNext->click();
    EXPECT_EQ(wizard->GetPageNo(), 2);
    EXPECT_EQ(Messages().size(), 1);
    EXPECT_FALSE(QFile::exists(cube));
}

TEST_F(CubeWizard, TheEditorKeepsTheEtlFileAndTheViewUnlessTheUserDropsThem)
{
    const QString cube = BuildCube();
    // A view of its own: years down, regions across, no totals.
    QStringList savedView;
    {
        // The saved view swaps rows and columns and turns totals off, so it differs from the
        // cube's default layout, and a kept view can be told apart from a fresh one.
        TOlapPivot pivot;
        olap::LoadCube(pivot.Control(), {cube, QString(), {}, 0});
        olap::PivotLayout layout = pivot.Control().Layout();
        std::swap(layout.rows, layout.columns);
        layout.totals = false;
        pivot.Control().SetLayout(layout);
        savedView = pivot.Control().SaveViewLines();
    }
    ASSERT_FALSE(savedView.isEmpty());

    struct Case {
        const char* change;
        std::function<void(TCubeWizardForm&)> onPageThree;
        QString etlFile;
        bool keepsView;
    };
    const QString etl = dir.filePath("cube.volap");
    // Each case starts from an item with a cube, an ETL file and the saved view. Unticking
    // "Rebuild cube" drops the ETL file; unticking "Save view" clears the view.
    const Case cases[] = {
        {"nothing", [](TCubeWizardForm&) {}, etl, true},
        {"rebuild off", [](TCubeWizardForm& w) { w.eRebuild->setChecked(false); }, QString(), true},
        {"save view off", [](TCubeWizardForm& w) { w.cbSaveView->setChecked(false); }, etl, false},
    };
    for (const Case& c : cases) {
        TDashboardCube item;
        item.SetCube(cube);
        item.SetEtlFile(etl);
        item.View()->SetStrings(savedView);
        QStringList shownView;
        // ShowModal is replaced so the test drives the dialog itself: two Next clicks reach page 3
        // and a third finishes. Its result becomes EditCube's answer.
        window->Editors()->ShowModal = [&](QDialog& dialog) {
            auto& wizard = dynamic_cast<TCubeWizardForm&>(dialog);
            EXPECT_TRUE(wizard.eRebuild->isChecked()) << c.change;
            EXPECT_EQ(wizard.eEtl->text(), etl) << c.change;
            EXPECT_TRUE(wizard.cbSaveView->isChecked()) << c.change;
            wizard.show();
            wizard.btnNext->click();
            wizard.btnNext->click();
            EXPECT_EQ(wizard.GetPageNo(), 3) << c.change;
            shownView = wizard.Cube1->Control().SaveViewLines();
            c.onPageThree(wizard);
            wizard.btnNext->click();
            return wizard.result();
        };
        EXPECT_TRUE(window->Editors()->EditCube(&item)) << c.change;
        EXPECT_EQ(shownView, savedView) << c.change << ": the pivot opens with the saved view";
        EXPECT_EQ(item.EtlFile(), c.etlFile) << c.change;
        EXPECT_EQ(item.View()->ToStringList(), c.keepsView ? savedView : QStringList()) << c.change;
    }

    // A new item whose view the user saves: the pivot's lines.
    TDashboardCube fresh;
    QStringList pivotView;
    // On a new item neither box starts ticked. The user ticks "Save view" on page 3, and the item
    // must take the pivot's view lines.
    window->Editors()->ShowModal = [&](QDialog& dialog) {
        auto& wizard = dynamic_cast<TCubeWizardForm&>(dialog);
        EXPECT_FALSE(wizard.eRebuild->isChecked());
        EXPECT_FALSE(wizard.cbSaveView->isChecked());
        wizard.show();
        wizard.btnNext->click();
        wizard.eCube->setText(cube);
        wizard.btnNext->click();
        wizard.cbSaveView->setChecked(true);
        pivotView = wizard.Cube1->Control().SaveViewLines();
        wizard.btnNext->click();
        return wizard.result();
    };
    EXPECT_TRUE(window->Editors()->EditCube(&fresh));
    EXPECT_FALSE(pivotView.isEmpty());
    EXPECT_EQ(fresh.View()->ToStringList(), pivotView);
    EXPECT_EQ(fresh.Cube(), cube);
    EXPECT_EQ(fresh.EtlFile(), QString());
    // After editing, no file matching cub* may remain in the cube temp folder.
    EXPECT_TRUE(QDir(olap::CubeTempFolder()).entryList({"cub*"}, QDir::Files).isEmpty()) << "no view file left";
}

} // namespace
} // namespace vornal::desktop
