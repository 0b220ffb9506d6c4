// The dictionary read by a database: every type code with its size rules,
// zstring options, extended types, named and segmented indexes, the FILE.DDF
// layouts, locations, the owner name, and the messages of missing tables,
// unknown types and empty folders.
#include "DDFFixture.h"
#include "ScopedEnv.h"
#include "dsIniUtils.h"

#include <QDir>
#include <QFile>

using namespace vornal;
using namespace btrvtest;

namespace {

// code, size, dec, flags and extType are what the dictionary holds. type and fieldSize are what
// the table must read back. Sizes a code does not support come back as btVarChar one byte shorter,
// for example Int3 as 3→2 and Flt6 as 6→5.
struct TypeCase {
    const char* name;
    int code, size, dec, flags;
    std::optional<int> extType;
    TBTRVDataType type; // read with UseExtFieldTypes
    int fieldSize;
};

// Every dictionary type code; offsets follow one another (a TrueNull field
// after its null byte), the two bit fields share a byte.
const std::vector<TypeCase>& TypeCases()
{
    // For bit fields, dec carries the bit mask, 0x01 and 0x04. "Gone" uses the skipped code and
    // must not show up as a field at all.
    static const std::vector<TypeCase> cases = {
        {"Str", 0, 10, 0, 0, {}, btString, 10},
        {"Int1", 1, 1, 0, 0, {}, btTinyInt, 1},
        {"Int2", 1, 2, 0, 0, {}, btSmallInt, 2},
        {"Int4", 1, 4, 0, 0, {}, btInteger, 4},
        {"Int8", 1, 8, 0, 0, {}, btInt64, 8},
        {"Int3", 1, 3, 0, 0, {}, btVarChar, 2},
        {"Flt4", 2, 4, 0, 0, {}, btSingle, 4},
        {"Flt8", 2, 8, 0, 0, {}, btDouble, 8},
        {"Flt6", 2, 6, 0, 0, {}, btVarChar, 5},
        {"Real", 2, 6, 0, 0, 255, btReal48, 6},
        {"Day", 3, 4, 0, 0, {}, btDate, 4},
        {"Clock", 4, 4, 0, 0, {}, btTime, 4},
        {"Dec", 5, 6, 2, 0, {}, btBCD, 6},
        {"Money", 6, 8, 2, 0, {}, btBCD, 8},
        {"Log1", 7, 1, 0, 0, {}, btSmallBool, 1},
        {"Log2", 7, 2, 0, 0, {}, btLongBool, 2},
        {"Log3", 7, 3, 0, 0, {}, btVarChar, 2},
        {"LStr", 10, 12, 0, 0, {}, btLString, 12},
        {"ZStr", 11, 10, 0, 0, {}, btVarChar, 9},
        {"Uns1", 14, 1, 0, 0, {}, btByte, 1},
        {"Uns2", 14, 2, 0, 0, {}, btWord, 2},
        {"Uns4", 14, 4, 0, 0, {}, btCardinal, 4},
        {"Uns8", 14, 8, 0, 0, {}, btInt64, 8},
        {"Uns3", 14, 3, 0, 0, {}, btVarChar, 2},
        {"Auto2", 15, 2, 0, 0, {}, btAutoIncSmall, 2},
        {"Auto4", 15, 4, 0, 0, {}, btAutoInc, 4},
        {"BitA", 16, 1, 0x01, 0, {}, btBit, 1},
        {"BitB", 16, 1, 0x04, 0, {}, btBit, 1},
        {"Cur", 19, 8, 4, 0, {}, btCurrency, 8},
        {"Stamp", 20, 8, 0, 0, {}, btTimeStamp, 8},
        {"Nullable", 1, 4, 0, kDDFTrueNull, {}, btInteger, 4},
        {"Bin", 21, 8, 0, kDDFBinaryBlob, {}, btBLOB, 8},
        {"Text", 21, 8, 0, 0, {}, btMemo, 8},
        {"Gone", kDDFSkipped, 4, 0, 0, {}, btString, 0},
        {"Note", 12, 100, 0, 0, {}, btNOTE, 100},
    };
    return cases;
}

// Offset returns a field's offset and advances end past it. A TrueNull field starts one byte
// later, to leave room for its null byte. The second bit field returns the first one's byte
// without advancing. Example: BitA and BitB both get 126, and Nullable gets 144 with its null byte
// at 143.
int Offset(const TypeCase& c, int& end)
{
    if (c.code == 16 && c.dec != 0x01) // the second bit shares the first one's byte
        return end - 1;
    const int offset = end + ((c.flags & kDDFTrueNull) ? 1 : 0);
    end = offset + c.size;
    return offset;
}

QJsonObject AllTypesDescription()
{
    QJsonArray fields;
    int end = 0;
    for (const TypeCase& c : TypeCases()) {
        // Offset is called once per case in list order, the skipped one included. This matches the
        // sequence the test below repeats, so both get the same offsets.
        QJsonObject more{{"dec", c.dec}, {"flags", c.flags}, {"offset", Offset(c, end)}};
        if (c.extType)
            more.insert("extType", *c.extType);
        fields.append(DDFField(c.name, c.code, c.size, more));
    }
    // Key 0 has no name and two segments, Str and Int2, each given flag 0x0001. Key 1 is named
    // ByInt4.
    const QJsonArray indexes{
        QJsonObject{{"segments", QJsonArray{DDFSegment("Str", 0x0001), DDFSegment("Int2", 0x0001)}}},
        QJsonObject{{"name", "ByInt4"}, {"segments", QJsonArray{DDFSegment("Int4")}}}};
    return QJsonObject{{"tables", QJsonArray{DDFTableJson(7, "AllTypes", "ALL.BTR", fields, indexes)}}};
}

// Described binds a table to the database with StructFromDDF and fills its fields and indexes
// through ReadTableStructure, without opening the table.
struct Described {
    TBTRVTable table;
    explicit Described(TBTRVDatabase& database, const QString& name, TZStringOptions options = 0)
    {
        table.SetName("T");
        table.SetDatabase(&database);
        table.SetStructFromDDF(true);
        table.SetTableName(name);
        table.SetZStringOptions(options);
        database.ReadTableStructure(table);
    }
};

} // namespace

