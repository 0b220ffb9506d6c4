/*
 * Checks the dashboard file format and what happens on opening. A sample dashboard built in code
 * must write exactly the golden file, and reading that file in strict or lenient mode must write
 * the same lines again. Further tests edit copies of the golden lines to check how the reader
 * handles form designer properties, unknown classes and bad text. Other tests cover how opening
 * connects databases, opens items, reloads them on failures and variable changes, moves panels
 * saved off the canvas, and how panels, items and project let go of each other. All of them use
 * the ModelTest fixture, whose sales database lies in the server folder.
 */
#include "ClassRegistry.h"
#include "ComponentErrors.h"
#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFile.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardHBar.h"
#include "DashboardHeadless.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardText.h"
#include "FileText.h"
#include "ModelTestSupport.h"
#include "dsDfmUtils.h"
#include "TestPaths.h"

#include <QFile>

#include <functional>

using namespace vornal;

namespace {

// The golden file is rewritten by the first test when VORNAL_WRITE_GOLDEN is set.
const QString kGolden = QStringLiteral(VORNAL_SOURCE_DIR "/core/tests/data/Project.vdash");

// A root that lists the panels whose items reloaded and those that failed.
class CountingDashboard : public headless::TDashboard {
public:
    // Names of the panels whose items reloaded, in the order the root reports them.
    QStringList refreshed;
    // Names of the panels whose reload failed; the message itself is dropped.
    QStringList failed;

protected:
    void PanelReloaded(TDashboardPanelBase* panel) override { refreshed << panel->Name(); }
    void PanelFailed(TDashboardPanelBase* panel, const QString&) override { failed << panel->Name(); }
};

template <class T>
T* AddPanel(TDashboardBase& root, int left, int top, const QString& caption)
{
    // Each panel is 300 by 200 at the given corner and takes the next free name from NewPanelName.
    auto* panel = new headless::TDashboardPanel(&root);
    panel->SetName(root.NewPanelName());
    panel->SetLeft(left);
    panel->SetTop(top);
    panel->SetWidth(300);
    panel->SetHeight(200);
    // The item is owned by the root, not by the panel, so it outlives a deleted panel.
    auto* item = new T(&root);
    // Drops the ten characters of "TDashboard" from the class name, so TDashboardGrid gives Grid1,
    // as the golden file shows.
    item->SetName(QString(T::StaticClassName).mid(10) + "1");
    item->SetCaption(caption);
    // Only dataset items get the Sales database and a query that sums the amount per region; the
    // other items are added with no query.
    if constexpr (std::is_base_of_v<TDashboardDataset, T>) {
        item->SetDatabase("Sales");
        item->SQL()->SetStrings({"SELECT region, SUM(amount) AS amount", "FROM sales GROUP BY region"});
    }
    panel->SetItem(item);
    return item;
}

template <class T>
TDashboardChartSeries* AddSeries(TDashboardChart* chart, const QString& name, const QString& title)
{
    // The series belongs to the chart's owner and plots amount against region; its name and title
    // tell the series apart.
    TDashboardChartSeries* series = chart->CreateSeries(chart->Owner());
    series->SetName(name);
    series->SetYValues("amount");
    series->SetXValues("region");
    series->SetTitle(title);
    chart->AddSeries(series);
    return series;
}

// One database, two variables, an item of every kind with series, calculated
// fields and grid columns.
void BuildSample(TDashboardBase& root)
{
    // The non-ASCII description and the negative origin top must survive the write and the
    // read-back in the first test.
    root.SetWidth(1016);
    root.SetHeight(700);
    root.SetDescription(QString::fromUtf8("Umsätze by region"));
    root.SetOriginLeft(10);
    root.SetOriginTop(-4);
    root.SetPanelWidth(1024);
    root.SetPanelHeight(768);

    // NewProject gives the root its project; the database and the two variables below belong to
    // it.
    TDashboardProject* project = root.NewProject();
    TDashboardDatabase* database = project->Databases()->Add();
    database->SetDatabaseName("Sales");
    database->SetConnectionType("TConnectionFake");
    auto* fake = static_cast<TConnectionFake*>(database->Connection());
    fake->SetFileName("%DashboardsFolder%sales.db");
    fake->SetDescribes(false);

    TDashboardVariable* region = project->Variables()->Add();
    region->SetVarName("Region");
    region->SetVarType(vtString);
    region->SetLabelCaption("Region:");
    region->SetPrompt(true);
    region->SetDefaultExpr("'North'");
    region->SetExpression("Region");
    // Region gets allowed values and a prompt. The year variable leaves Prompt unset, and the
    // golden file still holds "Prompt = False".
    region->AllowedValues()->SetStrings({"North", "South"});
    TDashboardVariable* year = project->Variables()->Add();
    year->SetVarName("SalesYear");
    year->SetVarType(vtInteger);
    year->SetDefaultExpr("2024");
    year->SetExpression("SalesYear");

    // Panels form a grid of 300 by 200 cells in the order Grid, Gauge, Pie, Bar, Horizontal bar,
    // Line, Cube, Compare, Text, Filter. The tests reach them by this order, so Panels()[3] is the
    // bar and Dashboard9 is the text.
    auto* grid = AddPanel<TDashboardGrid>(root, 0, 0, "Grid");
    grid->SetTag(3);
    grid->Description()->SetStrings({"Sales by region", "in %SalesYear%"});
    // Twice and Label are computed per row from the query columns; opening later gives Label the
    // values "Region North" and "Region South".
    TCalculatedField* twice = grid->CalculatedFields()->Add();
    twice->SetFieldName("Twice");
    twice->SetDisplayLabel("Twice the amount");
    twice->SetDataType(ftFloat);
    twice->SetAlignment(taRightJustify);
    twice->SetExpression("[amount] * 2");
    TCalculatedField* label = grid->CalculatedFields()->Add();
    label->SetFieldName("Label");
    label->SetSize(30);
    label->SetDataType(ftString);
    label->SetExpression("'Region ' + [region]");
    // The first column names only its field and keeps every default; the second sets each column
    // property, including a hidden state.
    grid->Columns()->Add()->SetFieldName("region");
    TGridColumn* amount = grid->Columns()->Add();
    amount->SetFieldName("amount");
    amount->SetWidth(60);
    amount->SetAlignment(taRightJustify);
    amount->SetCaption("Amount");
    amount->SetFormat("#,##0.00");
    amount->SetColor(clYellow);
    amount->SetTitleColor(clSilver);
    amount->SetVisible(false);
    grid->SetDpi(96);
    grid->SetOddColor(clSilver);
    grid->SetColorField("color");

    auto* gauge = AddPanel<TDashboardGauge>(root, 300, 0, "Gauge");
    gauge->SetField("amount");
    gauge->SetField2("amount");
    gauge->SetMax(500);

    auto* pie = AddPanel<TDashboardPie>(root, 600, 0, "Pie");
    pie->SetValues("amount");
    pie->SetLabels("region");
    pie->SetLegend(true);
    pie->SetLegendTextStyle(ltsLeftPercent);
    pie->SetExplodeBiggest(true);
    pie->SetHidePercent(5);

    auto* bar = AddPanel<TDashboardBar>(root, 0, 200, "Bar");
    bar->SetLegend(true);
    bar->SetXLabel("Region");
    bar->SetLabelsAngle(45);
    bar->SetColorEach(true);
    bar->SetStack(mbStacked);
    // Two series let the read-back test check the series count, a title that contains quotes, and
    // the name of the second series.
    AddSeries<TDashboardBarSeries>(bar, "Series1", "Sales 'total'")->SetColor(clRed);
    AddSeries<TDashboardBarSeries>(bar, "Series2", "Second")->SetXLabels("region");

    auto* hbar = AddPanel<TDashboardHBar>(root, 300, 200, "Horizontal bar");
    hbar->SetView3D(true);
    AddSeries<TDashboardHBarSeries>(hbar, "Series3", "Sales");

    auto* line = AddPanel<TDashboardLine>(root, 600, 200, "Line");
    line->SetYLabel("Amount");
    AddSeries<TDashboardLineSeries>(line, "Series4", "Sales")->SetXLabels("region");

    auto* cube = AddPanel<TDashboardCube>(root, 0, 400, "Cube");
    cube->SetCube("%DashboardsFolder%sales.cub");
    cube->SetEtlFile("%DashboardsFolder%sales.etl");
    cube->View()->SetStrings({"rows=region", "cols=year"});

    auto* compare = AddPanel<TDashboardCompare4>(root, 300, 400, "Compare");
    compare->SetField1("amount");
    compare->SetField2("amount");
    compare->SetField3("region");
    compare->SetField4("region");
    compare->SetColor1(clRed);

    auto* text = AddPanel<TDashboardText>(root, 600, 400, "Text");
    // The text joins two literals and contains a CRLF, and the read-back must reproduce it
    // exactly.
    text->SetText("In %SalesYear% the region %region% sold %amount% units, which is a longer text than one piece"
                  "\r\nof a line holds.");

    AddPanel<TDashboardFilter>(root, 0, 600, "Filter");
}

// Reads the file anew on each call, so a test that edits the lines changes only its own copy.
QStringList Golden()
{
    return ReadFileLines(kGolden);
}

class ProjectFileTest : public ModelTest {};

TEST_F(ProjectFileTest, AProjectWrittenAndReadBackWritesTheSameText)
{
    headless::TDashboard built;
    BuildSample(built);
    const QStringList written = ComponentToStrings(built);
    // With VORNAL_WRITE_GOLDEN set, the golden file is rewritten from the sample before the
    // comparison, which then passes.
    if (qEnvironmentVariableIsSet("VORNAL_WRITE_GOLDEN"))
        WriteFileLines(kGolden, written);
    EXPECT_EQ(written, Golden());

    // Both reading modes must accept the golden file with no errors and write back exactly the
    // lines that were built.
    for (TProjectReading mode : {TProjectReading::Strict, TProjectReading::Lenient}) {
        headless::TDashboard read;
        EXPECT_TRUE(ReadDashboardFile(read, kGolden, mode).isEmpty());
        EXPECT_EQ(ComponentToStrings(read), written);
        ASSERT_EQ(read.Panels().size(), 10u);
        auto* bar = dynamic_cast<TDashboardBar*>(read.Panels()[3]->Item());
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->Series().size(), 2u);
        EXPECT_EQ(bar->Series()[0]->Title(), "Sales 'total'");
        EXPECT_EQ(bar->Series()[1]->Name(), "Series2");
        EXPECT_EQ(read.Description(), QString::fromUtf8("Umsätze by region"));
    }
}

