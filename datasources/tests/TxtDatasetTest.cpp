// The text data set: the data-set conformance table over a CSV file with a
// header, a fixed-width file and rows held in memory; then the file format,
// typed cells, saving and the row-number rules.
#include "../../platform/dataset/tests/DataSetConformance.h"
#include "CodePage.h"
#include "DashboardLog.h"
#include "FileSizeLimit.h"
#include "TextEncoding.h"
#include "Strings.h"
#include "dsTxtDataset.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <atomic>
#include <optional>
#include <span>
#include <thread>

namespace vornal {
namespace {

// Keeps the folder of its file as long as it lives.
class TFileTxtDataset : public TdsTxtDataset {
public:
    // The body runs after the member dir is built, so the file name points into a live temporary
    // folder; the factories below write the file itself.
    TFileTxtDataset() { SetFileName(dir.filePath("table.txt")); }
    // Closing in this body happens before dir is destroyed, because members go after the
    // destructor body and the base destructor runs last; any close-time work on the file still
    // finds its folder.
    ~TFileTxtDataset() override { CloseOnDestroy(); }
    QTemporaryDir dir;
};

// Defines five columns in the order the factories write each row, with widths 4+20+10+10+1, so a
// fixed-width line is 45 characters. The separators are set here so that price text such as "2.50"
// parses the same whatever the process locale.
void DefineTxtColumns(TdsTxtDataset& ds)
{
    ds.SetDecimalSeparator(u'.');
    ds.SetThousandSeparator(u',');
    TTxtFields& f = ds.TxtFields();
    f.Add("ID", tdtInteger, 4);
    f.Add("Name", tdtString, 20);
    f.Add("Price", tdtFloat, 10);
    f.Add("Born", tdtDate, 10);
    f.Add("Active", tdtBool, 1);
}

// A missing date gives an empty cell, which the readers take as null; the dd.MM.yyyy form matches
// the date cells used elsewhere, such as "15.01.2020".
QString BornText(const conformance::Row& row)
{
    return row.born ? ToQDateTime(*row.born).date().toString("dd.MM.yyyy") : QString();
}

QString PriceText(const conformance::Row& row)
{
    // Two decimals with '.', so 3.5 becomes "3.50", matching the decimal separator set in
    // DefineTxtColumns.
    return row.price ? QString::number(*row.price, 'f', 2) : QString();
}

void WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    // ASSERT_TRUE in a void function returns from it on failure, so nothing is written to an
    // unopened file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text is written as Latin-1 bytes.
    file.write(text.toLatin1());
}

// Builds a header line and then one line per row, with the name quoted so a delimiter inside it
// stays in one cell and booleans as T or F. For example, id 1, name Ann, price 2.5, no birth date
// and active gives 1;"Ann";2.50;;T followed by CRLF.
std::unique_ptr<TDataSet> MakeCsvFile(const std::vector<conformance::Row>& rows)
{
    auto ds = std::make_unique<TFileTxtDataset>();
    DefineTxtColumns(*ds);
    ds->SetDelimiter(u';');
    ds->SetCsvFormat(true);
    // With tfoHeader the first line is the header, not a record.
    ds->SetOptions({tfoHeader});
    QString text = "ID;Name;Price;Born;Active\r\n";
    for (const auto& row : rows)
        text += QString("%1;\"%2\";%3;%4;%5\r\n")
                    .arg(row.id)
                    .arg(row.name, PriceText(row), BornText(row), row.active ? "T" : "F");
    // The data set is returned unopened, after its file has been written.
    WriteFile(ds->FileName(), text);
    return ds;
}

// Pads each cell to its column width: numbers and prices are right-justified and text is
// left-justified. For example, id 7 becomes "   7", and each line ends with T or F and a bare line
// feed.
std::unique_ptr<TDataSet> MakeFixedFile(const std::vector<conformance::Row>& rows)
{
    auto ds = std::make_unique<TFileTxtDataset>();
    DefineTxtColumns(*ds);
    ds->SetFileType(tftFixed);
    QString text;
    for (const auto& row : rows)
        text += QString::number(row.id).rightJustified(4) + row.name.leftJustified(20) +
                PriceText(row).rightJustified(10) + BornText(row).leftJustified(10) + (row.active ? "T" : "F") + "\n";
    WriteFile(ds->FileName(), text);
    return ds;
}

// Holds the rows in memory with no file. Rows can only be appended while it is open, and it is
// handed back closed, like the file-backed data sets, which are never opened here.
std::unique_ptr<TDataSet> MakeMemory(const std::vector<conformance::Row>& rows)
{
    auto ds = std::make_unique<TdsTxtDataset>();
    DefineTxtColumns(*ds);
    ds->SetIsMemory(true);
    ds->SetDelimiter(u';');
    ds->Open();
    for (const auto& row : rows)
        ds->AppendRecord(conformance::RowValues(row));
    ds->Close();
    return ds;
}

// Runs the same conformance table once for each of the three factories; FactoryName gives each
// instance its test name.
INSTANTIATE_TEST_SUITE_P(Text, DataSetConformance,
                         ::testing::Values(conformance::Factory{"CsvFile", MakeCsvFile, true},
                                           conformance::Factory{"FixedFile", MakeFixedFile, true},
                                           conformance::Factory{"Memory", MakeMemory, true}),
                         conformance::FactoryName);

// --- the file format ---

// Fixed settings, whatever the environment sets for the process.
FormatSettings UsSettings()
{
    // The short date is month first, so a file date 01.02.2020 shows as "02/01/2020" through
    // AsString in the fixed-width test below.
    FormatSettings fs;
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    fs.dateSeparator = u'/';
    fs.shortDateFormat = "mm/dd/yyyy";
    return fs;
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives the marker "<missing>", so a byte comparison fails
    // visibly instead of matching an empty expectation.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes raw bytes with no encoding step, so byte-order marks and UTF-16 text reach the file
// exactly as given.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct CellCase {
    TTxtDataType type;
    const char* cell;
    // The expected value; a null one means the cell must read as null or empty.
    Variant value; // null: reads as null
};

// One data set over data.txt in a fresh temporary folder for each test. The members are built in
// order dir, path, ds, so path is taken from a live folder; each test adds its own fields.
class TxtFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ds.SetFileName(path);
        // The format settings and the separators are fixed here, so dates and numbers read the
        // same whatever the environment sets.
        ds.SetFormatSettings(UsSettings());
        ds.SetDecimalSeparator(u'.');
        ds.SetThousandSeparator(u',');
    }
    // Closes before the fixture's members go, so any save made on close still finds the folder.
    void TearDown() override { ds.Close(); }

    // Opens the data set over a file of these bytes.
    void OpenWith(const QByteArray& bytes)
    {
        // The data set is closed first so the open that follows reads the new bytes as a fresh
        // file.
        ds.Close();
        WriteBytes(path, bytes);
        ds.Open();
    }
    QVariant Cell(const char* field) const
    {
        const Variant v = ds.FieldByName(field).Value();
        return v.isNullOrEmpty() ? QVariant() : QVariant(v.toString(FormatSettings::invariant()));
    }
    // Walks from First to Eof, so it leaves the cursor past the last visible row; tests reposition
    // with First, Last or Locate afterwards. A null shows as "<null>", so it can be told apart
    // from an empty string.
    std::vector<QString> Column(const char* field)
    {
        std::vector<QString> values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values.push_back(ds.FieldByName(field).IsNull() ? "<null>" : ds.FieldByName(field).AsString());
        return values;
    }

    // Each cell, alone in the second column of a row, read as its case's type.
    void ExpectCellsRead(std::span<const CellCase> cases, int width)
    {
        ds.SetDelimiter(u';');
        ds.TxtFields().Add("Key", tdtInteger, 4);
        TTxtField* value = ds.TxtFields().Add("Value", tdtString, width);
        for (const CellCase& c : cases) {
            // The data set must be closed before the field's type changes; OpenWith then rereads
            // the file under the new type.
            ds.Close();
            value->SetDataType(c.type);
            OpenWith(QByteArray("1;") + c.cell);
            const Variant read = ds.FieldByName("Value").Value();
            // A null expectation accepts null or empty, since a string cell can read as either.
            if (c.value.isNull()) {
                EXPECT_TRUE(read.isNullOrEmpty()) << c.cell << " read as " << read.toString().toStdString();
            } else {
                EXPECT_FALSE(read.isNullOrEmpty()) << c.cell;
                EXPECT_EQ(CompareValues(read, c.value), VarCompare::Equal)
                    << c.cell << " read as " << read.toString().toStdString();
            }
        }
    }

    QTemporaryDir dir;
    QString path = dir.filePath("data.txt");
    TdsTxtDataset ds;
};

