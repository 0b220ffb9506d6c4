// Excel workbooks through the Excel and Access file driver and the ADO
// driver: .xlsx files written here with QuaZip, an .xls file made at build
// time with xlwt, read into the local SQL engine.
#include "ConnectionADO.h"
#include "ConnectionMDBXLS.h"
#include "DriverTestSupport.h"
#include "ExcelSheet.h"
#include "MemDataSet.h"
#include "XlsxReader.h"
#include "XlsxTestFile.h"

#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"
#include "DashboardText.h"
#include "ErrorOf.h"
#include "TestPaths.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using namespace vornal;
using namespace vornal::test;

namespace {

using Parts = XlsxParts;

// Namespace of the spreadsheet parts. Sheet, the workbook and the shared strings all declare it as
// their default namespace.
const QByteArray kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Relationship namespace, bound to the r prefix so that each sheet entry in the workbook names its
// part by r:id.
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Wraps row XML into a whole worksheet part. The rows are pasted in unchecked, so callers can hand
// in broken XML or out-of-range cells to reach the reader's error messages.
QByteArray Sheet(const QByteArray& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + kMain + "\"><sheetData>" + rows
        + "</sheetData></worksheet>";
}

// A workbook of two sheets and a chart sheet, its second sheet named with a blank.
Parts Workbook(bool date1904, const QByteArray& dataSheet)
{
    // Opening tag shared by the package's and the workbook's relationship parts; each use appends
    // its own entries and the closing tag.
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Common prefix of the relationship types. The suffix appended to it (worksheet, chartsheet,
    // sharedStrings, styles) is what sets the parts apart.
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Sheets are listed Data, Chart, My Sheet with ids 1, 3, 2, and the tests expect tables in
    // listed order with the chart sheet (whose part is never written) left out. rId2's target is
    // absolute and rId1's relative. Shared string 2 is rich text plus a phonetic run, expected
    // back as "Bob"; string 4 is expected as "Cy\r". Styles 1 and 2 (formats 14 and 164) turn
    // numbers into dates. Style 3's quoted " kg, days" does not: Amount stays a float.
    return {
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", rels + "<Relationship Id=\"r1\" Type=\"" + type + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<workbook xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel + "\"><workbookPr" + (date1904 ? " date1904=\"1\"" : "")
             + "/><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Chart\" sheetId=\"3\" "
               "r:id=\"rId3\"/><sheet name=\"My Sheet\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         rels + "<Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
             + "<Relationship Id=\"rId2\" Type=\"" + type + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>"
             + "<Relationship Id=\"rId3\" Type=\"" + type + "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
             + "<Relationship Id=\"rId4\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
             + "<Relationship Id=\"rId5\" Type=\"" + type + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml",
         "<sst xmlns=\"" + kMain + "\"><si><t>Name</t></si><si><t>Ann</t></si>"
             "<si><r><t>Bo</t></r><r><rPr><b/></rPr><t>b</t></r><rPh sb=\"0\" eb=\"1\"><t>ignored</t></rPh></si>"
             "<si><t>five</t></si><si><t>Cy_x000D_</t></si></sst>"},
        {"xl/styles.xml",
         "<styleSheet xmlns=\"" + kMain + "\"><numFmts count=\"3\">"
             "<numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/>"
             "<numFmt numFmtId=\"165\" formatCode=\"0.0&quot; kg, days&quot;\"/>"
             "<numFmt numFmtId=\"166\" formatCode=\"[Red]#,##0\"/></numFmts>"
             "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
             "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/></cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", dataSheet},
        {"xl/worksheets/sheet2.xml",
         Sheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
               "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>2</v></c></row>")},
    };
}

