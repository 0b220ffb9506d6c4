/*
 * Tests for the filter panel. A project's prompted variables become one labelled editor each,
 * followed by a Refresh button. Refresh checks every changed editor before it applies any of them.
 * The web-server tests post edited values through the Refresh click and check the query log. Only
 * grids whose SQL names a changed variable run again, a refused value leaves the variables and
 * panels as they were, and each session keeps its own values. The helpers build form-file text for
 * filter and grid items, and find variables by name through the form's project.
 */
#include "FrameTestSupport.h"

#include "DashboardProject.h"
#include "WebDashboardFilter.h"
#include "WebDashboardGrid.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// The item carries only a caption; the editors the frame shows come from the project's variables,
// not from the item.
QString FilterItem(const QString& name)
{
    return QStringLiteral("    object %1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n").arg(name);
}

// A grid showing the region and the amount.
QString GridItem(const QString& name, const QString& sql)
{
    // QueryItem gets a Columns collection with two entries, region then amount, so the grid shows
    // just those two fields.
    return QueryItem(QStringLiteral("TDashboardGrid"), name, sql,
                     {QStringLiteral("Columns = <\r\n"
                                     "        item\r\n          FieldName = 'region'\r\n        end\r\n"
                                     "        item\r\n          FieldName = 'amount'\r\n        end>")});
}

// The editors follow this order. The expected child list in the first test has no editor for
// Hidden, whose prompt flag is false, and none for REGION, which differs from Region only in case.
// Month's allowed values make its editor a combo. Shop's allowed values are value;text pairs, and
// its default '3' is not one of them.
const QStringList kVariables = {
    Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'North'"), {},
             QStringLiteral("Region:")),
    Variable(QStringLiteral("Units"), QStringLiteral("vtInteger"), true, QStringLiteral("12"), {},
             QStringLiteral("Units:")),
    Variable(QStringLiteral("Day"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 3; 15)")),
    Variable(QStringLiteral("Month"), QStringLiteral("vtDate"), true, QStringLiteral("ENCODEDATE(2024; 2; 1)"),
             {QStringLiteral("01.01.2024"), QStringLiteral("01.02.2024")}),
    Variable(QStringLiteral("Shop"), QStringLiteral("vtString"), true, QStringLiteral("'3'"),
             {QStringLiteral("1;Main street"), QStringLiteral("2;Harbour")}),
    Variable(QStringLiteral("Hidden"), QStringLiteral("vtString"), false, QStringLiteral("'x'")),
    Variable(QStringLiteral("REGION"), QStringLiteral("vtString"), true, QStringLiteral("'Again'")),
};

// The variable is found through the dashboard's project, so it is the same object the frame's
// editors read from and write to.
TDashboardVariable* variable(TDashboardForm& form, const QString& name)
{
    return form.Dashboard()->Project()->Variables()->VariableByName(name);
}

class FilterFrames : public FramePage {};
class FilterServer : public FrameServer {};

