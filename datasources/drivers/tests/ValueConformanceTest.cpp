// Every shipped SQL driver class, and each live ODBC driver under the ODBC
// classes, reads a table of many rows holding each column type its database
// has (floats of both widths, decimals at their extremes, unsigned 64-bit
// integers, dates and times at their edges, texts, bytes, a null in each
// column): every value of every row, past the first fetch block.
#include "ConnectionADO.h"
#include "ConnectionIB.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMySQL.h"
#include "ConnectionOracle2.h"
#include "ConnectionPSQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DecimalText.h"
#include "DriverTestSupport.h"
#include "FieldKinds.h"
#include "Format.h"
#include "OdbcTestSupport.h"

#include <QDate>
#include <QTemporaryDir>

#include <cmath>

using namespace vornal;
using namespace vornal::test;

namespace {

// Enough rows that every read runs past the first fetch block; the null rows of ValuesOf repeat
// every 50 rows, so 1300 rows hold 26 rounds of them.
constexpr int kRows = 1300;

// What a database calls each column type, and how it writes a bytes literal.
struct Engine {
    // Column type for the single-precision float column f32.
    const char* f32;
    // Column type for the double column f64.
    const char* f64;
    // Column type for the decimal column num; its scale must hold the four fraction digits of the
    // ordinary rows' values.
    const char* dec;
    // ValuesOf reads entries 0 and 1 for rows 1 and 2, so the list needs at least two entries.
    QStringList decimalEdges; // the largest magnitudes its decimal column holds
    // When null, CreateTable, InsertValues and the test's column list all leave the u64 column
    // out.
    const char* u64;          // null: the database has no unsigned integers
    const char* date;
    const char* stamp;
    const char* text;
    const char* bytes;
    // Turns a row's bytes into the SQL literal written into INSERT.
    QString (*bytesLiteral)(const QByteArray& bytes);
    // True: CreateTable sends 100 rows in each INSERT; false: one row per INSERT.
    bool multiRowInsert;
    // SQLite: a REAL holds a double, which its ODBC driver reads in 15 digits.
    bool realIsDouble = false;
    // The double nearest zero that its SQL reads exactly (Firebird scales a
    // literal by powers of ten in doubles).
    const char* tinyDouble = "-2.2250738585072014e-308";
};

// For example, the bytes 00 ff give X'00ff'.
QString HexLiteral(const QByteArray& bytes)
{
    // toHex writes lowercase digits, two for each byte.
    return "X'" + QString::fromLatin1(bytes.toHex()) + "'";
}

// For example, the bytes 00 ff give '\x00ff'::bytea.
QString ByteaLiteral(const QByteArray& bytes)
{
    return "'\\x" + QString::fromLatin1(bytes.toHex()) + "'::bytea";
}

// 28 integer digits and 10 fraction digits, which fill DECIMAL(38,10);
// FormattedDecimalsRoundTheirDigits compares an engine's edges with this list to choose its
// engines.
const QStringList kWideDecimals{"9999999999999999999999999999.9999999999", "-9999999999999999999999999999.9999999999"};

// Uses the default realIsDouble and tinyDouble, and is the only engine here with an unsigned
// 64-bit column.
const Engine kMariaDB{"FLOAT",        "DOUBLE",      "DECIMAL(38,10)", kWideDecimals, "BIGINT UNSIGNED", "DATE",
                      "DATETIME(3)",  "VARCHAR(40) CHARACTER SET utf8mb4", "VARBINARY(16)",  HexLiteral,    true};
// A null u64, so PostgreSQL tables get no u64 column.
const Engine kPostgreSQL{"REAL",         "DOUBLE PRECISION", "NUMERIC(38,10)", kWideDecimals, nullptr, "DATE",
                         "TIMESTAMP(3)", "VARCHAR(40)",      "BYTEA",          ByteaLiteral,  true};
// multiRowInsert is false, so its 1300 rows take 1300 INSERT statements; the edges fill
// DECIMAL(18,4) with 14 integer and 4 fraction digits.
const Engine kFirebird{"FLOAT",
                       "DOUBLE PRECISION",
                       "DECIMAL(18,4)",
                       {"99999999999999.9999", "-99999999999999.9999"},
                       nullptr,
                       "DATE",
                       "TIMESTAMP",
                       "VARCHAR(40) CHARACTER SET UTF8",
                       "BLOB SUB_TYPE BINARY",
                       HexLiteral,
                       false,
                       false,
                       "-0.0000152587890625"};
// SQLite keeps a decimal as a double: its edges are the digits a double holds.
const Engine kSQLite{"REAL",      "DOUBLE",      "DECIMAL(18,4)", {"99999999999.9999", "-99999999999.9999"},
                     nullptr,     "DATE",        "TIMESTAMP",     "VARCHAR(40)",
                     "BLOB",      HexLiteral,    true,             true,
                     "-2.2250738585072e-308"};

// The values of row i (from 1): the edges on the first rows, a null in each
// column on a row of its own, ordinary values elsewhere.
struct RowValues {
    // nullopt stands for SQL NULL, both in the INSERT and in what the read must return.
    std::optional<QString> f32, f64, dec, u64, date, stamp, text;
    std::optional<QByteArray> bytes;
};

// The order must match the texts array in ValuesOf; kBytes is 7, the index of the only column held
// as bytes.
enum Column { kF32, kF64, kDec, kU64, kDate, kStamp, kText, kBytes, kColumns };

// Deterministic: CreateTable calls it to insert and ExpectEveryValue calls it again to know what
// to expect, so no expected values are stored.
RowValues ValuesOf(const Engine& engine, int i)
{
    RowValues v;
    // Odd rows get a minus sign on f32 and num only: row 3 gives "-3.5", row 4 gives "4.5".
    const QString sign = i % 2 ? "-" : "";
    v.f32 = i == 1 ? "3.4028233e38" : i == 2 ? "-1.1754944e-38" : sign + QString::number(i) + ".5";
    // With realIsDouble the largest double is written in 15 significant digits, the digits
    // SQLite's ODBC driver reads.
    const char* huge = engine.realIsDouble ? "1.79769313486231e308" : "1.7976931348623157e308";
    v.f64 = i == 1 ? huge : i == 2 ? engine.tinyDouble : QString::number(i) + ".125";
    // Rows 1 and 2 take the engine's two decimal edges; row 5 gives "-5.0125".
    v.dec = i <= 2 ? engine.decimalEdges[i - 1] : sign + QString::number(i) + ".0125";
    // From row 3 on the value is past the signed 64-bit maximum: row 3 gives 9223372036854775810.
    v.u64 = i == 1 ? "18446744073709551615" : i == 2 ? "0" : QString::number(9223372036854775807ULL + quint64(i));
    // Row 3 gives 2000-01-04.
    v.date = i == 1 ? "0001-01-01" : i == 2 ? "9999-12-31" : QDate(2000, 1, 1).addDays(i).toString(Qt::ISODate);
    // Each row moves 61 seconds per row number: row 3 adds 183 seconds and gives 2001-02-03
    // 04:08:09.789.
    v.stamp = i == 1   ? "1000-01-01 00:00:00.000"
        : i == 2       ? "9999-12-31 23:59:59.999"
                       : QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6, 789)).addSecs(i * 61).toString("yyyy-MM-dd HH:mm:ss.zzz");
    // The non-ASCII letters and the single quote make the INSERT depend on Quoted doubling the
    // quote.
    v.text = QStringLiteral("row %1 äß€ ✓ '").arg(i);
    // Four fixed bytes, then the low byte of the row number, so row 256 ends in a zero byte.
    v.bytes = QByteArray::fromHex("00ff1b27") + char(i & 0xff);
    // A null in each column, on rows past the edges.
    const int nullColumn = i % 50 - 11;
    // Indexed by Column, so its order must follow the enum; bytes is not here because its optional
    // holds a QByteArray.
    std::optional<QString>* texts[] = {&v.f32, &v.f64, &v.dec, &v.u64, &v.date, &v.stamp, &v.text};
    if (nullColumn >= 0 && nullColumn < kBytes)
        texts[nullColumn]->reset();
    if (nullColumn == kBytes)
        v.bytes.reset();
    return v;
}

