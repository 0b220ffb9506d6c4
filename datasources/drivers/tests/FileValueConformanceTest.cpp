// The file drivers read a table of many rows holding each column type their
// files have (integers, floats at their edges, texts, dates at their edges,
// Booleans, a null in each column) through the local SQL engine: every value
// of every row, as written. Paradox and dBase tables are written with pxlib
// and shapelib.
#include "CodePage.h"
#include "DateTime.h"
#include "ConnectionADO.h"
#include "ConnectionBDE.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionTXT.h"
#include "ConnectionXML.h"
#include "DriverTestSupport.h"
#include "OdbcTestSupport.h"
#include "TestPaths.h"
#include "TxtDriverTestSupport.h"
#include "XlsxTestFile.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// 1300 rows hold 26 rows of each null kind, since nulls recur every 50 rows: the number is null on
// rows 11, 61, …, 1261.
constexpr int kRows = 1300;

// Row i (from 1): the edges on the first rows, a null in each column on a row of its own.
struct FileRow {
    int id;
    // An empty optional means that column is null in that row.
    std::optional<double> number;
    std::optional<QString> text;
    std::optional<QDate> day;
    std::optional<bool> flag;
};

// What a file can hold: texts in a code page rather than Unicode, numbers
// written with two decimals rather than as doubles.
enum class Texts { Unicode, CodePage };
enum class Numbers { Doubles, TwoDecimals };

// Gives row i's number. Rows 1 and 2 hold the extremes, and the other rows hold ±(i + 0.125), or
// ±(i + 0.25) with two decimals, negative on odd rows. For example, row 3 gives -3.125 as a double
// and -3.25 with two decimals. Both fractions are exact binary fractions, so the values read back
// are compared with ==.
double NumberOf(int i, Numbers numbers)
{
    if (numbers == Numbers::TwoDecimals)
        return i == 1 ? 9999999999999.99 : i == 2 ? -9999999999999.99 : (i % 2 ? -1 : 1) * (i + 0.25);
    // Row 1 is the largest double, and row 2 is the smallest positive normal double, negated.
    return i == 1 ? 1.7976931348623157e308 : i == 2 ? -2.2250738585072014e-308 : (i % 2 ? -1 : 1) * (i + 0.125);
}

// The same function builds each row both for writing the files and for checking what is read back.
// Row 5's text is "row 5 äß€ ✓ 'q'", and code-page texts leave out the ✓, which Windows-1252
// cannot encode. Days are in year 1 and 9999 on rows 1 and 2, and otherwise 2000-01-01 plus i
// days. The flag is true on every third row.
FileRow RowOf(int i, Texts texts = Texts::Unicode, Numbers numbers = Numbers::Doubles)
{
    FileRow r{i, NumberOf(i, numbers),
              (texts == Texts::Unicode ? QStringLiteral("row %1 äß€ ✓ 'q'") : QStringLiteral("row %1 äß€ 'q'")).arg(i),
              i == 1 ? QDate(1, 1, 1) : i == 2 ? QDate(9999, 12, 31) : QDate(2000, 1, 1).addDays(i), i % 3 == 0};
    // Each column is null on its own row out of every 50: number on 11, text on 12, day on 13 and
    // flag on 14. The other columns of those rows keep their values.
    switch (i % 50) {
    case 11: r.number.reset(); break;
    case 12: r.text.reset(); break;
    case 13: r.day.reset(); break;
    case 14: r.flag.reset(); break;
    default: break;
    }
    return r;
}

// Seventeen significant digits let any double read back as the same double, so the text and XML
// routes can be checked exactly.
QString NumberText(double number)
{
    return QString::number(number, 'g', 17);
}

// A driver over a folder the route wrote its file into, and what the file holds.
struct FileRoute {
    // Names the test instance, and the test picks the Excel table name by it.
    std::string name;
    // Whether the test checks the day column; the Excel route holds no dates.
    bool dates;
    // Whether the test checks the flag column.
    bool flags;
    // Writes the route's file into the folder and returns a driver over it, not yet connected.
    std::function<std::unique_ptr<TConnection>(const QString& folder)> open;
    // Chooses which RowOf variant the test expects back, matching what the file can hold.
    Texts texts = Texts::Unicode;
    Numbers numbers = Numbers::Doubles;
};