// Every kind of cell: shared, inline and formula strings, numbers in date and
// other formats, Booleans, an error, a formula's cached number; an empty
// header, a repeated one, a mixed column, an empty row inside and an
// error-only row at the end.
const QByteArray kDataSheet = Sheet(
    "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>Amount</t></is></c>"
    "<c r=\"C1\" t=\"str\"><f>\"Day\"</f><v>Day</v></c><c r=\"D1\" t=\"inlineStr\"><is><t>Flag</t></is></c>"
    "<c r=\"E1\" t=\"inlineStr\"><is><t>Mixed</t></is></c><c r=\"G1\" t=\"s\"><v>0</v></c></row>"
    "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>10.5</v></c><c r=\"C2\" s=\"1\"><v>45000</v></c>"
    "<c r=\"D2\" t=\"b\"><v>1</v></c><c r=\"E2\" s=\"4\"><v>5</v></c><c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c>"
    "<c r=\"G2\" t=\"inlineStr\"><is><r><t>x</t></r><r><t>y</t></r></is></c></row>"
    "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"B3\" s=\"3\"><v>4</v></c><c r=\"C3\" s=\"2\"><v>45001.5</v></c>"
    "<c r=\"D3\" t=\"b\"><v>0</v></c><c r=\"E3\" t=\"s\"><v>3</v></c><c r=\"G3\" t=\"str\"><f>G2</f><v>z</v></c></row>"
    "<row r=\"5\"><c r=\"A5\" t=\"s\"><v>4</v></c><c r=\"B5\"><f>1+1</f><v>2</v></c>"
    "<c r=\"E5\" t=\"b\"><v>1</v></c></row>"
    "<row r=\"8\"><c r=\"A8\" t=\"e\"><v>#N/A</v></c></row>");

// Expected text of a date-time Variant for a day plus h/24 of a day, e.g. DateText(2023, 3, 16,
// 12) is day 16 plus 0.5. The expectation follows Variant's own formatting, not a fixed pattern.
// Serial 45000 gives 15 March 2023 and 45001.5 gives noon on the 16th.
QString DateText(int y, int m, int d, int h = 0)
{
    return Variant::fromDateTime(EncodeDate(y, m, d) + h / 24.0).toString();
}

// Registers drivers and item kinds before each test, and gives each test its own temporary folder,
// which is removed with the fixture.
class ExcelDriverTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterForProjectTests(); }

    // A failed write only records a test failure. The path is still returned, so the test goes on
    // and Connect reports on the missing or broken file.
    QString Write(const QString& name, const Parts& parts)
    {
        const QString path = dir.filePath(name);
        EXPECT_EQ(ErrorOf([&] { WriteZipFile(path, parts); }), "(no error)");
        return path;
    }

    // The rows of a query as lines of values joined by "|".
    static QStringList Rows(TConnection& c, const QString& sql, const TVornalParams& params = {})
    {
        // Parameters are bound by name, e.g. ":least" from {"least", ...}.
        std::unique_ptr<TQueryDataSet> q = c.OpenQuery(sql, params);
        q->Open();
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList values;
            // A null field prints as "null", so it stays distinct from an empty string, which
            // prints as nothing.
            for (int i = 0; i < q->FieldCount(); ++i)
                values << (q->Fields()[i]->IsNull() ? "null" : q->Fields()[i]->AsString());
            rows << values.join(u'|');
        }
        return rows;
    }

    // Field types are read from the opened table data set's FieldDefs, in column order.
    static QList<TFieldType> Types(TConnection& c, const QString& table)
    {
        std::unique_ptr<TDataSet> data = c.CreateTableDataSet(table);
        data->Open();
        QList<TFieldType> types;
        for (const TFieldDef& def : data->FieldDefs())
            types << def.DataType;
        return types;
    }

    // QTemporaryDir deletes the folder and everything written under it when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

