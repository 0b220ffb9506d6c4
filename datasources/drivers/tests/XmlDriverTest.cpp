// The XML driver on a temporary folder of XML files the tests write: records
// from the nodes under a root, values typed as the table describes them,
// queries through the local SQL engine, the errors of broken files, and the
// descriptions in a project file.
#include "ConnectionXML.h"
#include "ConnectionXMLRecords.h"
#include "DriverTestSupport.h"
#include "RegConnections.h"
#include "TxtDriverTestSupport.h"

#include "ComponentTextReader.h"
#include "ComponentTextWriter.h"
#include "DashboardHeadless.h"
#include "DashboardProject.h"
#include "ErrorOf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>

#include <functional>

using namespace vornal;
using namespace vornal::test;

namespace {

// Thread starts left before every further one is refused, as a system out of
// threads refuses them; -1: none is.
std::atomic<int> threadStartsLeft{-1};

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    for (int left = threadStartsLeft; left >= 0;) {
        if (left == 0)
            return EAGAIN;
        if (threadStartsLeft.compare_exchange_weak(left, left - 1))
            break;
    }
    return create(thread, attributes, start, argument);
}

namespace {

// Refuses thread starts after the first starts, while it lives.
class RefusedThreads {
public:
    explicit RefusedThreads(int starts) { threadStartsLeft = starts; }
    ~RefusedThreads() { threadStartsLeft = -1; }
};

const QByteArray kOrders = R"(<?xml version="1.0" encoding="UTF-8"?>
<shop>
  <orders>
    <order id="1">
      <id>10</id>
      <customer>Ann</customer>
      <amount>1.123456</amount>
      <day>1899-12-30</day>
      <at>00:00:00</at>
      <address kind="home"><city>Oslo</city></address>
    </order>
    <!-- passed over -->
    <?note passed over too?>
    <order id="2"><customer>Bob</customer><amount>4</amount><day>2024-01-02</day><at>08:30:00</at></order>
    <note>not an order</note>
    <ORDER id="3"><customer>Ann</customer><amount>2.5</amount><day>2024-02-01</day><at>17:05:00</at></ORDER>
  </orders>
</shop>
)";

const QByteArray kCustomers = R"(<customers>
  <customer><name>Ann</name><city>Oslo</city></customer>
  <customer><name>Bob</name><city>Rome</city></customer>
</customers>
)";

using Fields = std::initializer_list<std::tuple<QString, TTxtDataType, int>>;

void DescribeXmlTable(TXmlTable& table, const QString& fileName, const QString& root, const QString& record,
                      Fields fields)
{
    table.FileName = fileName;
    table.Root = root;
    table.RecordNode = record;
    table.DateFormat = QStringLiteral("yyyy-mm-dd");
    table.TimeFormat = QStringLiteral("hh:nn:ss");
    for (const auto& [name, type, size] : fields)
        table.Fields()->Add(name, type, size);
}

void DescribeOrders(TXmlTable& table)
{
    DescribeXmlTable(table, "orders.xml", "/shop/orders", "/shop/orders/order",
                     {{"id", tdtInteger, 4},
                      {"customer", tdtString, 10},
                      {"amount", tdtFloat, 10},
                      {"day", tdtDate, 10},
                      {"at", tdtTime, 8},
                      {"city", tdtString, 10}});
}

class XmlDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterForProjectTests();
        folder = dir.path() + "/";
        Write("orders.xml", kOrders);
        Write("customers.xml", kCustomers);
        driver.Database = folder;
    }

    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static TXmlTable& DefineOrders(TConnectionXML& target)
    {
        TXmlTable& table = *target.Tables()->Add();
        DescribeOrders(table);
        return table;
    }

    void DefineCustomers()
    {
        DescribeXmlTable(*driver.Tables()->Add(), "customers.xml", "/customers", "/customers/customer",
                         {{"name", tdtString, 10}, {"city", tdtString, 10}});
    }

    QStringList Query(const QString& sql, const TVornalParams& params = {})
    {
        std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(sql, params);
        query->Open();
        return TxtRows(*query);
    }

    QTemporaryDir dir;
    QString folder;
    TConnectionXML driver;
};

// One table over one file, and what a query gives.
struct RecordCase {
    const char* name;
    QByteArray xml;
    std::function<void(TXmlTable&)> describe;
    QString sql;
    QStringList rows;
};

