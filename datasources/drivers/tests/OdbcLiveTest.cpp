// The ODBC back end live through Debian's ODBC drivers: MariaDB's and
// PostgreSQL's against the servers of the environment, SQLite's on files the
// tests write, and FreeTDS's against a closed port.
#include "ConnectionMSSQL.h"
#include "DashboardServerSettings.h"
#include "OdbcConnect.h"
#include "OdbcTestSupport.h"
#include "ServerDriverTest.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vornal;
using namespace vornal::test;

namespace {

// Builds numbered lines that mix ASCII, Latin-1, a euro sign and a check mark until the text
// reaches size UTF-16 units. It then cuts the text to exactly size units, so the last line may be
// split part-way, and the round trip must keep it that way.
QString LongText(qsizetype size)
{
    QString text;
    for (qsizetype i = 0; text.size() < size; ++i)
        text += QStringLiteral("line %1 äß€ ✓\n").arg(i);
    return text.left(size);
}

// Every byte value, repeated up to size bytes, as binary values are read.
QString LongBytes(qsizetype size)
{
    QByteArray bytes;
    // Because 7 and 256 share no factor, i * 7 % 256 passes through all 256 byte values before it
    // repeats. For example, i = 0, 1, 2 and 37 give 0, 7, 14 and 3.
    for (qsizetype i = 0; i < size; ++i)
        bytes += char(i * 7 % 256);
    return QString::fromLatin1(bytes);
}

// What each engine calls the column types of the value table.
struct OdbcEngine {
    const char* name;
    // The column list in this engine's types, in the same order as the twelve values of the
    // positional INSERT in ValuesOfEveryKindRoundTrip.
    const char* columns;
    const char* options;    // after the column list
    const char* rowText;    // "row " and the number i as text
    // When true, row 3 is written with 100 four-byte characters instead of 40.
    bool keepsLongVarchar;  // a VARCHAR(40) holds a longer text
};

// utf8mb4 lets MariaDB store four-byte characters, and DATETIME(3) keeps the milliseconds that the
// dt check compares.
constexpr OdbcEngine kMariaDBEngine{"MariaDB",
                                    "id INT NOT NULL PRIMARY KEY, n BIGINT, f DOUBLE, d DECIMAL(12,3), "
                                    "dt DATETIME(3), day DATE, t TIME, s VARCHAR(40), w LONGTEXT, "
                                    "b LONGBLOB, ok BIT(1), v VARBINARY(16)",
                                    " DEFAULT CHARSET utf8mb4", "CONCAT('row ', i)", false};
constexpr OdbcEngine kPostgreSQLEngine{"PostgreSQL",
                                       "id INT NOT NULL PRIMARY KEY, n BIGINT, f DOUBLE PRECISION, d DECIMAL(12,3), "
                                       "dt TIMESTAMP(3), day DATE, t TIME, s VARCHAR(40), w TEXT, b BYTEA, "
                                       "ok BOOLEAN, v BYTEA",
                                       "", "'row ' || i", false};
constexpr OdbcEngine kSQLiteEngine{"SQLite",
                                   "id INTEGER NOT NULL PRIMARY KEY, n BIGINT, f DOUBLE, d DECIMAL(12,3), "
                                   "dt TIMESTAMP, day DATE, t TIME, s VARCHAR(40), w TEXT, b BLOB, "
                                   "ok BOOLEAN, v BLOB",
                                   "", "'row ' || i", true};

// The shared checks, on a connected test connection of either engine.
class OdbcLive : public ::testing::Test {
protected:
    // Call this after Connect. It records the engine that the shared checks read and sets table,
    // which TearDown uses as the sign that there is a table to drop.
    void UseTable(const OdbcEngine& engine)
    {
        this->engine = &engine;
        table = UniqueName("odbc");
        driver.ExecSQL("CREATE TABLE " + table + " (" + engine.columns + ")" + engine.options, {});
    }
    // An empty table means setup stopped before UseTable. Rolling back first keeps the DROP out of
    // any transaction that a failed check left open.
    void TearDown() override
    {
        if (table.isEmpty() || !driver.IsConnected())
            return;
        if (driver.InTransaction())
            driver.Rollback();
        driver.ExecSQL("DROP TABLE " + table, {});
    }
    int Count()
    {
        // The count is aliased n so that the single result row can be read by name.
        auto query = driver.OpenQuery("SELECT count(*) AS n FROM " + table, {});
        query->Open();
        return query->FieldByName("n").AsInteger();
    }

