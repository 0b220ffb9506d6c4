/*
 * Loads dashboard files into a TDashboardForm bound to one session and checks the page built from
 * them: header and panel geometry, the caption, description and error labels, strict parsing
 * errors, clashing control names, and how a frame bound to an item follows a variable. Each test
 * writes its text into a temporary folder that the fixture also sets as VORNAL_COMMON_APPDATA,
 * loads it through load or loadError, and looks panels up by index. A probe item and a probe
 * frame, registered once per process, count opens, renders and the project handed over, so a test
 * can tell when and how often the form redraws.
 */
#include "FDashboardWeb.h"
#include "ProjectFiles.h"
#include "ScopedEnv.h"
#include "ServerController.h"
#include "WebDashboards.h"

#include "ClassDescription.h"
#include "ClassRegistry.h"
#include "DashboardItem.h"
#include "DashboardProject.h"
#include "Exception.h"
#include "WebSession.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;
using namespace vornal::test;

namespace {

// An item that opens without a database and refreshes when "Region" changes.
class TProbeItem : public TDashboardItem {
    VORNAL_CLASS(TProbeItem, TDashboardItem)
    explicit TProbeItem(TComponent* owner = nullptr) : TDashboardItem(owner) {}
    // Only counts calls, so a panel of this item loads without any database; the bound-frame test
    // expects exactly one open after loading.
    void Open() override { ++opens; }
    void Close() override {}
    // Exact comparison: setting "region" in the bound-frame test must leave the frame and the
    // description untouched.
    bool UsesVariable(const QString& VarName) override { return VarName == QLatin1String("Region"); }
    QString GetJSON() override { return {}; }
    // Number of Open calls made on this item.
    int opens = 0;
};

// The empty builder adds no properties of its own to the registered class info.
const TClassInfo& TProbeItem::StaticClassInfo()
{
    static const TClassInfo info = DescribeClass<TProbeItem>([](TPropertyBuilder<TProbeItem>&) {});
    return info;
}

class TProbeFrame : public TWebDashboardFrame {
public:
    using TWebDashboardFrame::TWebDashboardFrame;
    // Called when the panel renders its item; changes counts the calls and rendered keeps the last
    // item, which tests compare with the panel's Item.
    void ItemChanged(TDashboardItem* Item) override
    {
        ++changes;
        rendered = Item;
    }
    // Keeps the project the frame was handed, which a test checks against the dashboard's own
    // project.
    void ProjectChanged(TDashboardProject* Project) override { project = Project; }
    int changes = 0;
    TDashboardItem* rendered = nullptr;
    TDashboardProject* project = nullptr;
};

void registerClasses()
{
    // call_once limits registration to the first fixture constructed, so every test's constructor
    // can call this without registering the classes twice.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterWebServerClasses();
        RegisterClass<TProbeItem>();
        // Binds the probe item to the probe frame, so the frame() of a probe panel can be cast to
        // TProbeFrame.
        RegisterWebDashboardClass<TProbeItem, TProbeFrame>();
    });
}

// The text of one probe object; an empty description leaves out Description.Strings entirely,
// which is what keeps the description label hidden.
QString probeBlock(const QString& description)
{
    QString block = QStringLiteral("    object Probe1: TProbeItem\r\n      Caption = 'Probe'\r\n");
    if (!description.isEmpty())
        block += QStringLiteral("      Description.Strings = (\r\n        '%1')\r\n").arg(description);
    return block + QStringLiteral("    end\r\n");
}

class DashboardPage : public ::testing::Test {
protected:
    // Points VORNAL_COMMON_APPDATA at the temporary folder for the fixture's lifetime; folder_ is
    // declared before appData_, so it already exists when its path is read here.
    DashboardPage() : appData_("VORNAL_COMMON_APPDATA", folder_.path().toUtf8()) { registerClasses(); }

    // Writes the text under that name in the temporary folder and answers the full path; a file
    // already there is overwritten.
    QString file(const QString& name, const QByteArray& text)
    {
        const QString path = folder_.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }

    // Replaces any earlier form, so a reference returned by a previous load must not be used after
    // this call.
    TDashboardForm& load(const QByteArray& text)
    {
        form_ = std::make_unique<TDashboardForm>(session_);
        // The second argument becomes the text of lblHeader, as the first test checks.
        form_->Load(file(QStringLiteral("test.vdash"), text), QStringLiteral("test - header"));
        return *form_;
    }

    // Answers the message of the Exception the load throws, or an empty string when the file
    // loads; other exception types are not caught.
    QString loadError(const QByteArray& text)
    {
        try {
            load(text);
        } catch (const Exception& e) {
            return e.message();
        }
        return {};
    }

    // Null for an index past the last panel, so a test can assert on the pointer instead of
    // reading out of range.
    static TDashboardPanel* panel(TDashboardForm& form, int index)
    {
        const auto panels = form.Dashboard()->WebPanels();
        return index < int(panels.size()) ? panels[size_t(index)] : nullptr;
    }

    QTemporaryDir folder_;
    ScopedEnv appData_;
    // The session that every form of the fixture is created in.
    Session session_;
    // Kept here so the form outlives the reference load returns, until the next load replaces it.
    std::unique_ptr<TDashboardForm> form_;
};

TEST_F(DashboardPage, PanelsSitBelowTheHeaderWithCaptionDescriptionAndTheirOwnErrors)
{
    TDashboardForm& form = load(SalesProject());
    Region* view = form.Dashboard()->view();
    EXPECT_EQ(view->name(), QStringLiteral("DashboardDashboard"));
    EXPECT_EQ(view->left(), 4);
    EXPECT_EQ(view->top(), 4);
    EXPECT_EQ(view->width(), 700);
    // 400 of panels plus 65 for the header; the panel tops of 8 + 65 below show the same offset.
    EXPECT_EQ(view->height(), 400 + 65);
    EXPECT_EQ(form.Dashboard()->Description(), QStringLiteral("Monthly sales"));
    EXPECT_EQ(form.Dashboard()->OriginLeft(), 10);
    EXPECT_EQ(form.Dashboard()->PanelHeight(), 400);
    EXPECT_EQ(form.findControl(QStringLiteral("pHeader"))->width(), 700);
    EXPECT_EQ(form.findControl(QStringLiteral("pLeft"))->height(), 465);
    EXPECT_EQ(static_cast<Label*>(form.findControl(QStringLiteral("lblHeader")))->text(), QStringLiteral("test - header"));

    // Panels come in the order of the file, the filter first.
    TDashboardPanel* filter = panel(form, 0);
    TDashboardPanel* text = panel(form, 1);
    ASSERT_TRUE(filter && text);
    EXPECT_EQ(filter->view()->name(), QStringLiteral("Dashboard1"));
    EXPECT_EQ(filter->view()->top(), 8 + 65);
    EXPECT_EQ(text->view()->left(), 316);
    EXPECT_EQ(text->view()->top(), 8 + 65);
    EXPECT_EQ(filter->TopLabel()->name(), QStringLiteral("Dashboard1TopLabel"));
    EXPECT_EQ(filter->TopLabel()->text(), QStringLiteral("Choose a region"));
    EXPECT_EQ(filter->DescriptionLabel()->name(), QStringLiteral("Dashboard1DescriptionLabel"));
    EXPECT_EQ(filter->DescriptionLabel()->text(), QStringLiteral("Region is North"));
    EXPECT_TRUE(filter->DescriptionLabel()->isVisible());
    EXPECT_FALSE(filter->ErrorLabel()->isVisible());

    EXPECT_EQ(text->TopLabel()->text(), QStringLiteral("Key figures"));
    EXPECT_FALSE(text->DescriptionLabel()->isVisible());
    // With no description the label takes no height either, so the frame can start right below the
    // caption.
    EXPECT_EQ(text->DescriptionLabel()->height(), 0);
    EXPECT_EQ(text->ErrorLabel()->name(), QStringLiteral("Dashboard2ErrorLabel"));
    EXPECT_TRUE(text->ErrorLabel()->isVisible());
    // A missing database shows only in that panel's error label; the page itself still loads and
    // renders.
    EXPECT_EQ(text->ErrorLabel()->text(), QStringLiteral("Can't find database \"Missing\"."));

    // The page renders with every name unique.
    EXPECT_FALSE(form.renderDocument().isEmpty());
}