// Doubles each quote inside: it's becomes 'it''s'.
QString Quoted(const QString& text)
{
    // The copy keeps replace from changing the caller's text.
    return "'" + QString(text).replace("'", "''") + "'";
}

// The order of values must match the columns of CreateTable: id, f32, f64, num, u64 when the
// engine has it, dat, stamp, txt, bin.
QString InsertValues(const Engine& engine, int i)
{
    const RowValues v = ValuesOf(engine, i);
    const auto literal = [](const std::optional<QString>& text, bool quoted) {
        // Numbers go in unquoted, dates, times and texts quoted, and a missing value as NULL.
        return !text ? QStringLiteral("NULL") : quoted ? Quoted(*text) : *text;
    };
    QStringList values{QString::number(i), literal(v.f32, false), literal(v.f64, false), literal(v.dec, false)};
    if (engine.u64)
        values << literal(v.u64, false);
    values << literal(v.date, true) << literal(v.stamp, true) << literal(v.text, true) << (v.bytes ? engine.bytesLiteral(*v.bytes) : "NULL");
    return "(" + values.join(", ") + ")";
}

// A date alone is 10 characters and is padded to midnight, so dates and timestamps both parse with
// one format.
TDateTime DateTimeOf(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text.size() == 10 ? text + " 00:00:00.000" : text, "yyyy-MM-dd HH:mm:ss.zzz");
    return ComposeDateTime(EncodeDate(t.date().year(), t.date().month(), t.date().day()),
                           EncodeTime(t.time().hour(), t.time().minute(), t.time().second(), t.time().msec()));
}