TEST_F(TxtFile, ReadsDelimitedCells)
{
    struct Case {
        const char* line;
        bool csv;
        bool trim;
        std::vector<QString> cells;
    };
    const Case cases[] = {
        {"a;b", false, false, {"a", "b", "<null>"}},
        {"a;b;c;d", false, false, {"a", "b", "c"}},
        {";b;c", false, false, {"<null>", "b", "c"}},
        {"x;\"y;z\";w", true, false, {"x", "y;z", "w"}},
        {"x;\"y;z\";w", false, false, {"x", "\"y", "z\""}},
        {"x;\"say \"\"hi\"\"\";w", true, false, {"x", "say \"hi\"", "w"}},
        {"x;a\"\"b;w", true, false, {"x", "a\"\"b", "w"}},
        {"0123456789ABC;b", false, false, {"0123456789", "b", "<null>"}},
        {"  pad  ;b", false, false, {"  pad  ", "b", "<null>"}},
        {"  pad  ;b", false, true, {"pad", "b", "<null>"}},
    };
    ds.SetDelimiter(u';');
    for (const char* name : {"A", "B", "C"})
        ds.TxtFields().Add(name, tdtString, 10);
    for (const Case& c : cases) {
        // Each case closes first, since the CSV and trim settings are changed only while closed.
        ds.Close();
        ds.SetCsvFormat(c.csv);
        ds.SetOptions(c.trim ? TTxtFileOptions{tfoTrimStrFields} : TTxtFileOptions{});
        OpenWith(QByteArray(c.line) + "\r\n");
        ASSERT_EQ(ds.RecordCount(), 1) << c.line;
        EXPECT_EQ(Column("A")[0], c.cells[0]) << c.line;
        EXPECT_EQ(Column("B")[0], c.cells[1]) << c.line;
        EXPECT_EQ(Column("C")[0], c.cells[2]) << c.line;
    }
}

TEST_F(TxtFile, ConvertsCellsByType)
{
    const CellCase cases[] = {
        {tdtInteger, "12", Variant(12)},
        {tdtInteger, "  -7 ", Variant(-7)},
        {tdtInteger, "12a", Variant::null()},
        {tdtInteger, "99999999999", Variant(qint64(99999999999))},
        {tdtInteger, "", Variant::null()},
        {tdtFloat, "1,234.5", Variant(1234.5)},
        {tdtFloat, "abc", Variant::null()},
        {tdtCurrency, "1.23456", Variant(1.2346)},
        {tdtDate, "15.01.2020", Variant::fromDateTime(EncodeDate(2020, 1, 15))},
        {tdtDate, "30.12.1899", Variant::fromDateTime(0)},
        {tdtDate, "31.02.2020", Variant::null()},
        {tdtTime, "12:30:15", Variant::fromDateTime(EncodeTime(12, 30, 15, 0))},
        {tdtTime, "00:00:00", Variant::fromDateTime(0)},
        {tdtTime, "25:00:00", Variant::null()},
        {tdtBool, "T", Variant(true)},
        {tdtBool, "t", Variant(false)},
        {tdtBool, " ", Variant::null()},
        {tdtString, "", Variant::null()},
    };
    ExpectCellsRead(cases, 20);
}

