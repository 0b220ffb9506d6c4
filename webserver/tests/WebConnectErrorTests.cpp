// A database that fails to connect: its items open without data, and their
// panels on the page show the connection's message instead of staying blank.
#include "ProjectFiles.h"
#include "ServerFixture.h"
#include "WebHtml.h"

#include <QDir>

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// The items' blocks use the database under the names given; "Archive" is the
// only database of the project.
QByteArray ArchiveProject(const QString& connectionFile)
{
    // Placeholders are the panel number, its left edge and the item block, filled by chained arg
    // calls in that order. Left edges of 8, 316, 624 and 932 step by 308, so panels 300 wide do
    // not overlap.
    const QString panel = QStringLiteral("  object Dashboard%1: TDashboardPanel\r\n"
                                         "    Left = %2\r\n"
                                         "    Top = 8\r\n"
                                         "    Width = 300\r\n"
                                         "    Height = 200\r\n"
                                         "%3"
                                         "  end\r\n");
    // The column caption Order is what the failure test expects the grid to keep showing.
    const QString grid = QStringLiteral("    object Orders: TDashboardGrid\r\n"
                                        "      Caption = 'Orders'\r\n"
                                        "      Database = 'Archive'\r\n"
                                        "      SQL.Strings = (\r\n"
                                        "        'SELECT id FROM orders')\r\n"
                                        "      CalculatedFields = <>\r\n"
                                        "      Columns = <\r\n"
                                        "        item\r\n"
                                        "          FieldName = 'id'\r\n"
                                        "          Caption = 'Order'\r\n"
                                        "        end>\r\n"
                                        "    end\r\n");
    // The pie and the text name the database in other letter cases than its declaration. The test
    // expects every spelling to reach the same failed connection.
    const QString pie = QStringLiteral("    object Shares: TDashboardPie\r\n"
                                       "      Caption = 'Shares'\r\n"
                                       "      Database = 'ARCHIVE'\r\n"
                                       "      SQL.Strings = (\r\n"
                                       "        'SELECT name, amount FROM shares')\r\n"
                                       "      CalculatedFields = <>\r\n"
                                       "      Values = 'amount'\r\n"
                                       "      Labels = 'name'\r\n"
                                       "    end\r\n");
    const QString text = QStringLiteral("    object Figures: TDashboardText\r\n"
                                        "      Caption = 'Figures'\r\n"
                                        "      Database = 'archive'\r\n"
                                        "      SQL.Strings = (\r\n"
                                        "        'SELECT 1 AS One')\r\n"
                                        "      CalculatedFields = <>\r\n"
                                        "      Text = 'One is %One%'\r\n"
                                        "    end\r\n");
    // The filter names no database, so its panel must get no error label.
    const QString filter = QStringLiteral("    object Choice: TDashboardFilter\r\n"
                                          "      Caption = 'Choose'\r\n"
                                          "    end\r\n");
    // connectionFile is placed inside the quotes as given; the Paradox test passes a folder here
    // instead of a file.
    return (QStringLiteral("object TDashboard\r\n"
                           "  Description = 'Archive'\r\n"
                           "  object DashboardProject: TDashboardProject\r\n"
                           "    Databases = <\r\n"
                           "      item\r\n"
                           "        DatabaseName = 'Archive'\r\n"
                           "        ConnectionType = 'TConnectionSQLite'\r\n"
                           "        Connection.DatabaseName = '%1'\r\n"
                           "      end>\r\n"
                           "    Variables = <>\r\n"
                           "  end\r\n")
                .arg(connectionFile) +
            panel.arg(1).arg(8).arg(grid) + panel.arg(2).arg(316).arg(pie) + panel.arg(3).arg(624).arg(text) +
            panel.arg(4).arg(932).arg(filter) + QStringLiteral("end\r\n"))
        .toLatin1();
}

// There is one user, Anna, and the server is started before each test.
class ConnectError : public ServerFixture {
protected:
    void SetUp() override
    {
        writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}});
        start();
    }

    // Logs in, opens the only dashboard and answers its page.
    std::string openDashboard(const QByteArray& project)
    {
        // The project is written as the server folder's dashboard file, and lblDashboard0 is
        // clicked to open it. That click must answer within the same session id.
        writeFile(serverFolder() + QStringLiteral("Archive.vdash"), project);
        const std::string id = formLogin("Anna", "pw");
        EXPECT_EQ(idOf(click(id, "lblDashboard0")), id);
        return page(id);
    }

    // The panel's red label is on the page and holds the message.
    static bool showsError(const std::string& html, int panel, const QString& message)
    {
        // The search finds the label's id attribute and cuts the text up to the next closing div,
        // or to the end of the page if there is none, since substr clamps its length. It then
        // looks for ">" followed by the HTML-escaped message, so the message must begin the text
        // of an element.
        const std::string id = "id=\"Dashboard" + std::to_string(panel) + "ErrorLabel\"";
        const size_t at = html.find(id);
        if (at == std::string::npos)
            return false;
        const size_t end = html.find("</div>", at);
        return html.substr(at, end - at).find(">" + htmlEscape(message).toStdString()) != std::string::npos;
    }
};

