// Every wizard and dialog of the designer as a keyboard user meets it, page by
// page: each mnemonic letter acts once in its window and Tab goes through the
// settings from top to bottom.
#include "ConnectionTXT.h"
#include "FCalculatedField.h"
#include "FDatabases.h"
#include "FDescription.h"
#include "FEditSeries.h"
#include "FEditUser.h"
#include "FLoginPrompt.h"
#include "FSelectDashboard.h"
#include "FServerFolder.h"
#include "FUsers.h"
#include "FVariables.h"
#include "FEditDatabase.h"
#include "FEditVariable.h"
#include "FTxtWizard.h"
#include "FTxtWizardAdvanced.h"
#include "FWizardBar.h"
#include "FWizardChart.h"
#include "FWizardCompare4.h"
#include "FWizardCube.h"
#include "FWizardFilter.h"
#include "FWizardGauge.h"
#include "FWizardGrid.h"
#include "FWizardPie.h"
#include "FWizardText.h"
#include "FWizardUrl.h"
#include "FXmlWizard.h"
#include "FXmlWizardAdvanced.h"
#include "ItemWizardFixture.h"
#include "KeyboardReach.h"
#include "dsExprEditor.h"

#include <QComboBox>
#include <QTreeView>
#include <QFile>
#include <QTabWidget>

#include <functional>

namespace vornal::desktop {
namespace {

// Faults from every window are gathered and asserted once at the end, so a run lists them all.
class KeyboardReach : public test::ItemWizardFixture {
protected:
    // The faults of the window as shown now, under the name of the case.
    void Check(QWidget& window, const QString& where)
    {
        for (const QString& fault : test::KeyboardFaults(window))
            faults.append(where + QStringLiteral(": ") + fault);
    }
    // The wizard shown and checked on each page in turn; SQL typed on the SQL page.
    void CheckPages(TWizardForm& wizard, const QString& name)
    {
        // After a click, page is set to one below the new page number so that ++page equals it; a
        // jump from page 2 to 4 gives page 3, then 4.
        wizard.show();
        for (int page = 1;; ++page) {
            Check(wizard, QStringLiteral("%1 page %2").arg(name).arg(page));
            // Connection wizards get the SQL on page 3 so later pages have the columns of t.
            if (auto* items = dynamic_cast<TConnectionWizardForm*>(&wizard); items && page == 3)
                items->eSQL->setText(QStringLiteral("select * from t order by id"));
            // The last page is checked but Finish is not pressed.
            if (wizard.btnNext->text().contains(QStringLiteral("Finish")))
                break;
            wizard.btnNext->click();
            // An unchanged page number means the wizard refused to go on, so the loop ends instead
            // of repeating forever.
            if (wizard.GetPageNo() == page)
                break;
            page = wizard.GetPageNo() - 1;
        }
    }
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        // A fatal assertion in this helper returns only from Write, not from the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList faults;
};

TEST_F(KeyboardReach, EachMnemonicActsOnceAndTabGoesDownTheSettings)
{
    const std::pair<const char*, std::function<std::unique_ptr<TWizardForm>()>> wizards[] = {
        {"bar", [] { return std::make_unique<TBarWizardForm>(); }},
        {"chart", [] { return std::make_unique<TChartWizardForm>(); }},
        {"compare", [] { return std::make_unique<TCompare4WizardForm>(); }},
        {"cube", [] { return std::make_unique<TCubeWizardForm>(); }},
        {"filter", [] { return std::make_unique<TFilterWizardForm>(); }},
        {"gauge", [] { return std::make_unique<TGaugeWizardForm>(); }},
        {"grid", [] { return std::make_unique<TGridWizardForm>(); }},
        {"pie", [] { return std::make_unique<TPieWizardForm>(); }},
        {"text", [] { return std::make_unique<TTextWizardForm>(); }},
        {"url", [] { return std::make_unique<TUrlWizardForm>(); }},
    };
    // make() returns a temporary that lives until CheckPages returns, then the wizard is
    // destroyed.
    for (const auto& [name, make] : wizards)
        CheckPages(*make(), QString::fromLatin1(name));

    // One file separated by semicolons and one in fixed columns, so the import wizard is checked
    // on both.
    Write("delimited.txt", "x;2;3.5\r\ny;5;6.25\r\n");
    Write("fixed.txt", "Code Name   Qty\r\nA1   Apple    3\r\n");
    for (const char* file : {"delimited.txt", "fixed.txt"}) {
        TTxtImportWizardForm wizard;
        wizard.FileName = dir.filePath(QString::fromLatin1(file));
        CheckPages(wizard, QStringLiteral("text import of ") + QString::fromLatin1(file));
    }
    Write("people.xml", "<list><person><name>Ann</name></person></list>");
    {
        TXmlImportWizardForm wizard;
        // The file is loaded and the list/person node, child 0 of the first root item, is selected
        // before the pages are walked.
        wizard.LoadFile(dir.filePath(QStringLiteral("people.xml")));
        const QAbstractItemModel& tree = *wizard.TreeView1->model();
        wizard.TreeView1->setCurrentIndex(tree.index(0, 0, tree.index(0, 0))); // list/person
        CheckPages(wizard, QStringLiteral("XML import"));
    }
    // Dialogs are built once each; only the first QTabWidget found is stepped through tab by tab,
    // and a dialog without one is checked once.
    const std::pair<const char*, std::function<std::unique_ptr<QDialog>()>> forms[] = {
        {"text advanced settings", [] { return std::make_unique<TTxtImportWizardAdvancedForm>(); }},
        {"XML advanced settings", [] { return std::make_unique<TXmlImportWizardAdvancedForm>(); }},
        {"expression editor", [] { return std::make_unique<TExprEditorForm>(); }},
        {"variable", [this] { return std::make_unique<TEditVariableForm>(Project().Environment(), Project().Variables()); }},
        {"calculated field", [this] { return std::make_unique<TCalculatedFieldForm>(Project().Environment(), nullptr); }},
        {"databases", [this] { return std::make_unique<TDatabasesForm>(&Project()); }},
        {"variables", [this] { return std::make_unique<TVariablesForm>(&Project()); }},
        {"users", [this] { return std::make_unique<TUsersForm>(dir.filePath(QStringLiteral("users.ini"))); }},
        {"user", [this] { return std::make_unique<TEditUsersForm>(&dialogs); }},
        {"server settings", [] { return std::make_unique<TServerFolderForm>(); }},
        {"description", [] { return std::make_unique<TDescriptionForm>(); }},
        {"kind of panel", [] { return std::make_unique<TSelectDashboardForm>(); }},
        {"series", [] { return std::make_unique<TEditSeriesForm>(); }},
        {"login", [] { return std::make_unique<TLoginPrompt>(); }},
    };
    for (const auto& [name, make] : forms) {
        std::unique_ptr<QDialog> dialog = make();
        dialog->show();
        auto* tabs = dialog->findChild<QTabWidget*>();
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            Check(*dialog, QStringLiteral("%1 tab %2").arg(QString::fromLatin1(name)).arg(page + 1));
        }
    }

    // The database form is checked with no type chosen, then once per connection type, chosen by
    // the item's data.
    TDatabaseEditForm database(&Project());
    database.show();
    Check(database, QStringLiteral("database without a type"));
    for (int i = 0; i < database.eConnectionType->count(); ++i) {
        database.SelectConnectionType(database.eConnectionType->itemData(i).toString());
        Check(database, QStringLiteral("database of ") + database.eConnectionType->itemText(i));
    }
    // All faults are reported together, one per line.
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

} // namespace
} // namespace vornal::desktop