// Throws when the file cannot be opened or when fewer bytes than given are written.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Exception("Cannot write " + path);
}

std::unique_ptr<TConnection> TextFile(const QString& folder)
{
    // Writes semicolon-separated, CRLF-ended lines under a header of the column names. A null is
    // an empty field, and a flag is Y or N.
    QByteArray csv = "id;number;text;day;flag\r\n";
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i);
        csv += QStringLiteral("%1;%2;%3;%4;%5\r\n")
                   .arg(r.id)
                   .arg(r.number ? NumberText(*r.number) : QString(), r.text.value_or(QString()),
                        r.day ? r.day->toString(Qt::ISODate) : QString(), r.flag ? (*r.flag ? "Y" : "N") : "")
                   .toUtf8();
    }
    WriteFile(folder + "/t.csv", csv);
    auto driver = std::make_unique<TConnectionTXT>();
    driver->Database = folder;
    // The column order matches the header. The text width of 40 fits the longest text, "row 1300
    // äß€ ✓ 'q'", which is 18 characters.
    TTxtTable& table = DefineTxtTable(*driver, "t.csv", u';', true,
                                      {{"id", tdtInteger, 10}, {"number", tdtFloat, 30}, {"text", tdtString, 40},
                                       {"day", tdtDate, 10}, {"flag", tdtBool, 1}});
    table.FloatFormat = QString();
    // Matches the UTF-8 bytes written above.
    table.Encoding = "UTF-8";
    return driver;
}

std::unique_ptr<TConnection> XmlFile(const QString& folder)
{
    // Writes one <row> element per row; a null column is an element left out.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rows>\n";
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i);
        xml += "<row><id>" + QByteArray::number(r.id) + "</id>";
        if (r.number)
            xml += "<number>" + NumberText(*r.number).toUtf8() + "</number>";
        if (r.text)
            xml += "<text>" + r.text->toHtmlEscaped().toUtf8() + "</text>";
        if (r.day)
            xml += "<day>" + r.day->toString(Qt::ISODate).toUtf8() + "</day>";
        if (r.flag)
            xml += QByteArray("<flag>") + (*r.flag ? "true" : "false") + "</flag>";
        xml += "</row>\n";
    }
    WriteFile(folder + "/t.xml", xml + "</rows>\n");
    auto driver = std::make_unique<TConnectionXML>();
    driver->Database = folder;
    TXmlTable& table = *driver->Tables()->Add();
    table.FileName = "t.xml";
    // These paths match the <rows> and <row> elements written above.
    table.Root = "/rows";
    table.RecordNode = "/rows/row";
    // Matches the ISO dates written in <day>.
    table.DateFormat = "yyyy-mm-dd";
    table.Fields()->Add("id", tdtInteger, 10);
    table.Fields()->Add("number", tdtFloat, 30);
    table.Fields()->Add("text", tdtString, 40);
    table.Fields()->Add("day", tdtDate, 10);
    table.Fields()->Add("flag", tdtBool, 1);
    return driver;
}

// Numbers and texts: cells hold no dates or Booleans of their own here.
std::unique_ptr<TConnection> ExcelFile(const QString& folder)
{
    // The first row holds the column names; the test queries this sheet as [t$].
    XlsxTestSheet sheet{"t", {{"id", "number", "text"}}};
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i);
        // Null values are written as empty cells.
        sheet.rows.append({Variant(r.id), r.number ? Variant(*r.number) : Variant::null(),
                           r.text ? Variant(*r.text) : Variant::null()});
    }
    WriteXlsxFile(folder + "/t.xlsx", {sheet});
    auto driver = std::make_unique<TConnectionMDBXLS>();
    driver->SetFileName(folder + "/t.xlsx");
    return driver;
}

