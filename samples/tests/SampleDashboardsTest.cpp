// The sample dashboards as the web server reads them: strictly, with the
// server's own registrations, from the built server folder. The browser tests
// rely on the panels, items and variables checked here.
#include "DashboardDataset.h"
#include "DashboardFile.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "DashboardServerSettings.h"
#include "DashboardVariables.h"
#include "FileText.h"
#include "IniFile.h"
#include "QueryDataSet.h"
#include "ServerController.h"
#include "VornalDatabaseConnection.h"
#include "WebDashboards.h"
#include "dsDfmUtils.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

using namespace vornal;

// The source folder holds the files as the designer writes them, while the built server folder
// holds the copies that the tests read.
const QString kSourceFolder = QStringLiteral(VORNAL_SOURCE_DIR "/samples/");
const QString kServerFolder = QStringLiteral(VORNAL_BINARY_DIR "/samples/Samples/");

QStringList SampleFiles()
{
    // Sorting by name keeps the order of files, and so of failures, stable.
    return QDir(kSourceFolder).entryList({QStringLiteral("*.vdash")}, QDir::Files, QDir::Name);
}

// Points the shared settings file's server folder at the built samples while
// it lives.
class SamplesServerFolder {
public:
    // The constructor records both the old value and whether the variable was set at all, so the
    // destructor can tell an unset variable from an empty one.
    SamplesServerFolder() : old_(qgetenv("VORNAL_COMMON_APPDATA")), had_(qEnvironmentVariableIsSet("VORNAL_COMMON_APPDATA"))
    {
        // The variable is set before GetServerSettingsFileName is called below, so the settings
        // file is written inside the temporary folder.
        qputenv("VORNAL_COMMON_APPDATA", appData_.path().toLocal8Bit());
        QDir().mkpath(appData_.path() + QStringLiteral("/VornalDashboard"));
        IniFile(GetServerSettingsFileName()).writeString(QStringLiteral("Settings"), QStringLiteral("ServerFolder"), kServerFolder);
    }
    // Restores the environment exactly as it was; QTemporaryDir then deletes the temporary folder
    // along with this object.
    ~SamplesServerFolder()
    {
        if (had_)
            qputenv("VORNAL_COMMON_APPDATA", old_);
        else
            qunsetenv("VORNAL_COMMON_APPDATA");
    }

private:
    QTemporaryDir appData_;
    QByteArray old_;
    bool had_;
};

// Every panel opened its item, and every query item has rows.
void ExpectEveryItemShowsData(const web::TDashboard& dashboard)
{
    // An ASSERT failure here only leaves this helper, so the remaining panels go unchecked while
    // the calling test carries on.
    for (const TDashboardPanelBase* panel : dashboard.Panels()) {
        SCOPED_TRACE(panel->Name().toStdString());
        EXPECT_EQ(panel->OpenError().toStdString(), "");
        if (auto* query = dynamic_cast<TDashboardDataset*>(panel->Item())) {
            ASSERT_NE(query->DataSet(), nullptr);
            EXPECT_GT(query->DataSet()->RecordCount(), 0);
        }
    }
}

class SampleDashboards : public ::testing::Test {
protected:
    // Runs once for the suite, before any test reads a file, so the server's classes are known to
    // the reader.
    static void SetUpTestSuite() { web::RegisterWebServerClasses(); }

    void SetUp() override
    {
        // Without the SQLite connection the tests are skipped rather than failed.
        if (!RegisteredConnections().contains(QStringLiteral("TConnectionSQLite")))
            GTEST_SKIP() << "the web server registers no SQLite driver yet";
    }

    // The file of the built server folder, read strictly into a web dashboard.
    static std::unique_ptr<web::TDashboard> Read(const QString& file)
    {
        auto dashboard = std::make_unique<web::TDashboard>();
        // A strict read can throw Exception; the first test catches it for each file, while the
        // other tests let it end the test.
        ReadDashboardFile(*dashboard, kServerFolder + file, TProjectReading::Strict);
        // EXPECT rather than ASSERT, so the dashboard is still returned and the caller decides
        // what to do next.
        EXPECT_TRUE(dashboard->AdoptProject()) << file.toStdString() << " holds no project";
        return dashboard;
    }
};