TEST_F(XmlDriverTest, RecordsAndValuesFollowTheDescription)
{
    const auto numbers = [](const char* values) {
        return QByteArray("<r><n><v>") + QByteArray(values).replace(" ", "</v></n><n><v>") + "</v></n></r>";
    };
    const auto numberTable = [](QChar thousands, QChar decimal, const char* root = "/r") {
        return [=](TXmlTable& table) {
            table.Root = QString::fromLatin1(root);
            table.RecordNode = table.Root + "/n";
            table.Fields()->Add("v", tdtFloat, 12);
            table.ThousandSeparator = thousands;
            table.DecimalSeparator = decimal;
        };
    };
    const RecordCase cases[] = {
        {"three orders, and an empty record for the note; comments are passed over", kOrders,
         DescribeOrders,
         "SELECT id, customer, amount, city FROM t", {"10|Ann|1.123456|", "|Bob|4|", "|||", "|Ann|2.5|"}},
        {"an element read after an attribute of the same name wins", kOrders,
         [&](TXmlTable& t) {
             DescribeOrders(t);
             t.AttributesAsFields = true;
         },
         "SELECT id FROM t", {"10", "2", "", "3"}},
        {"expanding reaches text elements deeper in the record, and their attributes", kOrders,
         [&](TXmlTable& t) {
             DescribeOrders(t);
             t.ExpandNodeAsFields = true;
             t.AttributesAsFields = true;
             t.Fields()->Add("kind", tdtString, 5);
         },
         "SELECT city, kind FROM t WHERE customer = 'Ann' ORDER BY id DESC", {"Oslo|home", "|"}},
        {"date 0 and midnight are values", kOrders, DescribeOrders,
         "SELECT day IS NULL, at IS NULL, day < '1900-01-01', at FROM t WHERE customer = 'Ann' AND id = 10",
         {"0|0|1|00:00:00"}},
        {"table separators", numbers("1.234,5 -0,25"), numberTable(u'.', u','), "SELECT v FROM t",
         {"1234.5", "-0.25"}},
        {"a first number with a decimal comma switches the whole load", numbers("3,25 1,5 7 1.5"),
         numberTable(QChar(0), QChar(0)), "SELECT v FROM t", {"3.25", "1.5", "7", "1.5"}},
        {"a first number that holds a decimal point does not", numbers("1.5 2"), numberTable(QChar(0), QChar(0)),
         "SELECT v FROM t", {"1.5", "2"}},
        {"a time without a mask is read by the platform", kOrders,
         [&](TXmlTable& t) {
             DescribeOrders(t);
             t.TimeFormat.clear();
         },
         "SELECT at FROM t WHERE customer = 'Bob'", {"08:30:00"}},
        {"texts beyond ASCII between ASCII ones, cut to the field's size",
         "<r><n><s>Oslo</s></n><n><s>Zürich</s></n><n><s>ab</s></n><n><s>日本語のテキスト</s></n><n/></r>",
         [](TXmlTable& t) {
             t.Root = "/r";
             t.RecordNode = "/r/n";
             t.Fields()->Add("s", tdtString, 5);
         },
         "SELECT s, length(s), hex(s) FROM t",
         {"Oslo|4|4F736C6F", "Züric|5|5AC3BC726963", "ab|2|6162", "日本語のテ|5|E697A5E69CACE8AA9EE381AEE38386", "||"}},
        {"records at the document's top level with an empty root",
         "<?xml version='1.0'?><!-- top --><n><v>1</v></n>", numberTable(QChar(0), QChar(0), ""),
         "SELECT count(*) FROM t", {"1"}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        TConnectionXML one;
        one.Database = folder;
        Write("t.xml", c.xml);
        TXmlTable& table = *one.Tables()->Add();
        c.describe(table);
        table.FileName = "t.xml";
        std::unique_ptr<TQueryDataSet> query = one.OpenQuery(c.sql, {});
        query->Open();
        const QStringList rows = TxtRows(*query);
        EXPECT_EQ(rows, c.rows) << rows.join(" / ").toStdString();
    }
}

TEST_F(XmlDriverTest, TheTimeMaskGivesTheTimeOfDay)
{
    DefineOrders(driver);
    std::unique_ptr<TDataSet> data = driver.CreateTableDataSet("orders");
    ASSERT_TRUE(data->Active());
    data->Next();
    EXPECT_EQ(data->FieldByName("at").AsDateTime(), 8.5 / 24);
    EXPECT_EQ(data->FieldByName("amount").AsFloat(), 4.0);
    data->First();
    EXPECT_EQ(data->FieldByName("amount").AsFloat(), 1.123456);
    EXPECT_EQ(data->FieldByName("day").AsDateTime(), 0.0);
    EXPECT_FALSE(data->FieldByName("day").IsNull());
}

TEST_F(XmlDriverTest, QueriesJoinAndGroupTheTables)
{
    DefineOrders(driver);
    DefineCustomers();
    EXPECT_EQ(Query("SELECT c.city, count(*), sum(o.amount) FROM orders o JOIN customers c ON c.name = o.customer "
                    "GROUP BY c.city ORDER BY c.city"),
              QStringList({"Oslo|2|3.623456", "Rome|1|4"}));
    EXPECT_EQ(Query("SELECT customer FROM orders WHERE amount > :Least ORDER BY 1", {{"Least", Variant(2)}}),
              QStringList({"Ann", "Bob"}));
    TVornalParams params;
    driver.GetSQLParams("SELECT * FROM orders WHERE customer = :Name AND x = ':no'", params);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].Name, "Name");
    EXPECT_TRUE(params[0].Value.isNullOrEmpty());

    // Nothing is run, and the rows stay as they were read.
    EXPECT_EQ(driver.ExecSQL("DELETE FROM orders", {}), -1);
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery("SELECT count(*) FROM orders", {});
    EXPECT_EQ(driver.ExecQuery(*query, {}), -1);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), QStringList{"4"});
    // A file changed since it was read is read again by the next query.
    Write("orders.xml", "<shop><orders/></shop>");
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), QStringList{"0"});
}