TEST(DDFDictionary, EveryTypeCodeWithItsSizeOffsetAndFlags)
{
    DDFFolder folder(AllTypesDescription());
    // The switch is set before Connect, so FIELDEXT.DDF is opened along with the dictionary.
    folder.database->SetUseExtFieldTypes(true);
    TBTRVDatabase& database = folder.Connect();
    ASSERT_TRUE(database.UseExtFieldTypes());
    ASSERT_NE(database.DictionaryTable(TDDFFile::FieldExt), nullptr);
    // The dictionary holds "AllTypes", so this lower-case lookup passes only if names match in any
    // case.
    Described d(database, "alltypes"); // the name in any letter case
    TBTRVTable& table = d.table;
    EXPECT_EQ(table.Offsets(), foManual);
    EXPECT_EQ(table.Location(), folder.Path("ALL.BTR"));

    int end = 0;
    int at = 0;
    for (const TypeCase& c : TypeCases()) {
        // Offset is computed before the skip check, so end advances for "Gone" exactly as it did
        // when the description was built.
        const int offset = Offset(c, end);
        if (c.code == kDDFSkipped)
            continue;
        SCOPED_TRACE(c.name);
        ASSERT_LT(at, table.BTRVFields().Count());
        const TBTRVField& field = table.BTRVFields()[at++];
        EXPECT_EQ(field.FieldName(), c.name);
        EXPECT_EQ(field.DataType(), c.type);
        EXPECT_EQ(field.Size(), c.fieldSize);
        EXPECT_EQ(field.Offset(), offset);
        EXPECT_EQ(field.TrueNull(), bool(c.flags & kDDFTrueNull));
        // A bit field's dec comes back as OffsetBit, with Decimals 0. Every other field keeps dec
        // as its Decimals.
        EXPECT_EQ(field.OffsetBit(), c.type == btBit ? c.dec : 0);
        EXPECT_EQ(field.Decimals(), c.type == btBit ? 0 : c.dec);
    }
    EXPECT_EQ(at, table.BTRVFields().Count());

    // indexes by key number, the named one under its name
    ASSERT_EQ(table.IndexDefs().Count(), 2);
    EXPECT_EQ(table.IndexDefs()[0].Name(), "0");
    EXPECT_EQ(table.IndexDefs()[0].Fields(), "Str;Int2");
    // Both segments were written with 0x0001. On reading, the first segment also carries 0x0010
    // and the last one does not.
    EXPECT_EQ(table.IndexDefs()[0].Segment(0).Flags() & 0x0111, 0x0111u);
    EXPECT_EQ(table.IndexDefs()[0].Segment(1).Flags() & 0x0111, 0x0101u);
    EXPECT_EQ(table.IndexDefs()[1].Name(), "ByInt4");
    EXPECT_EQ(table.IndexDefs()[1].Number(), 1);
    EXPECT_EQ(table.IndexDefs()[1].Fields(), "Int4");
    EXPECT_EQ(table.IndexDefs().NameOfNumber(1), "ByInt4");
}