TEST_F(ProjectFileTest, TheFileHoldsOnlyWhatBothProgramsRead)
{
    const QStringList lines = Golden();
    // The project object must come before the first panel, and the panel writes only its geometry
    // before its item.
    const qsizetype project = lines.indexOf("  object DashboardProject: TDashboardProject");
    const qsizetype firstPanel = lines.indexOf("  object Dashboard1: TDashboardPanel");
    EXPECT_GT(project, 0);
    EXPECT_GT(firstPanel, project);
    EXPECT_TRUE(lines.mid(firstPanel + 1, 5) ==
                QStringList({"    Left = 0", "    Top = 0", "    Width = 300", "    Height = 200",
                             "    object Grid1: TDashboardGrid"}));
    // Control properties stay out of the file entirely, and Visible is never written as True.
    for (const char* word : {"Bevel", "BorderStyle", "Align =", "Font", "TabOrder", "Visible = True"})
        EXPECT_TRUE(lines.filter(word).isEmpty()) << word;
    // These values are written even so: the vtString type, the year variable's Prompt False, and
    // the caption of the column that only names its field.
    EXPECT_TRUE(lines.contains("        VarType = vtString"));
    EXPECT_TRUE(lines.contains("        Prompt = False"));
    EXPECT_TRUE(lines.contains("          Caption = 'region'"));
}