TEST_F(TxtFile, UsesTheFilesNumberSeparators)
{
    ds.SetDelimiter(u';');
    // The data set's own separators win over UsSettings, which has '.' as its decimal separator;
    // here the file uses a decimal comma and a thousands dot.
    ds.SetDecimalSeparator(u',');
    ds.SetThousandSeparator(u'.');
    ds.TxtFields().Add("Price", tdtFloat, 12);
    ds.TxtFields().Add("Cost", tdtCurrency, 12);
    OpenWith("1.234,5;7,25\r\n");
    EXPECT_DOUBLE_EQ(ds.FieldByName("Price").AsFloat(), 1234.5);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Cost").AsFloat(), 7.25);
    // A new row is written with two decimals and the file's decimal comma but no thousands
    // separator: 1234.5 becomes "1234,50" and 0.5 becomes "0,50". The first line is kept byte for
    // byte.
    ds.AppendRecord({Variant(1234.5), Variant(0.5)});
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "1.234,5;7,25\r\n1234,50;0,50\r\n");
    // Reading the saved row back gives 1234.5 again.
    ds.Last();
    EXPECT_DOUBLE_EQ(ds.FieldByName("Price").AsFloat(), 1234.5);
}

TEST_F(TxtFile, ReadsAndWritesFixedWidthRows)
{
    ds.SetFileType(tftFixed);
    ds.TxtFields().Add("Code", tdtString, 4);
    ds.TxtFields().Add("Qty", tdtInteger, 3);
    ds.TxtFields().Add("Day", tdtDate, 10);
    // The widths split the first line into "AB  ", "  5" and "01.02.2020", and ignore the trailing
    // "extra"; the padding does not show in the string. The second line is only 4 characters, so
    // its later fields are null.
    OpenWith("AB    501.02.2020extra\nXYZW\n");
    EXPECT_EQ(Column("Code"), (std::vector<QString>{"AB", "XYZW"}));
    EXPECT_EQ(Column("Qty"), (std::vector<QString>{"5", "<null>"})) << "a short line has empty trailing fields";
    EXPECT_EQ(Column("Day"), (std::vector<QString>{"02/01/2020", "<null>"}));

    // Saving rewrites each line break as CRLF but keeps the existing text, "extra" included. The
    // new row is padded to "Q   " plus " 42" plus 04.03.2021.
    ds.AppendRecord({Variant("Q"), Variant(42), Variant::fromDateTime(EncodeDate(2021, 3, 4))});
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "AB    501.02.2020extra\r\nXYZW\r\nQ    4204.03.2021\r\n");

    // After the refused post the record is cancelled, so only the three saved rows remain.
    ds.Append();
    ds.FieldByName("Code").SetAsString("A\nB");
    EXPECT_THROW(ds.Post(), ETxtException) << "a line break cannot stand in a fixed-width row";
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Values that a delimited file cannot hold as they are: quoted under CSV rules,
// refused otherwise.
TEST_F(TxtFile, QuotesOrRefusesValuesThatWouldBreakTheRow)
{
    // Under CSV rules a value holding a comma, the delimiter, a quote or a line break is written
    // quoted, with inner quotes doubled. The null first column is written as an empty cell, and
    // line breaks inside quotes are kept exactly, a bare LF included.
    ds.SetDelimiter(u';');
    ds.SetCsvFormat(true);
    ds.TxtFields().Add("A", tdtString, 30);
    ds.TxtFields().Add("B", tdtString, 30);
    ds.TxtFields().Add("C", tdtString, 30);
    OpenWith("");
    const std::vector<QString> values = {"plain", "with,comma", "semi;colon", "say \"hi\"", "two\r\nlines", "lf\nonly"};
    for (const QString& v : values)
        ds.AppendRecord({Variant::null(), Variant(v), Variant("end")});
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), ";plain;end\r\n;\"with,comma\";end\r\n;\"semi;colon\";end\r\n;\"say \"\"hi\"\"\";end\r\n"
                               ";\"two\r\nlines\";end\r\n;\"lf\nonly\";end\r\n");
    // Reopening gives the same values back: A stays null and C is intact, so the quoted line
    // breaks did not split rows.
    ds.Close();
    ds.Open();
    EXPECT_EQ(Column("B"), values);
    EXPECT_EQ(Column("A"), std::vector<QString>(values.size(), "<null>"));
    EXPECT_EQ(Column("C"), std::vector<QString>(values.size(), "end"));

    ds.Close();
    // Without CSV rules, a value holding the delimiter or a line break cannot be written, so Post
    // throws and leaves the record in insert state, ready to change or cancel.
    ds.SetCsvFormat(false);
    ds.Open();
    for (const char* bad : {"semi;colon", "two\nlines"}) {
        ds.Append();
        ds.FieldByName("B").SetAsString(bad);
        EXPECT_THROW(ds.Post(), ETxtException) << bad;
        EXPECT_EQ(ds.State(), dsInsert) << "the record stays in the editor";
        ds.Cancel();
    }
}