// A connected driver of a route, and what it needs kept alive.
struct Session {
    // Declared before driver, so it is destroyed after the driver that uses it.
    std::unique_ptr<TOdbcRedirect> redirect;
    std::unique_ptr<TConnection> driver;
};

// One row of the parameterized suite: name becomes the test's name, engine picks the table layout
// and expected values.
struct Route {
    std::string name;
    const Engine* engine;
    // A connected driver; none when the server or the ODBC driver is missing (the test is skipped).
    std::function<std::optional<Session>()> open;
};

// CheckServer leaves the optional empty when no server is found, and the route returns nothing so
// SetUp skips the test.
template <class Driver, class Server>
std::optional<Session> Native(const std::function<void(Driver&, const Server&)>& use)
{
    std::optional<Server> server;
    CheckServer(server);
    if (!server)
        return std::nullopt;
    auto driver = std::make_unique<Driver>();
    // Configures the driver from the server's settings before it connects.
    use(*driver, *server);
    driver->Connect();
    return Session{nullptr, std::move(driver)};
}

// The connection string of a live ODBC driver; none when it is missing.
using OdbcString = std::function<std::optional<QString>()>;

// Nothing is returned unless both the MariaDB server and its ODBC library are found.
std::optional<QString> MariaDBString()
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return std::nullopt;
    UseTestOdbcIni();
    return MariaDBOdbcString(*server);
}

// Returns a function so that the server and library checks run only when a route opens, not when
// Routes() builds the list.
OdbcString PostgreSQLString(const QString& driver, const char* library)
{
    return [driver, library]() -> std::optional<QString> {
        std::optional<PgServer> server;
        CheckServer(server);
        if (!server || !CheckOdbcDriver(library))
            return std::nullopt;
        UseTestOdbcIni();
        return PostgreSQLOdbcString(*server, driver);
    };
}

// The static directory lives until the program ends, so every call names the same values.db file.
std::optional<QString> SQLiteString()
{
    static QTemporaryDir dir;
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return std::nullopt;
    UseTestOdbcIni();
    return SQLiteOdbcString(dir.filePath("values.db"));
}

// Wraps an ODBC connection string source into a route opener that connects through TConnectionADO.
std::function<std::optional<Session>()> Ado(const OdbcString& odbc)
{
    return [odbc]() -> std::optional<Session> {
        const std::optional<QString> text = odbc();
        if (!text)
            return std::nullopt;
        auto ado = std::make_unique<TConnectionADO>();
        // The connection string is given as written, with Persist Security Info=True added at its
        // end.
        ado->SetPlainConnectionString(*text + ";Persist Security Info=True");
        ado->Connect();
        return Session{nullptr, std::move(ado)};
    };
}

// Uses MariaDB's ODBC connection string as the database name of TConnectionPSQL, with
// UseConnectionString set.
std::optional<Session> Pervasive()
{
    const std::optional<QString> text = MariaDBString();
    if (!text)
        return std::nullopt;
    auto psql = std::make_unique<TConnectionPSQL>();
    psql->UseConnectionString = true;
    psql->DatabaseName = *text;
    psql->Connect();
    return Session{nullptr, std::move(psql)};
}

// SQL Server and Oracle build their own connection strings: the ODBC
// connection they ask for is answered by MariaDB's ODBC driver.
template <class Driver>
std::optional<Session> Redirected()
{
    const std::optional<QString> text = MariaDBString();
    if (!text)
        return std::nullopt;
    // The redirect is made first, with MariaDB's connection string and the two names, so it exists
    // before the driver connects.
    Session session{std::make_unique<TOdbcRedirect>(*text, QStringList{"FreeTDS", "Oracle"}),
                    std::make_unique<Driver>()};
    // session.driver was just made as a Driver, so the cast down gets back the type that has
    // Server and Password.
    auto& driver = static_cast<Driver&>(*session.driver);
    driver.Server = "db";
    driver.Password.Save = true;
    driver.Connect();
    return session;
}

