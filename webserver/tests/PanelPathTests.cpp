// What a browser is shown of a panel's failure names no folder of the
// server: files inside the server folder relative to it, others by their
// name alone, in the panel and in the alert of a refresh.
#include "FrameTestSupport.h"

#include <QDir>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// The name stands on its own in the text: after a space or a tag, before a space.
bool namesAlone(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name + " "); at != std::string::npos; at = text.find(name + " ", at + 1))
        if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '>'))
            return true;
    return false;
}

// The text of the page's first alert.
std::string alertOf(const std::string& html)
{
    std::smatch m;
    return std::regex_search(html, m, std::regex("<div class=\"vw-alert\" hidden>([^<]*)</div>")) ? m[1].str() : std::string();
}

class PanelPaths : public ServerFixture {
protected:
    void SetUp() override
    {
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
        start();
    }
};

TEST_F(PanelPaths, NoMessageOfAPanelOrOfARefreshNamesAServerFolder)
{
    struct Case {
        const char* kind;
        QString connectionType;
        QString connectionLine; // %1: the folder of the files
        QString item;           // %1: the folder of the files
        QString file;           // as named below that folder
        bool refreshes;         // its query follows the filter
    };
    const QString query = QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Rows"),
                                    QStringLiteral("SELECT * FROM pdx866 WHERE '%Region%' <> ''"), {});
    const QString sheetQuery = QueryItem(QStringLiteral("TDashboardGrid"), QStringLiteral("Rows"),
                                         QStringLiteral("SELECT * FROM [Sheet1$] WHERE '%Region%' <> ''"), {});
    const Case kinds[] = {
        {"missing workbook", QStringLiteral("TConnectionMDBXLS"), QStringLiteral("Connection.FileName = '%1missing.xlsx'"),
         sheetQuery, QStringLiteral("missing.xlsx"), true},
        {"missing database file", QStringLiteral("TConnectionSQLite"),
         QStringLiteral("Connection.DatabaseName = '%1nodir/x.db'"), query, QStringLiteral("nodir/x.db"), true},
        {"damaged table", QStringLiteral("TConnectionBDE"), QStringLiteral("Connection.DatabaseName = '%1desk-bad'"),
         query, QStringLiteral("desk-bad/pdx866.db"), true},
        {"missing cube file", QStringLiteral("TConnectionSQLite"), QStringLiteral("Connection.DatabaseName = '%1x.db'"),
         QStringLiteral("    object Cube1: TDashboardCube\r\n      Caption = 'Cube1'\r\n      Cube = '%1missing.cube'\r\n"
                        "    end\r\n"),
         QStringLiteral("missing.cube"), false},
    };
    const QString outside = folders_.Path() + QStringLiteral("outside/");
    const QString inside = serverFolder() + QStringLiteral("sub/");
    const QString filter = QStringLiteral("    object Filter1: TDashboardFilter\r\n      Caption = 'Filter'\r\n    end\r\n");
    const QString region = Variable(QStringLiteral("Region"), QStringLiteral("vtString"), true, QStringLiteral("'North'"),
                                    {}, QStringLiteral("Region:"));
    const std::string root = QDir::cleanPath(folders_.Path()).toStdString();
    for (const QString& folder : {outside, inside}) {
        // A Paradox table whose header says nothing it could hold.
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("desk-bad")));
        writeFile(folder + QStringLiteral("desk-bad/pdx866.db"), QByteArray(256, '\0'));
        for (const Case& c : kinds) {
            const bool within = folder == inside;
            SCOPED_TRACE(std::string(c.kind) + (within ? " inside" : " outside"));
            const std::string shown = (within ? QStringLiteral("sub/") + c.file : QFileInfo(c.file).fileName()).toStdString();
            writeFile(serverFolder() + QStringLiteral("Paths.vdash"),
                      vornal::test::DashboardText(c.connectionType, {c.connectionLine.arg(folder)}, {region},
                                                  {{filter}, {c.item.arg(folder), 400, 200}}));
            const std::string id = formLogin("Anna", "pw");
            ASSERT_EQ(idOf(click(id, "lblDashboard0")), id);
            const std::string html = page(id);
            ASSERT_TRUE(hasControl(html, "Dashboard2ErrorLabel")) << html;
            EXPECT_TRUE(namesAlone(html, shown)) << html;
            EXPECT_FALSE(shows(html, root)) << html;
            if (!c.refreshes)
                continue;
            httplib::Params fields = clickOf(serialOf(html), "RefreshButtonDashboard1Frame");
            fields.emplace("EditRegion", "South");
            auto res = WebTestClient::post(id, fields);
            ASSERT_TRUE(res);
            const std::string after = page(id);
            const std::string alert = alertOf(after);
            EXPECT_EQ(alert.rfind("Rows: ", 0), 0u) << after;
            EXPECT_TRUE(namesAlone(alert, shown)) << alert;
            EXPECT_FALSE(shows(after, root)) << after;
        }
    }
}

} // namespace