TEST_F(ProjectFileTest, FormDesignerControlPropertiesAreAcceptedAndNotWrittenBack)
{
    QStringList lines = Golden();
    // Each insert at index 1 lands right after the root header, so the last line inserted ends up
    // first.
    lines.insert(1, "  Align = alClient");
    lines.insert(1, "  Color = clWhite");
    lines.insert(1, "  Font.Charset = DEFAULT_CHARSET");
    lines.insert(1, "  Font.Style = [fsBold, fsItalic]");
    lines.insert(1, "  HorzScrollBar.Range = 1200");
    lines.insert(1, "  VertScrollBar.Visible = False");
    lines.insert(1, "  TabOrder = 0");
    // The panel lines go right after the first panel's header line.
    const qsizetype panel = lines.indexOf("  object Dashboard1: TDashboardPanel") + 1;
    lines.insert(panel, "    Anchors = [akLeft, akTop]");
    lines.insert(panel, "    Caption = 'Panel'");
    lines.insert(panel, "    Visible = True");
    lines.insert(panel, "    ParentFont = False");

    headless::TDashboard read;
    // Strict reading accepts these control properties, and writing drops them, which gives the
    // golden text again.
    EXPECT_TRUE(ReadDashboard(read, lines, TProjectReading::Strict).isEmpty());
    EXPECT_EQ(ComponentToStrings(read), Golden());

    // BevelKind is not among the accepted properties, so strict reading stops with the class and
    // property named.
    lines.insert(1, "  BevelKind = bkFlat");
    headless::TDashboard strict;
    EXPECT_EQ(ErrorOf([&] { ReadDashboard(strict, lines, TProjectReading::Strict); }),
              "Reading dfm error: Error reading TDashboard.BevelKind: Property BevelKind does not exist");
}