// Each name becomes the suffix of the test names printed by the instantiation below.
std::vector<Route> Routes()
{
    return {
        {"NativeMariaDB", &kMariaDB,
         [] { return Native<TConnectionMySQL, MySqlServer>([](auto& d, const auto& s) { UseServer(d, s); }); }},
        {"NativePostgreSQL", &kPostgreSQL,
         [] { return Native<TConnectionPostgre, PgServer>([](auto& d, const auto& s) { UseServer(d, s); }); }},
        {"NativeFirebird", &kFirebird,
         [] { return Native<TConnectionIB, FirebirdServer>([](auto& d, const auto& s) { UseServer(d, s); }); }},
        {"NativeSQLite", &kSQLite,
         []() -> std::optional<Session> {
             // One directory for the program; CreateDatabaseFile is called on the same path each
             // time this route opens.
             static QTemporaryDir dir;
             CreateDatabaseFile(dir.filePath("values.db"), "");
             auto sqlite = std::make_unique<TConnectionSQLite>();
             sqlite->DatabaseName = dir.filePath("values.db");
             sqlite->Connect();
             return Session{nullptr, std::move(sqlite)};
         }},
        {"AdoMariaDBUnicode", &kMariaDB, Ado(MariaDBString)},
        {"AdoPostgreSQLUnicode", &kPostgreSQL, Ado(PostgreSQLString(kPostgreSQLOdbc, "psqlodbcw.so"))},
        {"AdoSQLite3", &kSQLite, Ado(SQLiteString)},
        {"PervasiveOverMariaDB", &kMariaDB, Pervasive},
        {"SqlServerOverMariaDB", &kMariaDB, Redirected<TConnectionMSSQL>},
        {"OracleOverMariaDB", &kMariaDB, Redirected<TConnectionOracle>},
    };
}

// googletest calls this to print the parameter, showing only its name.
void PrintTo(const Route& route, std::ostream* os)
{
    *os << route.name;
}

// Each test gets a fresh session from its route; table holds the name that TearDown drops.
class ValueConformance : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        // When the route gives no session the test is skipped before engine is set, and TearDown
        // then does nothing.
        session = GetParam().open();
        if (!session)
            GTEST_SKIP();
        engine = GetParam().engine;
    }
    // Builds the table of every column type and fills it with the kRows rows of ValuesOf.
    void CreateTable()
    {
        table = UniqueName("everytype");
        // Column order here is the order InsertValues writes, since INSERT names no columns.
        QString columns = QStringLiteral("id INTEGER NOT NULL PRIMARY KEY, f32 %1, f64 %2, num %3")
                              .arg(engine->f32, engine->f64, engine->dec);
        if (engine->u64)
            columns += QStringLiteral(", u64 %1").arg(engine->u64);
        columns += QStringLiteral(", dat %1, stamp %2, txt %3, bin %4")
                       .arg(engine->date, engine->stamp, engine->text, engine->bytes);
        Driver().ExecSQL("CREATE TABLE " + table + " (" + columns + ")", {});
        // All the inserts run in one transaction, committed after the last batch.
        Driver().StartTransaction();
        // 1300 rows make 13 statements of 100 rows, or 1300 single-row statements.
        const int perStatement = engine->multiRowInsert ? 100 : 1;
        for (int first = 1; first <= kRows; first += perStatement) {
            QStringList rows;
            // The i <= kRows bound cuts a last batch short when kRows is not a multiple of
            // perStatement.
            for (int i = first; i < first + perStatement && i <= kRows; ++i)
                rows << InsertValues(*engine, i);
            Driver().ExecSQL("INSERT INTO " + table + " VALUES " + rows.join(", "), {});
        }
        Driver().Commit();
    }
    void TearDown() override
    {
        // Tests that drop their own tables clear table, so nothing is dropped twice.
        if (session && !table.isEmpty())
            Driver().ExecSQL("DROP TABLE " + table, {});
    }
    // Precondition: a session exists, which SetUp ensures before any test body runs.
    TConnection& Driver() { return *session->driver; }

    // Reads the columns of every row and compares each value.
    void ExpectEveryValue(const QStringList& names)
    {
        // ORDER BY id makes the n-th row read hold id n, which the loop checks.
        auto rows = Driver().OpenQuery("SELECT id, " + names.join(", ") + " FROM " + table + " ORDER BY id", {});
        rows->Open();
        int i = 0;
        int wrong = 0;
        // Stops after 10 wrong values, so one broken column does not flood the output.
        for (; !rows->Eof() && wrong < 10; rows->Next()) {
            ++i;
            // An ASSERT here ends the function at the first missing or misordered row.
            ASSERT_EQ(rows->FieldByName("id").AsInteger(), i);
            const RowValues v = ValuesOf(*engine, i);
            const auto check = [&](const char* name, bool equal, const QString& got, const QString& want) {
                if (equal)
                    return;
                ++wrong;
                ADD_FAILURE() << "row " << i << " " << name << ": " << got.toStdString() << ", not "
                              << want.toStdString();
            };
            // Returns false when the column is not selected, as bin in the second pass; otherwise
            // checks nullness and returns true only when a value is expected and present, so the
            // typed comparison follows.
            const auto nullable = [&](const char* name, const auto& want) {
                if (!names.contains(name))
                    return false;
                const TField& field = rows->FieldByName(name);
                check(name, field.IsNull() == !want, field.IsNull() ? "null" : field.AsString(), "null");
                return want && !field.IsNull();
            };
            if (nullable("f32", v.f32)) {
                const double got = rows->FieldByName("f32").AsFloat();
                // The column holds single precision, so the expected value is the text parsed as a
                // float and passed through WidenFloat; with realIsDouble it is parsed as a double.
                const double want = engine->realIsDouble ? v.f32->toDouble() : WidenFloat(v.f32->toFloat());
                // Seventeen significant digits show the two values apart when they differ.
                check("f32", got == want, QString::number(got, 'g', 17), QString::number(want, 'g', 17));
            }
            if (nullable("f64", v.f64)) {
                const double got = rows->FieldByName("f64").AsFloat();
                // Exact equality: the f64 texts are written so their SQL reads them exactly.
                check("f64", got == v.f64->toDouble(), QString::number(got, 'g', 17), *v.f64);
            }
            if (nullable("num", v.dec)) {
                QString want;
                // The expected text is the canonical form TryCanonicalDecimal produces from the
                // literal, with a point as separator.
                TryCanonicalDecimal(*v.dec, u'.', want);
                const QString got = rows->FieldByName("num").AsString();
                check("num", got == want, got, want);
            }
            if (nullable("u64", v.u64)) {
                const QString got = rows->FieldByName("u64").AsString();
                check("u64", got == *v.u64, got, *v.u64);
            }
            // Date and timestamp share one check: a difference below 0.4 ms passes, less than the
            // 1 ms step of the values, with TDateTime counted in days.
            for (const auto& [name, want] : {std::pair{"dat", v.date}, std::pair{"stamp", v.stamp}})
                if (nullable(name, want)) {
                    const TDateTime got = rows->FieldByName(name).AsDateTime();
                    check(name, std::abs(got - DateTimeOf(*want)) < 0.4 / 86400000, rows->FieldByName(name).AsString(),
                          *want);
                }
            if (nullable("txt", v.text)) {
                const QString got = rows->FieldByName("txt").AsString();
                check("txt", got == *v.text, got, *v.text);
            }
            if (nullable("bin", v.bytes)) {
                const QString got = rows->FieldByName("bin").AsString();
                // The bytes are compared as Latin-1 text, one character per byte; a failure prints
                // both as hex.
                const QString want = QString::fromLatin1(*v.bytes);
                check("bin", got == want, QString::fromLatin1(got.toLatin1().toHex()),
                      QString::fromLatin1(v.bytes->toHex()));
            }
        }
        // The row count is checked only when every value matched, since the loop may have stopped
        // at 10 wrong values.
        if (wrong == 0) {
            EXPECT_EQ(i, kRows);
        }
    }

    std::optional<Session> session;
    const Engine* engine = nullptr;
    QString table;
};

