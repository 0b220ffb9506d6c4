// The file drivers read a table of many rows holding each column type their
// files have (integers, floats at their edges, texts, dates at their edges,
// Booleans, a null in each column) through the local SQL engine: every value
// of every row, as written.
#include "ConnectionMDBXLS.h"
#include "ConnectionTXT.h"
#include "ConnectionXML.h"
#include "DriverTestSupport.h"
#include "TxtDriverTestSupport.h"
#include "XlsxTestFile.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vornal;
using namespace vornal::test;

namespace {

constexpr int kRows = 1300;

// Row i (from 1): the edges on the first rows, a null in each column on a row of its own.
struct FileRow {
    int id;
    std::optional<double> number;
    std::optional<QString> text;
    std::optional<QDate> day;
    std::optional<bool> flag;
};

FileRow RowOf(int i)
{
    FileRow r{i, i == 1 ? 1.7976931348623157e308 : i == 2 ? -2.2250738585072014e-308 : (i % 2 ? -1 : 1) * (i + 0.125),
              QStringLiteral("row %1 äß€ ✓ 'q'").arg(i),
              i == 1 ? QDate(1, 1, 1) : i == 2 ? QDate(9999, 12, 31) : QDate(2000, 1, 1).addDays(i), i % 3 == 0};
    switch (i % 50) {
    case 11: r.number.reset(); break;
    case 12: r.text.reset(); break;
    case 13: r.day.reset(); break;
    case 14: r.flag.reset(); break;
    default: break;
    }
    return r;
}

QString NumberText(double number)
{
    return QString::number(number, 'g', 17);
}

// A driver over a folder the route wrote its file into, and what the file holds.
struct FileRoute {
    std::string name;
    bool dates;
    bool flags;
    std::function<std::unique_ptr<TConnection>(const QString& folder)> open;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Exception("Cannot write " + path);
}

std::unique_ptr<TConnection> TextFile(const QString& folder)
{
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
    TTxtTable& table = DefineTxtTable(*driver, "t.csv", u';', true,
                                      {{"id", tdtInteger, 10}, {"number", tdtFloat, 30}, {"text", tdtString, 40},
                                       {"day", tdtDate, 10}, {"flag", tdtBool, 1}});
    table.FloatFormat = QString();
    table.Encoding = "UTF-8";
    return driver;
}

std::unique_ptr<TConnection> XmlFile(const QString& folder)
{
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
    table.Root = "/rows";
    table.RecordNode = "/rows/row";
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
    XlsxTestSheet sheet{"t", {{"id", "number", "text"}}};
    for (int i = 1; i <= kRows; ++i) {
        const FileRow r = RowOf(i);
        sheet.rows.append({Variant(r.id), r.number ? Variant(*r.number) : Variant::null(),
                           r.text ? Variant(*r.text) : Variant::null()});
    }
    WriteXlsxFile(folder + "/t.xlsx", {sheet});
    auto driver = std::make_unique<TConnectionMDBXLS>();
    driver->SetFileName(folder + "/t.xlsx");
    return driver;
}

void PrintTo(const FileRoute& route, std::ostream* os)
{
    *os << route.name;
}

class FileValueConformance : public ::testing::TestWithParam<FileRoute> {};

TEST_P(FileValueConformance, EveryValueOfEveryRow)
{
    QTemporaryDir dir;
    const FileRoute& route = GetParam();
    std::unique_ptr<TConnection> driver = route.open(dir.path());
    driver->Connect();
    const QString table = route.name == "Excel" ? "[t$]" : "t";
    auto rows = driver->OpenQuery("SELECT * FROM " + table + " ORDER BY id", {});
    rows->Open();
    int i = 0;
    int wrong = 0;
    for (; !rows->Eof() && wrong < 10; rows->Next()) {
        const FileRow want = RowOf(++i);
        const auto check = [&](const char* name, bool equal, const QString& got) {
            if (!equal && ++wrong)
                ADD_FAILURE() << "row " << i << " " << name << ": " << got.toStdString();
        };
        check("id", rows->FieldByName("id").AsInteger() == i, rows->FieldByName("id").AsString());
        const TField& number = rows->FieldByName("number");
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
    if (wrong == 0)
        EXPECT_EQ(i, kRows);
}

INSTANTIATE_TEST_SUITE_P(Drivers, FileValueConformance,
                         ::testing::Values(FileRoute{"Text", true, true, TextFile}, FileRoute{"Xml", true, true, XmlFile},
                                           FileRoute{"Excel", false, false, ExcelFile}),
                         [](const ::testing::TestParamInfo<FileRoute>& info) { return info.param.name; });

} // namespace