// t.db in code page 1252: id (long), number (double), text (alpha), day (date), flag (logical).
std::unique_ptr<TConnection> ParadoxFile(const QString& folder)
{
    // Each record is 4+8+40+4+1 = 57 bytes, so the fields start at offsets 0, 4, 12, 52 and 56,
    // the offsets used below.
    pxdoc_t* doc = PX_new();
    const struct {
        const char* name;
        char type;
        int length;
    } layout[] = {{"id", pxfLong, 4}, {"number", pxfNumber, 8}, {"text", pxfAlpha, 40}, {"day", pxfDate, 4},
                  {"flag", pxfLogical, 1}};
    // The field descriptions for PX_create_file are allocated with the document's own allocator.
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 5 * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < 5; ++i)
        fields[i] = {PX_strdup(doc, layout[i].name), layout[i].type, layout[i].length, 0};
    const QString path = folder + "/t.db";
    // A negative result stops the route with an exception before any record is written.
    if (PX_create_file(doc, fields, 5, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        throw Exception("Cannot write " + path);
    // Texts below are encoded as Windows-1252 to match this code page.
    PX_set_value(doc, "codepage", 1252);
    // One buffer of the record size, reused for every row.
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i, Texts::CodePage);
        record.fill('\0'); // all zero bytes: a null
        char* data = record.data();
        PX_put_data_long(doc, data, 4, r.id);
        if (r.number)
            PX_put_data_double(doc, data + 4, 8, *r.number);
        if (r.text) {
            QByteArray text = EncodeText(*r.text, "WINDOWS-1252");
            // The longest code-page text, "row 1300 äß€ 'q'", is 16 one-byte characters, well
            // inside the 40-byte alpha field.
            PX_put_data_alpha(doc, data + 12, 40, text.data());
        }
        if (r.day)
            PX_put_data_long(doc, data + 52, 4, int(PX_GregorianToSdn(r.day->year(), r.day->month(), r.day->day()) -
                                                    1721425));
        if (r.flag)
            data[56] = char(0x80 | (*r.flag ? 1 : 0)); // a false value is 0x80, zero is the null
        if (PX_put_record(doc, data) < 0)
            throw Exception("Cannot write a record of " + path);
    }
    // The file is closed and the document freed before a driver is made over the folder.
    PX_close(doc);
    PX_delete(doc);
    // The BDE driver takes the folder as its database; the test queries the table as t.
    auto driver = std::make_unique<TConnectionBDE>();
    driver->DatabaseName = folder;
    return driver;
}

// t.dbf in code page 1252, its numbers with two decimals.
std::unique_ptr<TConnection> DBaseFile(const QString& folder)
{
    const QString path = folder + "/t.dbf";
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    // A null handle means the file could not be created.
    if (!dbf)
        throw Exception("Cannot write " + path);
    // A width of 9 holds every id up to kRows.
    DBFAddField(dbf, "id", FTInteger, 9, 0);
    // A width of 20 with two decimals fits the widest value, -9999999999999.99, which is 17
    // characters.
    DBFAddField(dbf, "number", FTDouble, 20, 2);
    DBFAddField(dbf, "text", FTString, 40, 0);
    // Added by their dBase type letters: D for a date of 8 characters and L for a one-character
    // logical.
    DBFAddNativeFieldType(dbf, "day", 'D', 8, 0);
    DBFAddNativeFieldType(dbf, "flag", 'L', 1, 0);
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i, Texts::CodePage, Numbers::TwoDecimals);
        // shapelib counts records from 0, while rows count from 1.
        const int row = i - 1;
        DBFWriteIntegerAttribute(dbf, row, 0, r.id);
        if (r.number) {
            DBFWriteDoubleAttribute(dbf, row, 1, *r.number);
        }
        else {
            // Unlike in the Paradox record, each null is written explicitly.
            DBFWriteNULLAttribute(dbf, row, 1);
        }
        if (r.text)
            DBFWriteStringAttribute(dbf, row, 2, EncodeText(*r.text, "WINDOWS-1252").constData());
        else
            DBFWriteNULLAttribute(dbf, row, 2);
        if (r.day)
            DBFWriteAttributeDirectly(dbf, row, 3, r.day->toString("yyyyMMdd").toLatin1().data());
        else
            DBFWriteNULLAttribute(dbf, row, 3);
        if (r.flag)
            DBFWriteLogicalAttribute(dbf, row, 4, *r.flag ? 'T' : 'F');
        else
            DBFWriteNULLAttribute(dbf, row, 4);
    }
    // Closes the file before the driver opens the folder.
    DBFClose(dbf);
    auto driver = std::make_unique<TConnectionBDE>();
    driver->DatabaseName = folder;
    return driver;
}