TEST_F(DashboardPage, StrictReadingFailsAtTheFirstError)
{
    struct Case {
        const char* what;
        QByteArray text;
        QString prefix;
    };
    // The first three are valid objects the dfm reader rejects, so they carry its prefix; the last
    // only has to fail, and its empty prefix makes startsWith hold for any message.
    const Case cases[] = {
        {"an unregistered item class",
         OnePanelProject(QStringLiteral("    object Url1: TDashboardUrl\r\n      Caption = 'Site'\r\n    end\r\n")),
         QStringLiteral("Reading dfm error: ")},
        {"a property the class does not publish",
         OnePanelProject(QStringLiteral("    object F: TDashboardFilter\r\n      Caption = 'x'\r\n      Url = 'y'\r\n    end\r\n")),
         QStringLiteral("Reading dfm error: ")},
        {"a value that does not fit",
         OnePanelProject(QStringLiteral("    object F: TDashboardFilter\r\n      Caption = 12\r\n    end\r\n")),
         QStringLiteral("Reading dfm error: ")},
        {"text outside the grammar", "object TDashboard\r\n  Description = 'x\r\nend\r\n", QString()},
    };
    for (const Case& c : cases) {
        const QString message = loadError(c.text);
        EXPECT_FALSE(message.isEmpty()) << c.what;
        EXPECT_TRUE(message.startsWith(c.prefix)) << c.what << ": " << message.toStdString();
    }
    // A fresh form without load: a file that does not exist throws an Exception as well.
    form_ = std::make_unique<TDashboardForm>(session_);
    EXPECT_THROW(form_->Load(folder_.path() + QStringLiteral("/missing.vdash"), QStringLiteral("x")), Exception);
}

TEST_F(DashboardPage, ABoundFrameRendersItsItemAndFollowsItsVariable)
{
    TDashboardForm& form = load(OnePanelProject(probeBlock(QStringLiteral("Now %Region% and %Region%"))));
    TDashboardPanel* p = panel(form, 0);
    ASSERT_TRUE(p);
    auto* frame = dynamic_cast<TProbeFrame*>(p->frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name(), QStringLiteral("Dashboard1Frame"));
    EXPECT_EQ(frame->parent(), p->view());
    // Left 1 and width 300 - 2 leave one pixel on either side of the 300-wide panel.
    EXPECT_EQ(frame->left(), 1);
    // The top is caption + description + 3: with one line each, 20 + 20 + 3 = 43; the height is
    // then 200 - 43 - 1 = 156, the same as 200 - 20 - 24.
    EXPECT_EQ(frame->top(), 20 + 23);
    EXPECT_EQ(frame->width(), 300 - 2);
    EXPECT_EQ(frame->height(), 200 - 20 - 24);
    // One render after loading, and the item was opened once.
    EXPECT_EQ(frame->changes, 1);
    EXPECT_EQ(frame->rendered, p->Item());
    EXPECT_EQ(frame->project, form.Dashboard()->Project());
    EXPECT_EQ(static_cast<TProbeItem*>(p->Item())->opens, 1);
    // Every %Region% is replaced, here with the variable's starting value North.
    EXPECT_EQ(p->DescriptionLabel()->text(), QStringLiteral("Now North and North"));

    form.Dashboard()->SetVariable(QStringLiteral("Region"), QStringLiteral("South"));
    // Changing a variable the item uses renders the frame once more and rewrites the description.
    EXPECT_EQ(frame->changes, 2);
    EXPECT_EQ(p->DescriptionLabel()->text(), QStringLiteral("Now South and South"));
    // A variable name matches exactly.
    form.Dashboard()->SetVariable(QStringLiteral("region"), QStringLiteral("East"));
    EXPECT_EQ(frame->changes, 2);
    EXPECT_EQ(p->DescriptionLabel()->text(), QStringLiteral("Now South and South"));
}