TEST(DDFDictionary, ExtendedTypesOnlyWithFieldExtAndTheSwitch)
{
    // Real is a 6-byte float that reads as btReal48 only through its extended type. Without it, it
    // falls back to btVarChar.
    const auto realField = [](TBTRVDatabase& database) {
        Described d(database, "AllTypes");
        return d.table.BTRVFields().FieldByName("Real").DataType();
    };
    {
        DDFFolder folder(AllTypesDescription()); // switch off: FIELDEXT.DDF stays shut
        TBTRVDatabase& database = folder.Connect();
        EXPECT_EQ(database.DictionaryTable(TDDFFile::FieldExt), nullptr);
        EXPECT_EQ(realField(database), btVarChar);
    }
    // Removing every extType leaves the folder without FIELDEXT.DDF. With the switch on, the
    // connection still succeeds but turns the switch off.
    QJsonObject plain = AllTypesDescription();
    QJsonObject table = plain["tables"].toArray()[0].toObject();
    QJsonArray fields;
    for (const QJsonValue& f : table["fields"].toArray()) {
        QJsonObject field = f.toObject();
        field.remove("extType");
        fields.append(field);
    }
    table["fields"] = fields;
    plain["tables"] = QJsonArray{table};
    DDFFolder folder(plain);
    ASSERT_FALSE(QFile::exists(folder.Path("FIELDEXT.DDF")));
    folder.database->SetUseExtFieldTypes(true);
    TBTRVDatabase& database = folder.Connect();
    EXPECT_TRUE(database.Connected());
    EXPECT_FALSE(database.UseExtFieldTypes());
    EXPECT_EQ(realField(database), btVarChar);
}

TEST(DDFDictionary, ZStringOptions)
{
    DDFFolder folder(QJsonObject{
        {"tables", QJsonArray{DDFTableJson(1, "Z", "Z.BTR", {DDFField("Code", 11, 10)})}}});
    TBTRVDatabase& database = folder.Connect();
    struct Case {
        TZStringOptions options;
        TBTRVDataType type;
        int size;
    };
    // Code 11, size 10, gives btZString only with soUseZString. The combination
    // soUseZString|soCorrectDDFReading is the only one that reads the size one byte shorter, and
    // without soUseZString the field is btVarChar 9.
    for (const Case& c : {Case{0, btVarChar, 9}, Case{soUseZString, btZString, 10},
                          Case{soCorrectDDFReading, btVarChar, 9},
                          Case{soUseZString | soCorrectDDFReading, btZString, 9},
                          Case{soUseZString | soCorrectDDFWriting, btZString, 10}}) {
        SCOPED_TRACE(c.options);
        Described d(database, "Z", c.options);
        ASSERT_EQ(d.table.BTRVFields().Count(), 1);
        EXPECT_EQ(d.table.BTRVFields()[0].DataType(), c.type);
        EXPECT_EQ(d.table.BTRVFields()[0].Size(), c.size);
    }
}

TEST(DDFDictionary, UnknownTypeCodeStopsTheReadWithItsText)
{
    // Code 9 has no type mapping, so reading stops at "Strange" even though "Fine" came first.
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{DDFTableJson(1, "Odd", "ODD.BTR",
                                                                    {DDFField("Fine", 1, 4), DDFField("Strange", 9, 3)})}}});
    TBTRVDatabase& database = folder.Connect();
    TBTRVTable table;
    table.SetDatabase(&database);
    table.SetStructFromDDF(true);
    table.SetTableName("Odd");
    try {
        database.ReadTableStructure(table);
        FAIL() << "read an unknown type";
    } catch (const EBTRVException& e) {
        // The message carries the field name, the code and the size, separated by CR LF, and no
        // table-name prefix.
        EXPECT_EQ(e.message(), "\r\nUnknown data type.\r\nField name   :Strange\r\nDDF data type:9\r\nDDF data size:3");
    }
    // The failed structure read leaves the table unable to open.
    EXPECT_THROW(table.Open(), EBTRVException);
    EXPECT_FALSE(table.Active());
}

