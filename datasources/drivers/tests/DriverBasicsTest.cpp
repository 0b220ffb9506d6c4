// What the drivers do without a database: registration, the SQL drivers'
// class descriptions and capabilities, the login prompt, the MySQL parameter
// scan and SQLite's column types and date texts.
#include "ConnectionIB.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMySQL.h"
#include "ConnectionOracle2.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DriverTestSupport.h"
#include "MySQLDialect.h"
#include "RegConnections.h"
#include "SQLiteValues.h"
#include "SqlRowSource.h"

using namespace vornal;
using namespace vornal::test;

namespace {

// RegisterConnections runs twice, yet MySQL is listed only once, so registering again must not add
// duplicates. The file drivers come first, and the base class TCustomConnectionADO is never
// listed.
TEST(RegisterConnections, RegistersTheDriversInTheirFixedOrder)
{
    RegisterConnections();
    RegisterConnections();
    const QStringList registered = RegisteredConnections();
    EXPECT_EQ(registered.count("TConnectionMySQL"), 1);
    EXPECT_EQ(registered.mid(0, 4),
              QStringList({"TConnectionMDBXLS", "TConnectionADO", "TConnectionBDE", "TConnectionTXT"}));
    // The four server drivers from TConnectionABS on must sit together in this order, wherever
    // that block starts in the list.
    EXPECT_EQ(registered.mid(registered.indexOf("TConnectionABS"), 4),
              QStringList({"TConnectionABS", "TConnectionMSSQL", "TConnectionPSQL", "TConnectionOracle"}));
    EXPECT_EQ(GetConnectionDriverName("TConnectionMDBXLS"), "Excel and Access files");
    EXPECT_EQ(GetConnectionDriverName("TConnectionADO"), "ADO");
    EXPECT_FALSE(registered.contains("TCustomConnectionADO"));
    EXPECT_LT(registered.indexOf("TConnectionMySQL"), registered.indexOf("TConnectionSQLite"));
    EXPECT_EQ(GetConnectionDriverName("TConnectionMySQL"), "MySQL");
    EXPECT_EQ(GetConnectionDriverName("TConnectionSQLite"), "SQLite");
    // Lookup by class name ignores letter case: the all-lowercase name still yields a
    // TConnectionSQLite.
    std::unique_ptr<TConnection> driver = CreateConnection("tconnectionsqlite");
    EXPECT_TRUE(dynamic_cast<TConnectionSQLite*>(driver.get()));
    // A newly created MySQL driver already holds port 3306 before anything is set.
    EXPECT_EQ(static_cast<TConnectionMySQL&>(*CreateConnection("TConnectionMySQL")).Port, 3306);
}

// The component system sees each SQL driver as a direct descendant of
// TConnection with only its own settings; each offers queries, tables and
// transactions, and only some a table script or importing.
TEST(SqlDrivers, DescribeThemselvesAndTheirCapabilitiesBeforeConnecting)
{
    // Registration lets CreateConnection find each class below by its name.
    RegisterConnections();
    // Every driver's property list starts with TConnection's own two, Coded and SQL, and then adds
    // its own.
    const QStringList base = {"Coded", "SQL"};
    const QStringList login = {"UserName", "Password", "SavePassword"};
    // Each row gives a driver's own properties in declared order, and whether a table script and
    // importing are expected.
    const struct {
        const char* className;
        QStringList properties; // after TConnection's own
        bool tableScript;
        bool imports;
    } cases[] = {
        {"TConnectionMySQL", QStringList{"Host", "Port"} + login + QStringList{"DatabaseName"}, true, true},
        {"TConnectionPostgre", QStringList{"Server", "Port"} + login + QStringList{"Database", "Schema"}, true, true},
        {"TConnectionSQLite", {"DatabaseName", "Encoding"}, false, true},
        {"TConnectionIB", QStringList{"DatabaseName"} + login, true, false},
        {"TConnectionMSSQL", QStringList{"Server", "Authentication", "Database"} + login, true, true},
        {"TConnectionOracle", QStringList{"Server"} + login, true, false},
    };
    // The connected fake supplies a query data set owned by another connection, so each driver can
    // be checked for refusing it.
    TConnectionFake other;
    other.Connect();
    const std::unique_ptr<TQueryDataSet> foreign = other.OpenQuery("SELECT 1", {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        const std::unique_ptr<TConnection> driver = CreateConnection(c.className);
        const TClassInfo& info = driver->ClassInfo();
        EXPECT_EQ(info.name, c.className);
        // The parent is TConnection's own class record, so no other class stands between the
        // driver and TConnection.
        EXPECT_EQ(info.parent, &TConnection::StaticClassInfo());
        EXPECT_TRUE(driver->InheritsFrom(TConnection::StaticClassInfo()));
        QStringList names;
        for (const auto& property : info.properties)
            names << property->name;
        // QStringList equality compares element by element, so the order of the properties counts
        // as well as their names.
        EXPECT_EQ(names, base + c.properties);

        EXPECT_TRUE(driver->SupportsQueries());
        EXPECT_TRUE(driver->SupportsTables());
        // Every driver in the table must report ExtraCapability as true.
        EXPECT_TRUE(driver->ExtraCapability());
        EXPECT_TRUE(driver->SupportsTransactions());
        EXPECT_EQ(driver->SupportsTableScript(), c.tableScript);

        // A foreign query is refused with the ownership message, even though the driver was never
        // connected.
        EXPECT_EQ(ErrorOf([&] { driver->ExecQuery(*foreign, {}); }), "The query does not belong to this connection.");
        const QString importError = ErrorOf([&] { driver->ImportTable(*foreign, "t", "", "", ""); });
        // Only the exact "Importing not supported." text counts as a refusal. A driver that
        // imports may still fail here with another message, since none is connected; the text is
        // printed if the check fails.
        EXPECT_EQ(importError == "Importing not supported.", !c.imports) << importError.toStdString();
    }
}

TEST(LoginPrompt, RefusesAtOnceUntilOneIsInstalled)
{
    QString user = "sa";
    QString password = "typed";
    // With no prompt installed, a login request throws with a message that names the database, and
    // nothing is asked.
    EXPECT_EQ(ErrorOf([&] { ShowLoginPrompt("sales", user, password, true, true); }),
              "Password of database sales is not saved in the project.");
    EXPECT_EQ(password, "typed");

    // The scripted prompt records every call and replies with the pair in answer.
    TScriptedLoginPrompt prompt;
    prompt.answer = std::pair(QString("admin"), QString("pw"));
    {
        // The prompt stays installed only for this block; once the block ends, requests are
        // refused again.
        TInstalledLoginPrompt installed(prompt);
        EXPECT_TRUE(ShowLoginPrompt("sales", user, password, false, true));
        EXPECT_EQ(user, "admin");
        EXPECT_EQ(password, "pw");
        ASSERT_EQ(prompt.calls.size(), 1u);
        // The false passed as userNameEnabled reaches the prompt unchanged, and the prompt sees
        // the password typed so far.
        EXPECT_FALSE(prompt.calls[0].userNameEnabled);
        EXPECT_EQ(prompt.calls[0].password, "typed");
    }
    EXPECT_THROW(ShowLoginPrompt("sales", user, password, true, true), Exception) << "back to refusing";
}

TEST(MySQLParamScan, FindsReferencesWhereTheServerReadsThem)
{
    // Names come back in order, and repeats are kept. A name hidden in any of these is not found:
    // a quoted string with backslash or doubled-quote escapes, a backtick name, a # or -- comment,
    // a block comment, or an unclosed string. Neither "--:yes" with no blank after the dashes nor
    // a quoted name like :"spaced name" hides its parameter. The cast in x::text gives no
    // parameter.
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"SELECT :a, :a FROM t WHERE b = :b_2", {"a", "a", "b_2"}},
        {"SELECT 'it\\'s :no', \"say \\\" :no\" FROM t", {}},
        {"SELECT 'it''s :no', `odd``:no` FROM t WHERE x = :yes", {"yes"}},
        {"SELECT 1 # :no\nFROM t WHERE x = :yes", {"yes"}},
        {"SELECT 1 -- :no\nFROM t WHERE x = :yes", {"yes"}},
        {"SELECT 1--:yes", {"yes"}},
        {"SELECT /* :no */ x::text, :\"spaced name\" FROM t", {"spaced name"}},
        {"SELECT 'open :no", {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        for (const TSqlParamRef& ref : FindMySQLParams(c.sql))
            names << ref.name;
        EXPECT_EQ(names, c.names) << c.sql;
    }
    const QString sql = "SELECT :a, ':b', :\"c d\"";
    // Each found reference, the quoted-name form included, becomes ?, and the literal ':b' is kept
    // as it is.
    EXPECT_EQ(PositionalPlaceholders(sql, FindMySQLParams(sql)), "SELECT ?, ':b', ?");

    TConnectionMySQL driver;
    // SqlParamNames on a MySQL driver follows the same scan, so the escaped quote keeps :no inside
    // the literal, and both :a references are returned.
    EXPECT_EQ(SqlParamNames(driver, "SELECT :a FROM t WHERE s = 'x\\':no' AND b = :a"), (QStringList{"a", "a"}));
}

TEST(SQLiteValues, DeclaredTypesGiveFieldTypes)
{
    // Matching is on the first word of the declared type, in any letter case. INTEGER gives
    // ftLargeint but int gives ftInteger, and DATES matches nothing. Size is the length for
    // character types and the second number for DECIMAL: DECIMAL(10,2) gives 2. An empty or
    // unknown type gives ftUnknown.
    const struct {
        const char* declared;
        TFieldType type;
        int size;
    } cases[] = {
        {"INTEGER", ftLargeint, 0},    {"int", ftInteger, 0},         {"SMALLINT", ftSmallint, 0},
        {"BIGINT", ftLargeint, 0},     {"VARCHAR(40)", ftString, 40}, {"nvarchar (12)", ftString, 12},
        {"TEXT", ftString, 0},         {"CLOB", ftString, 0},         {"REAL", ftFloat, 0},
        {"DOUBLE PRECISION", ftFloat, 0}, {"DECIMAL(10,2)", ftFMTBcd, 2}, {"NUMERIC", ftFMTBcd, 0},
        {"DATE", ftDate, 0},           {"DATETIME", ftDateTime, 0},   {"TIMESTAMP", ftDateTime, 0},
        {"TIME", ftTime, 0},           {"BOOLEAN", ftBoolean, 0},     {"BLOB", ftBlob, 0},
        {"MONEY", ftCurrency, 0},      {"", ftUnknown, 0},            {"JSON", ftUnknown, 0},
        // The first word ends at a blank or "(".
        {"timestamp(3)", ftDateTime, 0}, {"time\twith time zone", ftTime, 0}, {"DATES", ftUnknown, 0},
    };
    for (const auto& c : cases) {
        const TSQLiteColumnType type = SQLiteDeclaredType(c.declared);
        EXPECT_EQ(type.type, c.type) << c.declared;
        EXPECT_EQ(type.size, c.size) << c.declared;
    }
}

TEST(SQLiteValues, DateTextsReadAndWriteInIsoForm)
{
    const TDateTime day = EncodeDate(2020, 1, 15);
    // Accepted: a date, a date with minutes, a T form with fractions and Z, and a time alone.
    // Rejected: a day that does not exist, a one-digit month or hour, and hour 25.
    const struct {
        const char* text;
        std::optional<TDateTime> value;
    } cases[] = {
        {"2020-01-15", day},
        {"2020-01-15 08:30", ComposeDateTime(day, EncodeTime(8, 30, 0, 0))},
        {"2020-01-15T08:30:05.5Z", ComposeDateTime(day, EncodeTime(8, 30, 5, 500))},
        {"08:30", EncodeTime(8, 30, 0, 0)},
        {"23:59:59.999", EncodeTime(23, 59, 59, 999)},
        {"2020-02-30", std::nullopt},
        {"2020-1-15", std::nullopt},
        {"25:00", std::nullopt},
        {"2020-01-15 8:30", std::nullopt},
        {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        // The value is compared only when parsing succeeds.
        TDateTime value = -1;
        EXPECT_EQ(ParseSQLiteDateTime(c.text, value), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_DOUBLE_EQ(value, *c.value) << c.text;
        }
    }
    // Numbers: Julian days within the years 1 to 9999, else Unix seconds.
    const struct {
        // 2458863.5 is the Julian day of midnight, 2020-01-15, and 1579046400 is that same moment
        // in Unix seconds. 1721425.4 falls just before year 1, so it counts as seconds: 19 days
        // plus 79825.4 s after 1970-01-01. In the same way, 5373484.5 lies past 9999 and becomes
        // 62 days plus 16684.5 s.
        double number;
        TDateTime value;
    } numbers[] = {
        {2458863.5, day},
        {2458864, day + 0.5},
        {1579046400, day},
        {1579046400.5, day + 0.5 / 86400},
        {0, EncodeDate(1970, 1, 1)},
        {-86400, EncodeDate(1969, 12, 31)},
        {1721425.5, EncodeDate(1, 1, 1)},
        {1721425.4, EncodeDate(1970, 1, 20) + 79825.4 / 86400},
        {5373483.5, EncodeDate(9999, 12, 31)},
        {5373484.5, EncodeDate(1970, 3, 4) + 16684.5 / 86400},
    };
    // A tolerance of 1e-9 days is under 0.1 ms.
    for (const auto& n : numbers)
        EXPECT_NEAR(SQLiteNumberToDateTime(n.number), n.value, 1e-9) << n.number;

    const TDateTime morning = EncodeTime(8, 30, 0, 0);
    // With no type given, a whole day writes only the date, and a value with no date part writes
    // only the time. Milliseconds show only when they are not zero.
    EXPECT_EQ(SQLiteDateTimeText(day), "2020-01-15");
    EXPECT_EQ(SQLiteDateTimeText(morning), "08:30:00");
    EXPECT_EQ(SQLiteDateTimeText(ComposeDateTime(day, EncodeTime(8, 30, 0, 5))), "2020-01-15 08:30:00.005");
    // ftTimeStamp always writes the time, but ftDateTime at midnight still writes only the date.
    // ftDate drops the time, and ftTime at 0 writes midnight.
    EXPECT_EQ(SQLiteDateTimeText(day, ftTimeStamp), "2020-01-15 00:00:00");
    EXPECT_EQ(SQLiteDateTimeText(day, ftDateTime), "2020-01-15") << "what any date gives a parameter";
    EXPECT_EQ(SQLiteDateTimeText(ComposeDateTime(day, morning), ftDate), "2020-01-15");
    EXPECT_EQ(SQLiteDateTimeText(0, ftTime), "00:00:00");
}

TEST(DriverTexts, PreviewsQuoteTheTableNameForTheDialect)
{
    // A quote character inside the name is doubled, and the preview is limited to 100 rows.
    EXPECT_EQ(TConnectionMySQL().GetPreviewSQL("my`table"), "SELECT * FROM `my``table` LIMIT 100");
    EXPECT_EQ(TConnectionSQLite().GetPreviewSQL("say \"hi\""), "SELECT * FROM \"say \"\"hi\"\"\" LIMIT 100");
    // A table script and an opened query both need a connection first.
    EXPECT_EQ(ErrorOf([] { TConnectionMySQL().GetTableScript("t"); }), "Not connected.");
    EXPECT_EQ(ErrorOf([] {
                  TConnectionMySQL idle;
                  idle.OpenQuery("SELECT 1", {})->Open();
              }),
              "Not connected.");
}

} // namespace
