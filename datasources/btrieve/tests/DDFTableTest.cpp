// Tables opened by their dictionary names: fields and named indexes from the
// dictionary, rows stored and read through them, damaged dictionaries, and
// many databases on one folder on many threads.
#include "DDFFixture.h"

#include <QFile>

#include <atomic>
#include <set>
#include <thread>

using namespace vornal;
using namespace btrvtest;

namespace {

// The dictionary of one table, built once on the first call and shared by every test; each
// DictionaryTable or DDFFolder writes its own copy into a fresh temporary folder.
const QJsonObject& RowsDescription()
{
    static const QJsonObject description{{"tables", QJsonArray{ConformanceDDFTable()}}};
    return description;
}

// Walks the table from First to Eof in its current index order and collects one field's text per
// row; it leaves the cursor at the end, so a caller that needs a row must position again, as
// FindKey does later.
QStringList Column(TBTRVTable& table, const QString& name)
{
    QStringList values;
    for (table.First(); !table.Eof(); table.Next())
        values << table.FieldByName(name).AsString();
    return values;
}

} // namespace

TEST(DDFTable, OpensByDictionaryNameWithItsFieldsAndNamedIndexes)
{
    // "ROWS" is in capitals while the dictionary names the table "Rows", so the lookup by
    // dictionary name is expected to ignore case.
    DictionaryTable table(RowsDescription(), "ROWS");
    table.Open();
    // The location comes from the dictionary entry "ROWS.BTR", resolved against the database's
    // folder.
    EXPECT_EQ(table.Location(), table.folder.Path("ROWS.BTR"));
    ASSERT_EQ(table.Fields().Count(), 5);
    EXPECT_EQ(table.Fields()[0]->FieldName(), "ID");
    EXPECT_EQ(table.Fields()[1]->FieldName(), "Name");
    EXPECT_EQ(table.Fields()[2]->DataType(), ftFloat);
    EXPECT_EQ(table.Fields()[3]->DataType(), ftDate);
    EXPECT_EQ(table.Fields()[4]->DataType(), ftBoolean);
    // the index definitions come from the file's keys, under the dictionary's names
    ASSERT_EQ(table.IndexDefs().Count(), 2);
    EXPECT_EQ(table.IndexDefs()[0].Name(), "ByID");
    EXPECT_EQ(table.IndexDefs()[1].Name(), "ByName");
    EXPECT_EQ(table.IndexDefs()[1].Fields(), "Name");

    // Only ID, Name and Price are given, so Born and Active stay unset; prices are 1.5 * id, so id
    // 2 gets 3.0, which is read back below as "3".
    for (const auto& [id, name] : std::vector<std::pair<int, QString>>{{3, "Cole"}, {1, "Ames"}, {2, "Burr"}})
        table.AppendRecord({Variant(id), Variant(name), Variant(1.5 * id)});
    // The rows went in as 3, 1, 2, so neither index order matches the order of insertion; the new
    // index name is set while closed and takes effect on Open.
    table.Close();
    table.SetIndexName("ByName");
    table.Open();
    EXPECT_EQ(Column(table, "Name"), QStringList({"Ames", "Burr", "Cole"}));
    // Here the index is switched on the open table, and ByID gives 1, 2, 3.
    table.SetIndexName("ByID");
    EXPECT_EQ(Column(table, "ID"), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(table.FindKey({Variant(2)}));
    EXPECT_EQ(table.FieldByName("Price").AsString(), "3");
    // "0" is not one of the dictionary's index names, and SetIndexName is expected to throw for
    // it.
    EXPECT_THROW(table.SetIndexName("0"), Exception);
}

// The first four cases damage the JSON description, so the dictionary still opens and opening the
// table fails; the last three damage a written dictionary file, so connecting the database fails.
TEST(DDFTable, DamagedDictionariesGiveTheirErrors)
{
    // Builds a one-table description from the conformance table after change has edited it.
    const auto rowsWith = [](const std::function<void(QJsonObject&)>& change) {
        QJsonObject table = ConformanceDDFTable();
        change(table);
        return QJsonObject{{"tables", QJsonArray{table}}};
    };
    // Sets one key of field i; QJsonObject and QJsonArray are values, so the field, the array and
    // the table must each be written back.
    const auto field = [](QJsonObject& table, int i, const char* key, int value) {
        QJsonArray fields = table["fields"].toArray();
        QJsonObject f = fields[i].toObject();
        f[key] = value;
        fields[i] = f;
        table["fields"] = fields;
    };
    // Rewrites a file in place: reads it all, lets change edit the bytes, truncates the file to
    // zero and writes them back; a failed ASSERT here returns from the lambda only.
    const auto damageFile = [](const QString& path, const std::function<void(QByteArray&)>& change) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        change(bytes);
        ASSERT_TRUE(file.resize(0));
        file.write(bytes);
    };
    struct Case {
        const char* what;
        QJsonObject description;
        std::function<void(const QString& folder)> damage;
        bool failsToConnect;
        QString text;
    };
    const QString beyond =
        "Bad record definition, a field's offset + size reaches beyond physical record definition";
    // The five field sizes add up to 37 bytes (4 + 20 + 8 + 4 + 1), so a recordLength of 30 leaves
    // fields past the record, and an offset of -2 puts Active before its start.
    const std::vector<Case> cases = {
        {"a field past the record", rowsWith([&](QJsonObject& t) { t["recordLength"] = 30; }), {}, false, beyond},
        {"a field before the record", rowsWith([&](QJsonObject& t) { field(t, 4, "offset", -2); }), {}, false, beyond},
        {"a segment naming no field",
         rowsWith([&](QJsonObject& t) {
             // The segment names both the field "ID" and a fieldId of 999; the expected message
             // shows that the id is what gets checked.
             QJsonObject index{{"segments", QJsonArray{QJsonObject{{"field", "ID"}, {"fieldId", 999}}}}};
             t["indexes"] = QJsonArray{index};
         }),
         {}, false, "Segment 0 of index 0 names field 999, which Field.ddf does not hold for the table"},
        {"an unknown type", rowsWith([&](QJsonObject& t) { field(t, 2, "type", 40); }), {}, false,
         "Unknown data type."},
        {"FILE.DDF cut short", RowsDescription(),
         [&](const QString& folder) { damageFile(folder + "FILE.DDF", [](QByteArray& b) { b.truncate(b.size() / 2); }); },
         true, "(Status: "},
        {"FIELD.DDF not an engine file", RowsDescription(),
         [&](const QString& folder) { damageFile(folder + "FIELD.DDF", [](QByteArray& b) { b.fill('x', 300); }); },
         true, "(Status: "},
        {"INDEX.DDF with a damaged page", RowsDescription(),
         [&](const QString& folder) {
             // XORs every 97th byte from offset 4096 onward and leaves the first 4096 bytes as
             // written.
             damageFile(folder + "INDEX.DDF", [](QByteArray& b) {
                 for (qsizetype i = 4096; i < b.size(); i += 97)
                     b[i] = char(b[i] ^ 0x5A);
             });
         },
         true, "(Status: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so damage never carries into the next case.
        DDFFolder folder(c.description);
        // Path() with no name ends in "/", which is why the cases append bare file names.
        if (c.damage)
            c.damage(folder.Path());
        if (c.failsToConnect) {
            try {
                folder.Connect();
                ADD_FAILURE() << "connected";
            } catch (const EBTRVException& e) {
                EXPECT_TRUE(e.message().contains(c.text)) << e.message().toStdString();
            }
            // A failed connect must leave the database fully down: not connected, no dictionary
            // open and no tables kept.
            EXPECT_FALSE(folder.database->Connected());
            EXPECT_FALSE(folder.database->DictionaryOpen());
            EXPECT_TRUE(folder.database->Tables().empty());
            continue;
        }
        // For the description cases the connect succeeds; the error must come from opening the
        // table, and the dictionary stays open afterwards.
        TBTRVTable table;
        table.SetName("T");
        table.SetDatabase(&folder.Connect());
        table.SetStructFromDDF(true);
        table.SetTableName("Rows");
        try {
            table.Open();
            ADD_FAILURE() << "opened";
        } catch (const EBTRVException& e) {
            EXPECT_TRUE(e.message().contains(c.text)) << e.message().toStdString();
        }
        EXPECT_FALSE(table.Active());
        EXPECT_TRUE(folder.database->DictionaryOpen());
    }
}

// One writer fills the file with 50 rows; then eight threads each connect their own database to
// that folder and read the table three times.
TEST(DDFTable, EightThreadsWithTheirOwnDatabasesOnOneFolder)
{
    DictionaryTable writer(RowsDescription());
    writer.Open();
    // Only ID and Name are given; the IDs 1 to 50 add up to 1275.
    for (int id = 1; id <= 50; ++id)
        writer.AppendRecord({Variant(id), Variant(QString("Row %1").arg(id))});
    // The table is closed before the threads start, but the writer's database stays connected, so
    // its client id can be compared at the end.
    writer.Close();
    const QString folder = writer.folder.Path();

    constexpr int kThreads = 8;
    std::vector<int> clientIds(kThreads, -1), sums(kThreads, 0);
    std::vector<std::string> errors(kThreads);
    // ready counts the threads whose database has been constructed; clientIds start at -1, so any
    // thread that failed before connecting holds -1.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            try {
                TBTRVDatabase database;
                ++ready;
                while (ready < kThreads) // every database exists before any connects
                    std::this_thread::yield();
                database.SetDatabaseName(folder);
                database.SetConnected(true);
                // Each thread writes only its own slot of clientIds, sums and errors, and the main
                // thread reads them only after every join.
                clientIds[std::size_t(t)] = database.ClientID();
                for (int round = 0; round < 3; ++round) {
                    TBTRVTable table;
                    table.SetDatabase(&database);
                    table.SetStructFromDDF(true);
                    table.SetTableName("Rows");
                    // Rounds 0 and 2 use ByID and round 1 uses ByName; the sum of IDs is the same
                    // in either order.
                    table.SetIndexName(round % 2 ? "ByName" : "ByID");
                    table.Open();
                    int sum = 0;
                    for (table.First(); !table.Eof(); table.Next())
                        sum += table.FieldByName("ID").AsInteger();
                    sums[std::size_t(t)] += sum;
                }
            } catch (const std::exception& e) {
                // The message is recorded instead of being let out, because an exception escaping
                // a std::thread function calls std::terminate.
                errors[std::size_t(t)] = e.what();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> distinct;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(errors[std::size_t(t)], "") << "thread " << t;
        // Three rounds of 1 + … + 50 give 3 × 1275 = 3825 per thread.
        EXPECT_EQ(sums[std::size_t(t)], 3 * 50 * 51 / 2) << "thread " << t;
        distinct.insert(clientIds[std::size_t(t)]);
    }
    // Eight distinct ids mean each database got its own client id, and none of them may equal the
    // writer's, which is still connected.
    EXPECT_EQ(int(distinct.size()), kThreads);
    EXPECT_FALSE(distinct.count(writer.folder.database->ClientID()));
}
