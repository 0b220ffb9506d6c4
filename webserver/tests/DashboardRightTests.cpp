// An open dashboard asks the users file at every request: a user removed
// from it, or whose list no longer names the file, gets no more rows.
#include "FrameTestSupport.h"

#include "DashboardRight.h"

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Opens a dashboard with a Region filter and a grid whose query filters sales by that variable,
// and tells the dashboard list apart from it.
class DashboardRights : public FrameServer {
protected:
    std::string openRegions()
    {
        const QString filter = QStringLiteral("    object Filter1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
        const QString grid = QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("ByRegion"),
                                       QStringLiteral("SELECT * FROM sales WHERE region = '%Region%'"), {});
        return open(FrameProject({Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true,
                                           QStringLiteral("'North'"), {}, QStringLiteral("Region:"))},
                                 {{filter}, {grid}}));
    }

    // On the list and out of the dashboard: the filter's editor EditRegion is no longer on the
    // page.
    static bool onList(const std::string& html) { return shows(html, "Select dashboard") && !hasControl(html, "EditRegion"); }
};

TEST_F(DashboardRights, ARightTakenFromTheUsersFileEndsTheOpenDashboardAtItsNextRequest)
{
    const TestUser bob{QStringLiteral("Bob"), QStringLiteral("pw"), QStringLiteral("1"), {}};
    struct Case {
        const char* what;
        QList<TestUser> users; // the users file after the change
        bool refresh;          // else a reload
        bool stillOpen;
    };
    // Anna with All "0" and that list.
    const auto annaWith = [](QStringList dashboards) {
        return TestUser{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("0"), std::move(dashboards)};
    };
    // The last list spells frames.VDASH while the file is Frames.vdash, so this case expects the
    // name to match without regard to case.
    const Case cases[] = {
        {"she is removed, then refreshes", {bob}, true, false},
        {"she is removed, then reloads", {bob}, false, false},
        {"her list names another file", {annaWith({QStringLiteral("Other.vdash")}), bob}, true, false},
        {"her All is taken away", {annaWith({}), bob}, true, false},
        {"another user is removed", {annaWith({QStringLiteral("frames.VDASH")})}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from Anna with All "1", so the dashboard opens before the change is
        // made.
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}, bob});
        const std::string id = openRegions();
        const std::string before = page(id);
        ASSERT_TRUE(shows(before, ">North</td>"));
        // Empties the log, so that only queries run after the change are counted.
        TakeQueryLog();

        writeUsers(c.users);
        // A refresh posts South from the page she still has open; a reload only asks for the page
        // again.
        if (c.refresh) {
            // Posted from the page she has open, as her browser does.
            httplib::Params fields = clickOf(serialOf(before), "RefreshButtonDashboard1Frame");
            fields.emplace("EditRegion", "South");
            auto res = WebTestClient::post(id, fields);
            ASSERT_TRUE(res);
            // The post answers with a redirect whether or not the right was kept.
            EXPECT_EQ(res->status, 303);
        }
        const std::string html = page(id);
        const bool alerted = shows(html, std::string("<div class=\"vw-alert\" hidden>") + kRightWithdrawn + "</div>");
        if (c.stillOpen) {
            EXPECT_FALSE(alerted);
            // Still allowed: the refresh ran the grid's query with South.
            EXPECT_TRUE(shows(html, ">South</td>")) << html;
            continue;
        }
        EXPECT_TRUE(alerted) << html;
        EXPECT_TRUE(onList(html)) << html;
        EXPECT_FALSE(shows(html, "</td>")) << "no rows";
        // The check of the users file comes before any item refreshes.
        EXPECT_TRUE(TakeQueryLog().isEmpty()) << "no query ran";
        // The right given back, the list opens it again.
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}, bob});
        // With the right back, the only dashboard opens again in the same session.
        EXPECT_EQ(idOf(click(id, "lblDashboard0")), id);
        EXPECT_TRUE(shows(page(id), ">North</td>"));
    }
}

} // namespace