TEST(DDFDictionary, FileDDFLayoutFollowsDDFVersion)
{
    const QJsonObject tables{{"tables", QJsonArray{ConformanceDDFTable()}}};
    struct Case {
        const char* written;
        TDDFVersion read;
        bool connects;
    };
    // A dvPSQLv2000 FILE.DDF read as dvSSQLv301 still connects. A dvSSQLv301 one read as
    // dvPSQLv2000 needs more bytes than its records have, so it fails with a bad record
    // definition.
    for (const Case& c : {Case{"dvSSQLv301", dvSSQLv301, true}, Case{"dvPSQLv2000", dvPSQLv2000, true},
                          Case{"dvPSQLv2000", dvSSQLv301, true}, Case{"dvSSQLv301", dvPSQLv2000, false}}) {
        SCOPED_TRACE(std::string(c.written) + " read as " + std::to_string(c.read));
        QJsonObject description = tables;
        description["version"] = c.written;
        DDFFolder folder(description);
        folder.database->SetDDFVersion(c.read);
        if (!c.connects) {
            try {
                folder.Connect();
                FAIL() << "connected";
            } catch (const EBTRVBadRecordDef& e) {
                EXPECT_TRUE(e.message().contains(
                    "Bad record definition, a field's offset + size reaches beyond physical record definition"))
                    << e.message().toStdString();
            }
            // A failed connect leaves nothing behind: the database is not connected, the
            // dictionary is shut and no tables are bound.
            EXPECT_FALSE(folder.database->Connected());
            EXPECT_FALSE(folder.database->DictionaryOpen());
            EXPECT_TRUE(folder.database->Tables().empty());
            continue;
        }
        TBTRVDatabase& database = folder.Connect();
        ASSERT_TRUE(database.DictionaryOpen());
        // The FILE.DDF description has Xf$Reserved in every case except when read as dvSSQLv301.
        EXPECT_EQ(database.DictionaryTable(TDDFFile::File)->BTRVFields().FindField("Xf$Reserved") != nullptr,
                  c.read != dvSSQLv301);
        Described d(database, "Rows");
        EXPECT_EQ(d.table.BTRVFields().Count(), 5);
    }
}

TEST(DDFDictionary, LocationsRelativeWithEitherSlashAbsoluteOrWithADrive)
{
    QTemporaryDir elsewhere;
    const QString absolute = elsewhere.path() + "/ABS.BTR";
    const auto at = [](int id, const QString& name, const QString& location, bool createFile = true) {
        QJsonObject table = ConformanceDDFTable(location);
        table["id"] = id;
        table["name"] = name;
        table["createFile"] = createFile;
        return table;
    };
    // the dictionary's files in another letter case, the folder with "\"
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{at(1, "Rows", "DATA\\BACK.BTR"), at(2, "Fore", "DATA/FORE.BTR"),
                                                       at(3, "Abs", absolute), at(4, "Drive", "D:\\CUST.BTR", false),
                                                       at(5, "Share", "\\\\SRV\\X\\CUST.BTR", false)}}});
    // The dictionary files are renamed to other letter cases; Connect must still find them.
    ASSERT_TRUE(QFile::rename(folder.Path("FILE.DDF"), folder.Path("file.ddf")));
    ASSERT_TRUE(QFile::rename(folder.Path("FIELD.DDF"), folder.Path("Field.Ddf")));
    // The folder is given with backslashes and read back with "/".
    folder.database->SetDatabaseName(QString(folder.dir.path()).replace('/', '\\'));
    EXPECT_EQ(folder.database->DatabaseName(), folder.Path());
    TBTRVDatabase& database = folder.Connect();
    ASSERT_TRUE(database.DictionaryOpen());

    struct Case {
        const char* name;
        QString location;
        bool exists;
    };
    for (const Case& c : {Case{"Rows", folder.Path("DATA/BACK.BTR"), true},
                          Case{"Fore", folder.Path("DATA/FORE.BTR"), true}, Case{"Abs", absolute, true},
                          Case{"Drive", "D:/CUST.BTR", false}, Case{"Share", "//SRV/X/CUST.BTR", false}}) {
        SCOPED_TRACE(c.name);
        TBTRVTable table;
        table.SetName("T");
        table.SetDatabase(&database);
        table.SetStructFromDDF(true);
        table.SetTableName(c.name);
        // For a missing file, Open throws, but ReadTableStructure still fills Location with its
        // "\" turned into "/".
        if (!c.exists) {
            EXPECT_THROW(table.Open(), EBTRVException);
            database.ReadTableStructure(table);
            EXPECT_EQ(table.Location(), c.location);
            continue;
        }
        table.Open();
        EXPECT_EQ(table.Location(), c.location);
        // Appending, closing and reopening proves the table really uses the file at that location.
        table.AppendRecord({Variant(1), Variant(QString(c.name))});
        table.Close();
        table.Open();
        EXPECT_EQ(table.FieldByName("Name").AsString(), c.name);
    }

    // without StructFromDDF a TableName is taken in the dictionary's folder
    TBTRVTable plain;
    plain.SetDatabase(&database);
    plain.SetTableName("DATA\\FORE.BTR");
    plain.Open();
    EXPECT_EQ(plain.Location(), folder.Path("DATA/FORE.BTR"));
    // This is the file of "Fore", which holds the one row appended above.
    EXPECT_EQ(plain.RecordCount(), 1);
}

