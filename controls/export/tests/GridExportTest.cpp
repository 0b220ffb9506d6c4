// The six export formats over a small fixture, each file read back by an
// independent reader: python3's csv, html.parser and xml.etree, python3
// slicing the fixed-length lines, freexl for the workbook and unrtf.
#include "ErrorOf.h"
#include "ExportFixture.h"
#include "ExportReaderSupport.h"
#include "FileSizeLimit.h"
#include "GridExport.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <freexl.h>
#include <gtest/gtest.h>

namespace vornal {
namespace {

using namespace exporttest;
using test::ErrorOf;

// Builds the table a reader should return: the titles row first, then one row per fixture record,
// with every text passed through map so a test can adjust line breaks for its format. With the
// identity map the result has rows().size() + 1 rows.
std::vector<QStringList> expectedTable(const Fixture& f, const std::function<QString(const QString&)>& map)
{
    std::vector<QStringList> table{f.titles()};
    for (const QStringList& row : f.rows())
        table.push_back(row);
    for (QStringList& row : table)
        for (QString& text : row)
            text = map(text);
    return table;
}

// Each test gets a new temporary folder and fixture, so the files of one test never meet
// another's.
class GridExportTest : public ::testing::Test {
protected:
    // Writes the fixture's table in the given format and returns the path. Calling it again with
    // the same name overwrites the earlier file.
    QString exported(TExportFormat format, const QString& name, QChar separator = kDefaultExportSeparator)
    {
        const QString path = dir.filePath(name);
        TExportTable table = fixture.table();
        ExportTableToFile(table, format, path, separator);
        return path;
    }

