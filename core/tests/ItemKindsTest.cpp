/*
 * Tests the dashboard item kinds over a project whose sales data SetUp connects. It covers
 * registration order and images, the default property lines WriteComponentText writes, settings
 * copied between chart kinds, and text placeholders for fields and variables. It also covers
 * reloading when a variable changes, each kind's JSON, series ownership and expansion of cube file
 * macros. Lines trims every written line so tests can look for exact "Name = value" lines.
 */
#include "ClassRegistry.h"
#include "ComponentTextWriter.h"
#include "DashboardBar.h"
#include "DashboardCompare4.h"
#include "DashboardCube.h"
#include "DashboardFilter.h"
#include "DashboardGauge.h"
#include "DashboardHBar.h"
#include "DashboardLine.h"
#include "DashboardPie.h"
#include "DashboardText.h"
#include "DashboardTextHtml.h"
#include "DashboardUrl.h"
#include "ModelTestSupport.h"

using namespace vornal;

namespace {

class ItemKindsTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Connecting here lets each item a test opens later query the sales table.
        AddSales(project)->Connect();
    }
    // The item's own property lines, without indentation.
    static QStringList Lines(const TComponent& item)
    {
        QStringList lines;
        for (const QString& line : WriteComponentText(item))
            lines << line.trimmed();
        return lines;
    }
};

TEST_F(ItemKindsTest, KindsAreRegisteredInTheirFixedOrder)
{
    struct Kind {
        const char* className;
        const char* name;
        int image;
    } expected[] = {
        {"TDashboardGrid", "Grid", 0},      {"TDashboardGauge", "Gauge", 2},
        {"TDashboardPie", "Pie", 1},        {"TDashboardBar", "Bar", 4},
        {"TDashboardHBar", "Horizontal bar", 10}, {"TDashboardLine", "Line", 3},
        {"TDashboardCube", "Cube", 6},      {"TDashboardCompare4", "Compare4", 7},
        {"TDashboardText", "Text", 9},      {"TDashboardFilter", "Filter", 8},
    };
    // Items are compared index by index, so the registration order itself is checked.
    // TDashboardUrl is neither an item kind nor a known class, while the series classes are known
    // classes without being item kinds.
    const auto& registered = RegisteredItems();
    ASSERT_EQ(registered.size(), std::size(expected));
    for (size_t i = 0; i < registered.size(); ++i) {
        EXPECT_EQ(registered[i].ItemClass->name, expected[i].className);
        EXPECT_EQ(registered[i].KindName, expected[i].name);
        EXPECT_EQ(registered[i].KindImageIndex, expected[i].image);
        EXPECT_EQ(GetClass(registered[i].ItemClass->name), registered[i].ItemClass);
    }
    EXPECT_EQ(GetClass(u"TDashboardUrl"), nullptr);
    for (const char* series : {"TDashboardBarSeries", "TDashboardHBarSeries", "TDashboardLineSeries"})
        EXPECT_NE(GetClass(QString::fromLatin1(series)), nullptr) << series;
    EXPECT_EQ(FindRegisteredItem(TDashboardUrl::StaticClassInfo()), nullptr);
    EXPECT_EQ(FindRegisteredItem(TDashboardBar::StaticClassInfo())->KindName, "Bar");
}

TEST_F(ItemKindsTest, NewItemsWriteTheirDefaultsByTheStreamingRules)
{
    TDashboardGauge gauge;
    EXPECT_EQ(gauge.Min(), 0);
    EXPECT_EQ(gauge.Max(), 100);
    QStringList lines = Lines(gauge);
    EXPECT_TRUE(lines.contains("Color1 = clRed"));
    EXPECT_TRUE(lines.contains("Color2 = clGreen"));
    EXPECT_TRUE(lines.contains("Color3 = clYellow"));
    EXPECT_TRUE(lines.contains("CalculatedFields = <>"));
    // Min and Max at their defaults 0 and 100 write no lines, and neither does an empty SQL. The
    // count sums are zero when nothing matches.
    EXPECT_FALSE(lines.filter("Min").size() + lines.filter("Max").size());
    EXPECT_FALSE(lines.filter("SQL").size());

    TDashboardBar bar;
    TDashboardHBar hbar;
    EXPECT_TRUE(Lines(bar).contains("Stack = mbSide"));
    EXPECT_TRUE(Lines(hbar).contains("Stack = mbSide"));
    EXPECT_TRUE(Lines(bar).contains("LabelsAngle = 0"));

    TDashboardPie pie;
    EXPECT_FALSE(Lines(pie).filter("HidePercent").size());
    pie.SetHidePercent(5);
    // HidePercent is left out at its default; once set, it is written with eighteen decimals.
    EXPECT_TRUE(Lines(pie).contains("HidePercent = 5.000000000000000000"));

    TDashboardGrid grid;
    TGridColumn* column = grid.Columns()->Add();
    column->SetFieldName("region");
    lines = Lines(grid);
    // A column's caption defaults to its field name and is written, Visible at its default is
    // omitted, and FindColumn matches names regardless of case.
    EXPECT_TRUE(lines.contains("Caption = 'region'"));
    EXPECT_FALSE(lines.filter("Visible").size());
    EXPECT_TRUE(lines.contains("Color = clNone"));
    EXPECT_EQ(grid.Columns()->FindColumn("REGION"), column);

    TDashboardCompare4 compare;
    EXPECT_TRUE(Lines(compare).contains("Color2 = clBlack"));
}