TEST_F(XmlDriverTest, CatalogueAndSettings)
{
    DefineOrders(driver);
    DefineCustomers();
    // A repeated name keeps its place under a name of its own and stays empty.
    driver.Tables()->Items(1)->Fields()->Add("NAME", tdtString, 10);
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, QStringList({"orders", "customers"}));
    QStringList fields;
    driver.GetFieldNames("Customers", fields);
    EXPECT_EQ(fields, QStringList({"name", "city", "NAME_2"}));
    EXPECT_EQ(Query("SELECT name, NAME_2 FROM customers"), QStringList({"Ann|", "Bob|"}));

    QStringList description;
    driver.Database = "%Data%";
    driver.OnExpandMacros = [&](TConnection*, QString& text) { text.replace("%Data%", folder); };
    driver.GetDescription(description);
    EXPECT_EQ(description, QStringList{"Database: %Data%"});
    EXPECT_EQ(driver.GetLocationText(), "%Data%");
    EXPECT_TRUE(driver.IsConnected());
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), "(no error)");
    driver.Disconnect();
    EXPECT_TRUE(driver.IsConnected()) << "the folder is still there";
    EXPECT_EQ(driver.GetPreviewSQL("orders"), "SELECT * FROM [orders]");
    EXPECT_EQ(TConnectionXML::GetDriverName(), "XML");
    EXPECT_TRUE(driver.UsesLocalQueryEngine());
    EXPECT_FALSE(driver.SupportsExecSQL());

    TConnectionXML missing;
    missing.Database = folder + "none";
    EXPECT_EQ(ErrorOf([&] { missing.Connect(); }), folder + "none doesn't exists.");
    EXPECT_FALSE(missing.IsConnected());

    RegisterConnections();
    const QStringList registered = RegisteredConnections();
    EXPECT_EQ(registered.indexOf("TConnectionXML"), registered.indexOf("TConnectionIB") + 1);
    EXPECT_EQ(GetConnectionDriverName("TConnectionXML"), "XML");
}