TEST_P(ValueConformance, EveryValueOfEveryRow)
{
    CreateTable();
    // The order of these names is the order of the SELECT; u64 goes at index 3, after num.
    QStringList names{"f32", "f64", "num", "dat", "stamp", "txt", "bin"};
    if (engine->u64)
        names.insert(3, "u64");
    {
        SCOPED_TRACE("every column");
        // The trace tells the two passes apart in failure output.
        ExpectEveryValue(names);
    }
    // Without the bytes, which some drivers read a value at a time: fetched in blocks.
    names.removeAll("bin");
    SCOPED_TRACE("without the bytes");
    ExpectEveryValue(names);
}

// A format on an exact decimal rounds its digits, half away from zero, as
// the format routines round their own digits.
TEST_P(ValueConformance, FormattedDecimalsRoundTheirDigits)
{
    // Only engines whose edges are the 38-digit ones run this.
    if (engine->decimalEdges != kWideDecimals)
        GTEST_SKIP() << "no decimals of 38 digits";
    const struct {
        const char* value;
        const char* format;
        const char* shown;
    } cases[] = {
        {"12345678901234567.89", "#,##0.00", "12,345,678,901,234,567.89"},
        {"2.675", "#,##0.00", "2.68"},
        {"1.005", "#,##0.00", "1.01"},
        {"-1.005", "#,##0.00", "-1.01"},
        {"9999999999999999999999999999.9999999999", "#,##0.00", "10,000,000,000,000,000,000,000,000,000.00"},
        {"0.0049999999", "0.00", "0.00"},
        {"-2.5", "0", "-3"},
        {"1234.5", "#,##0;(#,##0)", "1,235"},
        {"-1234.5", "#,##0;(#,##0)", "(1,235)"},
    };
    for (const auto& c : cases) {
        // The value is cast from a text, so its digits reach the field exactly.
        auto query = Driver().OpenQuery(QStringLiteral("SELECT CAST('%1' AS %2) AS v").arg(c.value, engine->dec), {});
        query->Open();
        // A null result means the field read is not numeric, and the assertion ends the test.
        auto* field = dynamic_cast<TNumericField*>(&query->FieldByName("v"));
        ASSERT_NE(field, nullptr) << c.value;
        field->SetDisplayFormat(c.format);
        EXPECT_EQ(field->DisplayText(), c.shown) << c.value << " as " << c.format;
    }
}