    QTemporaryDir dir;
    Fixture fixture;
};

// The script opens the file as utf-8-sig, so a leading byte order mark is dropped before parsing.
// With strict=True, malformed quoting raises, python3 exits non-zero, and runReader records the
// failure.
TEST_F(GridExportTest, DelimitedReadsBackWithPythonsCsvModule)
{
    const QString script = QStringLiteral(
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n");
    // The identity map: quoted fields must come back with their embedded line breaks as they were,
    // which newline='' in the script preserves.
    const auto expected = expectedTable(fixture, [](const QString& text) { return text; });
    for (const QChar separator : {u';', u',', u'\t', u'|'}) {
        SCOPED_TRACE(QString(separator).toStdString());
        // Every pass writes out.csv, so the byte checks after the loop read the file written with
        // '|'.
        const QString path = exported(TExportFormat::Delimited, QStringLiteral("out.csv"), separator);
        EXPECT_EQ(pythonRows(script, {path, QString(separator)}), expected);
    }
    // UTF-8 after its byte order mark: every letter kept, none made "?".
    QFile file(dir.filePath(QStringLiteral("out.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("Crème brûlée Ω Łódź Żółć").toUtf8()));
    EXPECT_FALSE(bytes.contains('?'));
    // Every row, the last one included, ends in CR LF.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
}

TEST_F(GridExportTest, FixedLengthColumnsAreAsWideAsTheirLongestText)
{
    // A fixed-length line holds no break, so each break is expected as one blank. CR LF is
    // replaced first so that it gives one blank, not two.
    auto single = [](QString text) {
        return text.replace(QLatin1StringView("\r\n"), QLatin1StringView(" ")).replace(u'\n', u' ');
    };
    const auto expected = expectedTable(fixture, single);
    QList<int> widths;
    // A column is as wide as its longest text among the titles and all rows, measured after line
    // breaks are flattened.
    for (qsizetype c = 0; c < expected[0].size(); ++c) {
        int width = 0;
        for (const QStringList& row : expected)
            width = std::max(width, int(row[c].size()));
        widths << width;
    }
    QStringList widthArgs;
    for (int w : widths)
        widthArgs << QString::number(w);

    // Each line sliced at the widths with one blank between: the slices, and
    // whether every line has the full length and blanks at the gaps.
    const QString script = QStringLiteral(
        "import json, sys\n"
        "text = open(sys.argv[1], encoding='utf-8-sig', newline='').read()\n"
        "assert text.endswith('\\r\\n')\n"
        "widths = [int(w) for w in sys.argv[2:]]\n"
        "rows = []\n"
        "for line in text[:-2].split('\\r\\n'):\n"
        "    assert len(line) == sum(widths) + len(widths) - 1, repr(line)\n"
        "    cells, at = [], 0\n"
        "    for w in widths:\n"
        "        assert at == 0 or line[at - 1] == ' '\n"
        "        cells.append(line[at:at + w]); at += w + 1\n"
        "    rows.append(cells)\n"
        "print(json.dumps(rows))\n");
    // The script asserts that every line is sum(widths) + len(widths) - 1 long; for widths 4 and 6
    // that is 11 characters, with the blank at index 4.
    const QString path = exported(TExportFormat::FixedLength, QStringLiteral("out.txt"));
    // The path comes first and the widths follow as further arguments, which the script reads from
    // sys.argv[2:].
    const auto rows = pythonRows(script, QStringList{path} + widthArgs);
    ASSERT_EQ(rows.size(), expected.size());
    // The alignment of each column decides which side of the cell must carry the padding.
    const auto& columns = fixture.table().Columns();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            SCOPED_TRACE(rows[r][c].toStdString());
            const QString& cell = rows[r][c];
            // Trimmed on both sides because a cell is padded out to its column width.
            EXPECT_EQ(cell.trimmed(), expected[r][c].trimmed());
            // Padded on the side away from the alignment, never cut.
            if (columns[std::size_t(c)].Alignment == taRightJustify)
                EXPECT_TRUE(cell.endsWith(expected[r][c]));
            else
                EXPECT_TRUE(cell.startsWith(expected[r][c]));
        }
    }
}

// HTMLParser with convert_charrefs turns entities into characters. Any tag outside the allowed
// list raises, so markup in a cell's text must arrive as text, never as a tag. The first row the
// script prints holds the charset of the meta tag.
TEST_F(GridExportTest, HtmlReadsBackWithMarkupAsText)
{
    const QString script = QStringLiteral(
        "import json, sys\n"
        "from html.parser import HTMLParser\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True); self.rows = []; self.cell = None; self.charset = None\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'meta': self.charset = dict(attrs).get('charset')\n"
        "        if tag == 'tr': self.rows.append([])\n"
        "        if tag in ('td', 'th'): self.cell = ''\n"
        "        if tag == 'br' and self.cell is not None: self.cell += '\\n'\n"
        "        if tag not in ('html','head','meta','title','body','table','tr','td','th','br'): raise Exception(tag)\n"
        "    def handle_endtag(self, tag):\n"
        "        if tag in ('td', 'th'): self.rows[-1].append(self.cell); self.cell = None\n"
        "    def handle_data(self, data):\n"
        "        if self.cell is not None: self.cell += data\n"
        "p = P(); p.feed(open(sys.argv[1], encoding='utf-8').read())\n"
        "print(json.dumps([[p.charset]] + p.rows))\n");
    const auto rows = pythonRows(script, {exported(TExportFormat::Html, QStringLiteral("out.htm"))});
    // A CR LF in a text is expected back as a single '\n'.
    auto expected = expectedTable(fixture, [](QString text) { return text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")); });
    // The charset row leads, matching [[p.charset]] in the script's output.
    expected.insert(expected.begin(), QStringList{QStringLiteral("utf-8")});
    EXPECT_EQ(rows, expected);
}

// The script returns three kinds of rows: the column titles, the 'field' attribute of each column,
// then the data rows, where a cell marked null="true" becomes None and prints as "<null>".
TEST_F(GridExportTest, XmlReadsBackWithElementTree)
{
    const QString script = QStringLiteral(
        "import json, sys\n"
        "import xml.etree.ElementTree as ET\n"
        "root = ET.parse(sys.argv[1]).getroot()\n"
        "assert root.tag == 'table'\n"
        "rows = [[c.text or '' for c in root.find('columns')]]\n"
        "rows.append([c.get('field') for c in root.find('columns')])\n"
        "for row in root.findall('row'):\n"
        "    rows.append([None if c.get('null') == 'true' else (c.text or '') for c in row])\n"
        "print(json.dumps(rows))\n");
    const auto rows = pythonRows(script, {exported(TExportFormat::Xml, QStringLiteral("out.xml"))});
    auto expected = expectedTable(fixture, [](const QString& text) { return text; });
    // The field names go after the titles row, so data row n sits at expected[n + 1]; the
    // fixture's second data row is expected[3].
    expected.insert(expected.begin() + 1, QStringList{"Note", "Amount", "Count", "Day", "Memo"});
    // Nulls are marked as such; the fixture's are Count and Day of row 2, Memo
    // of row 2 and Amount of row 3.
    expected[3][2] = expected[3][3] = expected[3][4] = expected[4][1] = QStringLiteral("<null>");
    EXPECT_EQ(rows, expected);
}

// unrtf wraps its HTML output over lines, so the script drops newlines in text data and takes a
// line break only from <br>.
TEST_F(GridExportTest, WordTableReadsBackWithUnrtf)
{
    // unrtf turns the table into HTML; its rows and cells are collected.
    const QString script = QStringLiteral(
        "import json, subprocess, sys\n"
        "from html.parser import HTMLParser\n"
        "html = subprocess.run(['unrtf', '--html', sys.argv[1]], check=True, capture_output=True).stdout\n"
        "class P(HTMLParser):\n"
        "    def __init__(self):\n"
        "        super().__init__(convert_charrefs=True); self.rows = []; self.cell = None\n"
        "    def handle_starttag(self, tag, attrs):\n"
        "        if tag == 'tr': self.rows.append([])\n"
        "        if tag == 'td': self.cell = ''\n"
        "        if tag == 'br' and self.cell is not None: self.cell += '\\n'\n"
        "    def handle_endtag(self, tag):\n"
        "        if tag == 'td': self.rows[-1].append(self.cell); self.cell = None\n"
        "    def handle_data(self, data):\n"
        "        if self.cell is not None: self.cell += data.replace('\\n', '')\n"
        "p = P(); p.feed(html.decode('utf-8', 'replace'))\n"
        "print(json.dumps(p.rows))\n");
    const QString path = exported(TExportFormat::Word, QStringLiteral("out.rtf"));
    const auto expected =
        expectedTable(fixture, [](QString text) { return text.replace(QLatin1StringView("\r\n"), QLatin1StringView("\n")); });
    EXPECT_EQ(pythonRows(script, {path}), expected);

    // Letters of the code page as its bytes, others as Unicode numbers.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Cr\\'e8me br\\'fbl\\'e9e \\u937?"));
}

// freexl's view of a cell: its type and value as text.
QString freexlCell(const void* handle, unsigned row, unsigned short column)
{
    FreeXL_CellValue cell;
    if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
        return QStringLiteral("error");
    switch (cell.type) {
    case FREEXL_CELL_NULL: return QStringLiteral("null");
    case FREEXL_CELL_INT: return QStringLiteral("int:%1").arg(cell.value.int_value);
    case FREEXL_CELL_DOUBLE: return QStringLiteral("double:%1").arg(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return QStringLiteral("text:") + QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATE: return QStringLiteral("date:") + QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_DATETIME: return QStringLiteral("datetime:") + QString::fromUtf8(cell.value.text_value);
    case FREEXL_CELL_TIME: return QStringLiteral("time:") + QString::fromUtf8(cell.value.text_value);
    default: return QStringLiteral("type %1").arg(cell.type);
    }
}

// Reads every cell of the first sheet into prefixed texts, rows by columns, using the dimensions
// freexl reports. The number of sheets goes to the caller's variable. If the file cannot be
// opened, the test is marked failed and an empty list is returned.
std::vector<QStringList> readWorkbook(const QString& path, unsigned& sheets)
{
    const void* handle = nullptr;
    std::vector<QStringList> rows;
    if (freexl_open(path.toLocal8Bit().constData(), &handle) != FREEXL_OK) {
        ADD_FAILURE() << "freexl cannot open " << path.toStdString();
        return rows;
    }
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    unsigned rowCount = 0;
    unsigned short columnCount = 0;
    EXPECT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    EXPECT_EQ(freexl_worksheet_dimensions(handle, &rowCount, &columnCount), FREEXL_OK);
    for (unsigned r = 0; r < rowCount; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < columnCount; ++c)
            row << freexlCell(handle, r, c);
        rows.push_back(row);
    }
    freexl_close(handle);
    return rows;
}

// Expected cells: titles as text, numbers as doubles, dates as dates, absent values as null cells,
// and text with its CR LF and markup characters unchanged.
TEST_F(GridExportTest, ExcelWorkbookReadsBackWithFreexl)
{
    unsigned sheets = 0;
    const auto rows = readWorkbook(exported(TExportFormat::Excel, QStringLiteral("out.xls")), sheets);
    EXPECT_EQ(sheets, 1u);
    QStringList titles;
    for (const QString& title : fixture.titles())
        titles << QStringLiteral("text:") + title;
    const std::vector<QStringList> expected{
        titles,
        {QStringLiteral("text:He said \"hi\"; then\r\nleft"), "double:12.5", "double:7", "date:2024-02-29",
         "text:First memo"},
        {"text:<b>&amp; & </b>", "double:-3.25", "null", "null", "null"},
        {QStringLiteral("text:Crème brûlée Ω Łódź Żółć"), "null", "double:100000", "date:1999-12-31",
         "text:A memo; with \"quotes\" and\na break"},
    };
    EXPECT_EQ(rows, expected);
}

// Enough distinct long texts to spread the string table over several records,
// some split in the middle of a text, wide and narrow.
TEST_F(GridExportTest, ExcelStringTableContinuesOverManyRecords)
{
    TMemDataSet data;
    data.AddField(QStringLiteral("Text"), ftString, 2000);
    data.Open();
    QStringList texts;
    for (int i = 0; i < 60; ++i) {
        const QString piece = i % 3 == 0 ? QStringLiteral("Ωmega %1 ").arg(i) : QStringLiteral("plain %1 ").arg(i);
        texts << piece.repeated(1200 / int(piece.size()) + i); // freexl reads up to 2000 characters
        data.AppendRecord({Variant(texts.last())});
    }
    TExportTable table(data, {{QStringLiteral("Text"), data.Fields()[0], 100, taLeftJustify}});
    const QString path = dir.filePath(QStringLiteral("long.xls"));
    ExportTableToFile(table, TExportFormat::Excel, path);
    unsigned sheets = 0;
    const auto rows = readWorkbook(path, sheets);
    // One title row plus one row per text.
    ASSERT_EQ(rows.size(), std::size_t(texts.size() + 1));
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(rows[std::size_t(i + 1)][0], QStringLiteral("text:") + texts[i]) << "row " << i;
}

// Workbooks of every size a sheet holds, with empty texts among the cells.
TEST_F(GridExportTest, ExcelWorkbooksUpToTheLastRowReadBackWithFreexl)
{
    for (const int count : {4, 5000, 65535}) {
        SCOPED_TRACE(count);
        TMemDataSet data;
        data.AddField(QStringLiteral("Name"), ftString, 40);
        data.AddField(QStringLiteral("N"), ftInteger);
        data.Open();
        for (int i = 0; i < count; ++i)
            data.AppendRecord({Variant(i % 3 == 1 ? QString() : QStringLiteral("Łódź %1").arg(i % 50)), Variant(i)});
        TExportTable table(data, {{QStringLiteral("Name"), data.Fields()[0], 100, taLeftJustify},
                                  {QString(), data.Fields()[1], 64, taRightJustify}});
        const QString path = dir.filePath(QStringLiteral("rows.xls"));
        ExportTableToFile(table, TExportFormat::Excel, path);
        unsigned sheets = 0;
        const auto rows = readWorkbook(path, sheets);
        ASSERT_EQ(rows.size(), std::size_t(count + 1));
        EXPECT_EQ(rows[0], (QStringList{"text:Name", "null"}));
        // Spot checks. For count 65535, i = 32767 has remainder 1, so its name is null; i = 65534
        // has remainder 2 and is expected as "text:Łódź 34", since 65534 % 50 = 34.
        for (const int i : {0, 1, 2, count / 2, count - 1})
            EXPECT_EQ(rows[std::size_t(i + 1)],
                      (QStringList{i % 3 == 1 ? QStringLiteral("null") : QStringLiteral("text:Łódź %1").arg(i % 50),
                                   QStringLiteral("double:%1").arg(i)}))
                << "row " << i;
    }
}

// A number a double holds exactly stays a number; one it does not, or past
// 2^53 where a double holds only some whole numbers (18-digit integers, long
// exact decimals), is written as its text, so that no digit changes.
TEST_F(GridExportTest, ExcelKeepsEveryDigitOfNumbersADoubleCannotHold)
{
    TMemDataSet data;
    data.AddField(QStringLiteral("Account"), ftLargeint);
    data.AddField(QStringLiteral("Amount"), ftFMTBcd);
    data.Open();
    // The lowest qint64 is written as -9223372036854775807 - 1 because the literal
    // 9223372036854775808 does not fit a qint64 before it is negated.
    struct Case {
        qint64 account;
        const char* amount;
        const char* accountCell;
        const char* amountCell;
    } cases[] = {
        {123456789012345679, "12345678901234567.89", "text:123456789012345679", "text:12345678901234567.89"},
        {-123456789012345679, "-0.1", "text:-123456789012345679", "double:-0.1"},
        {9007199254740992, "1234567.89", "double:9007199254740992", "double:1234567.89"},
        {9007199254740993, "90071992547409.93", "text:9007199254740993", "text:90071992547409.93"},
        {-9223372036854775807 - 1, "100", "text:-9223372036854775808", "double:100"},
        {123456789012456544, "9007199254740994", "text:123456789012456544", "text:9007199254740994"}, // doubles, past 2^53
        {7, "0.5", "double:7", "double:0.5"},
    };
    for (const Case& c : cases)
        data.AppendRecord({Variant(c.account), Variant(QString::fromLatin1(c.amount))});
    TExportTable table(data, {{QStringLiteral("Account"), data.Fields()[0], 140, taRightJustify},
                              {QStringLiteral("Amount"), data.Fields()[1], 140, taRightJustify}});
    const QString path = dir.filePath(QStringLiteral("digits.xls"));
    ExportTableToFile(table, TExportFormat::Excel, path);

    // The workbook is read here cell by cell, so the doubles can be printed in their shortest
    // exact form instead of freexlCell's six digits.
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    // Numbers in the fewest digits that read back as the double.
    auto cell = [&](unsigned row, unsigned short column) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, row, column, &value) != FREEXL_OK)
            return QStringLiteral("error");
        if (value.type == FREEXL_CELL_DOUBLE)
            return QStringLiteral("double:") + QString::number(value.value.double_value, 'f', QLocale::FloatingPointShortest);
        if (value.type == FREEXL_CELL_INT)
            return QStringLiteral("double:%1").arg(value.value.int_value);
        return freexlCell(handle, row, column);
    };
    // Row i + 1 of the sheet, because row 0 holds the titles.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cell(unsigned(i + 1), 0).toStdString(), cases[i].accountCell) << "row " << i;
        EXPECT_EQ(cell(unsigned(i + 1), 1).toStdString(), cases[i].amountCell) << "row " << i;
    }
    freexl_close(handle);
}

// Expected messages begin with "Cannot write file" followed by the path in quotes.
TEST_F(GridExportTest, FailedWritesNameTheFileAndKeepTheOldOne)
{
    // A folder that does not exist.
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/out.csv"));
    TExportTable table = fixture.table();
    const QString error = ErrorOf([&] { ExportTableToFile(table, TExportFormat::Delimited, missing); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write file \"%1\".").arg(missing))) << error.toStdString();