TEST_F(XmlDriverTest, ABrokenFileFailsOnlyItsOwnTablesStatements)
{
    DefineOrders(driver);
    DefineCustomers();
    Write("customers.xml", "<customers>\n  <customer><name>Ann</nam></customer>\n</customers>");
    const QString broken = folder + "customers.xml: Opening and ending tag mismatch. (line 2, column 27)";
    EXPECT_EQ(ErrorOf([&] { Query("SELECT * FROM customers"); }), broken)
        << ErrorOf([&] { Query("SELECT * FROM customers"); }).toStdString();
    EXPECT_EQ(ErrorOf([&] { Query("SELECT * FROM customers"); }), broken) << "each statement reports it";
    QStringList fields;
    EXPECT_EQ(ErrorOf([&] { driver.GetFieldNames("customers", fields); }), broken);
    EXPECT_EQ(Query("SELECT count(*) FROM orders"), QStringList{"4"});

    TConnectionXML other;
    other.Database = folder;
    TXmlTable& orders = DefineOrders(other);
    const auto error = [&] { return ErrorOf([&] { other.CreateTableDataSet("orders"); }); };
    orders.Root = "/shop/invoices";
    EXPECT_EQ(error(), "Root node /shop/invoices not found.");
    orders.Root = "/shop/orders";
    Write("orders.xml", "<shop><orders><order><amount>1,2,3</amount></order></orders></shop>");
    EXPECT_EQ(error(), folder + "orders.xml: '1,2,3' is not a valid floating point value for field 'amount' (line 1, field amount)")
        << error().toStdString();
    Write("orders.xml", "<shop><orders>\n<order><day>2024-13-01</day></order></orders></shop>");
    EXPECT_TRUE(error().startsWith(folder + "orders.xml: ")) << error().toStdString();
    EXPECT_TRUE(error().endsWith(" (line 2, field day)")) << error().toStdString();
    QFile::remove(folder + "orders.xml");
    EXPECT_TRUE(error().startsWith("Cannot read file \"" + folder + "orders.xml\"")) << error().toStdString();
    orders.FileName = "../orders.xml";
    EXPECT_EQ(error(), "The file name ../orders.xml of a table must not hold a folder.");
    EXPECT_EQ(ErrorOf([&] { other.CreateTableDataSet("invoices"); }), "Table invoices doesn't exists.");
}