// SQLite keeps a decimal as a double: a format rounds the fewest digits that
// read back as that double, as it rounds an exact decimal's digits.
TEST_P(ValueConformance, FormattedSQLiteDecimalsRoundTheirDigits)
{
    if (engine != &kSQLite)
        GTEST_SKIP() << "SQLite's decimals";
    const struct {
        const char* value;
        const char* format;
        const char* shown;
    } cases[] = {
        {"1.005", "#,##0.00", "1.01"},
        {"2.675", "#,##0.00", "2.68"},
        {"-1.005", "#,##0.00", "-1.01"},
        {"1e28", "#,##0.00", "10,000,000,000,000,000,000,000,000,000.00"},
        {"1e28", "", "1E28"},
        {"-2.5", "0", "-3"},
        {"0.125", "0.00", "0.13"},
        {"-1234.5", "#,##0;(#,##0)", "(1,235)"},
    };
    // Stored in table so TearDown drops it.
    table = UniqueName("decimals");
    Driver().ExecSQL("CREATE TABLE " + table + " (id INTEGER NOT NULL PRIMARY KEY, v DECIMAL(18,4))", {});
    QStringList rows;
    for (const auto& c : cases)
        rows << QStringLiteral("(%1, %2)").arg(rows.size() + 1).arg(c.value);
    Driver().ExecSQL("INSERT INTO " + table + " VALUES " + rows.join(", "), {});
    auto query = Driver().OpenQuery("SELECT v FROM " + table + " ORDER BY id", {});
    query->Open();
    for (const auto& c : cases) {
        ASSERT_FALSE(query->Eof());
        auto* field = dynamic_cast<TNumericField*>(&query->FieldByName("v"));
        ASSERT_NE(field, nullptr);
        field->SetDisplayFormat(c.format);
        EXPECT_EQ(field->DisplayText().toStdString(), c.shown) << c.value << " as " << c.format;
        query->Next();
    }
}

// Values no date holds: the server's text natively (psql prints the same).
// psqlODBC converts them itself before handing them over: over ODBC they
// show what it gives, as the README says, and never today's date.
TEST_P(ValueConformance, PostgreSQLSpecialDates)
{
    if (engine != &kPostgreSQL)
        GTEST_SKIP() << "PostgreSQL's own dates";
    // Chooses between the server's own text and what the ODBC driver hands over.
    const bool native = GetParam().name == "NativePostgreSQL";
    const struct {
        const char* text;
        const char* type;
        const char* overOdbc;
    } cases[] = {
        {"infinity", "date", "0000-00-00"},
        {"-infinity", "date", "0000-00-00"},
        {"4713-01-01 BC", "date", "01/01/4713"},
        {"10000-01-01", "date", "1000-00-00"},
        {"5874897-12-31", "date", "5874-00-00"},
        {"infinity", "timestamp", "12/31/9999 23:59:59"},
        {"-infinity", "timestamp", "9999-01-01 00:00:00 BC"},
        {"0044-03-15 12:00:00 BC", "timestamp", "0044-03-15 12:00:00 BC"},
    };
    for (const auto& c : cases) {
        auto query = Driver().OpenQuery(QStringLiteral("SELECT '%1'::%2 AS v").arg(c.text, c.type), {});
        query->Open();
        EXPECT_EQ(query->FieldByName("v").AsString().toStdString(), native ? c.text : c.overOdbc)
            << c.text << "::" << c.type;
    }
    // Ordinary dates must still read as dates after the special ones.
    auto ordinary = Driver().OpenQuery("SELECT DATE '2024-02-29' AS d, TIMESTAMP '2024-02-29 13:45:30.25' AS t", {});
    ordinary->Open();
    EXPECT_EQ(ordinary->FieldByName("d").AsDateTime(), EncodeDate(2024, 2, 29));
    EXPECT_NEAR(ordinary->FieldByName("t").AsDateTime(),
                ComposeDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 45, 30, 250)), 1e-9);
}