TEST_F(TxtFile, RoundTripsQuotesLineBreaksAndHighBytes)
{
    ds.SetDelimiter(u',');
    ds.SetCsvFormat(true);
    ds.SetOptions({tfoHeader});
    // Every byte from 128 to 255 goes into one cell; the expected text comes from DecodeText under
    // the same code page, so the test does not rely on what each byte means.
    ds.SetCodePage("WINDOWS-1252");
    ds.TxtFields().Add("ID", tdtInteger, 4);
    ds.TxtFields().Add("Text", tdtString, 300);
    QByteArray high;
    for (int b = 128; b < 256; ++b)
        high += char(b);
    const QByteArray file = "ID,Text\r\n"
                            "1,\"a \"\"quoted\"\" word\"\r\n"
                            "2,\"comma, inside\"\r\n"
                            "3,\"first line\r\nsecond line\"\r\n"
                            "4," + high + "\r\n";
    OpenWith(file);
    EXPECT_EQ(ds.HeaderText(), "ID,Text");
    ASSERT_EQ(ds.RecordCount(), 4);
    const QString highText = DecodeText(high, "WINDOWS-1252");
    EXPECT_EQ(Column("Text"), (std::vector<QString>{"a \"quoted\" word", "comma, inside", "first line\r\nsecond line",
                                                     highText}));
    // Saving rows read from the file, with no changes, must reproduce the file exactly: the
    // header, the quoting and the embedded CRLF.
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), file) << "saving unchanged rows gives the same bytes";

    // The mixed value has a comma, a quote, a CRLF, a semicolon and high characters, all in one
    // cell. It must survive a save and a reopen, and Locate finds it by its id.
    const QString mixed = highText + ",\"\r\n;" + highText;
    ds.AppendRecord({Variant(5), Variant(mixed)});
    ds.SaveRows();
    ds.Close();
    ds.Open();
    ASSERT_TRUE(ds.Locate("ID", Variant(5)));
    EXPECT_EQ(ds.FieldByName("Text").AsString(), mixed);
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(TxtFile, AFailedSaveLeavesTheOldFile)
{
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("Name", tdtString, 10);
    const QByteArray original = "Ann\r\nBob\r\n";
    OpenWith(original);
    ds.AppendRecord({Variant("Cid")});
    // An unknown code page makes writing throw. The old file must stay as it was, and the folder
    // must again hold only data.txt.
    ds.SetCodePage("NO-SUCH-CODE-PAGE"); // the writing fails midway
    EXPECT_THROW(ds.SaveRows(), Exception);
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"}) << "no temporary file left behind";

    // Saving after each post: a post whose save fails is not posted.
    ds.SetOptions({tfoSaveTableAfterPost});
    ds.Append();
    ds.FieldByName("Name").SetAsString("Dan");
    EXPECT_THROW(ds.Post(), Exception);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.SetCodePage("WINDOWS-1252");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    const QByteArray saved = "Ann\r\nBob\r\nCid\r\nDan\r\n";
    EXPECT_EQ(ReadBytes(path), saved);

    // A full disk (a file size limit stands in for it) cuts the new file short.
    ds.SetOptions({});
    ds.AppendRecord({Variant("Eve")});
    {
        const test::TFileSizeLimit limit(saved.size() - 1);
        EXPECT_THROW(ds.SaveRows(), Exception);
    }
    // After the failed write the old content and the single file remain.
    EXPECT_EQ(ReadBytes(path), saved);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"data.txt"});
}

TEST_F(TxtFile, RefusesNumbersAndDatesLongerThanTheirFieldAndCutsStrings)
{
    ds.SetDelimiter(u';');
    // A string longer than its width is cut ("Jonathan" becomes "Jonat"), while a number or date
    // that needs more characters than its width is refused. Qty takes 999 but not 1000 or -100,
    // since the sign counts, and an 8-wide date is too short for a 10-character dd.MM.yyyy date.
    ds.TxtFields().Add("Name", tdtString, 5);
    ds.TxtFields().Add("Qty", tdtInteger, 3);
    ds.TxtFields().Add("Day", tdtDate, 8);
    OpenWith("");
    // Only two values are given for three fields, so Day is left null.
    ds.AppendRecord({Variant("Jonathan"), Variant(999)});
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "Jonat");
    EXPECT_EQ(ds.FieldByName("Qty").AsInteger(), 999);

    const std::pair<const char*, Variant> tooLong[] = {
        {"Qty", Variant(1000)},
        {"Qty", Variant(-100)},
        {"Day", Variant::fromDateTime(EncodeDate(2020, 1, 1))},
    };
    for (const auto& [field, value] : tooLong) {
        ds.Append();
        ds.FieldByName(field).SetValue(value);
        try {
            ds.Post();
            ADD_FAILURE() << field << " took a value longer than its size";
        } catch (const ETxtException& e) {
            // The refusal message names the field.
            EXPECT_TRUE(e.message().contains(QString("field '%1'").arg(field))) << e.what();
        }
        ds.Cancel();
    }
    EXPECT_EQ(ds.RecordCount(), 1);

    // The correction hooks: a lengthened number is refused too, a lengthened string cut.
    ds.OnSetFieldDataCorrect = [](TField*, const TTxtField& f, QString& s) {
        if (!s.isEmpty())
            s += f.DataType() == tdtString ? "XYZ" : "0";
    };
    ds.Append();
    ds.FieldByName("Name").SetAsString("Al");
    ds.FieldByName("Qty").SetAsInteger(12);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("Name").AsString(), "AlXYZ");
    EXPECT_EQ(ds.FieldByName("Qty").AsInteger(), 120);
    ds.Append();
    ds.FieldByName("Qty").SetAsInteger(100);
    EXPECT_THROW(ds.Post(), ETxtException);
    ds.Cancel();

    std::vector<QString> seen;
    // This hook gets the raw cell text on each read; seen holding "Qty=120" shows that. Replacing
    // 0 with 5 leaves 999 as it is and turns 120 into 125.
    ds.OnGetFieldDataCorrect = [&](TField* field, const TTxtField&, QString& s) {
        seen.push_back(field->FieldName() + "=" + s);
        s.replace("0", "5");
    };
    ds.First();
    EXPECT_EQ(ds.FieldByName("Qty").AsInteger(), 999);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("Qty").AsInteger(), 125);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "Qty=120"), seen.end());
}