// The child list shows the naming scheme: a Label or editor-kind prefix, then the variable name,
// with the Refresh button last.
TEST_F(FilterFrames, EachPromptedVariableGetsTheEditorOfItsTypeOnce)
{
    TDashboardForm& form = load(FrameProject(kVariables, {{FilterItem(QStringLiteral("Filter1")), 300, 260}}));
    auto* frame = this->frame<TFilterFrame>(0);
    ASSERT_NE(frame, nullptr);
    // The loaded frame is 298 wide for an item declared 300 wide; the positions below are worked
    // from 298.
    ASSERT_EQ(frame->width(), 298);

    QStringList names;
    for (const auto& child : frame->children())
        names << child->name();
    EXPECT_EQ(names,
              QStringList({"LabelRegion", "EditRegion", "LabelUnits", "EditUnits", "LabelDay", "DatePickerDay",
                           "LabelMonth", "ComboMonth", "LabelShop", "ComboShop", "RefreshButtonDashboard1Frame"}));

    auto* regionLabel = static_cast<Label*>(frame->findControl(QStringLiteral("LabelRegion")));
    EXPECT_EQ(regionLabel->text(), QStringLiteral("Region:"));
    // Label at left 10, 129 wide. Editor at 149 = 10 + 129 + 10, and its width is 139 = 298 − 149
    // − 10.
    EXPECT_EQ(regionLabel->left(), 10);
    EXPECT_EQ(regionLabel->top(), 10);
    EXPECT_EQ(regionLabel->width(), 129);
    auto* region = static_cast<TDashboardEdit*>(frame->findControl(QStringLiteral("EditRegion")));
    EXPECT_EQ(region->text(), QStringLiteral("North"));
    EXPECT_EQ(region->left(), 149);
    EXPECT_EQ(region->width(), 139);
    EXPECT_EQ(variable(form, QStringLiteral("Region"))->FilterControl(), static_cast<IFilterControl*>(region));

    auto* units = static_cast<TDashboardEdit*>(frame->findControl(QStringLiteral("EditUnits")));
    EXPECT_EQ(units->text(), QStringLiteral("12"));
    // Each row is 30 below the one before, so Units sits at 10 + 30.
    EXPECT_EQ(units->top(), 40);

    auto* day = static_cast<TDashboardDatePicker*>(frame->findControl(QStringLiteral("DatePickerDay")));
    EXPECT_EQ(day->date(), QDate(2024, 3, 15));
    EXPECT_EQ(day->GetValue(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(day->GetCommittedValue(), QStringLiteral("15.03.2024"));
    day->SetValue(QStringLiteral("01.04.2024"));
    EXPECT_EQ(day->date(), QDate(2024, 4, 1));
    // Text that does not parse as a date throws EConvertError instead of leaving the picker's date
    // unchanged.
    EXPECT_THROW(day->SetValue(QStringLiteral("2024-04-01x")), EConvertError);

    // A date variable with allowed values gets a combo.
    auto* month = static_cast<TDashboardCombo*>(frame->findControl(QStringLiteral("ComboMonth")));
    EXPECT_EQ(month->items(), QStringList({"01.01.2024", "01.02.2024"}));
    // Index 1 because the default 01.02.2024 matches the second allowed value.
    EXPECT_EQ(month->itemIndex(), 1);
    EXPECT_EQ(month->GetCommittedValue(), QStringLiteral("01.02.2024")) << "the value the panels were read with";

    // Values paired with texts; a default among no values shows first, as it is.
    auto* shop = static_cast<TDashboardCombo*>(frame->findControl(QStringLiteral("ComboShop")));
    // Items show the text half of each pair, while Values keeps the value half. The default '3' is
    // not among them, so it is put first as both text and value.
    EXPECT_EQ(shop->items(), QStringList({"3", "Main street", "Harbour"}));
    EXPECT_EQ(shop->Values(), QStringList({"3", "1", "2"}));
    EXPECT_EQ(shop->itemIndex(), 0);
    EXPECT_EQ(shop->GetValue(), QStringLiteral("3"));
    shop->SetValue(QStringLiteral("2"));
    EXPECT_EQ(shop->text(), QStringLiteral("Harbour"));
    // Once a listed value is chosen, the extra "3" entry is removed, leaving only the allowed
    // pairs.
    EXPECT_EQ(shop->items(), QStringList({"Main street", "Harbour"}));

    auto* button = static_cast<Button*>(frame->findControl(QStringLiteral("RefreshButtonDashboard1Frame")));
    EXPECT_EQ(button->caption(), QStringLiteral("Refresh"));
    EXPECT_EQ(button->left(), 149);
    EXPECT_EQ(button->top(), 160);
    EXPECT_EQ(button->width(), 90);
    EXPECT_EQ(button->height(), 25);
    EXPECT_FALSE(render().empty());
}

TEST_F(FilterFrames, RefreshAppliesTheChangedEditorsAndTheVariablesShowInTheirEditors)
{
    TDashboardForm& form = load(FrameProject(kVariables, {{FilterItem(QStringLiteral("Filter1")), 300, 260}}));
    auto* frame = this->frame<TFilterFrame>(0);
    auto* units = static_cast<TDashboardEdit*>(frame->findControl(QStringLiteral("EditUnits")));
    auto* day = static_cast<TDashboardDatePicker*>(frame->findControl(QStringLiteral("DatePickerDay")));
    units->setText(QStringLiteral("7"));
    day->setDate(QDate(2024, 12, 24));
    // The combo's new entry is one the variable no longer allows.
    TStringList allowed;
    allowed.Add(QStringLiteral("01.02.2024"));
    // Month is narrowed after its combo was built, so the combo still offers 01.01.2024, which is
    // no longer allowed.
    variable(form, QStringLiteral("Month"))->SetAllowedValues(&allowed);
    auto* month = static_cast<TDashboardCombo*>(frame->findControl(QStringLiteral("ComboMonth")));
    month->setItemIndex(0);
    auto* shop = static_cast<TDashboardCombo*>(frame->findControl(QStringLiteral("ComboShop")));
    // Index 2 is "Harbour", whose value is 2.
    shop->setItemIndex(2);
    // Refresh has to throw; reaching FAIL means the disallowed month was accepted.
    try {
        frame->Refresh();
        FAIL() << "a value outside the allowed ones was applied";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("\"01.01.2024\" is not an allowed value of Month"));
    }
    // Every editor is checked before any applies: none was.
    for (const char* name : {"Units", "Day", "Region", "Month"})
        EXPECT_TRUE(variable(form, QString::fromLatin1(name))->CurrentValue().isNull()) << name;
    // Committed values stay at the defaults, showing the changed Units and Day editors were not
    // applied either.
    EXPECT_EQ(units->GetCommittedValue(), QStringLiteral("12"));
    EXPECT_EQ(day->GetCommittedValue(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(month->GetCommittedValue(), QStringLiteral("01.02.2024"));

    allowed.Add(QStringLiteral("01.01.2024"));
    // With 01.01.2024 allowed again, the same Refresh goes through and applies every changed
    // editor.
    variable(form, QStringLiteral("Month"))->SetAllowedValues(&allowed);
    frame->Refresh();
    EXPECT_EQ(variable(form, QStringLiteral("Units"))->GetValueText(), QStringLiteral("7"));
    EXPECT_EQ(variable(form, QStringLiteral("Day"))->GetValueText(), QStringLiteral("24.12.2024"));
    // Region's editor still holds its default, so Refresh leaves its variable without a current
    // value.
    EXPECT_TRUE(variable(form, QStringLiteral("Region"))->CurrentValue().isNull()) << "unchanged: not applied";
    EXPECT_EQ(variable(form, QStringLiteral("Month"))->GetValueText(), QStringLiteral("01.01.2024"));
    // The paired combo applies its value, not its text.
    EXPECT_EQ(variable(form, QStringLiteral("Shop"))->GetValueText(), QStringLiteral("2"));
}

// Time variables get plain edit boxes (Edit prefix), not date pickers. Seconds show only when they
// are not zero: 08:30 against 17:45:20.
TEST_F(FilterFrames, ATimeEditorShowsAndTakesTheTimeAlone)
{
    const QStringList variables = {
        Variable(QStringLiteral("At"), QStringLiteral("vtTime"), true, QStringLiteral("ENCODETIME(8; 30; 0)")),
        Variable(QStringLiteral("Until"), QStringLiteral("vtTime"), true, QStringLiteral("ENCODETIME(17; 45; 20)")),
    };
    TDashboardForm& form = load(FrameProject(variables, {{FilterItem(QStringLiteral("Filter1")), 300, 200}}));
    auto* frame = this->frame<TFilterFrame>(0);
    ASSERT_NE(frame, nullptr);
    auto* at = static_cast<TDashboardEdit*>(frame->findControl(QStringLiteral("EditAt")));
    auto* until = static_cast<TDashboardEdit*>(frame->findControl(QStringLiteral("EditUntil")));
    ASSERT_TRUE(at && until);
    EXPECT_EQ(at->text(), QStringLiteral("08:30"));
    EXPECT_EQ(until->text(), QStringLiteral("17:45:20"));

    struct Case {
        QString typed, shown;
    } cases[] = {{"09:15", "09:15"}, {"7:05", "07:05"}, {"10:20:30", "10:20:30"}, {"31.01.2024 11:00", "11:00"}};
    for (const Case& c : cases) {
        at->setText(c.typed);
        frame->Refresh();
        EXPECT_EQ(variable(form, QStringLiteral("At"))->GetValueText(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(at->text(), c.shown) << "the editor shows what the variable took";
    }

    at->setText(QStringLiteral("half past ten"));
    // Unparsable text throws, and the variable keeps 11:00, the last value applied by the loop.
    EXPECT_THROW(frame->Refresh(), Exception);
    EXPECT_EQ(variable(form, QStringLiteral("At"))->GetValueText(), QStringLiteral("11:00"));
}

// The first panel's editors keep plain names. The second panel's get a Dashboard2Frame prefix, and
// each button carries its own frame name. Both panels edit the same Region variable, so the last
// Refresh decides its value.
TEST_F(FilterFrames, TwoFilterPanelsKeepTheirNamesApartAndEachAppliesItsOwnEditor)
{
    TDashboardForm& form = load(FrameProject(
        {kVariables[0]}, {{FilterItem(QStringLiteral("Filter1"))}, {FilterItem(QStringLiteral("Filter2"))}}));
    auto* first = frame<TFilterFrame>(0);
    auto* second = frame<TFilterFrame>(1);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->findControl(QStringLiteral("EditRegion")), nullptr);
    EXPECT_NE(first->findControl(QStringLiteral("RefreshButtonDashboard1Frame")), nullptr);
    auto* other = static_cast<TDashboardEdit*>(second->findControl(QStringLiteral("Dashboard2FrameEditRegion")));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(second->findControl(QStringLiteral("Dashboard2FrameLabelRegion")), nullptr);
    EXPECT_NE(second->findControl(QStringLiteral("RefreshButtonDashboard2Frame")), nullptr);
    EXPECT_FALSE(render().empty());

    auto* mine = static_cast<TDashboardEdit*>(first->findControl(QStringLiteral("EditRegion")));
    mine->setText(QStringLiteral("East"));
    first->Refresh();
    EXPECT_EQ(variable(form, QStringLiteral("Region"))->GetValueText(), QStringLiteral("East"));
    other->setText(QStringLiteral("West"));
    second->Refresh();
    EXPECT_EQ(variable(form, QStringLiteral("Region"))->GetValueText(), QStringLiteral("West"));
}

// All grids see the variables, but only the grid whose SQL contains the changed variable's
// placeholder runs again.
TEST_F(FilterServer, RefreshRendersExactlyThePanelsWhoseQueryUsesTheVariable)
{
    const std::string id = open(FrameProject(
        {kVariables[0], kVariables[1]},
        {{FilterItem(QStringLiteral("Filter1"))},
         {GridItem(QStringLiteral("ByRegion"), QStringLiteral("SELECT * FROM sales WHERE region = '%Region%'"))},
         {GridItem(QStringLiteral("ByUnits"), QStringLiteral("SELECT * FROM sales WHERE units = %Units%"))},
         {GridItem(QStringLiteral("All"), QStringLiteral("SELECT * FROM sales"))}}));
    const std::string before = page(id);
    EXPECT_TRUE(shows(before, ">North</td>"));
    EXPECT_TRUE(hasControl(before, "EditRegion") && hasControl(before, "EditUnits"));
    // Reading the log also empties it, so what is logged after this comes from the Refresh alone.
    TakeQueryLog();

    // Only EditRegion is posted as changed. The single logged statement is ByRegion's, with South
    // in place of %Region%, while ByUnits and All stay as they were.
    const std::string after = post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "South"}});
    EXPECT_EQ(TakeQueryLog().join(u'|').trimmed(), QStringLiteral("SELECT * FROM sales WHERE region = 'South'"));
    EXPECT_TRUE(shows(after, "value=\"South\"")) << after;
    EXPECT_TRUE(shows(after, ">80.25</td>"));
    EXPECT_FALSE(shows(after, "vw-alert"));

    // Nothing changed: nothing is applied.
    post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "South"}});
    EXPECT_TRUE(TakeQueryLog().isEmpty());

    // Only Units changes this time, so only ByUnits runs; Region stays South.
    post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditUnits", "8"}});
    EXPECT_EQ(TakeQueryLog().join(u'|').trimmed(), QStringLiteral("SELECT * FROM sales WHERE units = 8"));
}