    void ValuesOfEveryKindRoundTrip();
    void ResultsLongerThanABlockAndEmptyOnes();
    void RowsAffectedAndTransactions();
    void CatalogueListsAndTableDataSet();
    void ASecondStatementIsRefused();

    TOdbcTestConnection driver;
    // Null until UseTable runs; every shared check dereferences it.
    const OdbcEngine* engine = nullptr;
    QString table;
};

void OdbcLive::ValuesOfEveryKindRoundTrip()
{
    // 102400 units of text and 102400 bytes, checked only in the SELECT * pass.
    const QString text = LongText(100 * 1024);
    const QString bytes = LongBytes(100 * 1024);
    const TDateTime when = ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 30, 250));
    const TDateTime day = EncodeDate(1999, 12, 31);
    const TDateTime time = EncodeTime(23, 59, 58, 0);
    // Sixteen bytes, the full size of MariaDB's VARBINARY(16) column v, so the value read back
    // fills its column.
    const char zeroAndHighBytes[16] = {0, char(0xff), char(0x80), 'b', 'y', 't', 'e', 's', 0, 1, 2, 3, 4, 5, 6, 7};
    const QString shortBytes = QString::fromLatin1(zeroAndHighBytes, 16);
    TQueryDataSet insert(driver.NewRowSource());
    insert.SetSQL("INSERT INTO " + table + " VALUES (:id, :n, :f, :d, :dt, :day, :t, :s, :w, :b, :ok, :v)");
    insert.ParamByName("id").SetValue(Variant(qint64(1)));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so any trip through
    // floating point would change it.
    insert.ParamByName("n").SetValue(Variant(qint64(9007199254740993)));
    insert.ParamByName("f").SetValue(Variant(-2.5));
    insert.ParamByName("d").SetValue(Variant(QStringLiteral("123456789.125")));
    insert.ParamByName("dt").SetValue(Variant::fromDateTime(when));
    // Declared as a date before its value is set. The time parameter t gets the same kind of value
    // with no declared type.
    insert.ParamByName("day").SetDataType(ftDate);
    insert.ParamByName("day").SetValue(Variant::fromDateTime(day));
    insert.ParamByName("t").SetValue(Variant::fromDateTime(time));
    insert.ParamByName("s").SetValue(Variant::wide(QStringLiteral("wide ünïcödé ✓")));
    insert.ParamByName("w").SetValue(Variant(text));
    // ftBlob makes the Latin-1 string go in as bytes; v gets the same treatment below.
    insert.ParamByName("b").SetDataType(ftBlob);
    insert.ParamByName("b").SetValue(Variant(bytes));
    insert.ParamByName("ok").SetValue(Variant(true));
    insert.ParamByName("v").SetDataType(ftBlob);
    insert.ParamByName("v").SetValue(Variant(shortBytes));
    // ExecQuery returns the number of rows affected, which is 1 for this single-row INSERT.
    EXPECT_EQ(driver.ExecQuery(insert, {}), 1);
    // Row 2 sets only its key, so every other column must read back as null.
    driver.ExecSQL("INSERT INTO " + table + " (id) VALUES (:id)", {{"id", Variant(qint64(2))}});
    // Characters of four UTF-8 bytes (two UTF-16 units) filling the column,
    // or beyond its size where the engine keeps that.
    QString full;
    // Forty of these characters take 160 UTF-8 bytes and 80 UTF-16 units, yet the VARCHAR(40)
    // column must hand them back unchanged.
    for (int i = 0; i < (engine->keepsLongVarchar ? 100 : 40); ++i)
        full += QString::fromUtf8("\U0001F600");
    driver.ExecSQL("INSERT INTO " + table + " (id, s) VALUES (:id, :s)",
                   {{"id", Variant(qint64(3))}, {"s", Variant(full)}});

    // Every column, and the columns of a bounded size alone (fetched in blocks where the driver vouches for sizes).
    for (const QString columns : {"*", "id, n, f, d, dt, day, t, s, ok, v"}) {
        SCOPED_TRACE(columns.toStdString());
        const bool all = columns == "*";
        auto rows = driver.OpenQuery("SELECT " + columns + " FROM " + table + " ORDER BY id", {});
        rows->Open();
        EXPECT_EQ(rows->FieldByName("n").AsLargeInt(), 9007199254740993);
        EXPECT_EQ(rows->FieldByName("f").AsFloat(), -2.5);
        EXPECT_EQ(rows->FieldByName("d").AsString(), "123456789.125");
        EXPECT_EQ(rows->FieldByName("dt").AsDateTime(), when) << "with its milliseconds";
        EXPECT_EQ(rows->FieldByName("day").AsDateTime(), day);
        // The time of day is compared within 1e-9 rather than exactly, unlike dt and day.
        EXPECT_NEAR(rows->FieldByName("t").AsDateTime(), time, 1e-9);
        EXPECT_EQ(rows->FieldByName("s").AsString(), "wide ünïcödé ✓");
        if (all) {
            EXPECT_EQ(rows->FieldByName("w").AsString(), text) << "a 100 KiB text arrives whole";
            EXPECT_EQ(rows->FieldByName("b").AsString(), bytes) << "100 KiB of bytes arrive whole";
        }
        EXPECT_TRUE(rows->FieldByName("ok").AsBoolean());
        EXPECT_EQ(rows->FieldByName("v").AsString(), shortBytes) << "bytes filling their column";
        // Rows come in id order: row 1 holds every value, row 2 only its key, row 3 only the wide
        // text.
        rows->Next();
        // In the bounded pass, w and b are not in the result, so they are skipped.
        for (const char* name : {"n", "f", "d", "dt", "day", "t", "s", "w", "b", "ok", "v"})
            if (all || (name != QLatin1String("w") && name != QLatin1String("b"))) {
                EXPECT_TRUE(rows->FieldByName(name).IsNull()) << name << " is null";
            }
        rows->Next();
        EXPECT_EQ(rows->FieldByName("s").AsString(), full) << "arrives whole";
        rows->Next();
        EXPECT_TRUE(rows->Eof());
    }

    // Each variable type as a filter value.
    const struct {
        const char* column;
        Variant value;
    } filters[] = {{"n", Variant(qint64(9007199254740993))}, {"f", Variant(-2.5)}, {"dt", Variant::fromDateTime(when)},
                   {"s", Variant(QStringLiteral("wide ünïcödé ✓"))}, {"ok", Variant(true)}};
    // Binds one parameter of each variable type in a WHERE clause. Only row 1 can match: row 2's
    // columns are null, and row 3 has only s, whose text differs.
    for (const auto& filter : filters) {
        auto found = driver.OpenQuery(QStringLiteral("SELECT id FROM %1 WHERE %2 = :v").arg(table, filter.column),
                                      {{"v", filter.value}});
        found->Open();
        EXPECT_EQ(Column(*found, "id"), QStringList{"1"}) << filter.column;
    }
}