TEST_F(TxtFile, KeepsTheHeaderAndSavesOnRequest)
{
    ds.SetDelimiter(u';');
    ds.SetOptions({tfoHeader});
    ds.TxtFields().Add("Name", tdtString, 10);
    // A file holding only the header has no records, so the data set opens already at Eof.
    OpenWith("Name\r\n");
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.Eof());
    ds.AppendRecord({Variant("Ann")});
    // The second save writes Bob after Ann without repeating Ann, and the header is kept.
    ds.SaveRows();
    ds.AppendRecord({Variant("Bob")});
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "Name\r\nAnn\r\nBob\r\n");

    // With AutoSave, Close writes the rows, so the delete of the first row reaches the file
    // without a call to SaveRows.
    ds.SetAutoSave(true);
    ds.First();
    ds.Delete();
    ds.Close();
    EXPECT_EQ(ReadBytes(path), "Name\r\nBob\r\n") << "AutoSave writes the rows on close";

    ds.Open();
    // The read-only flag can only change while closed. Once set, editing throws and SaveRows
    // leaves a file changed from outside untouched.
    EXPECT_THROW(ds.SetReadOnly(true), EDatabaseError) << "only while closed";
    ds.Close();
    ds.SetReadOnly(true);
    ds.Open();
    EXPECT_FALSE(ds.CanModify());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    WriteBytes(path, "changed\r\n");
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "changed\r\n") << "a read-only data set does not save";
}

TEST_F(TxtFile, CountsEveryRowAndNumbersThemByTheirPlaceInTheFile)
{
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("ID", tdtInteger, 4);
    OpenWith("1\r\n2\r\n3\r\n4\r\n5\r\n");
    // The filter hides rows 2 and 4. RecordCount still counts all 5 rows, while ViewCount counts
    // the 3 visible ones.
    ds.SetFilter("ID <> 2 AND ID <> 4");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 5) << "the filter does not reduce RecordCount";
    EXPECT_EQ(ds.ViewCount(), 3);
    // From the first visible row (ID 1), Next skips the hidden row 2, and RecNo gives 3, the row's
    // place in the file.
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 3);
    EXPECT_EQ(ds.RecNo(), 3) << "RecNo is the row's place in the file";
    ds.SetRecNo(5);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5);
    // Asking for the hidden row 4 lands on the next visible row, 5.
    ds.SetRecNo(4);
    EXPECT_EQ(ds.FieldByName("ID").AsInteger(), 5) << "a hidden row is not reached";
    EXPECT_EQ(ds.RecNo(), 5);

    ds.SetFiltered(false);
    ds.SetRecNo(2);
    // Insert at file row 2 still adds the record after the last row, as RecNo 6 and the saved
    // bytes show.
    ds.Insert();
    ds.FieldByName("ID").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 6) << "an inserted record goes to the end";
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "1\r\n2\r\n3\r\n4\r\n5\r\n9\r\n");
}

TEST_F(TxtFile, AQuoteLeftOpenEndsAtItsLineAndSavingKeepsTheOtherRows)
{
    ds.SetDelimiter(u';');
    ds.SetCsvFormat(true);
    ds.TxtFields().Add("ID", tdtInteger, 4);
    ds.TxtFields().Add("Name", tdtString, 20);
    const QByteArray file = "1;\"abc\r\n2;x\r\n3;y\r\n";
    OpenWith(file);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(Column("ID"), (std::vector<QString>{"1", "2", "3"}));
    EXPECT_EQ(ds.ReadErrors(), QStringList{"Line 1: the quoted value that starts here is not closed; "
                                           "the rest of the file is read one row per line."});
    // Two saves leave the file byte-identical, the unclosed quote included; editing row 3 then
    // rewrites only that row.
    ds.SaveRows();
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), file) << "saving twice changes nothing";
    ASSERT_TRUE(ds.Locate("ID", Variant(3)));
    ds.Edit();
    ds.FieldByName("Name").SetAsString("z");
    ds.Post();
    ds.SaveRows();
    EXPECT_EQ(ReadBytes(path), "1;\"abc\r\n2;x\r\n3;z\r\n") << "only the edited row changes";

    // Quoted line breaks before the open quote count as lines; the header is line 1.
    ds.Close();
    ds.SetOptions({tfoHeader});
    OpenWith("ID;Name\r\n1;\"two\r\nlines\"\r\n2;\"open\r\n3;c");
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(Column("ID"), (std::vector<QString>{"1", "2", "3"}));
    ASSERT_EQ(ds.ReadErrors().size(), 1);
    EXPECT_TRUE(ds.ReadErrors()[0].startsWith("Line 4: ")) << ds.ReadErrors()[0].toStdString();
    OpenWith("ID;Name\r\n1;\"closed\"\r\n");
    EXPECT_TRUE(ds.ReadErrors().isEmpty());
}

TEST_F(TxtFile, RowsEndAtEveryKindOfLineBreak)
{
    ds.SetDelimiter(u';');
    ds.SetCsvFormat(true);
    ds.TxtFields().Add("ID", tdtInteger, 4);
    ds.TxtFields().Add("Name", tdtString, 20);
    // LF, CR and CRLF each end a row, and a blank line makes no record. Inside quotes, CR and CRLF
    // stay part of the value.
    OpenWith("1;a\n2;b\r3;c\r\n\r\n4;\"d\r\ne\"\n5;\"f\rg\"");
    EXPECT_EQ(Column("ID"), (std::vector<QString>{"1", "2", "3", "4", "5"})) << "a blank line is no record";
    EXPECT_EQ(Column("Name"), (std::vector<QString>{"a", "b", "c", "d\r\ne", "f\rg"}));
    EXPECT_TRUE(ds.ReadErrors().isEmpty());
}