TEST_F(ExcelDriverTest, XlsxSheetsBecomeTypedTables)
{
    TConnectionMDBXLS driver;
    driver.SetFileName(Write("book.xlsx", Workbook(false, kDataSheet)));
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    // Table names carry a "$" suffix and keep their blanks.
    EXPECT_EQ(tables, QStringList({"Data$", "My Sheet$"})) << "the chart sheet is no table";
    QStringList fields;
    // The table is asked for as "DATA$", so lookups ignore case.
    driver.GetFieldNames("DATA$", fields);
    // Column F has no header cell and G1 repeats "Name", so both fall back to F plus the column's
    // 1-based number: F6 and F7.
    EXPECT_EQ(fields, QStringList({"Name", "Amount", "Day", "Flag", "Mixed", "F6", "F7"}));
    // Column E mixes a number, a shared string and a Boolean, so it is typed as text. F holds only
    // an error and G only strings, so both are text too.
    EXPECT_EQ(Types(driver, "Data$"),
              QList<TFieldType>({ftString, ftFloat, ftDateTime, ftBoolean, ftString, ftString, ftString}));

    // Row 4 is empty but lies inside the data, so it stays as a row of nulls. Row 8, holding only
    // an error, adds nothing. The #DIV/0! cell reads as null, G2's runs join into "xy" and
    // formulas give their cached values. A Boolean shows "True" in its own column but "TRUE" in
    // the mixed column.
    EXPECT_EQ(Rows(driver, "SELECT * FROM [Data$]"),
              QStringList({"Ann|10.5|" + DateText(2023, 3, 15) + "|True|5|null|xy",
                           "Bob|4|" + DateText(2023, 3, 16, 12) + "|False|five|null|z",
                           "null|null|null|null|null|null|null", "Cy\r|2|null|null|TRUE|null|null"}));
    // Ann fails Flag = false, the empty row fails both tests, and Cy's Amount 2 is not above 3.
    // That leaves Bob's 4, doubled to 8.
    EXPECT_EQ(Rows(driver, "SELECT Name, Amount * 2 FROM [Data$] WHERE Amount > :least AND Flag = :flag",
                   {{"least", Variant(3)}, {"flag", Variant(false)}}),
              QStringList{"Bob|8"});
    // My Sheet's header row holds the number 1 and the string "Ann", which become column names "1"
    // and "Ann". Its one data row is 2 and Bob.
    EXPECT_EQ(Rows(driver, "SELECT [1], Ann FROM [my sheet$]"), QStringList{"2|Bob"})
        << "numbers in the header row name their columns";
}

// A recursive query only reads: it runs, over a sheet too, and an endless one
// ends when its work is stopped.
TEST_F(ExcelDriverTest, RecursiveQueriesRunAndStopWithTheirWork)
{
    TConnectionMDBXLS driver;
    driver.SetFileName(Write("book.xlsx", Workbook(false, kDataSheet)));
    driver.Connect();
    // Counts from 1 to 500: the last step adds 500 because it starts from t = 499 < 500.
    EXPECT_EQ(Rows(driver, "WITH RECURSIVE c(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM c WHERE t < 500) "
                           "SELECT count(*) FROM c"),
              QStringList{"500"});
    // Starts at Ann's Amount 10.5 and doubles it at n = 2 and n = 3, giving 21 and then 42.
    EXPECT_EQ(Rows(driver, "WITH RECURSIVE c(n, a) AS (SELECT 1, Amount FROM [Data$] WHERE Name = 'Ann' "
                           "UNION ALL SELECT n + 1, a * 2 FROM c WHERE n < 3) SELECT max(a) FROM c"),
              QStringList{"42"});
    driver.Disconnect();
    // With no condition the recursion never ends by itself, so the stop flag is all that can end
    // the statement. The driver is disconnected before it goes to the helper.
    ExpectTheStopFlagEndsAStatement(driver, "WITH RECURSIVE c(t) AS (SELECT 1 UNION ALL SELECT t + 1 FROM c) "
                                            "SELECT count(*) FROM c");
}

