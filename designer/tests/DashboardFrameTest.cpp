/*
 * Tests for dashboard panels built over the fake items and the fake frame from the test support.
 * SetUp registers the fakes, opens a new project and adds three variables, with Level first.
 * AddPanel creates an item of the requested type, attaches it to a new panel and builds its view,
 * after which the tests expect the panel to have a frame. The tests cover which registration
 * serves a derived item, how the description label fills in variables, and how an error message is
 * laid out and painted. They also cover refresh and detachment, editing, panel names, and setting
 * variables from a frame.
 */
#include "DashboardCanvas.h"
#include "DashboardInterfaces.h"
#include "DashboardPanel.h"
#include "DashboardProject.h"
#include "DashboardWizards.h"
#include "DesignerTestSupport.h"
#include "PaintedTexts.h"

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>

#include <QLabel>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using desktop::TDashboard;
using desktop::TDashboardPanel;
using test::TFakeFrame;
using test::TFakeItem;

class DashboardFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::RegisterFakes();
        // The fake editor accepts by default; the editing test sets this to false to see a
        // declined edit.
        test::EditorAnswer = true;
        dashboard.NewProject();
        // Level is added first, so Items(0) in the last test is Level, and its default 7 is what
        // %Level% shows in the description cases.
        TDashboardVariable* level = dashboard.Project()->Variables()->Add();
        level->SetVarName("Level");
        level->SetVarType(vtInteger);
        level->SetDefaultExpr("7");
        level->SetExpression("Level");
        // Code's value names a variable after it.
        for (const auto& [name, value] : {std::pair{"Code", "'%Later%'"}, std::pair{"Later", "'late'"}}) {
            // Added after Level, so Level keeps index 0.
            TDashboardVariable* variable = dashboard.Project()->Variables()->Add();
            variable->SetVarName(name);
            variable->SetDefaultExpr(value);
            variable->SetExpression(name);
        }
    }

    // A panel with a new item of type T, filled.
    template <class T = TFakeItem>
    TDashboardPanel* AddPanel(const QString& description = {})
    {
        auto* item = new T(&dashboard);
        item->SetProject(dashboard.Project());
        item->Description()->SetText(description);
        TDashboardPanel* panel = dashboard.AddPanel();
        panel->SetItem(item);
        // After BuildView the tests read Frame() and its labels directly, with no further refresh.
        panel->BuildView();
        return panel;
    }

    TDashboard dashboard;
};

TEST_F(DashboardFrameTest, TheFirstEntryInRegistrationOrderServesDescendants)
{
    // RegisterFakes binds only TFakeItem to TFakeFrame and the editor, so a TFakeFrame here shows
    // that the derived class is served by that entry.
    TDashboardPanel* derived = AddPanel<test::TDerivedFakeItem>();
    EXPECT_NE(dynamic_cast<TFakeFrame*>(derived->Frame()), nullptr);

    test::TDerivedFakeItem item;
    // Reset so the count covers only the two edit calls below.
    test::EditorRuns = 0;
    EXPECT_TRUE(desktop::EditDashboardItem(&item));
    EXPECT_EQ(test::EditorRuns, 1);

    test::TUnboundItem unbound;
    // TUnboundItem has no wizard, so editing returns false without running the editor, and the
    // count stays at 1.
    EXPECT_FALSE(desktop::EditDashboardItem(&unbound));
    EXPECT_EQ(test::EditorRuns, 1);
    EXPECT_EQ(desktop::FindDashboardWizard(unbound), nullptr);
}