// Quotes inside a field, or after a closed quote, are characters: only one
// that starts a field (of the row or after a separator) holds line breaks.
// Long cells put the quotes past the first few characters of their line.
TEST_F(TxtFile, OnlyAQuoteThatStartsAFieldHoldsLineBreaks)
{
    ds.SetDelimiter(u';');
    ds.SetCsvFormat(true);
    ds.TxtFields().Add("ID", tdtInteger, 4);
    ds.TxtFields().Add("Name", tdtString, 40);
    OpenWith("1;a long name with a \" inside\r\n"
             "2;\"quoted\" and after it \" one more\r\n"
             "3;\"a quoted name over\r\ntwo lines\"\r\n"
             "\"4\";a name that ends in a quote\"\n"
             "5;last");
    EXPECT_EQ(Column("ID"), (std::vector<QString>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(Column("Name"),
              (std::vector<QString>{"a long name with a \" inside", "quoted\" and after it \" one more",
                                    "a quoted name over\r\ntwo lines", "a name that ends in a quote\"", "last"}));
    EXPECT_TRUE(ds.ReadErrors().isEmpty());
}

TEST_F(TxtFile, ReadsPlainAndUnusualNumbersAlike)
{
    const CellCase cases[] = {
        {tdtInteger, "+12", Variant(12)},
        {tdtInteger, "007", Variant(7)},
        {tdtInteger, "-0", Variant(0)},
        {tdtInteger, "$1F", Variant::null()},
        {tdtInteger, "2147483648", Variant(qint64(2147483648))},
        {tdtInteger, "-2147483648", Variant(-2147483647 - 1)},
        {tdtInteger, "123456789012345678901", Variant::null()},
        {tdtInteger, "+-1", Variant::null()},
        {tdtInteger, "-", Variant::null()},
        {tdtFloat, "-.5", Variant(-0.5)},
        {tdtFloat, "5.", Variant(5.0)},
        {tdtFloat, "+2.25", Variant(2.25)},
        {tdtFloat, "1,234,567.5", Variant(1234567.5)},
        {tdtFloat, "1e3", Variant(1000.0)},
        {tdtFloat, "1.2.3", Variant::null()},
        {tdtFloat, "-", Variant::null()},
        {tdtFloat, ".", Variant::null()},
        {tdtFloat, "0.50000000000000000000000000000000000000000000000000000000000000000000000000", Variant(0.5)},
    };
    // Width 100 keeps the long decimal case from being cut to the field size.
    ExpectCellsRead(cases, 100);
}

// Integer cells hold 64 bits; a cell that is no whole number reads as null
// and is a read error naming its line and field.
TEST_F(TxtFile, IntegerCellsHold64BitsAndOtherTextsAreReadErrors)
{
    const struct {
        const char* cell;
        std::optional<qint64> value; // none: a read error
    } cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647LL - 1},
        {"2147483648", 2147483648LL},
        {"9999999999", 9999999999LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1 000", std::nullopt},
    };
    ds.SetDelimiter(u';');
    ds.SetOptions({tfoHeader});
    ds.TxtFields().Add("Key", tdtString, 4);
    ds.TxtFields().Add("Amount", tdtInteger, 20);
    for (const auto& c : cases) {
        OpenWith(QByteArray("Key;Amount\r\na;") + c.cell + "\r\n");
        const Variant read = ds.FieldByName("Amount").Value();
        // Values from both ends of the 64-bit range read exactly. One past the maximum, a decimal,
        // a hex form, a currency sign or a grouped number is null and leaves exactly one error.
        if (c.value) {
            EXPECT_EQ(read.toInt64(), *c.value) << c.cell;
            EXPECT_TRUE(ds.ReadErrors().isEmpty()) << c.cell;
        } else {
            EXPECT_TRUE(read.isNull()) << c.cell;
            EXPECT_EQ(ds.ReadErrors(), QStringList{QString("Line 2, field 'Amount': '%1' is not a valid Integer.")
                                                       .arg(c.cell)});
        }
    }
    // Each bad cell once, however often it is read, and the count of all.
    OpenWith("Key;Amount\r\na;1\r\n\r\nb;x\r\nc;2.5\r\nd;\r\n");
    // Reading every cell twice must not repeat an error.
    for (int pass = 0; pass < 2; ++pass)
        Column("Amount");
    EXPECT_EQ(ds.ReadErrors(), (QStringList{"Line 4, field 'Amount': 'x' is not a valid Integer.",
                                            "Line 5, field 'Amount': '2.5' is not a valid Integer."}));
    EXPECT_EQ(ds.ReadErrorCount(), 2);
    // ReadProblems gives the file name, the first error and the total count.
    EXPECT_EQ(ds.ReadProblems(), "data.txt: Line 4, field 'Amount': 'x' is not a valid Integer. (2 read errors)");
}

// Empty lines and lines of blanks are no records; a line of separators is one.
TEST_F(TxtFile, BlankLinesAreNoRecords)
{
    const struct {
        QByteArray text;
        std::vector<QString> keys;
    } cases[] = {
        {"a;1\r\n\r\nb;2\r\n\r\n\r\n", {"a", "b"}},
        {"\r\n\r\na;1\nb;2", {"a", "b"}},
        {"a;1\r\n   \r\n\t\r\nb;2\r\n", {"a", "b"}},
        {"a;1\r\n;\r\nb;2\r\n", {"a", "<null>", "b"}},
        {"\r\n\r\n", {}},
    };
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("Key", tdtString, 4);
    ds.TxtFields().Add("Value", tdtInteger, 4);
    for (const auto& c : cases) {
        OpenWith(c.text);
        EXPECT_EQ(Column("Key"), c.keys) << c.text.toStdString();
        EXPECT_EQ(ds.RecordCount(), int(c.keys.size())) << c.text.toStdString();
    }
    // The header is the first line that is not blank.
    ds.Close();
    ds.SetOptions({tfoHeader});
    // The leading blank line is skipped, so the header is the first line with text; the blank line
    // after it is skipped as well.
    OpenWith("\r\nKey;Value\r\n\r\na;1\r\n");
    EXPECT_EQ(ds.HeaderText(), "Key;Value");
    EXPECT_EQ(Column("Key"), std::vector<QString>{"a"});
    // Fixed-width files skip them alike.
    ds.Close();
    ds.SetOptions({});
    ds.SetFileType(tftFixed);
    // In a fixed-width file a line of five spaces is blank too, as are the trailing empty lines.
    OpenWith("a   1\r\n\r\n     \r\nb   2\n\n");
    EXPECT_EQ(Column("Key"), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(ds.RecordCount(), 2);
}

// A file still being appended to while it is read: its cut last line is no
// record, and the read says the file changed.
TEST_F(TxtFile, AFileWrittenToWhileReadIsReportedWithoutItsCutLine)
{
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("Number", tdtString, 8);
    QByteArray start;
    // 200000 lines of 8 digits plus a line feed, 1.8 million bytes, so that a read takes long
    // enough to overlap the writer.
    for (int n = 0; n < 200000; ++n)
        start += QByteArray::number(10000000 + n) + '\n';
    WriteBytes(path, start);
    std::atomic<bool> stop = false;
    // Values from 20000000 up keep 8 digits (n modulo 1000000 stays below 1000000), so a line is 5
    // digits and then 3 digits plus a line feed. The loop checks stop only after both writes, so
    // the file always ends on a whole line once the writer stops. It also stops by itself at 64
    // MiB.
    std::thread writer([&] {
        QFile file(path);
        if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
            return;
        // Each line in two writes, so that a read may end between them.
        for (int n = 0; !stop && file.size() < 64 * 1024 * 1024; ++n) {
            file.write(QByteArray::number(20000000 + n % 1000000).left(5));
            file.write(QByteArray::number(20000000 + n % 1000000).mid(5) + '\n');
        }
    });
    bool reported = false;
    QDeadlineTimer deadline(120000);
    // Reopens until a read reports the change, giving up after 120 seconds.
    while (!reported && !deadline.hasExpired()) {
        ds.Close();
        ds.Open();
        ds.Last();
        reported = ds.ReadProblems().startsWith("data.txt: The file changed while it was read");
        // A read that falls wholly between a line's two writes (the writer
        // held back on a busy machine) sees an unchanged file whose last line
        // lacks its break, which is a record like any such last line.
        if (reported) {
            // When a change is reported, the cut last line must have been dropped, so the last
            // record still has all 8 digits.
            EXPECT_EQ(ds.FieldByName("Number").AsString().size(), 8) << "a cut line read as a record";
        }
    }
    stop = true;
    writer.join();
    EXPECT_TRUE(reported) << "no read saw the file change";
    // Unchanged, it reads without a word.
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.ReadProblems(), QString());
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Number").AsString().size(), 8);
}

// A byte-order mark decides the encoding; without one the data set's own
// encoding does. Saving keeps the encoding and the mark.
TEST_F(TxtFile, AByteOrderMarkDecidesTheEncoding)
{
    const QString text = QString::fromUtf8("id;name\r\n1;Zoë\r\n2;naïve €\r\n");
    // Prepends the given mark to the text encoded as UTF-16 in the given byte order.
    const auto utf16 = [&](QStringConverter::Encoding encoding, const char* bom) {
        return QByteArray(bom) + QStringEncoder(encoding)(text);
    };
    const struct {
        const char* what;
        const char* encoding; // the data set's
        QByteArray bytes;
        const char* used;
    } cases[] = {
        {"UTF-8 with a mark", "WINDOWS-1252", "\xEF\xBB\xBF" + text.toUtf8(), "UTF-8"},
        {"UTF-8 without a mark", "UTF-8", text.toUtf8(), "UTF-8"},
        {"UTF-16 LE with a mark", "WINDOWS-1252", utf16(QStringConverter::Utf16LE, "\xFF\xFE"), "UTF-16LE"},
        {"UTF-16 BE with a mark", "UTF-8", utf16(QStringConverter::Utf16BE, "\xFE\xFF"), "UTF-16BE"},
        {"UTF-16 LE without a mark", "UTF-16LE", QStringEncoder(QStringConverter::Utf16LE)(text), "UTF-16LE"},
        {"windows-1252", "WINDOWS-1252", EncodeText(text, "WINDOWS-1252"), "WINDOWS-1252"},
    };
    ds.SetDelimiter(u';');
    ds.SetOptions({tfoHeader});
    ds.TxtFields().Add("id", tdtInteger, 4);
    ds.TxtFields().Add("name", tdtString, 20);
    for (const auto& c : cases) {
        ds.Close();
        ds.SetCodePage(c.encoding);
        OpenWith(c.bytes);
        EXPECT_EQ(ds.FileEncoding().Encoding, c.used) << c.what;
        EXPECT_EQ(ds.HeaderText(), "id;name") << c.what;
        EXPECT_EQ(Column("id"), (std::vector<QString>{"1", "2"})) << c.what;
        EXPECT_EQ(Column("name"), (std::vector<QString>{QString::fromUtf8("Zoë"), QString::fromUtf8("naïve €")}))
            << c.what;
        // The saved file must be the original bytes, mark included, with the new row encoded in
        // the encoding that was in use.
        ds.Append();
        ds.FieldByName("id").SetAsInteger(3);
        ds.FieldByName("name").SetAsString(QString::fromUtf8("Øre"));
        ds.Post();
        ds.SaveRows();
        EXPECT_EQ(ReadBytes(path), c.bytes + EncodeDataText(QString::fromUtf8("3;Øre\r\n"), c.used)) << c.what;
    }
    // Without a mark, UTF-8 bytes in a code page read as that code page's characters.
    ds.Close();
    // Read as windows-1252, each two-byte UTF-8 character becomes two characters, so ë comes back
    // as Ã«.
    ds.SetCodePage("WINDOWS-1252");
    OpenWith(text.toUtf8());
    EXPECT_EQ(Column("name")[0], QString::fromUtf8("ZoÃ«"));
}

TEST_F(TxtFile, RefusesCharactersTheCodePageLacks)
{
    const struct {
        const char* codePage;
        const char* value;
        const char* missing; // empty: posted and saved
    } cases[] = {
        {"WINDOWS-1252", "Ωmega", "Ω"},
        {"WINDOWS-1252", "€uro naïve", ""},
        {"WINDOWS-1252", "łódź", "łź"},
        {"ISO-8859-1", "€uro", "€"},
        {"WINDOWS-1250", "łódź", ""},
        {"UTF-8", "Ωmega", ""},
    };
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("Name", tdtString, 20);
    for (const auto& c : cases) {
        ds.Close();
        ds.SetCodePage(c.codePage);
        OpenWith("Ann\r\n");
        ds.Append();
        ds.FieldByName("Name").SetAsString(QString::fromUtf8(c.value));
        if (*c.missing) {
            try {
                // A refused post names the code page and the characters it lacks, and stays in
                // insert state. After a cancel, the save leaves only Ann in the file.
                ds.Post();
                ADD_FAILURE() << c.value << " posted in " << c.codePage;
            } catch (const ETxtException& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Value of field 'Name' holds characters that code page %1 "
                                                      "cannot hold: %2")
                                           .arg(c.codePage, QString::fromUtf8(c.missing)));
            }
            EXPECT_EQ(ds.State(), dsInsert);
            ds.Cancel();
            ds.SaveRows();
            EXPECT_EQ(ReadBytes(path), "Ann\r\n") << c.value;
        } else {
            ds.Post();
            ds.SaveRows();
            EXPECT_EQ(ReadBytes(path), "Ann\r\n" + EncodeText(QString::fromUtf8(c.value), c.codePage) + "\r\n");
            ds.Close();
            ds.Open();
            EXPECT_EQ(Column("Name"), (std::vector<QString>{"Ann", QString::fromUtf8(c.value)})) << c.codePage;
        }
    }
}

