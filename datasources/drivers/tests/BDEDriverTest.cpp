// The desktop-table driver on a folder the test writes with pxlib and
// shapelib: Paradox orders.db (with a memo in orders.mb) beside dBase
// orders.dbf and customers.dbf, read into the local SQL engine.
#include "ConnectionBDE.h"
#include "DashboardServerSettings.h"
#include "DateTime.h"
#include "DesktopTables.h"
#include "DriverTestSupport.h"
#include "IniFile.h"
#include "StopFlag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

// pxlib declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>

using namespace vornal;
using namespace vornal::test;

namespace {

const QString kLongNote = QString("Deliver to the back door; ").repeated(8);

struct ParadoxOrder {
    int id;
    int customer;
    double total;
    const char* note;
};

// orders.db in code page 1252: ID (long), CustID (short), Total (currency), Note (memo, kept in orders.mb).
void WriteParadoxOrders(const QString& path, const std::vector<ParadoxOrder>& orders)
{
    pxdoc_t* doc = PX_new();
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, 4 * sizeof(pxfield_t), "fields"));
    const struct {
        const char* name;
        char type;
        int length;
    } layout[] = {{"ID", pxfLong, 4}, {"CustID", pxfShort, 2}, {"Total", pxfCurrency, 8}, {"Note", pxfMemoBLOb, 11}};
    for (int i = 0; i < 4; ++i)
        fields[i] = {PX_strdup(doc, layout[i].name), layout[i].type, layout[i].length, 0};
    ASSERT_GE(PX_create_file(doc, fields, 4, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    PX_set_value(doc, "codepage", 1252);
    const QString blobs = path.left(path.size() - 3) + ".mb";
    ASSERT_GE(PX_set_blob_file(doc, QFile::encodeName(blobs).constData()), 0);
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (const ParadoxOrder& order : orders) {
        record.fill('\0');
        char* data = record.data();
        PX_put_data_long(doc, data, 4, order.id);
        PX_put_data_short(doc, data + 4, 2, short(order.customer));
        PX_put_data_double(doc, data + 6, 8, order.total);
        QByteArray note(order.note);
        PX_put_data_blob(doc, data + 14, 11, note.data(), int(note.size()));
        ASSERT_GE(PX_put_record(doc, data), 0);
    }
    PX_close(doc);
    PX_delete(doc);
}

// A dBase file: ID, NAME (text in the file's code page), BORN (date), ACTIVE (logical), BALANCE (2 decimals).
struct DBaseCustomer {
    int id;
    QByteArray name; // bytes of the code page
    const char* born;
    char active;
    double balance;
};

void WriteDBase(const QString& path, const char* codePage, const std::vector<DBaseCustomer>& rows)
{
    DBFHandle dbf = DBFCreateEx(QFile::encodeName(path).constData(), codePage);
    ASSERT_TRUE(dbf);
    DBFAddField(dbf, "ID", FTInteger, 5, 0);
    DBFAddField(dbf, "NAME", FTString, 20, 0);
    DBFAddNativeFieldType(dbf, "BORN", 'D', 8, 0);
    DBFAddNativeFieldType(dbf, "ACTIVE", 'L', 1, 0);
    DBFAddField(dbf, "BALANCE", FTDouble, 10, 2);
    for (int r = 0; r < int(rows.size()); ++r) {
        DBFWriteIntegerAttribute(dbf, r, 0, rows[r].id);
        DBFWriteStringAttribute(dbf, r, 1, rows[r].name.constData());
        DBFWriteAttributeDirectly(dbf, r, 2, const_cast<char*>(rows[r].born));
        DBFWriteLogicalAttribute(dbf, r, 3, rows[r].active);
        DBFWriteDoubleAttribute(dbf, r, 4, rows[r].balance);
    }
    DBFClose(dbf);
}

QStringList Rows(TDataSet& data)
{
    QStringList rows;
    if (!data.Active())
        data.Open();
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (int f = 0; f < data.Fields().Count(); ++f)
            values << data.Fields()[f]->AsString();
        rows << values.join(u'|');
    }
    return rows;
}

class BDEDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path() + "/";
        WriteParadoxOrders(folder + "orders.db", {{1, 10, 99.5, "Short"}, {2, 20, 12.25, kLongNote.toLatin1()}});
        WriteDBase(folder + "orders.dbf", "CP1251", {{1, "\xc8\xe2\xe0\xed", "20210301", 'F', 1.5}});
        WriteDBase(folder + "customers.dbf", "LDID/87",
                   {{10, "M\xfcller", "20200115", 'T', 1234.56}, {20, "Jos\xe9", "19991231", 'F', -7}});
        QFile(folder + "readme.txt").open(QIODevice::WriteOnly);
        driver.DatabaseName = folder;
    }

    TestFolders settings;
    QTemporaryDir dir;
    QString folder;
    TConnectionBDE driver;
};

TEST_F(BDEDriver, ListsEachTableOnceAndPrefersTheParadoxFile)
{
    QStringList tables;
    driver.GetTableNames(tables);
    EXPECT_EQ(tables, (QStringList{"customers", "orders"}));

    driver.Connect();
    auto query = driver.OpenQuery("SELECT * FROM orders ORDER BY ID", {});
    query->Open();
    ASSERT_EQ(query->Fields().Count(), 4) << "orders.db, not orders.dbf";
    EXPECT_EQ(query->Fields()[3]->FieldName(), "Note");
    query->Next();
    EXPECT_EQ(query->FieldByName("Note").AsString(), kLongNote) << "the memo comes from orders.mb";

    std::unique_ptr<TDataSet> table = driver.CreateTableDataSet("orders");
    EXPECT_EQ(Rows(*table), (QStringList{"1|10|99.5|Short", "2|20|12.25|" + kLongNote}));
    // A name with its extension reads that file, in its own code page (the .cpg file).
    std::unique_ptr<TDataSet> dbase = driver.CreateTableDataSet("orders.dbf");
    dbase->Open();
    EXPECT_EQ(dbase->FieldByName("NAME").AsString(), QString::fromUtf8("Иван"));
}

TEST_F(BDEDriver, AJoinAcrossParadoxAndDBaseRunsInTheEngine)
{
    driver.Connect();
    auto query = driver.OpenQuery("SELECT c.NAME, o.Total FROM orders o JOIN customers c ON c.ID = o.CustID "
                                  "WHERE c.ACTIVE = :active ORDER BY o.ID",
                                  {{"active", Variant(true)}});
    query->Open();
    EXPECT_EQ(Rows(*query), QStringList{QString::fromUtf8("Müller|99.5")});
}

TEST_F(BDEDriver, DBaseValuesAreTypedAndTextsDecoded)
{
    std::shared_ptr<TDataSet> rows = ReadDesktopTable(folder + "customers.dbf");
    EXPECT_EQ(rows->FieldByName("BORN").DataType(), ftDate);
    EXPECT_EQ(rows->FieldByName("ACTIVE").DataType(), ftBoolean);
    EXPECT_EQ(rows->FieldByName("BALANCE").DataType(), ftFloat);
    rows->First();
    EXPECT_EQ(rows->FieldByName("NAME").AsString(), QString::fromUtf8("Müller"));
    EXPECT_EQ(rows->FieldByName("BORN").AsDateTime(), EncodeDate(2020, 1, 15));
    EXPECT_TRUE(rows->FieldByName("ACTIVE").AsBoolean());
    EXPECT_DOUBLE_EQ(rows->FieldByName("BALANCE").AsFloat(), 1234.56);
    rows->Next();
    EXPECT_EQ(rows->FieldByName("NAME").AsString(), QString::fromUtf8("José"));
    EXPECT_FALSE(rows->FieldByName("ACTIVE").AsBoolean());
    EXPECT_FALSE(rows->CanModify()) << "read-only";
}

// Each query reads the dBase file as it is then, its deleted records skipped;
// a file whose fields changed since Connect gives a message naming it.
TEST_F(BDEDriver, DBaseQueriesReadTheFileAsItIsAndSkipDeletedRecords)
{
    const QString path = folder + "customers.dbf";
    DBFHandle dbf = DBFOpen(QFile::encodeName(path).constData(), "r+b");
    ASSERT_TRUE(dbf);
    DBFMarkRecordDeleted(dbf, 0, 1);
    DBFClose(dbf);
    driver.Connect();
    const auto names = [&] {
        auto query = driver.OpenQuery("SELECT NAME FROM customers ORDER BY ID", {});
        query->Open();
        return Rows(*query);
    };
    EXPECT_EQ(names(), QStringList{QString::fromUtf8("José")});
    EXPECT_EQ(Rows(*ReadDesktopTable(path)).size(), 1);

    WriteDBase(path, "LDID/87", {{10, "Ann", "20200115", 'T', 1}, {20, "Bo", "20200116", 'F', 2}, {30, "Cy", "20200117", 'T', 3}});
    EXPECT_EQ(names(), (QStringList{"Ann", "Bo", "Cy"}));

    DBFHandle other = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/87");
    DBFAddField(other, "ID", FTInteger, 5, 0);
    DBFWriteIntegerAttribute(other, 0, 0, 1);
    DBFClose(other);
    EXPECT_EQ(ErrorOf(names), path + " was changed while it was read.");
}

