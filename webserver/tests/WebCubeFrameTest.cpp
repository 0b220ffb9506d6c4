// The web cube frame: the cube rebuilt by the OLAP tool, loaded with its
// saved view, exported and shown as the page's table; errors in the panel.
#include "CubeLoading.h"
#include "CubeTempFiles.h"
#include "FrameTestSupport.h"
#include "WebDashboardCube.h"
#include "TestPaths.h"

#include <QDir>

#include <sqlite3.h>

#include <thread>

namespace vornal::web::test {
namespace {

// The SQLite handle is closed before rc is checked, so a failed statement does not leave it open.
// An ASSERT inside this void helper returns only from the helper; the calling test keeps running.
void execSql(const QString& database, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
}

// facts.db and cube.volap in the folder; the ETL file names the cube file cube.cube.
void writeCubeSource(const QString& folder)
{
    // One region holds HTML markup and another an ampersand, so the escaping checks have input.
    // North 2024 = 1200 is the one amount that needs a thousands separator, while 10.5 and 7.25
    // carry cents.
    execSql(folder + "facts.db",
            "CREATE TABLE facts (region TEXT, year INTEGER, amount REAL);"
            "INSERT INTO facts VALUES ('North', 2023, 10.5), ('<script>alert(1)</script>', 2023, 2),"
            " ('North', 2024, 1200), ('South & co', 2024, 7.25), ('South & co', 2024, 1);");
    writeFile(folder + "cube.volap",
              "[Cube]\nName=Facts\nFile=cube.cube\nRows=Region\nColumns=Year\n"
              "[Source]\nDatabase=facts.db\nSQL=SELECT region, year, amount FROM facts\n"
              "[Dimensions]\nRegion=region\nYear=year\n[Measures]\nAmount=amount,Sum\nCount=amount,Count\n");
}

// Builds one TDashboardCube item in form-file text with CRLF line ends, quoting each value through
// ComponentString. A View.Strings list is added only when view lines are given. The item is placed
// at 400×300 in a one-item project.
QByteArray cubeProject(const QString& cube, const QString& etl, const QStringList& view = {})
{
    QString item = QStringLiteral("    object Cube1: TDashboardCube\r\n      Caption = 'Cube1'\r\n"
                                  "      Cube = %1\r\n      EtlFile = %2\r\n")
                       .arg(ComponentString(cube), ComponentString(etl));
    if (!view.isEmpty()) {
        QStringList quoted;
        for (const QString& line : view)
            quoted << QStringLiteral("        ") + ComponentString(line);
        item += QStringLiteral("      View.Strings = (\r\n") + quoted.join("\r\n") + QStringLiteral(")\r\n");
    }
    item += QStringLiteral("    end\r\n");
    return FrameProject({}, {{item, 400, 300}});
}

bool shows(const std::string& html, const std::string& text)
{
    return WebTestClient::shows(html, text);
}

// Every test expects this list to be empty after loading, meaning the export snapshot and the
// view's file were deleted on success and on failure.
QStringList leftTempFiles()
{
    return QDir(olap::CubeTempFolder()).entryList(QDir::Files);
}

// tool_ sets VORNAL_OLAP_TOOL to the built tool for the fixture's lifetime. SetUp writes a fresh
// cube source into the test's folder, so the cube is rebuilt from the same data each time.
class WebCubeFrame : public FramePage {
protected:
    WebCubeFrame() : tool_("VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH) {}
    void SetUp() override { writeCubeSource(dir()); }
    QString dir() const { return folder_.path() + '/'; }
    // A hidden label counts as no error, even if it still holds text.
    QString errorText() const
    {
        return panel(0)->ErrorLabel()->isVisible() ? panel(0)->ErrorLabel()->text() : QString();
    }

    ScopedEnv tool_;
};

TEST_F(WebCubeFrame, TheRebuiltCubeIsShownAsTheExportedTableWithItsNamesEscaped)
{
    load(cubeProject(dir() + "cube.cube", dir() + "cube.volap"));
    EXPECT_EQ(errorText(), "");
    auto* frame = this->frame<TCubeFrame>(0);
    ASSERT_NE(frame, nullptr);
    const QStringList table = frame->TableLines();
    // At least three lines: the opening tag, one row and the closing tag.
    ASSERT_GE(table.size(), 3);
    EXPECT_TRUE(table.first().startsWith("<TABLE"));
    EXPECT_EQ(table.last(), "</TABLE>");
    // The frame keeps just the table part of the exported page, the same lines olap::TableLines
    // picks out.
    EXPECT_EQ(table, olap::TableLines(frame->PageLines()));
    EXPECT_GT(frame->PageLines().size(), table.size()) << "the page around the table is dropped";
    EXPECT_EQ(frame->Cube()->top(), 1);
    EXPECT_EQ(frame->Cube()->width(), frame->width());
    // With top 1, the cube's bottom edge is at frame height − 1, so the whole table fits inside
    // the frame.
    EXPECT_EQ(frame->Cube()->top() + frame->Cube()->height(), frame->height() - 1) << "the table scrolls in sight";

    const std::string html = render();
    EXPECT_TRUE(shows(html, table.join('\n').toStdString()));
    EXPECT_TRUE(shows(html, "<TH>&lt;script&gt;alert(1)&lt;/script&gt;</TH>")) << html;
    EXPECT_TRUE(shows(html, "<TH>South &amp; co</TH>"));
    // 1200 is shown with two decimals, matching the cents in the other amounts.
    EXPECT_TRUE(shows(html, "<TD class=\"num\">1,200.00</TD>")) << "amounts with cents elsewhere show them here";
    EXPECT_FALSE(shows(html, "<script>alert"));
    EXPECT_EQ(leftTempFiles(), QStringList()) << "no snapshot left behind";
}

TEST_F(WebCubeFrame, ASavedViewKeptInTheProjectFileShowsTheSameTable)
{
    // The view as a user leaves it: years on the rows, regions filtered.
    olap::OlapControl control;
    // The cube is loaded directly, outside any frame, so the view saved from it is the one the
    // frame must reproduce.
    olap::LoadCube(control, {dir() + "cube.cube", dir() + "cube.volap", {}, 60});
    olap::PivotLayout layout = control.Layout();
    layout.rows = {"Year"};
    layout.columns = {"Region"};
    layout.measures = {"Count", "Amount"};
    layout.hiddenMembers = {{"Region", {"<script>alert(1)</script>"}}};
    control.SetLayout(layout);
    const QStringList view = control.SaveViewLines();

    load(cubeProject(dir() + "cube.cube", dir() + "cube.volap", view));
    EXPECT_EQ(errorText(), "");
    auto* frame = this->frame<TCubeFrame>(0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->TableLines(), olap::TableLines(control.HtmlPage()));
    // Five <TR> rows: two header rows, one row each for 2023 and 2024, and the total row.
    EXPECT_EQ(frame->TableLines().join('\n').count("<TR>"), 2 + 3) << "two header rows, two years and the total";
    EXPECT_EQ(leftTempFiles(), QStringList()) << "the view's file is gone";
}

TEST_F(WebCubeFrame, FailuresShowInThePanel)
{
    const QString tool = dir() + "failing-tool";
    // The script writes its message to stderr and exits with 3; the panel shows both the exit code
    // and that text.
    writeFile(tool, "#!/bin/sh\necho 'cube.volap: [Source] SQL is missing.' >&2\nexit 3\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The cube file holds too few bytes to be read, and the ETL path is empty, so nothing rebuilds
    // it.
    writeFile(dir() + "damaged.cube", "VOLAPCUB\x01");
    const struct {
        const char* name;
        QByteArray project;
        QString tool;
        QString message;
    } cases[] = {
        {"the tool fails", cubeProject(dir() + "cube.cube", dir() + "cube.volap"), tool,
         "OLAP tool failed (exit 3): cube.volap: [Source] SQL is missing."},
        {"the cube is damaged", cubeProject(dir() + "damaged.cube", ""), VORNAL_OLAP_TOOL_PATH,
         "Cube file damaged.cube is damaged."}, // outside the server folder: by its name
        {"the view is damaged", cubeProject(dir() + "cube.cube", dir() + "cube.volap", {"CubeView=7"}),
         VORNAL_OLAP_TOOL_PATH, "The saved view of the cube cannot be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the fixture's tool variable until the end of its iteration.
        const ScopedEnv program("VORNAL_OLAP_TOOL", c.tool.toUtf8());
        load(c.project);
        EXPECT_EQ(errorText(), c.message);
        auto* frame = this->frame<TCubeFrame>(0);
        ASSERT_NE(frame, nullptr);
        // A failed load leaves no table and no temporary file.
        EXPECT_TRUE(frame->TableLines().isEmpty());
        EXPECT_EQ(leftTempFiles(), QStringList());
    }
}

class WebCubeServer : public FrameServer {
protected:
    WebCubeServer() : tool_("VORNAL_OLAP_TOOL", VORNAL_OLAP_TOOL_PATH) {}
    ScopedEnv tool_;
};

TEST_F(WebCubeServer, SessionsRebuildingTheSameCubeAtOnceAllShowWholeTables)
{
    writeCubeSource(serverFolder());
    // Frames.vdash is written with %DashboardsFolder% paths, so every session's project points at
    // the same cube file in the server folder.
    writeFile(serverFolder() + "Frames.vdash",
              cubeProject("%DashboardsFolder%cube.cube", "%DashboardsFolder%cube.volap"));
    // The table a single rendering shows.
    const std::string first = open(cubeProject("%DashboardsFolder%cube.cube", "%DashboardsFolder%cube.volap"));
    const std::string html = page(first);
    const auto start = html.find("<TABLE");
    const auto end = html.find("</TABLE>");
    ASSERT_NE(start, std::string::npos) << html;
    ASSERT_NE(end, std::string::npos);
    // end + 8 takes in the 8 characters of "</TABLE>".
    const std::string table = html.substr(start, end + 8 - start);
    EXPECT_TRUE(shows(table, "&lt;script&gt;"));

    constexpr int kSessions = 8;
    std::vector<std::string> pages(kSessions);
    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s)
        threads.emplace_back([&, s] {
            const std::string id = formLogin("Anna", "pw");
            click(id, "lblDashboard0");
            pages[s] = page(id);
        });
    for (std::thread& t : threads)
        t.join();
    for (int s = 0; s < kSessions; ++s) {
        SCOPED_TRACE(s);
        // Every session must show the single-session table in full, so none of the concurrent
        // rebuilds broke another.
        EXPECT_TRUE(shows(pages[s], table)) << pages[s];
        EXPECT_FALSE(shows(pages[s], "OLAP tool")) << "no failure of a rebuild";
        EXPECT_FALSE(shows(pages[s], "is damaged"));
    }
    EXPECT_EQ(leftTempFiles(), QStringList());
}

} // namespace
} // namespace vornal::web::test