TEST_F(ExcelDriverTest, The1904DateSystemAndNoHeaderRow)
{
    TConnectionADO driver;
    // HDR=No makes the header row a data row and names the columns F1, F2, and so on. The workbook
    // is written with the 1904 date system.
    driver.SetPlainConnectionString("Provider=Microsoft.ACE.OLEDB.12.0;Data Source="
                                    + Write("mac.xlsx", Workbook(true, kDataSheet))
                                    + ";Extended Properties=\"Excel 12.0;HDR=No\";Persist Security Info=True");
    driver.Connect();
    // With no header, My Sheet's row 1 (1, Ann) is data, and ORDER BY F1 puts it before 2, Bob.
    EXPECT_EQ(Rows(driver, "SELECT F1, F2 FROM [My Sheet$] ORDER BY F1"), QStringList({"1|Ann", "2|Bob"}));
    EXPECT_EQ(Types(driver, "My Sheet$"), QList<TFieldType>({ftFloat, ftString}));
    // Column C now holds the text "Day" beside the dates, so it is mixed and reads as text. Serial
    // 45000 counted from 1904 lands in 2027, not 2023.
    EXPECT_EQ(Rows(driver, "SELECT F3 FROM [Data$] WHERE F1 = 'Ann'"), QStringList{"2027-03-16"})
        << "serial 45000 counts from 1904; with the header row a row, the column is mixed and holds texts";
    // Rows 1 to 5 count, including the empty row 4. The error-only row 8 still adds none.
    EXPECT_EQ(Rows(driver, "SELECT count(*) FROM [Data$]"), QStringList{"5"}) << "the header row is a row";
}

TEST_F(ExcelDriverTest, XlsMadeByXlwtAtBuildTime)
{
    TConnectionMDBXLS driver;
    // VORNAL_TEST_XLS is the path of the .xls written at build time.
    driver.SetFileName(VORNAL_TEST_XLS);
    driver.Connect();
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({"Orders$", "Second Sheet$"}));
    QStringList fields;
    driver.GetFieldNames("Orders$", fields);
    EXPECT_EQ(fields, QStringList({"Customer", "Amount", "Day", "Note"}));
    EXPECT_EQ(Types(driver, "Orders$"), QList<TFieldType>({ftString, ftFloat, ftDateTime, ftString}));
    // Note mixes the number 42 with text, so it is a string column and the number shows as "42".
    // Amount >= 5 with ORDER BY gives 7.25 before 12.
    EXPECT_EQ(Rows(driver, "SELECT Customer, Amount, Day, Note FROM [Orders$] WHERE Amount >= 5 ORDER BY Amount"),
              QStringList({"Bob|7.25|" + DateText(2024, 2, 29) + "|42", "Ann|12|" + DateText(2024, 1, 2) + "|Größe"}));
    EXPECT_EQ(Rows(driver, "SELECT * FROM [Second Sheet$]"), QStringList{"x"});
}

TEST_F(ExcelDriverTest, DamagedInputGivesAClearMessage)
{
    const QString good = Write("good.xlsx", Workbook(false, kDataSheet));
    // The good file's bytes are read once: half of them makes the truncated case, and all of them
    // feed the size-bound check below.
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Writes raw bytes, not a zip, under the test folder and returns the path, for files that are
    // not workbooks at all.
    const auto file = [&](const QString& name, const QByteArray& content) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return dir.filePath(name);
    };
    Parts noWorkbook = {{"hello.txt", "hi"}};
    Parts badXml = Workbook(false, "<worksheet><sheetData><row></sheetData>");
    // XFE lies one column past XFD, the last column Excel allows.
    Parts badReference = Workbook(false, Sheet("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"));
    // The shared string table holds five entries, so index 99 has nothing to point to.
    Parts badString = Workbook(false, Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row>"));
    Parts elementInValue = Workbook(false, Sheet("<row r=\"1\"><c r=\"A1\"><v>1<b/></v></c></row>"));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.filePath("missing.xlsx"), "The file %1 does not exist."},
        {file("truncated.xlsx", bytes.left(bytes.size() / 2)), "The file %1 is not an Excel workbook."},
        {file("text.xlsx", "just some text"), "The file %1 is not an Excel workbook."},
        {file("text.xls", "just some text, long enough to be read as a header or more than that......"),
         "The file %1 is not an Excel workbook."},
        {Write("nobook.xlsx", noWorkbook), "The file %1 is not an Excel workbook: it holds no workbook."},
        {Write("badxml.xlsx", badXml),
         "The Excel file %1 is damaged: Opening and ending tag mismatch. (part xl/worksheets/sheet1.xml, line 1)."},
        {Write("badref.xlsx", badReference),
         "The Excel file %1 is damaged: cell reference XFE1 in part xl/worksheets/sheet1.xml is outside the sheet."},
        {Write("badstring.xlsx", badString), "The Excel file %1 is damaged: shared string 99 does not exist."},
        {Write("element.xlsx", elementInValue),
         "The Excel file %1 is damaged: Expected character data. (part xl/worksheets/sheet1.xml, line 1)."},
    };
    // Each case gets a fresh driver. Its message carries the file's path in place of %1, and a
    // failed Connect leaves the driver disconnected.
    for (const auto& c : cases) {
        TConnectionMDBXLS driver;
        driver.SetFileName(c.path);
        EXPECT_EQ(ErrorOf([&] { driver.Connect(); }).toStdString(), c.message.arg(c.path).toStdString());
        EXPECT_FALSE(driver.IsConnected());
    }

    // A part larger than the bound is refused before it is read whole.
    QBuffer buffer;
    buffer.setData(bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // Reads from memory with a 300-byte bound per part. The workbook part is longer than that and
    // is refused. "big.xlsx" is only the name used in the message.
    EXPECT_EQ(ErrorOf([&] { ReadXlsx(buffer, "big.xlsx", 300); }).toStdString(),
              "The Excel file big.xlsx is damaged: part xl/workbook.xml is larger than 300 bytes.");
}