// Joins between dBase tables of many records: the inner table's rows are
// looked up by value, records read across the blocks of the file.
TEST_F(BDEDriver, JoinsBetweenDBaseTablesFindTheirRows)
{
    std::vector<DBaseCustomer> ledger, people;
    for (int i = 0; i < 2000; ++i)
        ledger.push_back({i, "c" + QByteArray::number(i % 50), "20200101", 'T', i * 0.25});
    for (int k = 0; k < 50; ++k)
        people.push_back({k, "c" + QByteArray::number(k), "19991231", k % 2 == 0 ? 'T' : 'F', 0});
    WriteDBase(folder + "ledger.dbf", "LDID/87", ledger);
    WriteDBase(folder + "people.dbf", "LDID/87", people);
    driver.Connect();
    for (const QString on : {"p.NAME = l.NAME", "p.ID = l.ID % 50"}) {
        auto query = driver.OpenQuery("SELECT count(*), sum(l.BALANCE) FROM ledger l JOIN people p ON " + on
                                          + " WHERE p.ACTIVE",
                                      {});
        query->Open();
        EXPECT_EQ(Rows(*query), QStringList{"1000|249750"}) << on.toStdString();
    }
}

TEST_F(BDEDriver, ConnectChecksTheFolderOrAliasAndIsConnectedFollows)
{
    EXPECT_FALSE(driver.IsConnected());
    driver.Connect();
    EXPECT_TRUE(driver.IsConnected());
    driver.Disconnect();
    EXPECT_FALSE(driver.IsConnected());
    EXPECT_EQ(ErrorOf([&] { driver.OpenQuery("SELECT * FROM orders", {}); }), "Not connected.");

    IniFile(GetServerSettingsFileName()).writeString("Aliases", "Shop", folder);
    driver.DatabaseName = "SHOP";
    driver.Connect();
    EXPECT_TRUE(driver.IsConnected());
    QStringList fields;
    driver.GetFieldNames("customers", fields);
    EXPECT_EQ(fields, (QStringList{"ID", "NAME", "BORN", "ACTIVE", "BALANCE"}));

    // "%DashboardsFolder%" reaches the driver as written: no such folder.
    QDir().mkpath(settings.ServerFolder() + "data");
    driver.OnExpandMacros = [this](TConnection*, QString& text) { text = ExpandDashboardsFolder(text); };
    for (const QString& name : {QString("%DashboardsFolder%data"), QString("Nowhere"), QString()}) {
        driver.DatabaseName = name;
        EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), name + " is neither a folder nor a defined alias.");
        EXPECT_FALSE(driver.IsConnected());
    }
}

TEST_F(BDEDriver, NothingChangesTheFilesAndTextTablesAreRefused)
{
    driver.Connect();
    EXPECT_EQ(ErrorOf([&] { driver.ExecSQL("DELETE FROM orders", {}); }), kDesktopTablesReadOnly);
    auto query = driver.OpenQuery("SELECT * FROM orders", {});
    EXPECT_EQ(ErrorOf([&] { driver.ExecQuery(*query, {}); }), kDesktopTablesReadOnly);
    EXPECT_EQ(ErrorOf([&] { driver.CreateTableDataSet("readme"); }),
              "Text table readme is not supported by this driver; use the Txt Files driver.");
    EXPECT_FALSE(driver.SupportsTransactions());
    // An unknown name reaches the engine as given.
    std::unique_ptr<TDataSet> missing = driver.CreateTableDataSet("nothing");
    EXPECT_THROW(missing->Open(), Exception);
    QStringList fields;
    driver.GetFieldNames("nothing", fields);
    EXPECT_TRUE(fields.isEmpty()) << "the probe swallows its error";
}