TEST_F(ConnectError, ItemsOfAFailedDatabaseShowItsMessageAndRenderEmpty)
{
    // 4096 bytes of the letter x make a file that exists but is not a database.
    writeFile(serverFolder() + QStringLiteral("garbage.db"), QByteArray(4096, 'x'));
    struct Case {
        const char* what;
        QString file;
        QString message;
    };
    // Both cases pass a full path, yet the missing-file message names it relative to the server
    // folder.
    const Case cases[] = {
        // Named relative to the server folder: web users need not see its place.
        {"a missing file", serverFolder() + QStringLiteral("gone.db"), QStringLiteral("Database file gone.db not found.")},
        {"a file that is no database", serverFolder() + QStringLiteral("garbage.db"),
         QStringLiteral("file is not a database")},
    };
    // Each case overwrites the same Archive.vdash and logs in again.
    for (const Case& c : cases) {
        const std::string html = openDashboard(ArchiveProject(c.file));
        // Each query item, whatever the case of the name it uses, shows the message...
        for (int panel = 1; panel <= 3; ++panel)
            EXPECT_TRUE(showsError(html, panel, c.message)) << c.what << ", panel " << panel << "\n" << html;
        // ...above its frame, which renders without data.
        EXPECT_TRUE(hasControl(html, "Dashboard1Frame")) << c.what;
        EXPECT_TRUE(shows(html, ">Order<")) << c.what << ": the grid keeps its column";
        EXPECT_TRUE(hasControl(html, "Dashboard2Frame")) << c.what;
        EXPECT_TRUE(hasControl(html, "Dashboard3Frame")) << c.what;
        // An item without a database is not touched.
        EXPECT_FALSE(hasControl(html, "Dashboard4ErrorLabel")) << c.what;
    }
}

// A text file with rows that could not be read as they are: the grid is
// shown, its panel's label gives the first problem and how many there were.
TEST_F(ConnectError, ReadErrorsOfATextFileShowAboveTheItem)
{
    writeFile(serverFolder() + QStringLiteral("orders.csv"), "id;note\r\n1;a\r\nx;b\r\n2;\"open\r\n3;c\r\n");
    const QByteArray project =
        TextTableProject(serverFolder(), QStringLiteral("orders.csv"),
                         {{QStringLiteral("id"), QStringLiteral("tdtInteger"), 4}, {QStringLiteral("note"), {}, 10}},
                         QStringLiteral("            CsvFormat = True\r\n"
                                        "            Options = [tfoHeader]\r\n"),
                         QStringLiteral("    object Orders: TDashboardGrid\r\n"
                                        "      Caption = 'Orders'\r\n"
                                        "      Database = 'Text'\r\n"
                                        "      SQL.Strings = (\r\n"
                                        "        'SELECT note FROM orders')\r\n"
                                        "      CalculatedFields = <>\r\n"
                                        "      Columns = <>\r\n"
                                        "    end\r\n"));
    const std::string html = openDashboard(project);
    // The grid selects only note, yet the read errors from the id column and the quote still show
    // above it.
    EXPECT_TRUE(showsError(html, 1,
                           QStringLiteral("orders.csv: Line 4: the quoted value that starts here is not closed; the rest "
                                          "of the file is read one row per line. (2 read errors)")))
        << html;
    EXPECT_TRUE(hasControl(html, "Dashboard1Frame")) << "the grid is shown all the same";
}

// A Paradox table whose header gives its currency field more than 8 bytes:
// the panel names the file and the server goes on serving.
TEST_F(ConnectError, ADamagedParadoxHeaderShowsInThePanelAndTheServerGoesOn)
{
    const QString folder = serverFolder() + QStringLiteral("tables/");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("orders.db");
    pxdoc_t* doc = PX_new();
    // The two fields are a 4-byte long id and an 8-byte currency amount, so one record takes 12
    // bytes.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 2 * sizeof(pxfield_t), "fields"));
    fields[0] = {PX_strdup(doc, "id"), pxfLong, 4, 0};
    fields[1] = {PX_strdup(doc, "amount"), pxfCurrency, 8, 0};
    ASSERT_GE(PX_create_file(doc, fields, 2, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    char record[12] = {};
    PX_put_data_long(doc, record, 4, 1);
    // The double goes at offset 4, right after the long, in line with the field order.
    PX_put_data_double(doc, record + 4, 8, 2.5);
    ASSERT_GE(PX_put_record(doc, record), 0);
    PX_close(doc);
    PX_delete(doc);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(0x7B)); // the length of "amount" in the field list
    // Overwrites that one header byte after pxlib has closed the file, so the table was written
    // well and only its header is damaged.
    file.write("\x40");
    file.close();

    // The connection points at the tables folder with another connection type, so the grid's query
    // of orders reads orders.db.
    QByteArray project = ArchiveProject(folder);
    project.replace("'TConnectionSQLite'", "'TConnectionBDE'");
    const std::string html = openDashboard(project);
    EXPECT_TRUE(showsError(html, 1,
                           QStringLiteral("tables/orders.db is no Paradox table or is damaged: the type or "
                                          "length of its field 2 is wrong.")))
        << html;
    // A new login after the damaged table still works, and its page lists Archive, so the server
    // kept serving.
    const std::string again = formLogin("Anna", "pw");
    EXPECT_FALSE(again.empty());
    EXPECT_TRUE(shows(page(again), "Archive"));
}

TEST_F(ConnectError, AnItemOfAnUnknownDatabaseKeepsItsOwnOpenError)
{
    // Only panel 2, whose item names an unknown database, shows an error, and that error is its
    // own open message; panel 1 gets no error label.
    const std::string html = openDashboard(SalesProject());
    EXPECT_TRUE(showsError(html, 2, QStringLiteral("Can't find database \"Missing\".")));
    EXPECT_FALSE(hasControl(html, "Dashboard1ErrorLabel"));
}

} // namespace