TEST_F(ItemKindsTest, BarKindsDescendFromTheChartAndTakeTheirSettingsFromTheirOwnKind)
{
    for (const TClassInfo* info : {&TDashboardBar::StaticClassInfo(), &TDashboardHBar::StaticClassInfo()}) {
        EXPECT_EQ(info->parent, &TDashboardChart::StaticClassInfo()) << info->name.toStdString();
        QStringList own;
        // Own properties are the ones the chart's class info does not have; each bar kind adds
        // exactly ColorEach and Stack.
        for (const auto& property : info->properties)
            if (!TDashboardChart::StaticClassInfo().FindProperty(property->name))
                own << property->name;
        EXPECT_EQ(own, (QStringList{"ColorEach", "Stack"})) << info->name.toStdString();
    }

    TDashboardBar source;
    source.SetColorEach(true);
    source.SetStack(mbStacked);
    source.SetLegend(true);
    TDashboardBar bar;
    bar.AssignSettings(&source);
    EXPECT_TRUE(bar.ColorEach());
    EXPECT_EQ(bar.Stack(), mbStacked);
    TDashboardHBar hbar;
    // Copying from a Bar to an HBar passes the chart's properties such as Legend but not Bar's own
    // ColorEach and Stack. Those stay at the HBar defaults.
    hbar.AssignSettings(&source);
    EXPECT_TRUE(hbar.Legend()) << "the chart's settings pass between kinds";
    EXPECT_FALSE(hbar.ColorEach());
    EXPECT_EQ(hbar.Stack(), mbSide);
    EXPECT_NE(dynamic_cast<TDashboardHBarSeries*>(hbar.CreateSeries(&hbar)), nullptr);
}

TEST_F(ItemKindsTest, TextsPreferFieldsToVariablesAndFailOnlyWithTheVariablesTheyName)
{
    AddVariable("region", vtString, "'variable'");
    AddVariable("Who", vtString, "'me'");
    auto* text = AddItem<TDashboardText>("SELECT region, amount FROM sales WHERE id = 2");
    // The field region wins over the variable region. %REGION% matches neither in that case and
    // stays as written.
    text->SetText("%region% sold %amount% for %Who% (%REGION%)");
    text->Open();
    EXPECT_EQ(text->GetDisplayText(), "South sold 20.25 for me (%REGION%)");
    EXPECT_EQ(text->GetJSON(), "{\"type\":\"Text\",\"value\":\"South sold 20.25 for me (%REGION%)\"}");

    // A variable whose expression does not compile only breaks texts that name it.
    AddVariable("Broken", vtInteger, "1 +");
    EXPECT_EQ(text->GetDisplayText(), "South sold 20.25 for me (%REGION%)") << "it does not name Broken";
    auto* broken = AddItem<TDashboardText>("SELECT region FROM sales WHERE id = 2");
    broken->SetText("%Broken% items");
    broken->Open();
    EXPECT_EQ(ErrorOf([&] { broken->GetDisplayText(); }), "Unexpected token >EOF< in expression >1 +< at position 3.");
}