TEST_F(DashboardFrameTest, DescriptionShowsVariablesByExactNameOnceAndHidesWhenBlank)
{
    struct Case {
        QString description;
        QString shown;
    };
    // Traced: outer spaces and the trailing line break are trimmed, and only exact-case %Level% is
    // replaced; an inner \r\n becomes \n, and two adjacent references give 77; %Code% becomes its
    // value without quotes and is not expanded again; blank-only text hides both the label and the
    // bevel.
    const Case cases[] = {
        {"  Level %Level%, not %level% \r\n", "Level 7, not %level%"},
        {"First\r\n%Level%%Level%", "First\n77"},
        // A value is not searched again.
        {"D %Code% / %Later%", "D %Later% / late"},
        {" \r\n \r\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        TDashboardPanel* panel = AddPanel(c.description);
        ASSERT_NE(panel->Frame(), nullptr);
        EXPECT_EQ(panel->Frame()->lblDescription->text(), c.shown);
        EXPECT_EQ(panel->Frame()->lblDescription->isHidden(), c.shown.isEmpty());
        EXPECT_EQ(panel->Frame()->Bevel2->isHidden(), c.shown.isEmpty());
    }
}

TEST_F(DashboardFrameTest, AnErrorShowsWholeAboveTheDescriptionAlsoWithAnUnbrokenName)
{
    TDashboardPanel* panel = AddPanel("What the panel shows");
    // 160 pixels cannot hold the 200-letter name on one line, so the label must break inside the
    // word.
    panel->resize(160, 400);
    auto* item = static_cast<TFakeItem*>(panel->Item());
    const QString name = QString(200, u'n');
    item->OpenError = "Table " + name + " not found";
    panel->Refresh();
    ASSERT_NE(panel->ErrorLabel(), nullptr);
    ASSERT_NE(panel->layout(), nullptr);
    // Activating the layout makes the geometry checks below see the final sizes.
    panel->layout()->activate();
    QLabel* error = panel->ErrorLabel();
    EXPECT_EQ(error->text(), item->OpenError);
    EXPECT_LE(error->geometry().right(), panel->rect().right());
    EXPECT_GE(error->height(), error->heightForWidth(error->width())) << "every line of it";
    // Painted in lines within the label, which together say the whole message.
    const test::PaintedTexts lines = test::RecordTexts(error->size(), [&](QPainter& painter) { error->render(&painter); });
    QString said;
    for (const test::PaintedText& line : lines) {
        // Half a pixel of slack allows for rounding between the painted position and the font
        // metrics.
        EXPECT_LE(line.at.x() + QFontMetricsF(line.font).horizontalAdvance(line.text), error->width() + 0.5) << line.text.toStdString();
        said += line.text;
    }
    EXPECT_GT(lines.size(), 3u);
    // Spaces are dropped on both sides because breaking into lines may consume them.
    EXPECT_EQ(said.remove(u' '), QString(item->OpenError).remove(u' '));
    // One order on both sides: the caption, the error, then the description.
    EXPECT_LT(error->mapTo(panel, QPoint(0, 0)).y(), panel->Frame()->lblDescription->mapTo(panel, QPoint(0, 0)).y());
}

TEST_F(DashboardFrameTest, TheFrameRedrawsOnReloadAndLetsGoOfItsItem)
{
    TDashboardPanel* panel = AddPanel();
    auto* frame = static_cast<TFakeFrame*>(panel->Frame());
    auto* item = static_cast<TFakeItem*>(panel->Item());
    // One change comes from BuildView in AddPanel, and each Refresh adds one.
    EXPECT_EQ(frame->ItemChanges, 1);
    item->Text = "reloaded";
    panel->Refresh();
    EXPECT_EQ(frame->ItemChanges, 2);
    EXPECT_EQ(frame->View->text(), "reloaded");

    // A failed reload shows its message; the next one takes it away.
    item->OpenError = "Lost connection";
    panel->Refresh();
    ASSERT_NE(panel->ErrorLabel(), nullptr);
    EXPECT_EQ(panel->ErrorLabel()->text(), "Lost connection");
    item->OpenError.clear();
    panel->Refresh();
    EXPECT_EQ(panel->ErrorLabel(), nullptr);

    // Destroying the frame clears the item's change callback, so the reload below reaches no
    // frame.
    panel->DestroyFrame();
    EXPECT_FALSE(item->OnChange);
    item->Reload(); // nothing left to call

    // A frame whose item is freed first forgets it.
    TDashboardPanel* other = AddPanel();
    delete other->Item();
    EXPECT_EQ(other->Frame()->Item(), nullptr);
    other->DestroyFrame();
}

TEST_F(DashboardFrameTest, EditingRefreshesTheCaptionAndModifies)
{
    TDashboardPanel* panel = AddPanel();
    panel->Item()->SetCaption("Sales");
    panel->EditItem();
    // The accepting editor ran, and the panel shows the caption set beforehand.
    EXPECT_EQ(panel->CaptionText(), "Sales");
    EXPECT_TRUE(dashboard.Modified());

    dashboard.SetModified(false);
    test::EditorAnswer = false;
    panel->Item()->SetCaption("Ignored");
    // The editor declines, so the new caption is not taken into the panel and the dashboard stays
    // unmodified.
    panel->EditItem();
    EXPECT_EQ(panel->CaptionText(), "Sales");
    EXPECT_FALSE(dashboard.Modified());
}

TEST_F(DashboardFrameTest, PanelsAreNamedWithTheFirstFreeNumber)
{
    // SetUp adds no panels, so these are the only three and the second is Dashboard2.
    for (int i = 0; i < 3; ++i)
        dashboard.AddPanel();
    EXPECT_EQ(dashboard.DesktopPanels()[1]->Name(), "Dashboard2");
    dashboard.DeletePanel(dashboard.DesktopPanels()[1]);
    // The freed number 2 is reused rather than the next one after the highest.
    EXPECT_EQ(dashboard.AddPanel()->Name(), "Dashboard2");
}

TEST_F(DashboardFrameTest, AFrameSetsVariablesThroughTheDashboardThatHoldsItsPanel)
{
    TDashboardPanel* panel = AddPanel();
    // The frame reaches the dashboard through its panel, so Level's result becomes 12.
    panel->Frame()->ApplyVariables({{"Level", "12"}});
    EXPECT_EQ(dashboard.Project()->Variables()->Items(0)->GetResultText(), "12");

    // A frame outside a panel has no dashboard to tell.
    TFakeFrame loose;
    loose.ApplyVariables({{"Level", "13"}});
    EXPECT_EQ(dashboard.Project()->Variables()->Items(0)->GetResultText(), "12");
}

} // namespace
} // namespace vornal