TEST_F(TxtFile, AFailedAutoSaveRaisesOnCloseAndIsLoggedOnDestruction)
{
    const QByteArray original = "Ann\r\n";
    // Each data set appends Bob and then sets an unknown code page, so its save on close fails.
    const auto prepare = [&](TdsTxtDataset& data) {
        data.SetFileName(path);
        data.SetDelimiter(u';');
        data.SetAutoSave(true);
        data.TxtFields().Add("Name", tdtString, 10);
        data.Open();
        data.AppendRecord({Variant("Bob")});
        data.SetCodePage("NO-SUCH-CODE-PAGE"); // the save fails
    };
    WriteBytes(path, original);
    {
        TdsTxtDataset data;
        prepare(data);
        // Close throws, yet the data set ends inactive, and the file keeps its old bytes.
        EXPECT_THROW(data.Close(), Exception);
        EXPECT_FALSE(data.Active());
    }
    EXPECT_EQ(ReadBytes(path), original);

    // The second data set is destroyed without a call to Close; its failed save must not throw but
    // write one log line naming the code page. The sink is reset before log goes out of scope.
    TStringList log;
    LogSink = &log;
    {
        TdsTxtDataset data;
        prepare(data);
    }
    LogSink = nullptr;
    ASSERT_EQ(log.Count(), 1);
    EXPECT_TRUE(log[0].contains("NO-SUCH-CODE-PAGE")) << log[0].toStdString();
    EXPECT_EQ(ReadBytes(path), original);
}