// A value reads as one text whichever route reads it.
TEST_P(ValueConformance, OneTextPerValue)
{
    const struct {
        const Engine* engine;
        const char* column; // the table's column, or none for a query of literals
        const char* value;
        const char* shown;
    } cases[] = {
        {&kMariaDB, "BIT(8)", "b'101'", "5"},
        {&kMariaDB, "BIT(16)", "b'1000000000000001'", "32769"},
        {&kMariaDB, nullptr, "~0", "18446744073709551615"},
        {&kMariaDB, nullptr, "18446744073709551615", "18446744073709551615"},
        {&kMariaDB, nullptr, "CAST(9223372036854775808 AS UNSIGNED)", "9223372036854775808"},
        {&kPostgreSQL, nullptr, "'NaN'::numeric", "NaN"},
        {&kPostgreSQL, nullptr, "'Infinity'::numeric", "Infinity"},
        {&kPostgreSQL, nullptr, "'-Infinity'::numeric", "-Infinity"},
        {&kPostgreSQL, nullptr, "'NaN'::float8", "NAN"},
        {&kPostgreSQL, nullptr, "'-Infinity'::float8", "-INF"},
        {&kSQLite, "DECIMAL(38,0)", "1e35", "1E35"},
        {&kSQLite, "DECIMAL(10,2)", "12.5", "12.5"},
    };
    // Stays false when no case is for this route's engine, and the test is then skipped.
    bool any = false;
    for (const auto& c : cases) {
        if (c.engine != engine)
            continue;
        any = true;
        QString select = QStringLiteral("SELECT %1 AS v").arg(c.value);
        // Cases with a column go through a table of that type; the others select the literal
        // itself.
        if (c.column) {
            table = UniqueName("onetext");
            Driver().ExecSQL(QStringLiteral("CREATE TABLE %1 (v %2)").arg(table, c.column), {});
            Driver().ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, c.value), {});
            select = "SELECT v FROM " + table;
        }
        auto query = Driver().OpenQuery(select, {});
        query->Open();
        EXPECT_EQ(query->FieldByName("v").DisplayText().toStdString(), c.shown) << c.value;
        // The query is destroyed before its table is dropped.
        query.reset();
        if (c.column) {
            Driver().ExecSQL("DROP TABLE " + table, {});
            table.clear();
        }
    }
    if (!any)
        GTEST_SKIP() << "no value that reads differently elsewhere";
}

// Column values that some route read wrongly, row after row: each row shows
// the native driver's text (the server's client prints the same number or
// text, or the same date in its own form), on every route of the database.
TEST_P(ValueConformance, EachRowShowsItsOwnValue)
{
    struct Case {
        const Engine* engine;
        const char* column;
        QStringList values; // SQL literals, one row each
        QStringList shown;
        bool longText = false; // a long text column beside it: the rows are read value by value
    };
    // BIT(1) with a null early among more rows than one fetch block holds.
    QStringList bits, bitsShown;
    // 1100 rows, more than one fetch block, with a null on row 3; odd rows hold 1 and show True.
    for (int i = 1; i <= 1100; ++i) {
        bits << (i == 3 ? "NULL" : QString::number(i % 2));
        bitsShown << (i == 3 ? "" : i % 2 ? "True" : "False");
    }
    const std::vector<Case> cases = {
        {&kMariaDB, "BIT(1)", {"1", "0", "NULL", "1", "1", "0"}, {"True", "False", "", "True", "True", "False"}, true},
        {&kMariaDB, "BIT(1)", bits, bitsShown},
        // b'...'+0 prints 18446744073709551615, 9223372036854775808, 5.
        {&kMariaDB,
         "BIT(64)",
         {"b'1111111111111111111111111111111111111111111111111111111111111111'",
          "b'1000000000000000000000000000000000000000000000000000000000000000'", "b'101'"},
         {"18446744073709551615", "9223372036854775808", "5"}},
        {&kMariaDB, "TINYINT(1)", {"2", "-1", "127", "-128"}, {"2", "-1", "127", "-128"}},
        {&kPostgreSQL, "BOOLEAN", {"true", "NULL", "false", "true"}, {"True", "", "False", "True"}},
        {&kSQLite,
         "INT",
         {"5000000000", "-9223372036854775808", "-2147483649", "7"},
         {"5000000000", "-9223372036854775808", "-2147483649", "7"}},
        {&kSQLite, "", {"7", "'007'", "1.5", "'1.50'"}, {"7", "007", "1.5", "1.50"}},
        {&kSQLite, "BOOLEAN", {"-1", "4294967296", "0", "1"}, {"True", "True", "False", "True"}},
        // date(2460000.5) is 2023-02-25.
        {&kSQLite,
         "DATE",
         {"'10000-01-01'", "'not a date'", "2460000.5", "'2024-02-29'"},
         {"10000-01-01", "not a date", "02/25/2023", "02/29/2024"}},
        // datetime(1700000000, 'unixepoch') is 2023-11-14 22:13:20.
        {&kSQLite,
         "DATETIME",
         {"1700000000", "'0000-00-00 00:00:00'", "'2024-02-29 13:45:30'"},
         {"11/14/2023 22:13:20", "0000-00-00 00:00:00", "02/29/2024 13:45:30"}},
    };
    bool any = false;
    for (const Case& c : cases) {
        if (c.engine != engine)
            continue;
        any = true;
        // Only the first six values are named in the trace.
        SCOPED_TRACE(std::string(c.column) + " " + c.values.mid(0, 6).join(", ").toStdString());
        table = UniqueName("rowvalues");
        // With longText, each row also gets a pad column of 5000 characters, made by REPEAT.
        const QString pad = c.longText ? QStringLiteral(", pad TEXT") : QString();
        Driver().ExecSQL(
            QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL PRIMARY KEY, v %2%3)").arg(table, c.column, pad), {});
        QStringList rows;
        for (int i = 0; i < c.values.size(); ++i)
            rows << QStringLiteral("(%1, %2%3)").arg(i + 1).arg(c.values[i], c.longText ? ", REPEAT('x', 5000)" : "");
        Driver().ExecSQL("INSERT INTO " + table + " VALUES " + rows.join(", "), {});
        const QString select = QStringLiteral("SELECT v%1 FROM %2 ORDER BY id").arg(c.longText ? ", pad" : "", table);
        auto query = Driver().OpenQuery(select, {});
        query->Open();
        QStringList wrong;
        int row = 0;
        for (; !query->Eof(); query->Next(), ++row) {
            const QString shown = query->FieldByName("v").DisplayText();
            // Past the end of shown, value returns an empty text, so extra rows are reported as
            // wrong.
            if (shown != c.shown.value(row))
                wrong << QStringLiteral("row %1: \"%2\", not \"%3\"").arg(row + 1).arg(shown, c.shown.value(row));
        }
        // Catches rows lost, as well as extra rows.
        EXPECT_EQ(row, c.shown.size());
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " rows wrong; " << wrong.mid(0, 8).join("; ").toStdString();
        // The query is destroyed before its table is dropped, and table is cleared so TearDown
        // does not drop it again.
        query.reset();
        Driver().ExecSQL("DROP TABLE " + table, {});
        table.clear();
    }
    if (!any)
        GTEST_SKIP() << "no such column";
}

