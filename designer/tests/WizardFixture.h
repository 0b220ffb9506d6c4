#pragma once
// The wizard tests' fixture: the main window over a small SQLite file named
// "Sales" in the project, message boxes answered by the headless backend,
// file choosers scripted, and wizards driven to a page as a user would.
#include "ConnectionSQLite.h"
#include "DBGridEh.h"
#include "DashboardCanvas.h"
#include "DashboardProject.h"
#include "DesignerTestSupport.h"
#include "FConnectionWizard.h"
#include "FMain.h"
#include "FakeConnection.h"
#include "dsCodeEditor.h"
#include "dsMsgBox.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace vornal::test {

class WizardFixture : public ::testing::Test {
protected:
    // The database's tables; filled in SetUp.
    virtual QString Script() const = 0;

    void SetUp() override
    {
        SetMessageBoxes(nullptr);
        HeadlessMessageBoxes().clear();
        databaseFile = dir.filePath(QStringLiteral("wizard.db"));
        CreateDatabaseFile(databaseFile, Script());
        window = std::make_unique<desktop::TMainForm>(QStringList(), &dialogs);
    }
    void TearDown() override { HeadlessMessageBoxes().clear(); }

    TDashboardProject& Project() { return *window->Dashboard()->Project(); }

    void AddDatabase(const QString& name, const QString& file)
    {
        TDashboardDatabase* database = Project().Databases()->Add();
        database->SetDatabaseName(name);
        database->SetConnectionType(QStringLiteral("TConnectionSQLite"));
        static_cast<TConnectionSQLite*>(database->Connection())->DatabaseName = file;
    }

    // The messages shown since the last call.
    static QStringList Messages() { return TakeMessages(); }

    // A shown wizard of the kind on the SQL page with the text typed.
    template <class TWizard>
    std::unique_ptr<TWizard> OnSQLPage(const QString& sql)
    {
        auto wizard = std::make_unique<TWizard>();
        wizard->show();
        wizard->btnNext->click();
        wizard->btnNext->click();
        EXPECT_EQ(wizard->GetPageNo(), 3);
        wizard->eSQL->setText(sql);
        return wizard;
    }

    // Next until the page is reached (or Next stops moving).
    static void NextTo(TWizardForm& wizard, int page)
    {
        while (wizard.GetPageNo() < page) {
            const int before = wizard.GetPageNo();
            wizard.btnNext->click();
            if (wizard.GetPageNo() == before)
                break;
        }
        EXPECT_EQ(wizard.GetPageNo(), page);
    }
    // Previous until the page is reached.
    static void BackTo(TWizardForm& wizard, int page)
    {
        while (wizard.GetPageNo() > page) {
            const int before = wizard.GetPageNo();
            wizard.btnPrevious->click();
            if (wizard.GetPageNo() == before)
                break;
        }
        EXPECT_EQ(wizard.GetPageNo(), page);
    }

    // The preview grid's cells, row by row, columns joined by "|".
    static QStringList GridRows(desktop::TConnectionWizardForm& wizard)
    {
        QStringList rows;
        auto* model = wizard.DBGridEh1->Model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->CellText(row, column));
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    QTemporaryDir dir;
    QString databaseFile;
    TScriptedFileDialogs dialogs;
    std::unique_ptr<desktop::TMainForm> window;
};

} // namespace vornal::test