// A posted value that would end the statement or stand as SQL outside
// quotes runs no query and comes back as the refusal's message.
TEST_F(FilterServer, AValueTheSqlTextCannotHoldIsRefusedWithItsMessage)
{
    const struct {
        const char* sql;
        std::string value;
        const char* message;
    } cases[] = {
        {"SELECT * FROM sales -- %Region%", std::string("x\0", 2), "The value of %Region% holds a NUL character"},
        {"SELECT * FROM sales WHERE units = %Region%", "1 OR 1=1",
         "The value of %Region% is neither a number nor a plain name"},
    };
    for (const auto& c : cases) {
        const std::string id = open(FrameProject(
            {kVariables[0]},
            {{FilterItem(QStringLiteral("Filter1"))}, {GridItem(QStringLiteral("Sales"), QString::fromUtf8(c.sql))}}));
        TakeQueryLog();
        const std::string after = post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", c.value}});
        EXPECT_TRUE(TakeQueryLog().isEmpty()) << c.message;
        // The refusal goes into the panel's hidden alert, prefixed with the grid's name.
        EXPECT_TRUE(shows(after, std::string("<div class=\"vw-alert\" hidden>Sales: ") + c.message)) << after;
    }
}

TEST_F(FilterServer, ReloadsRunNoQueryAndEachSessionKeepsItsOwnValues)
{
    const QByteArray project = FrameProject(
        {kVariables[0]},
        {{FilterItem(QStringLiteral("Filter1"))},
         {GridItem(QStringLiteral("ByRegion"), QStringLiteral("SELECT * FROM sales WHERE region = '%Region%'"))}});
    // Two sessions open the same project, each with Region at its default North.
    const std::string first = open(project);
    const std::string second = open(project);
    struct Expected {
        const std::string& id;
        const char* region;
        const char* notShown;
    };
    // Each session's page is loaded three times in turn. Each page must show its own region in
    // both the editor and the grid, and must not show the other session's region.
    const auto check = [this](const std::vector<Expected>& sessions) {
        for (int reload = 0; reload < 3; ++reload)
            for (const Expected& e : sessions) {
                SCOPED_TRACE(e.region);
                const std::string html = page(e.id);
                EXPECT_TRUE(shows(html, std::string("value=\"") + e.region + "\""));
                EXPECT_TRUE(shows(html, std::string(">") + e.region + "</td>"));
                EXPECT_FALSE(shows(html, std::string(">") + e.notShown + "</td>"));
            }
    };

    post(first, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "South"}});
    // The query run by the Refresh is cleared, so the check below counts only queries run by
    // reloads.
    TakeQueryLog();
    check({{first, "South", "North"}, {second, "North", "South"}});
    EXPECT_TRUE(TakeQueryLog().isEmpty()) << "a reload runs no query";

    // After the second session moves to East, the first session still shows South.
    post(second, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "East"}});
    check({{first, "South", "East"}, {second, "East", "South"}});
}