// Without a row, a field placeholder shows nothing rather than its name; a
// percent sign that names no field stays.
TEST_F(ItemKindsTest, ATextWithoutARowShowsNoFieldPlaceholders)
{
    AddVariable("Who", vtString, "'me'");
    struct Case {
        const char* sql;
        const char* text;
        const char* html;
    } cases[] = {
        {"SELECT count(*) AS n FROM sales", "%n% rows for %Who%", "3 rows for me"},
        {"SELECT region AS c FROM sales WHERE id = 0", "c=[%c%] 5% or 10%", "c=[] 5% or 10%"},
        {"SELECT n FROM nosuch", "%n% rows in nosuch for %Who%", " rows in nosuch for me"},
        {"SELECT n FROM nosuch", "c=[%c%] %1% %% 100%", "c=[] %1% %% 100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto* text = AddItem<TDashboardText>(c.sql);
        text->SetText(c.text);
        // Open fails for the missing table; the error is ignored so the HTML is still checked.
        try {
            text->Open();
        } catch (const Exception&) {
        }
        // %c% empties both without a row and where the query failed. %1%, %% and lone percent
        // signs stay as written.
        EXPECT_EQ(TextItemHtml(*text), c.html);
    }
}

TEST_F(ItemKindsTest, ATextReloadsOnceWhenItsSqlOrTextHoldsTheName)
{
    AddVariable("Area", vtString, "'x'");
    AddVariable("Zone", vtString, "'x'");
    auto* text = AddItem<TDashboardText>("SELECT region FROM sales WHERE region <> 'Area'");
    text->SetText("Area %Area%");
    int changes = 0;
    text->OnChange = [&](TDashboardItem*) { ++changes; };
    // Area appears in both the SQL and the text, yet the item reports one change and OnChange
    // fires once.
    EXPECT_TRUE(text->VariableChanged("Area", "x"));
    EXPECT_EQ(changes, 1);
    text->SetText("%Zone%");
    EXPECT_TRUE(text->VariableChanged("Zone", "x"));
    // The SQL holds Area only as a plain word, not as a placeholder, so it triggers no reload.
    EXPECT_FALSE(text->VariableChanged("Area", "x")) << "named only as a word of the SQL";
    text->SetText("%zone%");
    EXPECT_FALSE(text->VariableChanged("Zone", "x")) << "not substituted either";
    // Only the two calls that returned true fired OnChange.
    EXPECT_EQ(changes, 2);
}

TEST_F(ItemKindsTest, JsonDescriptionsFollowTheirFormats)
{
    const char* sql = "SELECT region, amount FROM sales WHERE id < 3 ORDER BY id";
    const QString rows = "{\"region\":\"North\",\"amount\":10.5},{\"region\":\"South\",\"amount\":20.25}";

    auto* grid = AddItem<TDashboardGrid>(sql);
    grid->SetDpi(96);
    grid->Columns()->Add()->SetFieldName("region");
    grid->Columns()->Items(0)->SetWidth(80);
    grid->Columns()->Items(0)->SetAlignment(taCenter);
    grid->Open();
    // Exact strings are compared, so spacing counts: Grid, Pie and Horizontal bar write "type"
    // with a space after the colon, while Gauge and Text do not. taCenter is written as 2.
    EXPECT_EQ(grid->GetJSON(), "{\"type\": \"Grid\",\"dpi\":96,\"columns\":[{\"column\":\"region\",\"width\":80,"
                               "\"alignment\":2}],\"data\":[" + rows + "]}");

    auto* pie = AddItem<TDashboardPie>(sql);
    pie->SetValues("amount");
    pie->SetLabels("region");
    pie->Open();
    EXPECT_EQ(pie->GetJSON(), "{\"type\": \"Pie\",\"values\": \"amount\",\"labels\": \"region\",\"data\":[" + rows + "]}");

    auto* bar = AddItem<TDashboardHBar>(sql);
    TDashboardChartSeries* series = bar->CreateSeries(&owner);
    bar->AddSeries(series);
    series->SetYValues("amount");
    series->SetXValues("region");
    series->SetTitle("Say \"so\"");
    bar->Open();
    // Quotes inside a series title are escaped as \" in the JSON.
    EXPECT_EQ(bar->GetJSON(), "{\"type\": \"Horizontal bar\",\"series\":[{\"y\":\"amount\",\"x\":\"region\","
                              "\"title\":\"Say \\\"so\\\"\"}],\"data\":[" + rows + "]}");

    auto* gauge = AddItem<TDashboardGauge>("SELECT amount AS a, id AS b, year AS c FROM sales WHERE id = 2");
    gauge->SetField("a");
    gauge->SetField2("b");
    gauge->SetField3("c");
    gauge->Open();
    // The JSON carries only Field's value; Field2 and Field3 are read from the same row through
    // GetFieldValue(2) and GetFieldValue(3).
    EXPECT_EQ(gauge->GetJSON(), "{\"type\":\"Gauge\",\"min\":0,\"max\":100,\"value\":20.25}");
    EXPECT_EQ(gauge->GetFieldValue(2), 2.0);
    EXPECT_EQ(gauge->GetFieldValue(3), 2024.0);
    gauge->SetField("nope");
    EXPECT_NE(ErrorOf([&] { gauge->GetFieldValue(1); }), "(no error)");

    TDashboardCompare4 compare;
    TDashboardCube cube;
    TDashboardFilter filter;
    TDashboardUrl url;
    for (TDashboardItem* item : std::initializer_list<TDashboardItem*>{&compare, &cube, &filter, &url})
        EXPECT_EQ(ErrorOf([&] { item->GetJSON(); }), "Abstract Error") << item->ClassName().toStdString();
    EXPECT_EQ(ErrorOf([&] { url.Open(); }), "Abstract Error");
    EXPECT_NO_THROW(cube.Open());
    EXPECT_NO_THROW(filter.Reload());
}

TEST_F(ItemKindsTest, OnlyTheFilterAffectsFiltersAndOnlyQueryKindsRefresh)
{
    TDashboardFilter filter;
    TDashboardCube cube;
    AddVariable("Zone", vtInteger, "1");
    auto* grid = AddItem("SELECT %Zone% AS Zone");
    EXPECT_TRUE(filter.AffectsFilters());
    EXPECT_FALSE(cube.AffectsFilters());
    EXPECT_FALSE(grid->AffectsFilters());
    // The filter and the cube ignore variable changes. The grid's SQL names %Zone%, so only it
    // reports one.
    EXPECT_FALSE(filter.VariableChanged("Zone", "1"));
    EXPECT_FALSE(cube.VariableChanged("Zone", "1"));
    EXPECT_TRUE(grid->VariableChanged("Zone", "1"));
}

TEST_F(ItemKindsTest, SeriesBelongToOneChartAndLeaveItWhenFreed)
{
    auto* line = AddItem<TDashboardLine>("SELECT 1");
    TDashboardChartSeries* first = line->CreateSeries(&owner);
    TDashboardChartSeries* second = line->CreateSeries(&owner);
    EXPECT_TRUE(line->Series().empty()); // created, not added
    EXPECT_EQ(first->ClassName(), "TDashboardLineSeries");
    line->AddSeries(first);
    line->AddSeries(second);
    // Adding a series that is already on the chart keeps one entry.
    line->AddSeries(first);
    ASSERT_EQ(line->Series().size(), 2u);
    first->SetTitle("First");
    first->SetColor(clRed);

    auto* copy = AddItem<TDashboardLine>("SELECT 2");
    // AssignSettings gives the copy new series objects carrying the title and color. It also
    // copies the SQL, whose text ends in CRLF.
    copy->AssignSettings(line);
    ASSERT_EQ(copy->Series().size(), 2u);
    EXPECT_NE(copy->Series()[0], first);
    EXPECT_EQ(copy->Series()[0]->Title(), "First");
    EXPECT_EQ(copy->Series()[0]->Color(), clRed);
    EXPECT_EQ(copy->SQL()->Text(), "SELECT 1\r\n");

    delete first;
    // Deleting a series takes it off its chart, leaving only second.
    ASSERT_EQ(line->Series().size(), 1u);
    EXPECT_EQ(line->Series()[0], second);

    TDashboardText text;
    // A series refuses to copy from a component that is not a series.
    EXPECT_THROW(second->Assign(&text), EConvertError);
    const int owned = owner.ComponentCount();
    delete line; // frees its remaining series too
    EXPECT_EQ(owner.ComponentCount(), owned - 2);
}

TEST_F(ItemKindsTest, CubeFilesPassThroughTheProjectsMacros)
{
    TDashboardCube cube;
    cube.SetCube("%DashboardsFolder%sales.cub");
    cube.SetEtlFile("/etl/sales.etl");
    // Without a project the macro stays unexpanded. With one, %DashboardsFolder% becomes the test
    // folder's server/ path, and a file name without macros is unchanged.
    EXPECT_EQ(cube.CubeFileName(), "%DashboardsFolder%sales.cub"); // no project yet
    cube.SetProject(&project);
    EXPECT_EQ(cube.CubeFileName(), folders.Path() + "server/sales.cub");
    EXPECT_EQ(cube.EtlFileName(), "/etl/sales.etl");
}

} // namespace