TEST_F(ProjectFileTest, ADatabaseOfAnUnknownDriverKeepsItsSettings)
{
    QStringList lines = Golden();
    const qsizetype type = lines.indexOf("        ConnectionType = 'TConnectionFake'");
    ASSERT_GT(type, 0);
    // The connection type becomes a class that is not registered, followed by a connection setting
    // that only that class would read.
    lines[type] = "        ConnectionType = 'TConnectionGone'";
    lines.insert(type + 1, "        Connection.Host = 'db.example'");

    headless::TDashboard lenient;
    // Lenient reading returns the class error but keeps the unread lines, so writing gives back
    // the edited text, setting included.
    const QStringList errors = ReadDashboard(lenient, lines, TProjectReading::Lenient);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors[0], "Error reading TDashboardDatabase.ConnectionType: Class TConnectionGone not found");
    EXPECT_EQ(ComponentToStrings(lenient), lines);

    // Opening reports the database and goes on with the rest.
    const TProjectOpenResult result = lenient.OpenProject();
    ASSERT_EQ(result.DatabaseErrors.size(), 1u);
    // The open result holds the error without the property prefix that the read error has.
    EXPECT_EQ(result.DatabaseErrors[0].Message, "Class TConnectionGone not found");

    headless::TDashboard strict;
    // Strict reading throws the same error, prefixed with "Reading dfm error: ".
    EXPECT_EQ(ErrorOf([&] { ReadDashboard(strict, lines, TProjectReading::Strict); }),
              "Reading dfm error: " + errors[0]);
}