void OdbcLive::ResultsLongerThanABlockAndEmptyOnes()
{
    // 1500 rows: several blocks, the last one not full (and within MariaDB's
    // limit of recursions); with texts and decimals, and numbers alone.
    for (const bool numbersAlone : {false, true}) {
        SCOPED_TRACE(numbersAlone ? "numbers alone" : "with texts");
        const QString columns = numbersAlone ? QStringLiteral("i * 2 AS twice")
                                             : QStringLiteral("CASE WHEN i % 7 = 0 THEN NULL ELSE %1 END AS s, "
                                                              "i * 0.5 AS half")
                                                   .arg(engine->rowText);
        // d counts k from 0 to 39. Crossing d with itself gives 40 × 40 = 1600 values of a.k * 40
        // + b.k + 1, from 1 to 1600, without recursing deeper than 40. For example, a.k = 37 and
        // b.k = 19 give 1500, the last row kept.
        auto rows = driver.OpenQuery("WITH RECURSIVE d(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM d WHERE k < 39), "
                                     "r(i) AS (SELECT a.k * 40 + b.k + 1 FROM d a, d b) SELECT i, "
                                         + columns + " FROM r WHERE i <= 1500 ORDER BY i",
                                     {});
        rows->Open();
        int count = 0;
        // count starts at 0 and goes up once per row, so row i is the i-th fetched and must carry
        // i itself.
        for (; !rows->Eof(); rows->Next()) {
            const int i = ++count;
            // An ASSERT here stops at the first row out of order instead of reporting every row
            // after it.
            ASSERT_EQ(rows->FieldByName("i").AsInteger(), i);
            if (numbersAlone) {
                EXPECT_EQ(rows->FieldByName("twice").AsInteger(), 2 * i);
                continue;
            }
            // Every seventh row is null (7, 14, … 1498), which gives 214 nulls among the 1500
            // rows.
            EXPECT_EQ(rows->FieldByName("s").IsNull(), i % 7 == 0) << i;
            if (i % 7 != 0) {
                EXPECT_EQ(rows->FieldByName("s").AsString(), QStringLiteral("row %1").arg(i));
            }
            // Halves such as 1499 × 0.5 = 749.5 are exact in binary, so EXPECT_EQ on floats holds.
            EXPECT_EQ(rows->FieldByName("half").AsFloat(), i * 0.5) << i;
        }
        EXPECT_EQ(count, 1500);
    }

    // No id is negative, so the result is empty but must still report its two columns.
    auto none = driver.OpenQuery("SELECT id, s FROM " + table + " WHERE id < 0", {});
    none->Open();
    EXPECT_TRUE(none->Eof());
    EXPECT_EQ(none->FieldCount(), 2);
}