// A file of many records loads through a query in parts, as the table's data
// set reads it whole; of a value that cannot be converted and a fault in the
// file further on, in the same part or a later one, the first is reported.
TEST_F(XmlDriverTest, ALongFileLoadsInPartsAndReportsItsFirstFault)
{
    const auto records = [](const QByteArray& bad, int badAt, const QByteArray& broken, int brokenAt) {
        QByteArray xml = "<r>\n";
        for (int i = 0; i < 10000; ++i) {
            const QByteArray value = i == badAt ? bad : QByteArray::number(i % 10) + ".5";
            xml += "<n id=\"" + QByteArray::number(i) + "\"><v>" + value + "</v>" + (i == brokenAt ? broken : "") +
                   "</n>\n";
        }
        return xml + "</r>\n";
    };
    TXmlTable& table = *driver.Tables()->Add();
    DescribeXmlTable(table, "t.xml", "/r", "/r/n", {{"id", tdtInteger, 6}, {"v", tdtFloat, 8}});
    table.AttributesAsFields = true;
    const auto query = [&](const QString& sql) {
        TConnectionXML fresh;
        fresh.Assign(&driver);
        std::unique_ptr<TQueryDataSet> data = fresh.OpenQuery(sql, {});
        data->Open();
        return TxtRows(*data);
    };

    Write("t.xml", records({}, -1, {}, -1));
    EXPECT_EQ(query("SELECT count(*), sum(v), min(id), max(id) FROM t"), QStringList{"10000|50000|0|9999"});
    EXPECT_EQ(query("SELECT rowid, id, v FROM t WHERE id IN (0, 4095, 4096, 9999)"),
              QStringList({"1|0|0.5", "4096|4095|5.5", "4097|4096|6.5", "10000|9999|9.5"}));
    EXPECT_EQ(driver.CreateTableDataSet("t")->RecordCount(), 10000);

    const QString badValue = folder + "t.xml: 'x' is not a valid floating point value for field 'v' (line 5002, field v)";
    const struct {
        const char* name;
        QByteArray xml;
        QString error; // empty: a fault of the file, as reading it whole finds it
    } cases[] = {
        {"a bad value", records("x", 5000, {}, -1), badValue},
        {"a fault later in the same part", records("x", 5000, "</q>", 5001), badValue},
        {"a fault in a later part", records("x", 5000, "</q>", 9000), badValue},
        {"a fault before the bad value", records("x", 5000, "</q>", 4999), {}},
        {"a fault in the last record", records({}, -1, "</q>", 9999), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("t.xml", c.xml);
        const QString whole = ErrorOf([&] { driver.CreateTableDataSet("t"); });
        const QString inParts = ErrorOf([&] { query("SELECT count(*) FROM t"); });
        EXPECT_EQ(inParts, whole);
        if (c.error.isEmpty())
            EXPECT_TRUE(whole.contains("tag mismatch")) << whole.toStdString();
        else
            EXPECT_EQ(whole, c.error) << whole.toStdString();
    }
}

// A file of a few megabytes, large enough to be read in segments side by
// side: records of an id attribute, a number and a text, and around them
// what a case asks for.
struct LargeXml {
    QByteArray outer; // an element around the root, if any
    QByteArray root = "r";
    QByteArray declarations;
    QByteArray doctype;
    QByteArray record = "n";
    QByteArray attributes; // of each record
    QByteArray value = "v";
    QByteArray lineBreak = "\n";
    // Written before each record that starts between two offsets.
    QByteArray decoy;
    qsizetype decoyFrom = 0;
    qsizetype decoyTo = 0;
    // Written first inside each record that ends a part of the records
    // handed over (kPartRecords) and starts between two offsets; the value
    // after it may be bad.
    QByteArray inner;
    qsizetype innerFrom = 0;
    qsizetype innerTo = 0;
    bool badValueAfterInner = false;
    int badValueAt = -1;
    int brokenAt = -1;

    static constexpr int kRecords = 80000;
    static constexpr int kPartRecords = 4096;

    QByteArray Bytes() const
    {
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + lineBreak + doctype;
        if (!outer.isEmpty())
            xml += '<' + outer + '>';
        xml += '<' + root + declarations + '>' + lineBreak;
        for (int i = 0; i < kRecords; ++i) {
            if (xml.size() >= decoyFrom && xml.size() < decoyTo)
                xml += decoy + lineBreak;
            const bool withInner =
                i % kPartRecords == kPartRecords - 1 && xml.size() >= innerFrom && xml.size() < innerTo;
            const bool bad = i == badValueAt || (withInner && badValueAfterInner);
            const QByteArray number = bad ? "x" : QByteArray::number(i % 100) + ".25";
            xml += '<' + record + " id=\"" + QByteArray::number(i) + '"' + attributes + '>' +
                   (withInner ? inner : QByteArray()) + '<' + value + '>' + number + "</" + value + "><t>t" +
                   QByteArray::number(i) + "</t>" + (i == brokenAt ? "</q>" : "") + "</" + record + '>' + lineBreak;
        }
        xml += "</" + root + '>';
        if (!outer.isEmpty())
            xml += "</" + outer + '>';
        return xml + lineBreak;
    }

    QString RootPath() const { return (outer.isEmpty() ? "" : "/" + outer) + "/" + root; }
};

// Read in segments, a large file gives the rows and the first fault that one
// pass over it gives: with the line breaks of any system, with namespaces,
// and where the search for a segment's start finds start tags that begin no
// record (in comments, CDATA sections, processing instructions, records, or
// a later element of the root's name). What a DOCTYPE's internal subset
// gives the attributes holds in every record, and records named like an
// element around them keep what follows a child of their name where a
// segment could end. A plain file is in fact read in segments where the
// process has the CPUs for them; those two layouts are not.
TEST_F(XmlDriverTest, ALargeFileReadInSegmentsGivesWhatOnePassGives)
{
    constexpr qsizetype kMegabyte = 1 << 20;
    // Where a segment may end, a decoy's padding makes its start tag the
    // first to be found.
    const QByteArray kPadding(2000, '.');
    // Inside the record that ends a part where the first segment may end:
    // the padding reaches past that place, and a child of the records' name
    // is the first start tag after it.
    const QByteArray kLongPadding(LargeXml::kPartRecords * 60, '.');
    const auto sameName = [&](LargeXml& f) {
        f.root = "n";
        f.inner = "<m>" + kLongPadding + "</m><n/>";
        f.innerFrom = kMegabyte - kLongPadding.size();
        f.innerTo = kMegabyte;
    };
    const auto with = [](const std::function<void(LargeXml&)>& change) {
        LargeXml file;
        change(file);
        return file;
    };
    enum Reading { kAnyWay, kInSegments, kInOnePass };
    const struct {
        const char* name;
        LargeXml file;
        QString error; // the end of the fault's message; empty: none
        Reading reading = kAnyWay;
        QString lastRow; // empty: not checked
    } cases[] = {
        {"records alone", {}, {}, kInSegments, {}},
        {"CR LF line breaks and a bad value near the end",
         with([](LargeXml& f) { f.lineBreak = "\r\n", f.badValueAt = 79000; }), " (line 79003, field v)", kAnyWay, {}},
        {"CR line breaks and a bad value near the end",
         with([](LargeXml& f) { f.lineBreak = "\r", f.badValueAt = 79000; }), " (line 79003, field v)", kAnyWay, {}},
        {"a broken record near the end", with([](LargeXml& f) { f.brokenAt = 78000; }), "mismatch. (line 78003, column 42)", kAnyWay, {}},
        {"namespaces", with([](LargeXml& f) {
             f.root = "p:r", f.record = "p:n", f.value = "q:v";
             f.declarations = " xmlns:p=\"urn:p\" xmlns:q=\"urn:&quot;q&quot;\" xmlns=\"urn:d\"";
         }),
         {}, kInSegments, {}},
        {"comments and CDATA after the first megabyte", with([&](LargeXml& f) {
             f.decoy = "<!-- " + kPadding + " <n id=\"-1\"> --><![CDATA[" + kPadding + "<n>]]>",
             f.decoyFrom = kMegabyte - 4096,
             f.decoyTo = kMegabyte + 65536;
         }),
         {}, kAnyWay, {}},
        {"records in records after the second megabyte", with([&](LargeXml& f) {
             f.decoy = "<n id=\"-1\"><m>" + kPadding + "<n><v>9</v></n></m></n>", f.decoyFrom = 2 * kMegabyte - 4096,
             f.decoyTo = 2 * kMegabyte + 65536;
         }),
         {}, kAnyWay, {}},
        {"a second root of the name, whose records are none", with([&](LargeXml& f) {
             f.outer = "doc", f.decoy = "</r><r>", f.decoyFrom = kMegabyte * 3 / 2, f.decoyTo = kMegabyte * 3 / 2 + 100;
         }),
         {}, kAnyWay, {}},
        {"instructions and a bad value after them", with([&](LargeXml& f) {
             f.decoy = "<?pi " + kPadding + " <n ?>", f.decoyFrom = kMegabyte, f.decoyTo = 3 * kMegabyte;
             f.badValueAt = 70000;
         }),
         " (line 71024, field v)", kAnyWay, {}},
        {"a DOCTYPE's defaults, fixed values and normalised tokens", with([](LargeXml& f) {
             f.doctype = "<!DOCTYPE r [\n<!ATTLIST n kind CDATA \"std\" fixed CDATA #FIXED \"f\" code NMTOKEN #IMPLIED>\n"
                         "<!ATTLIST v unit CDATA \"kg\">\n]>\n";
             f.attributes = " code=\"  c1  \"";
         }),
         {}, kInOnePass, "79999|99.25|t79999|std|f|c1|kg"},
        {"records named like the root, with a child of their name", with(sameName), {}, kInOnePass, {}},
        {"records named like an element around the root, and a bad value after such a child",
         with([&](LargeXml& f) {
             sameName(f);
             f.outer = "doc", f.badValueAfterInner = true;
         }),
         "field v)", kInOnePass, {}},
    };
    cpu_set_t cpus;
    ASSERT_EQ(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("big.xml", c.file.Bytes());
        TConnectionXML reading;
        reading.Database = folder;
        TXmlTable& table = *reading.Tables()->Add();
        DescribeXmlTable(table, "big.xml", c.file.RootPath(), c.file.RootPath() + "/" + c.file.record,
                         {{"id", tdtInteger, 6},
                          {c.file.value, tdtFloat, 8},
                          {"t", tdtString, 8},
                          {"kind", tdtString, 4},
                          {"fixed", tdtString, 4},
                          {"code", tdtString, 8},
                          {"unit", tdtString, 4}});
        table.AttributesAsFields = true;
        QStringList whole;
        const QString wholeError = ErrorOf([&] { whole = TxtRows(*reading.CreateTableDataSet("big")); });
        QStringList inSegments;
        const qint64 segmentsBefore = XmlSegmentsRead();
        const QString segmentsError = ErrorOf([&] {
            std::unique_ptr<TQueryDataSet> query = reading.OpenQuery("SELECT * FROM big", {});
            query->Open();
            inSegments = TxtRows(*query);
        });
        const qint64 segments = XmlSegmentsRead() - segmentsBefore;
        EXPECT_EQ(segmentsError.toStdString(), wholeError.toStdString());
        if (c.error.isEmpty()) {
            EXPECT_EQ(wholeError, "(no error)");
            EXPECT_GT(whole.size(), LargeXml::kRecords / 4);
            EXPECT_TRUE(inSegments == whole) << inSegments.size() << " rows against " << whole.size();
        } else {
            EXPECT_TRUE(wholeError.endsWith(c.error)) << wholeError.toStdString();
        }
        if (!c.lastRow.isEmpty() && !whole.isEmpty()) {
            EXPECT_EQ(whole.last(), c.lastRow);
        }
        if (c.reading == kInOnePass || (c.reading == kInSegments && CPU_COUNT(&cpus) < 2)) {
            EXPECT_EQ(segments, 0);
        } else if (c.reading == kInSegments) {
            EXPECT_GE(segments, 3) << "a file of " << c.file.Bytes().size() << " bytes";
        }
    }
}

// Where the system gives no thread, or fewer than the reading asks for (the
// readers of the segments, the pass over the whole file after a segment that
// did not read whole, the reading ahead of the bytes), the rest is read in
// the threads there are, and the rows and the first fault are those one
// pass gives.
TEST_F(XmlDriverTest, WithoutThreadsTheRowsAreReadInTheThreadsThereAre)
{
    LargeXml broken;
    broken.brokenAt = 78000;
    const struct {
        const char* name;
        QByteArray xml;
        QString root;
        QString record;
        QString ending; // of what one pass gives
    } files[] = {
        {"a large file", LargeXml().Bytes(), "/r", "/r/n", "79999|t79999|\n(no error)"},
        {"a large file broken near its end", broken.Bytes(), "/r", "/r/n", "mismatch. (line 78003, column 42)"},
        {"a small file", kCustomers, "/customers", "/customers/customer", "||Bob\n(no error)"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        Write("t.xml", file.xml);
        TConnectionXML described;
        described.Database = folder;
        TXmlTable& table = *described.Tables()->Add();
        DescribeXmlTable(table, "t.xml", file.root, file.record,
                         {{"id", tdtInteger, 6}, {"t", tdtString, 8}, {"name", tdtString, 8}});
        table.AttributesAsFields = true;
        // The rows and the error, of a query or of one pass.
        const auto read = [&](bool query) {
            TConnectionXML fresh;
            fresh.Assign(&described);
            QStringList rows;
            const QString error = ErrorOf([&] {
                if (!query) {
                    rows = TxtRows(*fresh.CreateTableDataSet("t"));
                    return;
                }
                std::unique_ptr<TQueryDataSet> data = fresh.OpenQuery("SELECT * FROM t", {});
                data->Open();
                rows = TxtRows(*data);
            });
            return rows.join(u'\n') + "\n" + error;
        };
        const QString whole = read(false);
        ASSERT_TRUE(whole.endsWith(file.ending)) << whole.right(200).toStdString();
        for (int starts = 0; starts <= 6; ++starts) {
            SCOPED_TRACE(starts);
            RefusedThreads refused(starts);
            const QString inParts = read(true);
            EXPECT_TRUE(inParts == whole) << inParts.right(200).toStdString();
            EXPECT_TRUE(read(false) == whole);
        }
    }
}

// The most resident memory since the last reset, in bytes.
qint64 PeakResident()
{
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

void ResetPeakResident()
{
    QFile refs("/proc/self/clear_refs");
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Elements nest up to the reader's limit; a deeper file is refused at the
// element past it, before the rest is read.
TEST_F(XmlDriverTest, NestingIsReadUpToTheLimitAndRefusedBeyond)
{
    const auto deep = [](int levels) {
        return "<r><n>" + QByteArray("<a>").repeated(levels) + "<v>7</v>" + QByteArray("</a>").repeated(levels) +
               "</n></r>";
    };
    Write("deep.xml", deep(250));
    TXmlTable& table = *driver.Tables()->Add();
    DescribeXmlTable(table, "deep.xml", "/r", "/r/n", {{"v", tdtInteger, 4}});
    EXPECT_EQ(Query("SELECT v FROM deep"), QStringList{""});
    table.ExpandNodeAsFields = true;
    // A connection of its own reads the file afresh.
    const auto query = [&] {
        TConnectionXML expanding;
        expanding.Assign(&driver);
        std::unique_ptr<TQueryDataSet> data = expanding.OpenQuery("SELECT v FROM deep", {});
        data->Open();
        return TxtRows(*data);
    };
    EXPECT_EQ(query(), QStringList{"7"});

    // 3,000,000 levels (21 MB): refused with the place, in little memory.
    Write("deep.xml", deep(3000000));
    ResetPeakResident();
    const qint64 base = PeakResident();
    EXPECT_EQ(ErrorOf(query), folder + "deep.xml: Nesting too deep (line 1, column 771)");
    const qint64 growth = PeakResident() - base;
    EXPECT_LT(growth, 64LL << 20) << growth;
}

// A text is cut to the widest field while it is read: a 100 MB text node read
// into a 100-character field never stands whole in memory, neither in Qt's
// reader (which would take two bytes a character) nor as a copy.
TEST_F(XmlDriverTest, AHugeTextIsCutToItsFieldWhileItIsRead)
{
    {
        QFile file(folder + "big.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<r><n><id>1</id><note>");
        const QByteArray block = QByteArray("0123456789").repeated(100000);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(file.write(block), block.size());
        file.write("</note></n></r>");
    }
    TXmlTable& table = *driver.Tables()->Add();
    DescribeXmlTable(table, "big.xml", "/r", "/r/n", {{"id", tdtInteger, 4}, {"note", tdtString, 100}});
    ResetPeakResident();
    const qint64 base = PeakResident();
    EXPECT_EQ(Query("SELECT id, length(note), substr(note, 95) FROM big"), QStringList{"1|100|456789"});
    const qint64 growth = PeakResident() - base;
    EXPECT_LT(growth, 200LL << 20) << growth;
}

TEST_F(XmlDriverTest, DescriptionsRoundTripThroughAProjectFile)
{
    TXmlTable& orders = DefineOrders(driver);
    orders.AttributesAsFields = true;
    orders.ThousandSeparator = u'.';
    orders.DecimalSeparator = u',';
    orders.BoolTrue = "yes";
    DefineCustomers();
    headless::TDashboard root;
    auto& xml = AddDatabase<TConnectionXML>(*root.NewProject(), "Xml");
    xml.Assign(&driver);
    ASSERT_EQ(xml.Tables()->Count(), 2) << "Assign copies the tables";
    const QStringList written = WriteComponentText(root);
    const QString joined = written.join(u'\n');
    EXPECT_TRUE(joined.contains("Root = '/shop/orders'")) << joined.toStdString();
    EXPECT_TRUE(joined.contains("ExpandNodeAsFields = False")) << "Booleans are always stored";
    EXPECT_LT(joined.indexOf("FileName"), joined.indexOf("Root"));
    EXPECT_LT(joined.indexOf("Fields"), joined.indexOf("RecordNode"));

    headless::TDashboard back;
    TComponentTextReader().ReadRoot(back, written);
    ASSERT_TRUE(back.AdoptProject());
    auto* read = dynamic_cast<TConnectionXML*>(back.Project()->Databases()->Items(0)->Connection());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->Tables()->Count(), 2);
    const TXmlTable& first = *read->Tables()->Items(0);
    EXPECT_EQ(first.RecordNode, "/shop/orders/order");
    EXPECT_TRUE(first.AttributesAsFields);
    EXPECT_EQ(first.ThousandSeparator, u'.');
    EXPECT_EQ(first.DecimalSeparator, u',');
    EXPECT_EQ(first.BoolTrue, "yes");
    EXPECT_EQ(first.Fields()->Items(2)->DataType(), tdtFloat);
    EXPECT_EQ(WriteComponentText(back), written);
    read->Database = folder;
    std::unique_ptr<TQueryDataSet> query = read->OpenQuery("SELECT count(*) FROM customers", {});
    query->Open();
    EXPECT_EQ(TxtRows(*query), QStringList{"2"});
}

} // namespace