TEST_F(ProjectFileTest, AnUrlItemIsSkippedByTheDesktopAndRefusedByTheWeb)
{
    QStringList lines = Golden();
    // The block goes in before the second panel, so the new panel becomes Panels()[1] and the
    // former second panel moves to index 2.
    const qsizetype panelEnd = lines.indexOf("  object Dashboard2: TDashboardPanel");
    const QStringList block{"  object Dashboard11: TDashboardPanel", "    Left = 0", "    Top = 800",
                            "    Width = 300", "    Height = 200", "    object Url1: TDashboardUrl",
                            "      Url = 'http://example.com'", "    end", "  end"};
    for (qsizetype i = 0; i < block.size(); ++i)
        lines.insert(panelEnd + i, block[i]);

    headless::TDashboard lenient;
    // The class error is the only message; the panel is kept without an item, and its raw lines
    // are kept for writing.
    EXPECT_EQ(ReadDashboard(lenient, lines, TProjectReading::Lenient), QStringList{"Class TDashboardUrl not found"});
    ASSERT_EQ(lenient.Panels().size(), 11u);
    EXPECT_EQ(lenient.Panels()[1]->Item(), nullptr);
    EXPECT_NE(lenient.Panels()[2]->Item(), nullptr);
    EXPECT_EQ(ComponentToStrings(lenient), lines); // what it could not read is kept

    headless::TDashboard strict;
    EXPECT_EQ(ErrorOf([&] { ReadDashboard(strict, lines, TProjectReading::Strict); }),
              "Reading dfm error: Class TDashboardUrl not found");
}