// A number cell's text reads as QString::toDouble reads it; what that refuses
// stays text, an empty value is left out.
TEST_F(ExcelDriverTest, NumberCellsReadAsQtReadsNumbers)
{
    // Each text becomes the value of one number cell: plain and signed numbers, exponents,
    // overflow and underflow, subnormals, malformed forms, a hex and a comma form, words, an empty
    // value and a character reference.
    const QStringList texts = {"12", " 7.5 ", "-0.25E+2", "1e-5", "-0", "007", "0.1", "9007199254740993",
                               "1.7976931348623157e308", "1e400", "-1e400", "1e-400", "4.9e-324", "2.5e-310",
                               "+3", ".5", "1.", "1e", "1e+", "--1", "0x1A", "1,5", "inf", "nan", "12abc", "",
                               "123456789012345678901234567890123456789", "1&#x2E;5"};
    QByteArray rows;
    for (int r = 0; r < texts.size(); ++r) {
        QString xml = texts[r];
        // A text holding '&' is already XML and goes in raw. The rest are escaped so their
        // characters arrive exactly as written.
        if (!xml.contains(u'&'))
            xml = xml.toHtmlEscaped();
        // Row r + 1 in the XML, column A. The reader's cell.row is 0-based, so it indexes texts
        // directly.
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\"><c r=\"A" + QByteArray::number(r + 1) + "\"><v>"
            + xml.toUtf8() + "</v></c></row>";
    }
    QFile file(Write("numbers.xlsx", Workbook(false, Sheet(rows))));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TExcelSheets sheets = ReadXlsx(file, "numbers.xlsx");
    ASSERT_FALSE(sheets.empty());
    // Starts every row as Empty, so a row the reader produced no cell for stays Empty.
    QList<Variant> values(texts.size(), Variant());
    for (const TExcelCell& cell : sheets[0]->cells)
        values[cell.row] = cell.value;
    for (int r = 0; r < texts.size(); ++r) {
        const QString text = texts[r] == "1&#x2E;5" ? "1.5" : texts[r];
        bool ok = false;
        const double expected = text.trimmed().toDouble(&ok);
        SCOPED_TRACE(text.toStdString());
        const Variant& value = values[r];
        if (text.isEmpty()) {
            EXPECT_EQ(value.type(), VarType::Empty);
            continue;
        }
        if (ok) {
            ASSERT_EQ(value.type(), VarType::Double);
            const double read = value.toDouble();
            // Compared as bits, not with ==, so -0 must stay negative zero and every digit must
            // round exactly as Qt rounds it.
            EXPECT_EQ(std::memcmp(&expected, &read, sizeof read), 0) << read;
        } else {
            // A refused text is kept as text, unchanged.
            EXPECT_EQ(value.type(), VarType::String);
            EXPECT_EQ(value.toString(), text);
        }
    }
}

