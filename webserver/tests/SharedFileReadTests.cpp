// A big .xlsx workbook and a big XML file behind dashboards: the sessions
// that open one share one read of it, so five of them hold little more
// memory than one.
#include "ServerFixture.h"

#include "ConnectionMDBXLS.h"
#include "ConnectionXML.h"
#include "DriverProject.h"
#include "ProcessStatus.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFile>

using namespace vornal;
using namespace vornal::web;
using namespace vornal::web::test;

namespace {

// Both generators and the expected "Rows: 200000" text use this count. The files are large enough
// that one read shows clearly in the process memory.
constexpr int kRows = 200'000;

void AddPart(QuaZip& zip, const QString& name, const QByteArray& bytes)
{
    QuaZipFile file(&zip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
    file.write(bytes);
}

// Sheet "Data": a header row (id, name, amount), then kRows rows.
void WriteWorkbook(const QString& path)
{
    // Shared-string indexes 0 to 2 hold the header names, and indexes 3 to 102 hold the 100
    // customer names.
    QByteArray strings = "<si><t>id</t></si><si><t>name</t></si><si><t>amount</t></si>";
    for (int s = 0; s < 100; ++s)
        strings += "<si><t>customer with a long name " + QByteArray::number(s) + "</t></si>";
    QByteArray rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                      "<c r=\"C1\" t=\"s\"><v>2</v></c></row>";
    // Data runs from row 2 to row kRows + 1, below the header in row 1, so count(*) over the sheet
    // gives exactly kRows.
    for (int r = 2; r < kRows + 2; ++r) {
        const QByteArray n = QByteArray::number(r);
        // Column A has no t attribute, so it holds the number r. Column B points into the shared
        // strings at 3 + r % 100; for example, r = 2 gives index 5, which is "customer with a long
        // name 2". Column C holds r % 10.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" +
                QByteArray::number(3 + r % 100) + "</v></c><c r=\"C" + n + "\"><v>" + QByteArray::number(r % 10) +
                "</v></c></row>";
    }
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QuaZip zip(&file);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    AddPart(zip, "_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + type +
                                    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The sheet's r:id "rId1" matches the Id in workbook.xml.rels that targets
    // worksheets/sheet1.xml. The sheet name "Data" is what the query later reaches as [Data$].
    AddPart(zip, "xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" r:id=\"rId1\"/></sheets></workbook>");
    AddPart(zip, "xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
                "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>");
    AddPart(zip, "xl/sharedStrings.xml", "<sst>" + strings + "</sst>");
    AddPart(zip, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
    zip.close();
}

// <shop><order>...</order>...</shop> of kRows orders.
void WriteXml(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop>\n");
    QByteArray chunk;
    for (int r = 0; r < kRows; ++r) {
        chunk += "  <order><id>" + QByteArray::number(r) + "</id><name>customer with a long name " +
                 QByteArray::number(r % 100) + "</name><amount>" + QByteArray::number(r % 10) + "</amount></order>\n";
        // The buffer is flushed each time it passes 1 MiB, so the writer never holds the whole
        // file in memory.
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk + "</shop>\n");
}

class SharedFileRead : public ServerFixture {
protected:
    void SetUp() override { writeUsers({{QStringLiteral("Anna"), QStringLiteral("pw"), QStringLiteral("1"), {}}}); }

    // Logs in and opens the only dashboard; answers its page once its work has ended.
    std::string openDashboard()
    {
        const std::string id = formLogin("Anna", "pw");
        click(id, "lblDashboard0");
        std::string html = page(id);
        // The page is reloaded at most 120 times while the still-working notice shows. If the work
        // is still going after that, the returned page lacks the row count and the caller's check
        // fails.
        for (int i = 0; i < 120 && shows(html, kStillWorkingNotice); ++i)
            html = page(id);
        return html;
    }

    // Five sessions open the dashboard in turn: their memory at the peak
    // against the first's.
    void expectFiveHoldLittleMoreThanOne(const QByteArray& project)
    {
        writeFile(serverFolder() + QStringLiteral("Big.vdash"), project);
        start();
        const std::string expected = "Rows: " + std::to_string(kRows);
        // The peak is reset first, so VmHWM measures only from this point on. "before" is the
        // resident size just before the first session opens the dashboard.
        ResetPeakMemory();
        const qint64 before = ProcessMemory("VmRSS:");
        ASSERT_TRUE(shows(openDashboard(), expected));
        const qint64 one = ProcessMemory("VmHWM:") - before;
        for (int i = 1; i < 5; ++i)
            ASSERT_TRUE(shows(openDashboard(), expected));
        const qint64 five = ProcessMemory("VmHWM:") - before;
        // The four later sessions together may add at most half of what the first one took. For
        // example, if one session takes 400 MB, five may take up to 600 MB in all.
        EXPECT_LE(five, one * 3 / 2) << "one session " << one / 1000000 << " MB, five " << five / 1000000 << " MB";
    }
};

TEST_F(SharedFileRead, FiveSessionsOnOneWorkbookHoldLittleMoreThanOne)
{
    const QString path = serverFolder() + QStringLiteral("big.xlsx");
    WriteWorkbook(path);
    TConnectionMDBXLS driver;
    // The file name points at the generated workbook, and the query counts the rows of its sheet
    // Data.
    driver.SetFileName(path);
    expectFiveHoldLittleMoreThanOne(
        DriverTextProject(QStringLiteral("Big"), driver, QStringLiteral("SELECT count(*) AS r FROM [Data$]")));
}

TEST_F(SharedFileRead, FiveSessionsOnOneXmlFileHoldLittleMoreThanOne)
{
    WriteXml(serverFolder() + QStringLiteral("orders.xml"));
    TConnectionXML driver;
    // The table's FileName is relative to this folder. Each /shop/order node under the /shop root
    // becomes one row.
    driver.Database = serverFolder();
    TXmlTable& table = *driver.Tables()->Add();
    table.FileName = QStringLiteral("orders.xml");
    table.Root = QStringLiteral("/shop");
    table.RecordNode = QStringLiteral("/shop/order");
    table.Fields()->Add(QStringLiteral("id"), tdtInteger, 9);
    // The longest name is "customer with a long name 99", at 28 characters, which fits within the
    // field size of 40.
    table.Fields()->Add(QStringLiteral("name"), tdtString, 40);
    table.Fields()->Add(QStringLiteral("amount"), tdtInteger, 9);
    expectFiveHoldLittleMoreThanOne(
        DriverTextProject(QStringLiteral("Big"), driver, QStringLiteral("SELECT count(*) AS r FROM orders")));
}

} // namespace