void OdbcLive::RowsAffectedAndTransactions()
{
    for (int id = 1; id <= 3; ++id)
        driver.ExecSQL("INSERT INTO " + table + " (id, n) VALUES (:id, 5)", {{"id", Variant(qint64(id))}});
    // Rows 1 and 2 have ids below 3, so the update reports 2 rows; the DELETE of the missing id 99
    // reports 0.
    EXPECT_EQ(driver.ExecSQL("UPDATE " + table + " SET n = 6 WHERE id < :top", {{"top", Variant(qint64(3))}}), 2);
    EXPECT_EQ(driver.ExecSQL("DELETE FROM " + table + " WHERE id = 99", {}), 0);

    driver.StartTransaction();
    EXPECT_TRUE(driver.InTransaction());
    driver.ExecSQL("DELETE FROM " + table, {});
    driver.Rollback();
    EXPECT_FALSE(driver.InTransaction());
    // The rollback undoes the DELETE of all three rows. The commit that follows makes the removal
    // of row 1 permanent, leaving 2.
    EXPECT_EQ(Count(), 3) << "the rollback brought the rows back";
    driver.StartTransaction();
    driver.ExecSQL("DELETE FROM " + table + " WHERE id = 1", {});
    driver.Commit();
    EXPECT_EQ(Count(), 2);

    driver.StartTransaction();
    driver.ExecSQL("DELETE FROM " + table, {});
    // Disconnecting while a DELETE is still uncommitted. The Count after reconnecting shows that
    // the DELETE did not stay.
    driver.Disconnect();
    EXPECT_FALSE(driver.InTransaction());
    driver.Connect();
    EXPECT_EQ(Count(), 2) << "disconnecting rolled the open transaction back";
}

void OdbcLive::CatalogueListsAndTableDataSet()
{
    const QString view = table + "_v";
    driver.ExecSQL("CREATE VIEW " + view + " AS SELECT id, s FROM " + table, {});
    QStringList tables;
    // The name list must include both the table and the view created just before it.
    driver.GetTableNames(tables);
    EXPECT_TRUE(tables.contains(table));
    EXPECT_TRUE(tables.contains(view));
    QStringList fields;
    driver.GetFieldNames(table, fields);
    // The first three names come back in the order of the CREATE TABLE column list.
    EXPECT_EQ(fields.mid(0, 3), QStringList({"id", "n", "f"}));
    driver.ExecSQL("DROP VIEW " + view, {});

    // The row is appended and posted, then edited and posted again. The second Post has to find
    // the new row again to update it.
    auto data = driver.CreateTableDataSet(table);
    data->Open();
    data->Append();
    data->FieldByName("id").SetValue(Variant(qint64(4)));
    data->FieldByName("s").SetValue(Variant(QStringLiteral("new")));
    data->Post();
    data->Edit();
    data->FieldByName("s").SetValue(Variant(QStringLiteral("changed")));
    data->Post();
    auto check = driver.OpenQuery("SELECT s FROM " + table + " WHERE id = 4", {});
    check->Open();
    EXPECT_EQ(Column(*check, "s"), QStringList{"changed"}) << "found again by its primary key";
}

void OdbcLive::ASecondStatementIsRefused()
{
    // A batch of two statements. Both ExecSQL and OpenQuery must fail with a message, and the
    // later Count shows that the DROP never ran.
    const QString batch = "SELECT 1; DROP TABLE " + table;
    EXPECT_FALSE(ErrorOf([&] { driver.ExecSQL(batch, {}); }).isEmpty());
    EXPECT_FALSE(ErrorOf([&] { driver.OpenQuery(batch, {})->Open(); }).isEmpty());
    EXPECT_NO_THROW(Count()) << "the table is still there";
}