TEST_F(ExcelDriverTest, FilesAreReadOnly)
{
    TConnectionMDBXLS driver;
    driver.SetFileName(Write("book.xlsx", Workbook(false, kDataSheet)));
    driver.Connect();
    // ExecSQL, ExecQuery, ImportTable and StartTransaction all fail with the same read-only
    // message.
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("DELETE FROM [Data$]", {}); }), kAdoFilesReadOnly);
    // Turning SelectOnly off lets OpenQuery build the DELETE, so that ExecQuery's own refusal is
    // reached. Opening the query still fails, with a message naming the statement.
    driver.SelectOnly = false;
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("DELETE FROM [Data$]", {});
    EXPECT_EQ(ErrorOf([&] { driver.ExecQuery(*query, {}); }), kAdoFilesReadOnly);
    EXPECT_EQ(ErrorOf([&] { query->Open(); }), "Statement not allowed: DELETE");
    TMemDataSet source;
    source.AddField("Name", ftString);
    source.Open();
    EXPECT_EQ(ErrorOf([&] { driver.ImportTable(source, "Data$", "Name", "Name", "SKIP"); }), kAdoFilesReadOnly);
    EXPECT_EQ(ErrorOf([&] { driver.StartTransaction(); }), kAdoFilesReadOnly);
    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("Data$");
    table->Open();
    EXPECT_FALSE(table->CanModify());
    // The preview brackets the table name, which keeps the blank in "My Sheet$" working in SQL.
    EXPECT_EQ(driver.GetPreviewSQL("My Sheet$"), "SELECT * FROM [My Sheet$]");
    EXPECT_EQ(Rows(driver, driver.GetPreviewSQL("My Sheet$")), QStringList{"2|Bob"});
}

// A number in a text column reads as the fewest digits that give it back.
// Cells come in any row order; a row's cells keep theirs, so of two in one
// place the later counts.
TEST(ExcelSheet, CellsOutOfRowOrderKeepTheirPlaces)
{
    auto sheet = std::make_shared<TExcelSheet>();
    // Cells go in out of row order. (0,0) is set to "old" and then "A", and (1,1) to 2 and then 3;
    // the later value wins each time.
    sheet->Add(3, 1, Variant(4.0));
    sheet->Add(0, 0, Variant(QStringLiteral("old")));
    sheet->Add(1, 1, Variant(2.0));
    sheet->Add(0, 1, Variant(QStringLiteral("B")));
    sheet->Add(0, 0, Variant(QStringLiteral("A")));
    sheet->Add(1, 0, Variant(QStringLiteral("x")));
    sheet->Add(1, 1, Variant(3.0));
    // Rows are 0-based, so kExcelMaxRows is one past the last row allowed.
    EXPECT_THROW(sheet->Add(kExcelMaxRows, 0, Variant(1.0)), Exception);
    // As the expectations show, with true row 0 supplies the field names "A" and "B". Column B
    // holds only numbers below it, so it is typed float.
    TExcelSheetProvider provider(sheet, true);
    const std::vector<TFieldDef> fields = provider.Fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].Name, "A");
    EXPECT_EQ(fields[1].Name, "B");
    EXPECT_EQ(fields[1].DataType, ftFloat);
    const auto data = provider.DataSet();
    QStringList rows;
    for (data->First(); !data->Eof(); data->Next())
        rows << (data->Fields()[0]->IsNull() ? "null" : data->Fields()[0]->AsString()) + "|"
                    + data->Fields()[1]->AsString();
    // Row 2 has no cells but lies between rows, so it comes back as an empty row. A null float
    // prints as an empty AsString.
    EXPECT_EQ(rows, QStringList({"x|3", "null|", "null|4"}));
    // The sheet itself is left as read.
    EXPECT_EQ(sheet->cells.front().row, 3);
}