// Lets gtest print a route by its name in its messages.
void PrintTo(const FileRoute& route, std::ostream* os)
{
    *os << route.name;
}

class FileValueConformance : public ::testing::TestWithParam<FileRoute> {};

TEST_P(FileValueConformance, EveryValueOfEveryRow)
{
    // Each instance writes into a fresh temporary folder, which is removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    const FileRoute& route = GetParam();
    std::unique_ptr<TConnection> driver = route.open(dir.path());
    driver->Connect();
    // Excel sheets are queried as [t$], the other files as t.
    const QString table = route.name == "Excel" ? "[t$]" : "t";
    // Ordered by id, so the i-th row read is compared with RowOf(i).
    auto rows = driver->OpenQuery("SELECT * FROM " + table + " ORDER BY id", {});
    rows->Open();
    int i = 0;
    int wrong = 0;
    // Reading stops after ten mismatches to keep the output short.
    for (; !rows->Eof() && wrong < 10; rows->Next()) {
        const FileRow want = RowOf(++i, route.texts, route.numbers);
        // A failed comparison is counted and reported with the row, the column and the text read.
        // ++wrong is at least 1, so a report always follows a mismatch.
        const auto check = [&](const char* name, bool equal, const QString& got) {
            if (!equal && ++wrong)
                ADD_FAILURE() << "row " << i << " " << name << ": " << got.toStdString();
        };
        check("id", rows->FieldByName("id").AsInteger() == i, rows->FieldByName("id").AsString());
        const TField& number = rows->FieldByName("number");
        // A null field must match a null expectation, and a value must equal the expected one
        // exactly.
        check("number", number.IsNull() ? !want.number : want.number && number.AsFloat() == *want.number,
              number.AsString());
        const TField& text = rows->FieldByName("text");
        check("text", text.IsNull() ? !want.text : want.text && text.AsString() == *want.text, text.AsString());
        if (route.dates) {
            const TField& day = rows->FieldByName("day");
            const std::optional<QDate> d = want.day;
            check("day",
                  day.IsNull() ? !d : d && day.AsDateTime() == EncodeDate(d->year(), d->month(), d->day()),
                  day.AsString());
        }
        if (route.flags) {
            const TField& flag = rows->FieldByName("flag");
            check("flag", flag.IsNull() ? !want.flag : want.flag && flag.AsBoolean() == *want.flag, flag.AsString());
        }
    }
    // The row count is checked only when every compared row matched, since the loop stops early
    // after ten mismatches.
    if (wrong == 0) {
        EXPECT_EQ(i, kRows);
    }
}

// Excel checks no days or flags. Paradox and dBase expect code-page texts, and dBase also expects
// two-decimal numbers. Instance names come from the route names.
INSTANTIATE_TEST_SUITE_P(Drivers, FileValueConformance,
                         ::testing::Values(FileRoute{"Text", true, true, TextFile}, FileRoute{"Xml", true, true, XmlFile},
                                           FileRoute{"Excel", false, false, ExcelFile},
                                           FileRoute{"Paradox", true, true, ParadoxFile, Texts::CodePage},
                                           FileRoute{"DBase", true, true, DBaseFile, Texts::CodePage,
                                                     Numbers::TwoDecimals}),
                         [](const ::testing::TestParamInfo<FileRoute>& info) { return info.param.name; });