TEST_F(BDEDriver, TruncatedFilesGiveMessagesNamingThem)
{
    const struct {
        QString file;
        qint64 size;
        QString message;
    } cases[] = {
        {"customers.dbf", 200, folder + "customers.dbf is damaged: it holds fewer records than its header says."},
        {"customers.dbf", 5, folder + "customers.dbf is no dBase table or is damaged."},
        {"orders.db", 40, folder + "orders.db is no Paradox table or is damaged"},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_TRUE(QFile::resize(folder + c.file, c.size));
        const QString error = ErrorOf([&] { driver.Connect(); });
        EXPECT_TRUE(error.startsWith(c.message)) << error.toStdString();
        EXPECT_FALSE(driver.IsConnected());
    }
}

// One damaged header byte must give a message at once, never a walk of
// blocks beyond the file.
TEST_F(BDEDriver, DamagedParadoxHeadersGiveMessagesAtOnce)
{
    const QString path = folder + "orders.db";
    const QString damaged = path + " is no Paradox table or is damaged: ";
    const struct {
        qint64 offset;
        quint8 value;
        QString message;
    } cases[] = {
        {39, 0xC9, path + " is an encrypted Paradox table, which cannot be read."},
        {93, 0x0F, path + " is an encrypted Paradox table, which cannot be read."},
        {0, 0x00, damaged + "its record or header size does not fit the file."},
        {3, 0x7F, damaged + "its record or header size does not fit the file."},
        {5, 0x00, damaged + "its block size is wrong."},
        {0x0D, 0x40, damaged + "it holds fewer blocks than its header says."},
        {0x0E, 0x09, damaged + "its first or last block lies beyond its blocks."},
        {0x09, 0x40, damaged + "it holds fewer records than its header says."},
        // The field list from 0x78: the currency Total longer than its 8 bytes
        // (pxlib would copy them into an 8-byte buffer), a type pxlib does not
        // know, the memo longer than the records hold, too many fields.
        {0x7D, 0x40, damaged + "the type or length of its field 3 is wrong."},
        {0x7C, 0x2A, damaged + "the type or length of its field 3 is wrong."},
        {0x79, 0x02, damaged + "the type or length of its field 1 is wrong."},
        {0x7F, 0x14, damaged + "its fields do not fill its records."},
        {0x22, 0x10, damaged + "its number of fields does not fit its header."},
        {0x04, 0x01, damaged + "its file type or version is not a table's."},
        {0x39, 0x0D, damaged + "its file type or version is not a table's."},
    };
    for (const auto& c : cases) {
        SetUp();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(c.offset));
        ASSERT_EQ(file.write(QByteArray(1, char(c.value))), 1);
        file.close();
        QElapsedTimer timer;
        timer.start();
        const QString error = ErrorOf([&] { driver.Connect(); });
        EXPECT_EQ(error, c.message) << "offset " << c.offset;
        EXPECT_LT(timer.elapsed(), 1000) << "offset " << c.offset;
        EXPECT_FALSE(driver.IsConnected());
    }
    // A data block whose next block lies beyond the file.
    SetUp();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray head = file.read(4);
    const qint64 headerSize = quint8(head[2]) | quint8(head[3]) << 8;
    ASSERT_TRUE(file.seek(headerSize));
    file.write(QByteArray("\x07\x00", 2));
    file.close();
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), damaged + "its chain of blocks is broken.");
    // Field names that run on to the end of the header.
    SetUp();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(0x78 + 4 * 2 + 4 + 4 * 4 + 261));
    file.write(QByteArray(headerSize - file.pos(), 'N'));
    file.close();
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), damaged + "its field names do not fit its header.");
    EXPECT_EQ(ErrorOf([&] { ReadDesktopTable(path); }), damaged + "its field names do not fit its header.");
}

// A dBase field wider than the records: shapelib would read past each record.
TEST_F(BDEDriver, ADBaseFieldWiderThanItsRecordsIsRefused)
{
    const QString path = folder + "customers.dbf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(32 + 32 + 16)); // NAME's width
    file.write("\xC8");
    file.close();
    const QString message = path + " is damaged: its fields do not fit its records.";
    EXPECT_EQ(ErrorOf([&] { driver.Connect(); }), message);
    EXPECT_EQ(ErrorOf([&] { ReadDesktopTable(path); }), message);
}