// SQLite's columns without a declared type hold any kind in any row: a blob
// shows as the blob it is, a text as its text, whatever came first.
TEST_P(ValueConformance, SQLiteUntypedColumnsShowBlobsAsBlobs)
{
    if (engine != &kSQLite)
        GTEST_SKIP() << "SQLite's untyped columns";
    const struct {
        const char* values;
        QStringList shown;
    } cases[] = {
        {"(1, X'001B5B'), (2, 'text'), (3, 1.5)", {"(BLOB)", "text", "1.5"}},
        {"(1, 2.5), (2, X'00FF'), (3, 'x')", {"2.5", "(BLOB)", "x"}},
        {"(1, 'a'), (2, X'1B00')", {"a", "(BLOB)"}},
    };
    for (const auto& c : cases) {
        table = UniqueName("untyped");
        // v has no declared type, so each row keeps the kind of its own literal.
        Driver().ExecSQL("CREATE TABLE " + table + " (id INTEGER, v)", {});
        Driver().ExecSQL("INSERT INTO " + table + " VALUES " + c.values, {});
        auto query = Driver().OpenQuery("SELECT v FROM " + table + " ORDER BY id", {});
        query->Open();
        QStringList shown;
        // Every row is read; the list compared holds the displayed texts in id order.
        for (; !query->Eof(); query->Next())
            shown << query->FieldByName("v").DisplayText();
        EXPECT_EQ(shown, c.shown) << c.values;
        query.reset();
        Driver().ExecSQL("DROP TABLE " + table, {});
        table.clear();
    }
}

// ValuesIn runs every test above once per route; the lambda gives each its route's name.
INSTANTIATE_TEST_SUITE_P(Drivers, ValueConformance, ::testing::ValuesIn(Routes()),
                         [](const ::testing::TestParamInfo<Route>& info) { return info.param.name; });

// psqlODBC's ANSI build reads no wide texts: refused when it connects, with
// the driver to use instead.
TEST(PostgreSQLAnsiOdbc, IsRefusedNamingTheUnicodeDriver)
{
    // Without the server or the ANSI driver the test returns and counts as passed, not skipped.
    const std::optional<QString> text = PostgreSQLString(kPostgreSQLAnsiOdbc, "psqlodbca.so")();
    if (!text)
        return;
    TConnectionADO ado;
    ado.SetPlainConnectionString(*text + ";Persist Security Info=True");
    // ErrorOf gives the text of the error Connect raises.
    const QString error = ErrorOf([&] { ado.Connect(); });
    EXPECT_TRUE(error.contains("\"PostgreSQL Unicode\"")) << error.toStdString();
    EXPECT_FALSE(ado.IsConnected());
}

} // namespace