// Paradox's other types over many rows: short, currency, timestamp, time and
// memo (held in t.mb past its first bytes), a null in each.
TEST(ParadoxValueConformance, EveryOtherTypeOfEveryRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.db");
    pxdoc_t* doc = PX_new();
    // Each record is 4+2+8+8+4+14 = 40 bytes, so the fields start at offsets 0, 4, 6, 14, 22 and
    // 26.
    const struct {
        const char* name;
        char type;
        int length;
    } layout[] = {{"id", pxfLong, 4},       {"s", pxfShort, 2}, {"c", pxfCurrency, 8},
                  {"ts", pxfTimestamp, 8}, {"tm", pxfTime, 4}, {"memo", pxfMemoBLOb, 14}};
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 6 * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < 6; ++i)
        fields[i] = {PX_strdup(doc, layout[i].name), layout[i].type, layout[i].length, 0};
    ASSERT_GE(PX_create_file(doc, fields, 6, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    PX_set_value(doc, "codepage", 1252);
    // Memo text beyond what the record's 14-byte field holds goes to t.mb.
    ASSERT_GE(PX_set_blob_file(doc, QFile::encodeName(dir.filePath("t.mb")).constData()), 0);
    struct Row {
        std::optional<int> s;
        std::optional<double> c;
        std::optional<QDateTime> ts;
        std::optional<int> tm; // milliseconds of the day
        std::optional<QString> memo;
    };
    // Builds expected row i. s is 32767 or -32767 on rows 1 and 2, otherwise ±i, and c is ±(i +
    // 0.25). ts is year 1 at midnight or 9999-12-31 23:59:59.999 on rows 1 and 2, otherwise
    // 2000-01-01 plus i days at i*7 seconds. tm is 0 on row 3, otherwise i*61001 ms modulo a day;
    // row 4 gives 244004 ms, which is 00:04:04.004. The memo text is repeated i%4+1 times.
    const auto rowOf = [](int i) {
        Row r{i == 1 ? 32767 : i == 2 ? -32767 : (i % 2 ? -1 : 1) * i, (i % 2 ? -1 : 1) * (i + 0.25),
              i == 1   ? QDateTime(QDate(1, 1, 1), QTime(0, 0))
              : i == 2 ? QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))
                       : QDateTime(QDate(2000, 1, 1).addDays(i), QTime(0, 0).addSecs(i * 7)),
              i == 3 ? 0 : (i * 61001) % 86400000,
              QStringLiteral("memo %1 äß€ ").arg(i).repeated(i % 4 + 1)};
        // Each column is null on one of rows 15 to 19 of every 50.
        switch (i % 50) {
        case 15: r.s.reset(); break;
        case 16: r.c.reset(); break;
        case 17: r.ts.reset(); break;
        case 18: r.tm.reset(); break;
        case 19: r.memo.reset(); break;
        default: break;
        }
        return r;
    };
    // The written timestamp is the same day number the file routes use for dates, in milliseconds,
    // plus the milliseconds of the day.
    const auto msOf = [](const QDateTime& t) {
        const QDate d = t.date();
        return double(PX_GregorianToSdn(d.year(), d.month(), d.day()) - 1721425) * 86400000.0 +
               t.time().msecsSinceStartOfDay();
    };
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int i = 1; i <= kRows; ++i) {
        const Row r = rowOf(i);
        // Cleared for each row, so columns left unwritten read as null.
        record.fill('\0');
        char* data = record.data();
        PX_put_data_long(doc, data, 4, i);
        if (r.s)
            PX_put_data_short(doc, data + 4, 2, short(*r.s));
        if (r.c)
            PX_put_data_double(doc, data + 6, 8, *r.c);
        if (r.ts)
            PX_put_data_double(doc, data + 14, 8, msOf(*r.ts));
        if (r.tm)
            PX_put_data_long(doc, data + 22, 4, *r.tm);
        if (r.memo) {
            QByteArray memo = EncodeText(*r.memo, "WINDOWS-1252");
            PX_put_data_blob(doc, data + 26, 14, memo.data(), int(memo.size()));
        }
        ASSERT_GE(PX_put_record(doc, data), 0);
    }
    PX_close(doc);
    PX_delete(doc);

    // Read back through the same BDE driver the Paradox route uses.
    TConnectionBDE driver;
    driver.DatabaseName = dir.path();
    driver.Connect();
    auto rows = driver.OpenQuery("SELECT * FROM t ORDER BY id", {});
    rows->Open();
    int i = 0;
    int wrong = 0;
    for (; !rows->Eof() && wrong < 10; rows->Next()) {
        const Row want = rowOf(++i);
        // The same counting as in the file test, reporting the column's text as read.
        const auto check = [&](const char* name, bool equal) {
            if (!equal && ++wrong)
                ADD_FAILURE() << "row " << i << " " << name << ": " << rows->FieldByName(name).AsString().toStdString();
        };
        const auto field = [&](const char* name) -> const TField& { return rows->FieldByName(name); };
        check("s", field("s").IsNull() ? !want.s : want.s && field("s").AsInteger() == *want.s);
        check("c", field("c").IsNull() ? !want.c : want.c && field("c").AsFloat() == *want.c);
        // The expected timestamp as a date-time: the day's value plus the time of day.
        const auto at = [](const QDateTime& t) {
            const QDate d = t.date();
            const QTime c = t.time();
            return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(c.hour(), c.minute(), c.second(), c.msec());
        };
        // Within a millisecond (of the day count's double).
        check("ts", field("ts").IsNull() ? !want.ts
                                         : want.ts && std::abs(field("ts").AsDateTime() - at(*want.ts)) < 1e-8);
        // The time is read as a fraction of a day, scaled back to milliseconds and rounded; 244004
        // ms reads as about 0.0028241 days.
        check("tm", field("tm").IsNull() ? !want.tm
                                         : want.tm && std::llround(field("tm").AsDateTime() * 86400000.0) == *want.tm);
        check("memo", field("memo").IsNull() ? !want.memo : want.memo && field("memo").AsString() == *want.memo);
    }
    // The count is checked only if no row mismatched.
    if (wrong == 0) {
        EXPECT_EQ(i, kRows);
    }
}