TEST_F(FilterServer, AValueTheVariableCannotTakeIsAnAlert)
{
    const std::string id = open(FrameProject(
        {kVariables[1]},
        {{FilterItem(QStringLiteral("Filter1"))},
         {GridItem(QStringLiteral("ByUnits"), QStringLiteral("SELECT * FROM sales WHERE units = %Units%"))}}));
    TakeQueryLog();
    // "twelve" cannot become an integer, so it is answered with the alert and runs no query.
    const std::string after = post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditUnits", "twelve"}});
    EXPECT_TRUE(shows(after, "<div class=\"vw-alert\" hidden>")) << after;
    EXPECT_TRUE(shows(after, "twelve")) << "the alert names the text";
    EXPECT_TRUE(TakeQueryLog().isEmpty());
    // The page goes on working.
    const std::string fixed = post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditUnits", "8"}});
    EXPECT_FALSE(shows(fixed, "vw-alert"));
    EXPECT_EQ(TakeQueryLog().join(u'|').trimmed(), QStringLiteral("SELECT * FROM sales WHERE units = 8"));
    EXPECT_TRUE(shows(fixed, ">80.25</td>"));

    // A refused value changes nothing: the panels keep the value applied last.
    const std::string refused = post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditUnits", "8; x"}});
    EXPECT_TRUE(shows(refused, "8; x")) << "the alert names the text";
    EXPECT_TRUE(TakeQueryLog().isEmpty());
    EXPECT_TRUE(shows(refused, ">80.25</td>")) << refused;
    const std::string reloaded = page(id);
    EXPECT_TRUE(TakeQueryLog().isEmpty());
    EXPECT_TRUE(shows(reloaded, ">80.25</td>")) << reloaded;
}