// The checks on a server of the environment through its ODBC driver.
template <class Server> class OdbcOnServer : public OdbcLive {
protected:
    // Returns before connecting when server stays empty or the driver library is not found. table
    // then stays empty, so TearDown drops nothing.
    void Start(const char* library, QString (*connectionString)(const Server&), OdbcTestDialect dialect,
               const OdbcEngine& engine)
    {
        CheckServer(server);
        if (!server || !CheckOdbcDriver(library))
            return;
        driver.Dialect = dialect;
        driver.ConnectionString = connectionString(*server);
        driver.Connect();
        UseTable(engine);
    }
    std::optional<Server> server;
};

class OdbcMariaDB : public OdbcOnServer<MySqlServer> {
protected:
    void SetUp() override { Start("libmaodbc.so", MariaDBOdbcString, OdbcTestDialect::MariaDB, kMariaDBEngine); }
};

TEST_F(OdbcMariaDB, ValuesOfEveryKindRoundTrip)
{
    ValuesOfEveryKindRoundTrip();
}

TEST_F(OdbcMariaDB, ResultsLongerThanABlockAndEmptyOnes)
{
    ResultsLongerThanABlockAndEmptyOnes();
}

TEST_F(OdbcMariaDB, RowsAffectedAndTransactions)
{
    RowsAffectedAndTransactions();
}

TEST_F(OdbcMariaDB, CatalogueListsAndTableDataSet)
{
    CatalogueListsAndTableDataSet();
}

TEST_F(OdbcMariaDB, ASecondStatementIsRefused)
{
    ASecondStatementIsRefused();
}

TEST_F(OdbcMariaDB, BadInputGivesTheDriversMessageAndLeavesItDisconnected)
{
    TOdbcTestConnection other;
    // A copy of the working login with a changed password. The second attempt instead points at a
    // host under the reserved .invalid domain, whose name cannot resolve.
    MySqlServer wrong = *server;
    wrong.password += "-wrong";
    other.ConnectionString = MariaDBOdbcString(wrong);
    EXPECT_TRUE(ErrorOf([&] { other.Connect(); }).contains("Access denied"));
    EXPECT_FALSE(other.IsConnected());
    wrong = *server;
    wrong.host = "no-such-host.invalid";
    other.ConnectionString = MariaDBOdbcString(wrong);
    EXPECT_FALSE(ErrorOf([&] { other.Connect(); }).isEmpty());
    EXPECT_FALSE(other.IsConnected());

    // An error on the missing table must pass on the server's own text, and the Count after it
    // shows the connection still works.
    const QString missing = ErrorOf([&] { driver.OpenQuery("SELECT * FROM " + table + "_missing", {})->Open(); });
    EXPECT_TRUE(missing.contains("doesn't exist")) << missing.toStdString();
    EXPECT_EQ(Count(), 0);
}

TEST_F(OdbcMariaDB, APasswordWithSemicolonAndBraceIsOneValue)
{
    // This login has to exist on the server already; without the variable, the test is skipped.
    const QString user = qEnvironmentVariable("VORNAL_MYSQL_BRACES_USER");
    if (user.isEmpty())
        GTEST_SKIP() << "the servers were started without the login of VORNAL_MYSQL_BRACES_USER";
    MySqlServer braces = *server;
    braces.user = user;
    // Braces end a value in an ODBC connection string, and a semicolon ends a bare one. Connecting
    // shows the whole password still reached the server as one value.
    braces.password = "a;b}c";
    TOdbcTestConnection other;
    other.ConnectionString = MariaDBOdbcString(braces);
    ASSERT_NO_THROW(other.Connect()) << other.ConnectionString.toStdString();
    auto who = other.OpenQuery("SELECT CURRENT_USER() AS u", {});
    who->Open();
    // CURRENT_USER() returns the user followed by its host part, so only the start is compared.
    EXPECT_TRUE(who->FieldByName("u").AsString().startsWith(user));
}

// The values and results through psqlODBC; names quoted as SQLite's are.
class OdbcPostgreSQL : public OdbcOnServer<PgServer> {
protected:
    void SetUp() override { Start("psqlodbcw.so", PostgreSQLOdbcString, OdbcTestDialect::SQLite, kPostgreSQLEngine); }
};

TEST_F(OdbcPostgreSQL, ValuesOfEveryKindRoundTrip)
{
    ValuesOfEveryKindRoundTrip();
}

TEST_F(OdbcPostgreSQL, ResultsLongerThanABlockAndEmptyOnes)
{
    ResultsLongerThanABlockAndEmptyOnes();
}