TEST(DDFDictionary, OwnerNameFromEnvironmentOrSettingsAndNeverInTheMessage)
{
    QTemporaryDir appData;
    // Common app data points at an empty folder and the owner variable is cleared, so DDFOwnerName
    // falls back to its 8-character default.
    test::ScopedEnv commonAppData("VORNAL_COMMON_APPDATA", appData.path().toUtf8());
    test::ScopedEnv noOwner("VORNAL_DDF_OWNER", QByteArray());
    const QString defaultOwner = DDFOwnerName();
    EXPECT_EQ(defaultOwner.size(), 8);

    QJsonObject description{{"owner", "Site#42"}, {"tables", QJsonArray{ConformanceDDFTable()}}};
    DDFFolder folder(description);
    try {
        folder.Connect();
        FAIL() << "opened with the wrong owner";
    } catch (const EBTRVException& e) {
        // The failure gives the status, 104, but neither the dictionary's owner name nor the one
        // that was tried.
        EXPECT_FALSE(e.message().contains("Site#42"));
        EXPECT_FALSE(e.message().contains(defaultOwner));
        EXPECT_TRUE(e.message().contains("104")) << e.message().toStdString();
    }
    EXPECT_FALSE(folder.database->Connected());
    EXPECT_FALSE(folder.database->DictionaryOpen());
    EXPECT_TRUE(folder.database->Tables().empty());

    ASSERT_TRUE(QDir(appData.path()).mkpath("VornalDashboard"));
    // The settings file supplies the owner when the environment variable does not. Connect then
    // succeeds, and it is disconnected again for the next step.
    ASSERT_TRUE(WriteIniString(appData.path() + "/VornalDashboard/VornalDashboard.ini", "Settings", "DDFOwner",
                               "Site#42"));
    EXPECT_EQ(DDFOwnerName(), "Site#42");
    EXPECT_TRUE(folder.Connect().DictionaryOpen());
    folder.database->SetConnected(false);

    // The environment variable wins over the settings file, so the wrong owner fails once more.
    test::ScopedEnv envOwner("VORNAL_DDF_OWNER", "Other#1");
    EXPECT_EQ(DDFOwnerName(), "Other#1");
    EXPECT_THROW(folder.Connect(), EBTRVException);
    EXPECT_FALSE(folder.database->Connected());
}

TEST(DDFDictionary, MissingTableAndMissingDictionaryMessages)
{
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{ConformanceDDFTable()}}});
    TBTRVDatabase& database = folder.Connect();
    TBTRVTable table;
    table.SetName("Orders");
    table.SetDatabase(&database);
    table.SetStructFromDDF(true);
    table.SetTableName("Nope");
    try {
        table.Open();
        FAIL() << "opened a table the dictionary lacks";
    } catch (const EBTRVException& e) {
        // Open prefixes the table name and appends the missing name in brackets.
        EXPECT_EQ(e.message(), "Orders: Can't find record for Nope in File.ddf(Nope).");
    }
    try {
        database.ReadTableStructure(table);
        FAIL() << "read a table the dictionary lacks";
    } catch (const Exception& e) {
        // Reading the structure directly throws a plain Exception, not an EBTRVException, and
        // without those additions.
        EXPECT_EQ(dynamic_cast<const EBTRVException*>(&e), nullptr);
        EXPECT_EQ(e.message(), "Can't find record for Nope in File.ddf.");
    }

    // a folder without a dictionary connects, but cannot describe a table
    DDFFolder bare;
    // A folder without dictionary files still connects; only describing a table fails.
    TBTRVDatabase& empty = bare.Connect();
    EXPECT_TRUE(empty.Connected());
    EXPECT_FALSE(empty.HasDictionary());
    table.SetDatabase(&empty);
    table.SetTableName("Rows");
    try {
        table.Open();
        FAIL() << "opened without a dictionary";
    } catch (const EBTRVException& e) {
        EXPECT_EQ(e.message(), "Orders: Can't determine TableName from a database that does not exists(Rows).");
    }
    // a database that is not connected
    database.SetConnected(false);
    table.SetDatabase(&database);
    try {
        table.Open();
        FAIL() << "opened from a closed dictionary";
    } catch (const EBTRVException& e) {
        EXPECT_EQ(e.message(), "Orders: Can't init fields from DDF if database is not assigned(Rows).");
    }
}