// Access files cannot be written here: the two rows of the fixture's
// Table1 (tests/data/access), every type it holds, read natively and over
// MDBTools' ODBC driver through ADO alike.
TEST(AccessValueConformance, EveryValueOfTheFixturesTableNativelyAndOverMDBTools)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("testV2000.mdb");
    // The driver opens a copy in the temporary folder, not the fixture itself.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNAL_SOURCE_DIR "/datasources/drivers/tests/data/access/testV2000.mdb"),
                            file));
    // Renders a date as Variant's text for the expected rows.
    const auto date = [](int y, int m, int d) { return Variant::fromDateTime(EncodeDate(y, m, d)).toString(); };
    // Nine values per row joined by |, and the two rows, in sorted order, joined by /.
    const std::string want = ("abcdefg|hijklmnop|2|222|333333333|444.555|" + date(1974, 9, 21) + "|3.5|True/a|b|0|0|0|0|" +
                              date(1981, 12, 12) + "|0|False")
                                 .toStdString();
    // Reads Table1 as rows of text and sorts them, so the order in which a driver returns rows
    // does not matter.
    const auto rows = [](TConnection& driver) {
        auto query = driver.OpenQuery("SELECT A, B, C, D, E, F, G, H, I FROM Table1", {});
        query->Open();
        QStringList shown;
        for (; !query->Eof(); query->Next()) {
            QStringList values;
            for (int f = 0; f < query->FieldCount(); ++f)
                values << query->Fields()[f]->AsString();
            shown << values.join(u'|');
        }
        shown.sort();
        return shown;
    };
    TConnectionMDBXLS native;
    native.SetFileName(file);
    native.Connect();
    EXPECT_EQ(rows(native).join(u'/').toStdString(), want) << "natively";
    // The ODBC half runs only where the MDBTools ODBC library is found; otherwise the test ends
    // after the native check.
    if (!CheckOdbcDriver("libmdbodbc.so"))
        return;
    UseTestOdbcIni();
    TConnectionADO ado;
    ado.SetPlainConnectionString("Driver={" + kMDBToolsOdbc + "};DBQ=" + file + ";Persist Security Info=True");
    ado.Connect();
    EXPECT_EQ(rows(ado).join(u'/').toStdString(), want) << "over MDBTools";
}

} // namespace