TEST_F(SampleDashboards, ReadStrictlyAndAsTheDesignerWritesThem)
{
    // Exactly three sample files are expected; adding or removing one makes this test fail.
    ASSERT_EQ(SampleFiles().size(), 3);
    for (const QString& file : SampleFiles()) {
        SCOPED_TRACE(file.toStdString());
        std::unique_ptr<web::TDashboard> dashboard;
        try {
            dashboard = Read(file);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        EXPECT_FALSE(dashboard->Description().isEmpty());
        // What the writer makes of the tree read is the file, line for line.
        const QStringList written = ComponentToStrings(*dashboard);
        const QStringList lines = ReadFileLines(kSourceFolder + file);
        // Runs to the longer of the two lists, and value(i) gives an empty string past the end, so
        // an extra or a missing line also shows up as a mismatch. Only the first differing line is
        // reported for each file.
        for (qsizetype i = 0; i < std::max(written.size(), lines.size()); ++i)
            if (written.value(i) != lines.value(i)) {
                ADD_FAILURE() << "line " << i + 1 << " is \"" << lines.value(i).toStdString() << "\", written as \""
                              << written.value(i).toStdString() << "\"";
                break;
            }
    }
}

// Gathers the distinct item classes used across all samples and compares them, sorted and joined
// with spaces, to the registered item classes. Both a kind that no sample uses and an unregistered
// class therefore show up in the failure text.
TEST_F(SampleDashboards, ShowEveryItemKind)
{
    QStringList shown;
    for (const QString& file : SampleFiles()) {
        const auto dashboard = Read(file);
        for (const TDashboardPanelBase* panel : dashboard->Panels())
            if (panel->Item() && !shown.contains(panel->Item()->ClassName()))
                shown << panel->Item()->ClassName();
    }
    QStringList kinds;
    for (const TRegisteredDashboardItem& kind : RegisteredItems())
        kinds << kind.ItemClass->name;
    shown.sort();
    kinds.sort();
    EXPECT_EQ(shown.join(u' ').toStdString(), kinds.join(u' ').toStdString());
}

TEST_F(SampleDashboards, HoldThePanelsAndVariablesTheBrowserTestsUse)
{
    const struct {
        const char* file;
        QStringList panels; // "panel item class", in panel order
        QStringList variables; // "name type" of the prompted variables, in list order
    } cases[] = {
        {"SalesOverview.vdash",
         {"Dashboard1 SalesFilter TDashboardFilter", "Dashboard2 KeyFigures TDashboardText",
          "Dashboard3 TargetGauge TDashboardGauge", "Dashboard4 RevenueByMonth TDashboardLine",
          "Dashboard5 RevenueByCategory TDashboardBar", "Dashboard6 HalfYears TDashboardCompare4"},
         {"SalesYear vtInteger", "Region vtString"}},
        {"Regions.vdash",
         {"Dashboard1 RegionFilter TDashboardFilter", "Dashboard2 RevenueByRegion TDashboardHBar",
          "Dashboard3 RegionShare TDashboardPie", "Dashboard4 LatestOrders TDashboardGrid",
          "Dashboard5 RegionNote TDashboardText", "Dashboard6 RegionCube TDashboardCube"},
         {"SalesYear vtInteger", "FromDate vtDate", "Region vtString"}},
        {"Products.vdash",
         {"Dashboard1 ProductFilter TDashboardFilter", "Dashboard2 TopProducts TDashboardGrid",
          "Dashboard3 CategoryShare TDashboardPie", "Dashboard4 CategoryYears TDashboardBar",
          "Dashboard5 QuantityByMonth TDashboardLine", "Dashboard6 BestSeller TDashboardText"},
         {"SalesYear vtInteger", "Category vtString", "TopCount vtInteger"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto dashboard = Read(QString::fromLatin1(c.file));
        QStringList panels;
        for (const TDashboardPanelBase* panel : dashboard->Panels())
            panels << panel->Name() + u' ' + (panel->Item() ? panel->Item()->Name() + u' ' + panel->Item()->ClassName()
                                                          : QStringLiteral("(no item)"));
        EXPECT_EQ(panels, c.panels);
        QStringList variables;
        const TDashboardVariables* list = dashboard->Project()->Variables();
        for (int i = 0; i < list->Count(); ++i)
            if (list->Items(i)->Prompt())
                variables << list->Items(i)->VarName() + u' ' + VariableTypeInfo.Name(list->Items(i)->VarType());
        EXPECT_EQ(variables, c.variables);
    }
}

// Opens each dashboard with no messages and checks that it shows data. Then it sets each prompted
// variable to each of its allowed values in turn and checks the data again. The values build on
// each other: a variable keeps its last value while the next variable is tried.
TEST_F(SampleDashboards, ShowDataForEveryFilterChoice)
{
    SamplesServerFolder folder;
    for (const QString& file : SampleFiles()) {
        SCOPED_TRACE(file.toStdString());
        const auto dashboard = Read(file);
        const TProjectOpenResult opened = dashboard->OpenProject();
        ASSERT_TRUE(opened.Messages().isEmpty()) << opened.Messages().join(u'\n').toStdString();
        ExpectEveryItemShowsData(*dashboard);

        const TDashboardVariables* variables = dashboard->Project()->Variables();
        for (int i = 0; i < variables->Count(); ++i) {
            const TDashboardVariable* variable = variables->Items(i);
            if (!variable->Prompt())
                continue;
            for (const QString& entry : variable->AllowedValues()->ToStringList()) {
                // Only the text before the first ';' is used as the value, for example "2023;Year
                // 2023" gives "2023".
                const QString value = entry.section(u';', 0, 0);
                SCOPED_TRACE((variable->VarName() + u'=' + value).toStdString());
                try {
                    dashboard->SetVariable(variable->VarName(), value);
                } catch (const Exception& e) {
                    ADD_FAILURE() << e.message().toStdString();
                    // A value that SetVariable refuses counts as a failure, and the loop moves on
                    // to the next value.
                    continue;
                }
                ExpectEveryItemShowsData(*dashboard);
            }
        }
    }
}

TEST_F(SampleDashboards, ProductsShowAsManyBestSellersAsAsked)
{
    // The settings point at the built samples before the project is opened.
    SamplesServerFolder folder;
    const auto dashboard = Read(QStringLiteral("Products.vdash"));
    dashboard->OpenProject();
    const TDashboardDataset* grid = nullptr;
    for (const TDashboardPanelBase* panel : dashboard->Panels())
        if (panel->Item() && panel->Item()->Name() == QStringLiteral("TopProducts"))
            grid = dynamic_cast<TDashboardDataset*>(panel->Item());
    ASSERT_TRUE(grid && grid->DataSet());
    // Without any change, the grid shows 5 rows; after TopCount is set to 3 it shows 3.
    EXPECT_EQ(grid->DataSet()->RecordCount(), 5);
    dashboard->SetVariable(QStringLiteral("TopCount"), QStringLiteral("3"));
    EXPECT_EQ(grid->DataSet()->RecordCount(), 3);
}

} // namespace