// The browser posts every editor; a refused text changes no panel, also when
// an editor before it has a new value: the panels that would reload read it.
TEST_F(FilterServer, ARefusedValueChangesNoPanelWhenAnotherEditorApplies)
{
    const std::string id = open(FrameProject(
        {kVariables[0], kVariables[1]},
        {{FilterItem(QStringLiteral("Filter1"))},
         {GridItem(QStringLiteral("Top"),
                   QStringLiteral("SELECT * FROM sales WHERE region <> '%Region%' AND units < %Units%"))}}));
    // Sets Region North and Units 9 as the starting values; the log is emptied right after.
    post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "North"}, {"EditUnits", "9"}});
    TakeQueryLog();
    const std::string refused =
        post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "East"}, {"EditUnits", "nine"}});
    EXPECT_TRUE(shows(refused, "nine")) << "the alert names the text";
    // The valid East is held back as well, since Units is refused; no statement runs.
    EXPECT_TRUE(TakeQueryLog().isEmpty()) << "nothing is applied";
    EXPECT_TRUE(shows(refused, ">80.25</td>")) << refused;
    EXPECT_TRUE(shows(page(id), ">80.25</td>"));
    // Mended, both apply.
    post(id, "RefreshButtonDashboard1Frame", "click", "", {{"EditRegion", "East"}, {"EditUnits", "9"}});
    // Once Units is valid, Region and Units are both applied, and one statement carries both new
    // values.
    EXPECT_TRUE(TakeQueryLog().join(u'|').contains(QStringLiteral("region <> 'East' AND units < 9")));
}

} // namespace