    // A workbook cannot hold the rows: the old file stays as it was.
    const QString path = dir.filePath(QStringLiteral("old.xls"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    TMemDataSet many;
    many.AddField(QStringLiteral("N"), ftInteger);
    many.Open();
    // 65536 records are one more than a sheet's 65535 data rows, so the workbook is refused with
    // the exact count in the message.
    for (int i = 0; i < 65536; ++i)
        many.AppendRecord({Variant(i)});
    TExportTable big(many, {{QStringLiteral("N"), many.Fields()[0], 64, taRightJustify}});
    EXPECT_EQ(ErrorOf([&] { ExportTableToFile(big, TExportFormat::Excel, path); }),
              "Too many rows for an Excel file: 65536 (at most 65535).");
    // A full disk (a file size limit stands in for it) cuts the new file short.
    for (const TExportFormat format : {TExportFormat::Delimited, TExportFormat::Excel}) {
        // The limit object is destroyed at the end of each pass, before the old file is read back.
        const test::TFileSizeLimit limit(5);
        const QString error = ErrorOf([&] { ExportTableToFile(table, format, path); });
        EXPECT_TRUE(error.startsWith("Cannot write file")) << error.toStdString();
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // Neither the refused workbook nor the two writes cut short have touched the bytes that were
    // there before.
    EXPECT_EQ(old.readAll(), "old content");
}

} // namespace
} // namespace vornal