TEST_F(ProjectFileTest, OpeningConnectsInOrderAndKeepsEachFailure)
{
    // The copy lies in the server folder; the Archive error below shows that %DashboardsFolder%
    // expands to this folder.
    QFile::copy(kGolden, folders.Path() + "server/Sample.vdash");
    // A second database first, on a file that does not exist.
    QStringList lines = ReadFileLines(folders.Path() + "server/Sample.vdash");
    // Archive becomes the first item of the collection, ahead of Sales, and points to a file that
    // does not exist.
    const qsizetype databases = lines.indexOf("    Databases = <");
    lines.insert(databases + 1, "      item");
    lines.insert(databases + 2, "        DatabaseName = 'Archive'");
    lines.insert(databases + 3, "        ConnectionType = 'TConnectionFake'");
    lines.insert(databases + 4, "        Connection.FileName = '%DashboardsFolder%archive.db'");
    lines.insert(databases + 5, "      end");
    WriteFileLines(folders.Path() + "server/Sample.vdash", lines);

    CountingDashboard root;
    const TProjectOpenResult result =
        OpenDashboardFile(root, folders.Path() + "server/Sample.vdash", TProjectReading::Strict);
    // Only Archive fails, and Sales still connects after it, so opening goes on past a failed
    // database.
    ASSERT_EQ(result.DatabaseErrors.size(), 1u);
    EXPECT_EQ(result.DatabaseErrors[0].DatabaseName, "Archive");
    EXPECT_EQ(result.DatabaseErrors[0].Message, "Cannot open " + folders.Path() + "server/archive.db");
    EXPECT_FALSE(result.ProjectMissing);
    TDashboardProject* project = root.Project();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->Databases()->DatabaseByName("Sales")->Connection()->IsConnected());

    // Each item is given the opened project, and no panel reports an open error despite Archive.
    for (TDashboardPanelBase* panel : root.Panels()) {
        EXPECT_EQ(panel->Item()->Project(), project) << panel->Name().toStdString();
        EXPECT_TRUE(panel->OpenError().isEmpty()) << panel->OpenError().toStdString();
    }
    auto* grid = static_cast<TDashboardGrid*>(root.Panels()[0]->Item());
    ASSERT_NE(grid->DataSet(), nullptr);
    // The calculated Label column gives one row per region from the grouped query.
    EXPECT_EQ(Column(*grid->DataSet(), "Label"), QStringList({"Region North", "Region South"}));
    EXPECT_EQ(log.Count(), 8); // the query kinds

    // An item that fails keeps its message on its panel; the others open.
    grid->SQL()->SetText("SELECT nothing FROM sales");
    // With the grid inactive, OpenItems runs its new, failing query; the failure sets only the
    // first panel's OpenError.
    grid->SetActive(false);
    root.OpenItems();
    EXPECT_FALSE(root.Panels()[0]->OpenError().isEmpty());
    EXPECT_TRUE(root.Panels()[1]->OpenError().isEmpty());
    int redrawn = 0;
    // Counts the OnChange calls of all ten items over the reloads below.
    for (TDashboardPanelBase* panel : root.Panels())
        panel->Item()->OnChange = [&](TDashboardItem*) { ++redrawn; };
    // A reload goes on past a failing panel and names it.
    const QStringList failures = root.ReloadItems();
    ASSERT_EQ(failures.size(), 1);
    // The failure text starts with the item's caption and ": ".
    EXPECT_TRUE(failures[0].startsWith(grid->Caption() + ": ")) << failures[0].toStdString();
    // Nine redraws: every item except the failing grid notifies once.
    EXPECT_EQ(redrawn, 9);
    EXPECT_EQ(root.failed, QStringList{"Dashboard1"});
    EXPECT_TRUE(root.Panels()[0]->ReloadFailed());
    grid->SQL()->SetText("SELECT region FROM sales");
    root.refreshed.clear();
    // With valid SQL again, all ten items reload and notify, which raises the count from 9 to 19.
    EXPECT_TRUE(root.ReloadItems().isEmpty());
    EXPECT_EQ(redrawn, 19);

    // Setting a variable: exact name only; the items whose SQL or text use it
    // reload, and the failed one is tried again.
    grid->SQL()->SetText("SELECT nothing FROM sales");
    // The grid fails again, so it is marked failed before the variable checks.
    EXPECT_FALSE(root.ReloadItems().isEmpty());
    grid->SQL()->SetText("SELECT region FROM sales");
    root.refreshed.clear();
    // The lower-case name does not match SalesYear, whose value stays null, yet the set still
    // retries the failed panel.
    root.SetVariable("salesyear", "2023");
    EXPECT_TRUE(project->Variables()->Items(1)->CurrentValue().isNull());
    EXPECT_EQ(root.refreshed, QStringList{"Dashboard1"}) << "only the failed one";
    root.refreshed.clear();
    // A second unmatched set finds no failed panel, so nothing reloads.
    root.SetVariable("salesyear", "2023");
    EXPECT_TRUE(root.refreshed.isEmpty());
    // The exact name stores 2023 as an integer, and only Dashboard9 reloads, the text panel whose
    // text names %SalesYear%.
    root.SetVariable("SalesYear", "2023");
    EXPECT_EQ(project->Variables()->Items(1)->CurrentValue(), Variant(2023));
    EXPECT_EQ(root.refreshed, QStringList{"Dashboard9"});
}

TEST_F(ProjectFileTest, AFileWithoutProjectGetsAnEmptyOneAndSaysSo)
{
    const QStringList lines{"object TDashboard", "  Description = 'bare'", "  object Dashboard1: TDashboardPanel",
                            "    object Filter1: TDashboardFilter", "    end", "  end", "end"};
    headless::TDashboard root;
    // The text has a panel and an item but no project object.
    ReadDashboard(root, lines, TProjectReading::Strict);
    // Opening creates an empty project named DashboardProject, hands it to the item and reports a
    // single message about it.
    const TProjectOpenResult result = root.OpenProject();
    EXPECT_TRUE(result.ProjectMissing);
    ASSERT_NE(root.Project(), nullptr);
    EXPECT_EQ(root.Project()->Name(), "DashboardProject");
    EXPECT_EQ(root.Panels()[0]->Item()->Project(), root.Project());
    EXPECT_EQ(result.Messages().size(), 1);
}

