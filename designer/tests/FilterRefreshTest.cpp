// A Refresh on the desktop with two changed values, a panel that always fails
// and panels that follow the filter; deleting a variable that panels use.
#include "FramesFixture.h"

#include "DashboardDataset.h"
#include "DashboardProject.h"
#include "FVariables.h"
#include "FrmFilter.h"
#include "FrmText.h"
#include "QueryDataSet.h"
#include "dsMsgBox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace vornal {
namespace {

using desktop::TDashboardCombo;
using desktop::TDashboardEdit;
using desktop::TFilterFrame;
using test::QueryItem;
using test::Variable;

// Panel indices in the order SetUp passes the panels to Open; every helper below takes one of
// these as its panel argument.
enum { FilterPanel, GaugePanel, GridPanel, PiePanel, TextPanel };

// Five panels over two filter variables: the gauge reads a table that does not exist, so it fails
// on every load, while the grid, pie and text panels each use Region and MinUnits.
class FilterRefresh : public test::FramesFixture {
protected:
    void SetUp() override
    {
        FramesFixture::SetUp();
        const QString filter =
            QStringLiteral("    object Filter1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
        // The variables are written as ":name" parameters in some queries and as "%name%" text in
        // others; the grid even writes ":region" in lower case. Region starts at 'North' with
        // three listed choices, and MinUnits starts at 10.
        Open({{filter, 300, 140},
              {QueryItem(QStringLiteral("TDashboardGauge"), QStringLiteral("Gauge"),
                         QStringLiteral("SELECT count(*) AS n FROM missing_orders WHERE region = :Region"),
                         {QStringLiteral("Field = 'n'")})},
              {QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Grid"),
                         QStringLiteral("SELECT region, units FROM sales WHERE region = :region AND units >= %MinUnits%"),
                         {QStringLiteral("Description.Strings = ('Units from %MinUnits%')")})},
              {QueryItem(QStringLiteral("TDashboardPie"), QStringLiteral("Pie"),
                         QStringLiteral("SELECT region, amount FROM sales WHERE region <> '%Region%' AND units >= :MinUnits"),
                         {QStringLiteral("Values = 'amount'"), QStringLiteral("Labels = 'region'")})},
              {QueryItem(QStringLiteral("TDashboardText"), QStringLiteral("Text"),
                         QStringLiteral("SELECT count(*) AS n FROM sales WHERE region = '%Region%' AND units >= %MinUnits%"),
                         {QStringLiteral("Text = 'In %Region% from %MinUnits%: %n%'")})}},
             {Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'North'"),
                       {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East")}),
              Variable(QStringLiteral("MinUnits"), QStringLiteral("vtInteger"), true, QStringLiteral("10"))});
        // Discards what opening reported, so each test counts only the messages of its own steps.
        test::TakeMessages();
    }

    // Walks the dataset from First to Eof and collects the field as text, leaving the cursor at
    // Eof. A panel whose item is not a dataset, or whose dataset is missing or inactive, yields
    // the single entry "<closed>", so a failed panel never equals a real column.
    QStringList Column(int panel, const QString& field)
    {
        auto* item = dynamic_cast<TDashboardDataset*>(Panel(panel)->Item());
        QStringList values;
        if (!item || !item->DataSet() || !item->DataSet()->Active())
            return {QStringLiteral("<closed>")};
        for (item->DataSet()->First(); !item->DataSet()->Eof(); item->DataSet()->Next())
            values << item->DataSet()->FieldByName(field).AsString();
        return values;
    }
    // Empty when the panel has no error label, which the tests treat the same as no error.
    QString ErrorOf(int panel) const
    {
        QLabel* label = Panel(panel)->ErrorLabel();
        return label ? label->text() : QString();
    }
    // Empty when panel TextPanel is not a text frame.
    QString ShownText() const
    {
        auto* frame = FrameOf<desktop::TTextFrame>(TextPanel);
        return frame ? frame->HTMLabel1->text() : QString();
    }
    QString Description(int panel) const { return Panel(panel)->Frame()->lblDescription->text(); }
    // Looks up an editor by object name in the filter's main panel; it returns null when the
    // rebuilt filter no longer has that editor.
    template <class T>
    T* Editor(const QString& name) const
    {
        return FrameOf<TFilterFrame>(FilterPanel)->MainPanel->findChild<T*>(name);
    }
    void ClickRefresh() { FrameOf<TFilterFrame>(FilterPanel)->RefreshButton->click(); }
};

// With MinUnits at 5, the grid keeps only South rows (region = 'South'), and the pie keeps rows
// not in South, which here is just North.
TEST_F(FilterRefresh, EveryWorkingPanelFollowsBothValuesAndTheFailingOneSaysSoAtEachRefresh)
{
    EXPECT_TRUE(ErrorOf(GaugePanel).contains("missing_orders"));
    EXPECT_EQ(Column(GridPanel, "region"), QStringList{"North"});
    EXPECT_EQ(ShownText(), "In North from 10: 1");

    // One Refresh: the two values typed into the filter and what each working panel must then
    // show.
    struct Step {
        const char* region;
        const char* units;
        QStringList gridRegions, pieRegions;
        const char* text;
    } steps[] = {
        {"South", "5", {"South"}, {"North"}, "In South from 5: 1"},
        {"East", "1", {"East"}, {"North", "South", "West"}, "In East from 1: 1"},
        // Nothing changed: the failing panel is tried again.
        {"East", "1", {"East"}, {"North", "South", "West"}, "In East from 1: 1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.region) + " " + s.units);
        // Setting the editors alone changes nothing; only the click below applies the values to
        // the variables and the panels.
        Editor<TDashboardCombo>(QStringLiteral("ComboRegion"))->SetValue(QString::fromLatin1(s.region));
        Editor<TDashboardEdit>(QStringLiteral("EditMinUnits"))->setText(QString::fromLatin1(s.units));
        ClickRefresh();
        const QStringList messages = test::TakeMessages();
        // All failures of one Refresh are gathered into a single message. Only the gauge fails
        // here, so that message is its one line.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Gauge: ")) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains("missing_orders")) << messages[0].toStdString();
        EXPECT_TRUE(ErrorOf(GaugePanel).contains("missing_orders"));
        for (int panel : {GridPanel, PiePanel, TextPanel})
            EXPECT_EQ(ErrorOf(panel), QString()) << panel;
        // The grid and pie filter on Region in opposite ways, so each step checks both the ":name"
        // form and the "%name%" form.
        EXPECT_EQ(Column(GridPanel, "region"), s.gridRegions);
        EXPECT_EQ(Column(PiePanel, "region"), s.pieRegions);
        EXPECT_EQ(ShownText(), s.text);
        // The "%MinUnits%" in the description is replaced by the applied value, not the one in the
        // SQL.
        EXPECT_EQ(Description(GridPanel), QStringLiteral("Units from %1").arg(s.units));
    }
}

// A failed panel keeps no description or text of the old values.
TEST_F(FilterRefresh, AFailedPanelsDescriptionAndTextFollowTheValuesWithoutTheirPlaceholders)
{
    // The grid and text panels are pointed at a missing table, so three panels fail together on
    // the next Refresh.
    auto* grid = dynamic_cast<TDashboardDataset*>(Panel(GridPanel)->Item());
    auto* text = dynamic_cast<TDashboardDataset*>(Panel(TextPanel)->Item());
    grid->SQL()->SetText(QStringLiteral("SELECT region FROM nosuch WHERE units >= %MinUnits%"));
    text->SQL()->SetText(QStringLiteral("SELECT count(*) AS n FROM nosuch WHERE units >= %MinUnits%"));
    Editor<TDashboardEdit>(QStringLiteral("EditMinUnits"))->setText(QStringLiteral("3"));
    ClickRefresh();
    const QStringList messages = test::TakeMessages();
    ASSERT_EQ(messages.size(), 1);
    // Two line breaks mean three lines in the one message, one each for the gauge, grid and text
    // panels.
    EXPECT_EQ(messages[0].count(u'\n'), 2) << "gauge, grid and text: " << messages[0].toStdString();
    EXPECT_TRUE(ErrorOf(GridPanel).contains("nosuch"));
    // Even though its query failed, the grid's description takes the new value.
    EXPECT_EQ(Description(GridPanel), "Units from 3");
    // The text follows the new MinUnits, but %n% becomes empty because no row was read.
    EXPECT_EQ(ShownText(), "In North from 3: ");
}

// A value typed but not applied reaches no panel, also not one opened or
// edited meanwhile, and a rebuilt filter shows the values the panels show.
TEST_F(FilterRefresh, PanelsOpenedBeforeARefreshUseTheAppliedValuesAsTheRebuiltFilterShows)
{
    Editor<TDashboardEdit>(QStringLiteral("EditMinUnits"))->setText(QStringLiteral("5"));
    ClickRefresh();
    test::TakeMessages();
    ASSERT_EQ(ShownText(), "In North from 5: 1");

    // Typed but not applied: refreshing the text panel on its own must still use the applied 5.
    Editor<TDashboardEdit>(QStringLiteral("EditMinUnits"))->setText(QStringLiteral("20"));
    Panel(TextPanel)->Refresh();
    EXPECT_EQ(ShownText(), "In North from 5: 1");
    // Rebuilds the filter from the project, so the editors show the variables' values (5 and
    // North) rather than the typed 20.
    Dashboard().NotifyProjectChanged();
    EXPECT_EQ(Editor<TDashboardEdit>(QStringLiteral("EditMinUnits"))->text(), "5");
    EXPECT_EQ(Editor<TDashboardCombo>(QStringLiteral("ComboRegion"))->currentText(), "North");

    // Unchanged after the rebuild: a Refresh applies nothing new.
    ClickRefresh();
    EXPECT_EQ(ShownText(), "In North from 5: 1");
    // The variable itself still holds 5, so the 20 typed before the rebuild was never applied.
    EXPECT_EQ(Dashboard().Project()->Variables()->VariableByName(QStringLiteral("MinUnits"))->GetValueText(), "5");
    test::TakeMessages();
}

TEST_F(FilterRefresh, DeletingAVariableInUseNamesItsPanelsAndRebuildsTheFilterAndThePanels)
{
    desktop::TVariablesForm form(Dashboard().Project());
    form.show();
    // Row 1 is MinUnits, the second variable given to Open.
    form.eList->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    // Answers Yes to the confirmation that names the panels using the variable.
    HeadlessMessageBoxes().queueAnswer(mrYes);
    form.btnDelete->click();
    // The gauge is not listed because its query uses only Region.
    EXPECT_EQ(test::TakeMessages(),
              QStringList{"MinUnits is used by \"Grid\", \"Pie\", \"Text\".\nDelete MinUnits?"});
    ASSERT_TRUE(form.Changed());

    // As the main window does when the dialog closes with a change.
    try {
        Dashboard().RefreshAll();
        // Reached only if RefreshAll did not throw for the failing panels.
        FAIL() << "the panels that use the variable fail";
    } catch (const Exception& e) {
        const QStringList lines = e.message().split(u'\n');
        // Four lines: the gauge's own failure plus one for each panel that used MinUnits.
        ASSERT_EQ(lines.size(), 4) << e.message().toStdString();
        EXPECT_TRUE(lines[0].startsWith("Gauge: "));
        // "%MinUnits%" fails as ":MinUnits" does, rather than running as text.
        EXPECT_EQ(lines[1], "Grid: Variable MinUnits doesn't exist.");
        EXPECT_EQ(lines[2], "Pie: Variable MinUnits doesn't exist.");
        EXPECT_EQ(lines[3], "Text: Variable MinUnits doesn't exist.");
    }
    // Inside the description, the error text in brackets stands where the placeholder was.
    EXPECT_EQ(Description(GridPanel), "Units from [Variable MinUnits doesn't exist.]");
    EXPECT_EQ(Editor<TDashboardEdit>(QStringLiteral("EditMinUnits")), nullptr) << "the filter is rebuilt";
    EXPECT_NE(Editor<TDashboardCombo>(QStringLiteral("ComboRegion")), nullptr);
    EXPECT_EQ(ErrorOf(PiePanel), "Variable MinUnits doesn't exist.");
    // The pie's dataset stays inactive after the failure.
    EXPECT_EQ(Column(PiePanel, "region"), QStringList{"<closed>"});

    // The panels still work with the other variable once their text is mended.
    dynamic_cast<TDashboardDataset*>(Panel(PiePanel)->Item())
        ->SQL()
        ->SetText(QStringLiteral("SELECT region, amount FROM sales WHERE region <> '%Region%'"));
    Editor<TDashboardCombo>(QStringLiteral("ComboRegion"))->SetValue(QStringLiteral("South"));
    ClickRefresh();
    EXPECT_EQ(ErrorOf(PiePanel), QString());
    // With Region at South, "region <> 'South'" leaves North, East and West.
    EXPECT_EQ(Column(PiePanel, "region"), (QStringList{"North", "East", "West"}));
    test::TakeMessages();
}

} // namespace
} // namespace vornal