class OdbcSQLite : public OdbcLive {
protected:
    void SetUp() override
    {
        if (!CheckOdbcDriver("libsqlite3odbc.so"))
            return;
        CreateDatabaseFile(folder.path() + "/live.db", "");
        driver.Dialect = OdbcTestDialect::SQLite;
        driver.ConnectionString = SQLiteOdbcString(folder.path() + "/live.db");
        driver.Connect();
        UseTable(kSQLiteEngine);
    }
    QTemporaryDir folder;
};

TEST_F(OdbcSQLite, ValuesOfEveryKindRoundTrip)
{
    ValuesOfEveryKindRoundTrip();
}

TEST_F(OdbcSQLite, ResultsLongerThanABlockAndEmptyOnes)
{
    ResultsLongerThanABlockAndEmptyOnes();
}

TEST_F(OdbcSQLite, RowsAffectedAndTransactions)
{
    RowsAffectedAndTransactions();
}

TEST_F(OdbcSQLite, CatalogueListsAndTableDataSet)
{
    CatalogueListsAndTableDataSet();
}

TEST_F(OdbcSQLite, ASecondStatementIsRefused)
{
    ASecondStatementIsRefused();
}

TEST_F(OdbcSQLite, DriverAndDataSourceListsComeFromTheIniFiles)
{
    // Both lists come from the ini files that UseTestOdbcIni installs, which name the four drivers
    // and no data source.
    const QStringList drivers = Odbc().Drivers();
    for (const QString& name : {kMariaDBOdbc, kSQLiteOdbc, kFreeTdsOdbc, kUnloadableOdbc})
        EXPECT_TRUE(drivers.contains(name)) << name.toStdString();
    EXPECT_TRUE(Odbc().DataSources().isEmpty());
}

// The SQL Server driver's messages through the real unixODBC.
TEST(OdbcMissingDriver, UnknownAndUnloadableDriversAreToldApart)
{
    // UseTestOdbcIni is called first, so driver lookups read the test ini files rather than the
    // system ones.
    UseTestOdbcIni();
    TConnectionMSSQL driver;
    driver.Server = "127.0.0.1";
    driver.Password.Save = true;
    {
        // Each ScopedEnv sets the variable only until the end of its block, so the two driver
        // names do not leak into later Connect calls.
        ScopedEnv name("VORNAL_MSSQL_ODBC_DRIVER", "No Such Driver");
        EXPECT_EQ(ErrorOf([&] { driver.Connect(); }),
                  "The ODBC driver \"No Such Driver\" for SQL Server is not installed. Install FreeTDS's ODBC driver "
                  "(Debian package tdsodbc) or name the installed one in MSSQLOdbcDriver.");
    }
    {
        ScopedEnv name("VORNAL_MSSQL_ODBC_DRIVER", kUnloadableOdbc.toUtf8());
        const QString message = ErrorOf([&] { driver.Connect(); });
        EXPECT_TRUE(message.startsWith("The ODBC driver \"Unloadable Test\" cannot be loaded: ")) << message.toStdString();
        EXPECT_TRUE(message.contains("libnone.so")) << "unixODBC's own text follows";
    }
    // A DSN that no ini file defines gets its own message, apart from the two driver cases.
    EXPECT_EQ(ErrorOf([] { ConnectOdbcString("DSN=NoSuchSource"); }),
              "ODBC data source or driver \"NoSuchSource\" is not defined.");
    EXPECT_FALSE(driver.IsConnected());
}

TEST(OdbcFreeTds, AClosedPortGivesFreeTdsOwnMessage)
{
    if (!CheckOdbcDriver("libtdsodbc.so"))
        return;
    UseTestOdbcIni();
    // A loopback port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    const int port = ntohs(address.sin_port);
    ScopedEnv name("VORNAL_MSSQL_ODBC_DRIVER", kFreeTdsOdbc.toUtf8());
    TConnectionMSSQL driver;
    // The server is given as host and port joined by a comma, so FreeTDS dials the closed port.
    driver.Server = QStringLiteral("127.0.0.1,%1").arg(port);
    driver.UserName = "sa";
    driver.Password.Plain = "x";
    driver.Password.Save = true;
    const QString message = ErrorOf([&] { driver.Connect(); });
    // The error text must carry the FreeTDS driver's own prefix.
    EXPECT_TRUE(message.contains("[FreeTDS]")) << message.toStdString();
    EXPECT_FALSE(driver.IsConnected());
}

} // namespace