TEST_F(TxtFile, OffersEveryCellForCorrectionButBooleansAndEmptyDates)
{
    const struct {
        TTxtDataType type;
        const char* cell;
        bool offered;
    } cases[] = {
        {tdtString, "", true},      {tdtString, "a", true},      {tdtInteger, "", true},  {tdtInteger, "1", true},
        {tdtFloat, "", true},       {tdtCurrency, "", true},     {tdtCurrency, "2", true}, {tdtDate, "", false},
        {tdtDate, "15.01.2020", true}, {tdtTime, "", false},     {tdtTime, "12:00:00", true}, {tdtBool, "", false},
        {tdtBool, "T", false},
    };
    ds.SetDelimiter(u';');
    ds.TxtFields().Add("Key", tdtInteger, 4);
    TTxtField* value = ds.TxtFields().Add("Value", tdtString, 20);
    QStringList offered;
    // Only the Value field is recorded, so the Key cell that is read alongside does not count.
    ds.OnGetFieldDataCorrect = [&](TField*, const TTxtField& field, QString& text) {
        if (field.DisplayName() == "Value")
            offered << text;
    };
    for (const auto& c : cases) {
        ds.Close();
        value->SetDataType(c.type);
        OpenWith(QByteArray("1;") + c.cell);
        offered.clear();
        // Asking for the value is what triggers the read and the hook.
        ds.FieldByName("Value").Value();
        EXPECT_EQ(offered, c.offered ? QStringList{c.cell} : QStringList{}) << int(c.type) << " '" << c.cell << "'";
    }

    // A correction can give an empty number a value.
    ds.Close();
    value->SetDataType(tdtInteger);
    // An empty integer cell would be null, but the hook turns it into "0", so it reads as 0.
    ds.OnGetFieldDataCorrect = [](TField*, const TTxtField&, QString& text) {
        if (text.isEmpty())
            text = "0";
    };
    OpenWith("1;");
    EXPECT_EQ(ds.FieldByName("Value").Value(), Variant(0));
}

TEST(TxtDataset, ReportsAMissingFileAndTypesOutsideTheEnumeration)
{
    TdsTxtDataset ds;
    // Opening a file in a folder that does not exist throws ETxtException with the path in its
    // message and leaves the data set inactive.
    ds.SetFileName("/nonexistent/folder/t.txt");
    ds.TxtFields().Add("A", tdtString, 1);
    try {
        ds.Open();
        FAIL() << "a missing file opened";
    } catch (const ETxtException& e) {
        EXPECT_EQ(e.message(), "TdsTxtDataset.InternalOpen: File : \"/nonexistent/folder/t.txt\" doesn't exists.");
    }
    EXPECT_FALSE(ds.Active());
    try {
        // A number outside the enumeration cannot be converted, and the message holds the number.
        TxtDataTypeToFieldType(TTxtDataType(42));
        FAIL();
    } catch (const ETxtException& e) {
        EXPECT_EQ(e.message(), "Can not convert 42 into TFieldType.");
    }
    EXPECT_EQ(TxtDataTypeToFieldType(tdtCurrency), ftCurrency);
}

} // namespace
} // namespace vornal