TEST(ExcelSheet, NumberTextIsTheShortestThatReadsBack)
{
    const struct {
        double value;
        QString text;
    } cases[] = {
        {0, "0"},
        {5, "5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789012.0, "123456789012"},
        {1e21, "1e+21"},
        {0.00001234, "1.234e-05"},
        {5e-324, "5e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExcelNumberText(c.value), c.text) << c.value;
        EXPECT_EQ(ExcelNumberText(c.value).toDouble(), c.value) << c.value;
    }
}

TEST(MDBXLSDriver, ConnectionStringsByExtension)
{
    const struct {
        QString file;
        bool readOnly;
        QString expected;
    } cases[] = {
        {"C:\\Data\\BOOK.XLS", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Data\\BOOK.XLS;Extended Properties=\"Excel 8.0;HDR=Yes\";"
         "Persist Security Info=true"},
        {"/d/book.xlsx", true,
         "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=/d/book.xlsx;Extended Properties=\"Excel 12.0;HDR=Yes\";"
         ";Mode=Read;Persist Security Info=true"},
        {"/d/db.mdb", true, "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=/d/db.mdb;Persist Security Info=True"},
        {"/d/db.mdb", false, "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=/d/db.mdb;Persist Security Info=True"},
        {"/d/notes.txt", true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MDBXLSConnectionString(c.file, c.readOnly), c.expected) << c.file.toStdString();

    TConnectionMDBXLS driver;
    driver.SetFileName("/d/book.xlsx");
    driver.SetReadOnly(true);
    EXPECT_EQ(driver.GetLocationText(), "Provider Microsoft.ACE.OLEDB.12.0, Data Source /d/book.xlsx");
    driver.SetFileName("/d/notes.txt");
    // SetFileName with an unknown extension keeps the previous string, and Connect then refuses
    // the file by its name.
    EXPECT_EQ(driver.PlainConnectionString(), MDBXLSConnectionString("/d/book.xlsx", true))
        << "another extension leaves the string as it was";
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }),
              "/d/notes.txt is no Excel or Access file: its name must end in .xls, .xlsx or .mdb.");
}

TEST_F(ExcelDriverTest, AProjectStoresTheFileAndConnectsRightAfterReading)
{
    // A folder and file name holding ";", which a built string could not carry.
    ASSERT_TRUE(QDir(dir.path()).mkpath("a;b"));
    const QString path = Write("a;b/x;y.xlsx", Workbook(false, kDataSheet));
    headless::TDashboard root;
    auto& files = AddDatabase<TConnectionMDBXLS>(*root.NewProject(), "Book");
    files.SetFileName(path);
    files.SetReadOnly(true);
    const QStringList written = WriteComponentText(root);
    // Keeps only the Connection property lines, with their indent stripped, so exactly FileName
    // and ReadOnly must be stored.
    EXPECT_EQ(written.filter(QRegularExpression("^\\s*Connection\\.")).replaceInStrings(QRegularExpression("^\\s+"), ""),
              QStringList({"Connection.FileName = '" + path + "'", "Connection.ReadOnly = True"}));

    headless::TDashboard back;
    // Reads the stored text into a new root; AdoptProject must succeed before Project() is used.
    TComponentTextReader().ReadRoot(back, written);
    ASSERT_TRUE(back.AdoptProject());
    TDashboardDatabase* read = back.Project()->Databases()->Items(0);
    auto* driver = dynamic_cast<TConnectionMDBXLS*>(read->Connection());
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->ReadOnly());
    // The read-only string has to be in place as soon as reading finishes, before any Connect.
    EXPECT_TRUE(driver->PlainConnectionString().contains(";;Mode=Read;")) << "in read mode right after reading";
    read->Connect();
    // Data$ holds four rows once the header is taken off and the error-only row adds none.
    EXPECT_EQ(Rows(*driver, "SELECT count(*) FROM [Data$]"), QStringList{"4"});

    TConnectionMDBXLS copy;
    // Assign copies the file name, the read-only flag and the resulting connection string.
    copy.Assign(driver);
    EXPECT_EQ(copy.FileName(), path);
    EXPECT_TRUE(copy.ReadOnly());
    EXPECT_EQ(copy.PlainConnectionString(), driver->PlainConnectionString());
}

} // namespace