// A dBase file written byte by byte: fields of a name, a type, a width and
// byte 17 (a character field's high width byte for Clipper and Harbour, a
// number's decimals), and records of their fields' text, padded here.
struct RawField {
    const char* name;
    char type;
    int width; // as the record holds it
    int byte17;
};

void WriteRawDBase(const QString& path, const std::vector<RawField>& fields, const std::vector<QStringList>& records)
{
    int recordLength = 1;
    for (const RawField& f : fields)
        recordLength += f.width;
    QByteArray header(32, '\0');
    header[0] = 0x03;
    const qsizetype count = qsizetype(records.size());
    header[4] = char(count & 0xFF);
    header[5] = char(count >> 8);
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    header[8] = char(headerLength & 0xFF);
    header[9] = char(headerLength >> 8);
    header[10] = char(recordLength & 0xFF);
    header[11] = char(recordLength >> 8);
    for (const RawField& f : fields) {
        QByteArray field(32, '\0');
        field.replace(0, qsizetype(qstrlen(f.name)), f.name);
        field[11] = f.type;
        field[16] = char(f.width & 0xFF);
        field[17] = char(f.byte17);
        header += field;
    }
    header += '\x0D';
    QByteArray data;
    for (const QStringList& record : records) {
        data += ' ';
        for (size_t i = 0; i < fields.size(); ++i) {
            const QByteArray text = record[qsizetype(i)].toLatin1();
            data += fields[i].type == 'N' ? text.rightJustified(fields[i].width, ' ')
                                          : text.leftJustified(fields[i].width, ' ');
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(header + data + '\x1A');
}

// A character field wider than 255 keeps its width's high byte in byte 17,
// as Clipper and Harbour write it, and the fields after it are read from
// their places; where byte 17 holds something else the record's length
// tells, and the field is as wide as byte 16 says.
TEST_F(BDEDriver, DBaseCharacterFieldsWiderThan255AreReadWhole)
{
    const QString note = QString("A long delivery note. ").repeated(14).left(300);
    struct Case {
        const char* what;
        std::vector<RawField> fields;
        QStringList firstRow;
        int noteSize;
    };
    const Case cases[] = {
        {"a Clipper field of 300", {{"NOTE", 'C', 300, 1}, {"AMOUNT", 'N', 8, 2}, {"CODE", 'C', 6, 0}},
         {note, "12.50", "xk-001"}, 300},
        {"a format in byte 17", {{"NOTE", 'C', 40, 2}, {"AMOUNT", 'N', 8, 2}, {"CODE", 'C', 6, 0}},
         {note.left(40), "12.50", "xk-001"}, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder + "notes.dbf";
        WriteRawDBase(path, c.fields, {c.firstRow, {"short", "7.25", "b"}, {"", "1.00", "xxxxxx"}});
        std::shared_ptr<TDataSet> rows = ReadDesktopTable(path);
        EXPECT_EQ(rows->FieldByName("NOTE").Size(), c.noteSize);
        EXPECT_EQ(Rows(*rows).join(u'\n').toStdString(),
                  (c.firstRow[0] + "|12.5|xk-001\nshort|7.25|b\n|1|xxxxxx").toStdString());
    }
}

// A Paradox table of many blocks gives every record once, in order; its
// reading stops when its work's flag is up.
TEST_F(BDEDriver, ParadoxRecordsAreReadAcrossTheirBlocksAndStopWithTheirWork)
{
    std::vector<ParadoxOrder> orders;
    for (int i = 0; i < 5000; ++i)
        orders.push_back({i + 1, i % 100, i * 0.5, i % 2 ? "odd" : "even"});
    const QString path = folder + "many.db";
    WriteParadoxOrders(path, orders);
    const QStringList rows = Rows(*ReadDesktopTable(path));
    ASSERT_EQ(rows.size(), 5000);
    for (const int i : {0, 1, 1234, 4999})
        EXPECT_EQ(rows[i], QStringLiteral("%1|%2|%3|%4").arg(i + 1).arg(i % 100).arg(i * 0.5).arg(i % 2 ? "odd" : "even"));

    const StopFlag flag = std::make_shared<StopState>();
    const ScopedStopFlag scoped(flag);
    flag->raise();
    EXPECT_EQ(ErrorOf([&] { ReadDesktopTable(path); }), QString::fromLatin1(kQueryStopped));
}

} // namespace
