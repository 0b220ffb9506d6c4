// Reading a 100,000-cell .xlsx workbook (10,000 rows of numbers, shared
// strings and dates) into the tables of the Excel driver, against a bare
// unzip of its parts and a QXmlStreamReader scan of their tokens in the same
// run. Prints both times and the ratio (bare time / reader time).
#include "BenchTiming.h"
#include "ExcelSheet.h"
#include "XlsxReader.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>

using namespace vornal;

namespace {

// The sheet is kRows by kColumns, 100,000 cells; the checks in main expect exactly that many from
// both sides.
constexpr int kRows = 10000;
// Cell references use one letter, 'A' + column, so this must stay at 26 or less; 10 gives columns
// A to J.
constexpr int kColumns = 10;

using bench::Clock;

// Writes bytes as one entry named name into a zip already open for creation; each entry is opened,
// written and closed before the next one starts.
void Add(QuaZip& zip, const QString& name, const QByteArray& bytes)
{
    QuaZipFile file(&zip);
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
    file.write(bytes);
    file.close();
}

void WriteWorkbook(const QString& path)
{
    QByteArray rows, strings;
    // 100 shared strings, indices 0 to 99, which the string cells below point into.
    for (int s = 0; s < 100; ++s)
        strings += "<si><t>customer " + QByteArray::number(s) + "</t></si>";
    for (int r = 0; r < kRows; ++r) {
        rows += "<row r=\"" + QByteArray::number(r + 1) + "\">";
        for (int c = 0; c < kColumns; ++c) {
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r + 1);
            // Columns cycle by c % 3: 0, 3, 6, 9 hold shared-string indices (r + c) % 100; 1, 4, 7
            // hold r * 0.25 + c, so row 2 column B (r = 1, c = 1) holds 1.25; 2, 5, 8 hold 45000
            // to 45364 in style 1.
            if (c % 3 == 0)
                rows += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number((r + c) % 100) + "</v></c>";
            else if (c % 3 == 1)
                rows += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * 0.25 + c) + "</v></c>";
            else
                rows += "<c r=\"" + ref + "\" s=\"1\"><v>" + QByteArray::number(45000 + r % 365) + "</v></c>";
        }
        rows += "</row>";
    }
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The QFile is declared before the QuaZip, so the archive is destroyed while its device still
    // exists.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QuaZip zip(&file);
    zip.open(QuaZip::mdCreate);
    // The chain the reader follows: the root points to xl/workbook.xml, whose sheet rId1 maps to
    // worksheets/sheet1.xml through the workbook's own relationships.
    Add(zip, "_rels/.rels", "<Relationships><Relationship Id=\"r1\" Type=\"" + type
                                + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    Add(zip, "xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"Data\" r:id=\"rId1\"/></sheets></workbook>");
    Add(zip, "xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            + "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>"
            + "<Relationship Id=\"rId3\" Type=\"" + type + "styles\" Target=\"styles.xml\"/></Relationships>");
    Add(zip, "xl/sharedStrings.xml", "<sst>" + strings + "</sst>");
    Add(zip, "xl/styles.xml", "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>");
    Add(zip, "xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
    zip.close();
}

// Unzips every part and reads its XML tokens; the values seen.
long long BareScan(const QString& path)
{
    QuaZip zip(path);
    zip.open(QuaZip::mdUnzip);
    long long values = 0;
    // Walks every entry; only sheet1.xml contains v elements, so the count comes to one per cell,
    // 100,000.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        QXmlStreamReader xml(file.readAll());
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"v")
                values += xml.readElementText().size() > 0;
    }
    return values;
}

// Counts cells the driver's way: for each sheet read, rows in its data set times its fields.
long long ReaderRead(const QString& path)
{
    long long records = 0;
    for (const auto& sheet : ReadXlsxFile(path)) {
        TExcelSheetProvider provider(sheet, false);
        const auto data = provider.DataSet();
        records += data->RecordCount() * long(provider.Fields().size());
    }
    return records;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cells.xlsx");
    WriteWorkbook(path);
    // Each side runs five times and reports a per-run average; the reader goes first, on the same
    // file.
    constexpr int repeats = 5;
    Clock::time_point start = Clock::now();
    long long cells = 0;
    for (int i = 0; i < repeats; ++i)
        cells = ReaderRead(path);
    const double reader = bench::Seconds(start) / repeats;
    start = Clock::now();
    long long values = 0;
    for (int i = 0; i < repeats; ++i)
        values = BareScan(path);
    const double bare = bench::Seconds(start) / repeats;
    // A wrong count on either side exits with 1 and no timings, so a ratio is printed only after
    // complete reads.
    if (cells != kRows * kColumns || values != kRows * kColumns) {
        std::fprintf(stderr, "read %lld cells, scanned %lld values\n", cells, values);
        return 1;
    }
    std::printf("%d cells: reader into a table %.4f s, bare unzip and XML scan %.4f s\n", kRows * kColumns, reader, bare);
    // Above 1 the reader beats the bare scan; 0.05 s bare against 0.20 s reader prints 0.25.
    std::printf("ratio: %.2f\n", bare / reader);
    return 0;
}