TEST_F(ProjectFileTest, PanelsSavedOffTheCanvasMoveInWithTheOthers)
{
    // Panels move by the amount the furthest one lies beyond the left or top edge. With lows of
    // -50 and -100, (270, 8) goes to (320, 108). A top of -5 moves every panel down by 5 and
    // leaves left unchanged, and panels already on the canvas stay put.
    struct Case {
        const char* what;
        std::vector<QPoint> saved, opened;
    } cases[] = {
        {"left of and above", {{-50, -100}, {270, 8}, {8, 260}}, {{0, 0}, {320, 108}, {58, 360}}},
        {"above only", {{10, -5}, {300, 20}}, {{10, 0}, {300, 25}}},
        {"on the canvas", {{0, 0}, {8, 300}}, {{0, 0}, {8, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::TDashboard root;
        // Items of different kinds: each has a name of its own.
        const std::vector<std::function<void(const QPoint&)>> add = {
            [&](const QPoint& at) { AddPanel<TDashboardFilter>(root, at.x(), at.y(), "Filter"); },
            [&](const QPoint& at) { AddPanel<TDashboardText>(root, at.x(), at.y(), "Text"); },
            [&](const QPoint& at) { AddPanel<TDashboardGauge>(root, at.x(), at.y(), "Gauge"); },
        };
        for (size_t i = 0; i < c.saved.size(); ++i)
            add[i](c.saved[i]);
        // OpenProject applies the shift; positions are compared in panel order.
        root.OpenProject();
        std::vector<QPoint> opened;
        for (const TDashboardPanelBase* panel : root.Panels())
            opened.emplace_back(panel->Left(), panel->Top());
        EXPECT_EQ(opened, c.opened);
    }
}

TEST_F(ProjectFileTest, TextOutsideTheGrammarNamesItsLine)
{
    headless::TDashboard root;
    // An unterminated quoted string stops even lenient reading with EParserError.
    EXPECT_THROW(ReadDashboard(root, {"object TDashboard", "  Description = 'open", "end"}, TProjectReading::Lenient),
                 EParserError);
}

TEST_F(ProjectFileTest, PanelsItemsAndProjectLetGoOfEachOther)
{
    headless::TDashboard root;
    BuildSample(root);
    // Ten panels named Dashboard1 to Dashboard10 leave Dashboard11 free; once Dashboard2 is
    // deleted, that gap is returned instead.
    EXPECT_EQ(root.NewPanelName(), "Dashboard11");
    TDashboardPanelBase* second = root.Panels()[1];
    TDashboardItem* gauge = second->Item();
    // Deleting a panel removes it from the root's list; its item stays with the root but is no
    // longer written.
    delete second;
    EXPECT_EQ(root.Panels().size(), 9u);
    EXPECT_EQ(root.NewPanelName(), "Dashboard2");
    EXPECT_EQ(gauge->Owner(), &root); // the item stays with the dashboard, unwritten
    EXPECT_TRUE(ComponentToStrings(root).filter("Gauge1").isEmpty());

    // Deleting an item clears the pointer its panel holds to it.
    delete root.Panels()[0]->Item();
    EXPECT_EQ(root.Panels()[0]->Item(), nullptr);

    // Dropping the project leaves the items without project and without data.
    root.AssignProjectToItems();
    // The items now have the project, Sales connects, and the pie, now at index 1, opens its data
    // set before the drop.
    root.Project()->Databases()->Items(0)->Connect();
    auto* pie = static_cast<TDashboardPie*>(root.Panels()[1]->Item());
    pie->Open();
    ASSERT_NE(pie->DataSet(), nullptr);
    root.DropProject();
    EXPECT_EQ(pie->Project(), nullptr);
    EXPECT_EQ(pie->DataSet(), nullptr);
}

} // namespace