TEST_F(DashboardPage, WithoutDescriptionTheFrameStartsBelowTheCaption)
{
    TDashboardForm& form = load(OnePanelProject(probeBlock(QString())));
    TDashboardPanel* p = panel(form, 0);
    ASSERT_TRUE(p && p->frame());
    EXPECT_FALSE(p->DescriptionLabel()->isVisible());
    // No description: 20 for the caption plus 3 gives 23, and the height is 200 - 23 - 1.
    EXPECT_EQ(p->frame()->top(), 23);
    EXPECT_EQ(p->frame()->height(), 200 - 24);
}

TEST_F(DashboardPage, CaptionAndDescriptionAreAsHighAsTheirTextAndTheFrameFollows)
{
    // 300 wide: the caption takes two lines, the description two or more.
    const QString block = QStringLiteral(
        "    object Probe1: TProbeItem\r\n"
        "      Caption = 'Orders and revenue of every region, by quarter, with the targets of the year before'\r\n"
        "      Description.Strings = (\r\n"
        "        'Red needle: orders of 2024.'\r\n"
        "        'Blue needle: orders of %Region%.')\r\n"
        "    end\r\n");
    TDashboardForm& form = load(OnePanelProject(block));
    TDashboardPanel* p = panel(form, 0);
    ASSERT_TRUE(p);
    auto* frame = dynamic_cast<TProbeFrame*>(p->frame());
    ASSERT_NE(frame, nullptr);
    const int caption = p->TopLabel()->height(), description = p->DescriptionLabel()->height();
    // Each line is between 15 and 20 high, so two lines give 30 to 40.
    EXPECT_GE(caption, 2 * 15);
    EXPECT_LE(caption, 2 * 20);
    EXPECT_GE(description, 2 * 15);
    EXPECT_LE(description, 2 * 20);
    // The caption label does not size itself; the panel sets its height from the wrapped text.
    EXPECT_FALSE(p->TopLabel()->autoSize());
    EXPECT_EQ(frame->top(), caption + description + 3);
    EXPECT_EQ(frame->height(), 200 - frame->top() - 1);
    EXPECT_EQ(frame->changes, 1);

    // A longer value makes the description longer: the frame moves down and draws again.
    form.Dashboard()->SetVariable(QStringLiteral("Region"),
                                  QStringLiteral("the north of the country and the islands off its coast"));
    EXPECT_GT(p->DescriptionLabel()->height(), description);
    EXPECT_EQ(frame->top(), caption + p->DescriptionLabel()->height() + 3);
    EXPECT_EQ(frame->height(), 200 - frame->top() - 1);
    // The refresh renders once, and the taller description moves and resizes the frame, which
    // renders it again.
    EXPECT_EQ(frame->changes, 3) << "once for the refresh, once at the new size";

    // Back to a short value: back to the height it had.
    form.Dashboard()->SetVariable(QStringLiteral("Region"), QStringLiteral("N"));
    // The heights are computed again from the text, so a shorter value shrinks the labels back.
    EXPECT_EQ(p->TopLabel()->height(), caption);
    EXPECT_EQ(p->DescriptionLabel()->height(), description);
}

// Clashing names are caught while loading: a panel named pHeader would collide with the page's own
// header control.
TEST_F(DashboardPage, APanelNamedLikeAPageControlFailsTheLoadInsteadOfEveryRender)
{
    const QString message = loadError(OnePanelProject(probeBlock(QString()), QStringLiteral("pHeader")));
    EXPECT_EQ(message, QStringLiteral("The dashboard uses the control name pHeader twice"));
}

TEST_F(DashboardPage, ReadsTheDescriptionOfAFileWithoutShowingIt)
{
    // Only the Description of the root is read, without building a form.
    EXPECT_EQ(ReadDashboardDescription(file(QStringLiteral("a.vdash"), SalesProject(QStringLiteral("Plain words")))),
              QStringLiteral("Plain words"));
    // An unknown property still throws, so this reads as strictly as Load.
    EXPECT_THROW(ReadDashboardDescription(file(QStringLiteral("b.vdash"), "object TDashboard\r\n  Nope = 1\r\nend\r\n")),
                 Exception);
}

} // namespace