TEST(DDFDictionary, EmptyDatabaseNameNeverConnects)
{
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{ConformanceDDFTable()}}});
    TBTRVDatabase& database = folder.Connect();
    ASSERT_TRUE(database.Connected());
    TBTRVTable bound;
    bound.SetDatabase(&database);
    bound.SetStructFromDDF(true);
    bound.SetTableName("Rows");
    bound.Open();

    // An empty name disconnects the database at once, shuts the dictionary and closes the tables
    // bound to it.
    database.SetDatabaseName("");
    EXPECT_EQ(database.DatabaseName(), "");
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(database.DictionaryOpen());
    EXPECT_FALSE(bound.Active());
    // With no name, SetConnected(true) leaves it disconnected.
    database.SetConnected(true);
    EXPECT_FALSE(database.Connected());
    EXPECT_FALSE(database.HasDictionary());
}

TEST(DDFDictionary, ConnectedFalseClosesBoundTablesAndSettingsKeepTheirGuards)
{
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{ConformanceDDFTable()}}});
    TBTRVDatabase& database = folder.Connect();
    {
        TBTRVTable table;
        table.SetDatabase(&database);
        table.SetStructFromDDF(true);
        table.SetTableName("Rows");
        table.Open();
        // Open registers the table in the database's Tables list.
        EXPECT_NE(std::find(database.Tables().begin(), database.Tables().end(), &table), database.Tables().end());
        database.SetClientID(std::uint16_t(database.ClientID() + 100)); // closes the tables, the dictionary reopens
        EXPECT_FALSE(table.Active());
        EXPECT_TRUE(database.DictionaryOpen());
        table.Open();
        EXPECT_EQ(table.RecordCount(), 0);
        database.SetConnected(false);
        EXPECT_FALSE(table.Active());
    }
    // The table left the list when it was destroyed at the end of the block.
    EXPECT_TRUE(database.Tables().empty());

    // tfSingleLock is dropped when tfMultiLock is also given.
    database.SetTransactionFlags(tfSingleLock | tfMultiLock | tfWait);
    EXPECT_EQ(database.TransactionFlags(), TLockFlags(tfMultiLock | tfWait));
    database.SetInTransaction(true);
    struct Guard {
        std::function<void()> set;
        const char* text;
    };
    // Inside a transaction, each of these setters throws. The message is prefixed "Db: " and ends
    // with the database path in brackets.
    for (const Guard& g : {Guard{[&] { database.SetTransactionFlags(0); },
                                 "Cannot set transaction flags when already in transaction"},
                           Guard{[&] { database.SetTransactionType(TTransactionType::ttConcurent); },
                                 "Cannot set transaction type when already in transaction"},
                           Guard{[&] { database.SetClientID(1); }, "Cannot set client ID while transaction is active"}}) {
        try {
            g.set();
            ADD_FAILURE() << "no guard for " << g.text;
        } catch (const EBTRVException& e) {
            EXPECT_EQ(e.message(), QString("Db: ") + g.text + "(" + folder.Path() + ").");
        }
    }
    database.SetInTransaction(false);
}

TEST(DDFDictionary, ConnectedWhileLoadingWaitsForLoaded)
{
    DDFFolder folder(QJsonObject{{"tables", QJsonArray{ConformanceDDFTable()}}});
    TBTRVDatabase& database = *folder.database;
    // While loading, SetConnected(true) is only noted and Loaded performs the connect, using the
    // name set meanwhile.
    database.SetComponentState(csLoading, true);
    database.SetConnected(true);
    database.SetDatabaseName(folder.dir.path()); // while loading: no disconnect, no connect
    EXPECT_FALSE(database.Connected());
    database.SetComponentState(csLoading, false);
    database.Loaded();
    EXPECT_TRUE(database.Connected());
    EXPECT_TRUE(database.DictionaryOpen());
}
