// The injection corpus on the real SQLite file, an Excel file through the
// local SQL engine, and the real MariaDB, PostgreSQL and Firebird servers, and through the ODBC back end with
// MariaDB's and SQLite's ODBC drivers; MariaDB in its default mode and with
// NO_BACKSLASH_ESCAPES, PostgreSQL with standard_conforming_strings on and off.
#include "ConnectionIB.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionMySQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DriverTestSupport.h"
#include "InjectionCorpus.h"
#include "OdbcTestSupport.h"
#include "XlsxTestFile.h"

using namespace vornal;
using namespace vornal::test;

namespace {

TEST(InjectionCorpus, SQLite)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/corpus.db";
    CreateDatabaseFile(file, "");
    InjectionEngine engine;
    engine.driverClass = TConnectionSQLite::StaticClassName;
    engine.configure = [&](TConnection& c) { static_cast<TConnectionSQLite&>(c).DatabaseName = file; };
    RunInjectionCorpus(engine);
}

// Through the local SQL engine over the sheets of an .xlsx file, which
// cannot hold a NUL.
TEST(InjectionCorpus, ExcelSheet)
{
    QTemporaryDir dir;
    InjectionEngine engine;
    engine.driverClass = TConnectionMDBXLS::StaticClassName;
    engine.storesNul = false;
    engine.sqlName = [](const QString& sheet) { return "[" + sheet + "$]"; };
    engine.writeTables = [&dir](const InjectionTableContent& content, TConnection& c) {
        XlsxTestSheet values{content.valuesName, {{"id", "txt"}}};
        for (const auto& [id, text] : content.values)
            values.rows.append({Variant(id), Variant(text)});
        const XlsxTestSheet creds{content.credsName, {{"id", "secret"}, {Variant(0), Variant(content.secret)}}};
        const QString file = dir.filePath("corpus.xlsx");
        WriteXlsxFile(file, {values, creds});
        static_cast<TConnectionMDBXLS&>(c).SetFileName(file);
    };
    RunInjectionCorpus(engine);
}

// The engine of a driver on the server its environment names.
template <class Driver, class Server>
class InjectionCorpusOnServer : public ::testing::Test {
protected:
    void SetUp() override { CheckServer(server); }

    InjectionEngine Engine() const
    {
        InjectionEngine engine;
        engine.driverClass = Driver::StaticClassName;
        engine.configure = [s = *server](TConnection& c) { UseServer(static_cast<Driver&>(c), s); };
        return engine;
    }

    std::optional<Server> server;
};

using InjectionCorpusMySQL = InjectionCorpusOnServer<TConnectionMySQL, MySqlServer>;

TEST_F(InjectionCorpusMySQL, DefaultMode)
{
    InjectionEngine engine = Engine();
    // Binary and without trailing-blank padding: equal means the same characters.
    engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\\\''");
    };
    RunInjectionCorpus(engine);
}

TEST_F(InjectionCorpusMySQL, NoBackslashEscapes)
{
    InjectionEngine engine = Engine();
    engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\''") << "the session's mode is followed";
    };
    RunInjectionCorpus(engine);
}

using InjectionCorpusPostgre = InjectionCorpusOnServer<TConnectionPostgre, PgServer>;

TEST_F(InjectionCorpusPostgre, StandardConformingStrings)
{
    InjectionEngine engine = Engine();
    // No PostgreSQL text holds a NUL.
    engine.storesNul = false;
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET standard_conforming_strings = on", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\''");
    };
    RunInjectionCorpus(engine);
}

TEST_F(InjectionCorpusPostgre, BackslashEscapes)
{
    InjectionEngine engine = Engine();
    engine.storesNul = false;
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET standard_conforming_strings = off", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\\\''") << "the session's setting is followed";
    };
    RunInjectionCorpus(engine);
}

using InjectionCorpusFirebird = InjectionCorpusOnServer<TConnectionIB, FirebirdServer>;

TEST_F(InjectionCorpusFirebird, Utf8Text)
{
    InjectionEngine engine = Engine();
    engine.textType = "VARCHAR(4000) CHARACTER SET UTF8";
    // Firebird compares texts as if padded with blanks; a mark after both ends keeps them.
    engine.equals = "txt || '.' = %1 || '.'";
    RunInjectionCorpus(engine);
}

// The back end's test connection with the dialect of the database behind it.
InjectionEngine OdbcInjectionEngine(OdbcTestDialect dialect, const QString& connectionString)
{
    RegisterConnection<TOdbcTestConnection>();
    InjectionEngine engine;
    engine.driverClass = TOdbcTestConnection::StaticClassName;
    // ODBC drivers end a text at a NUL.
    engine.storesNul = false;
    engine.configure = [dialect, connectionString](TConnection& c) {
        auto& odbc = static_cast<TOdbcTestConnection&>(c);
        odbc.Dialect = dialect;
        odbc.ConnectionString = connectionString;
    };
    return engine;
}

TEST(InjectionCorpusOdbc, MariaDB)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return;
    InjectionEngine engine = OdbcInjectionEngine(OdbcTestDialect::MariaDB, MariaDBOdbcString(*server));
    engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')", {});
    };
    RunInjectionCorpus(engine);
}

TEST(InjectionCorpusOdbc, SQLite)
{
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return;
    QTemporaryDir dir;
    const QString file = dir.path() + "/corpus.db";
    CreateDatabaseFile(file, "");
    RunInjectionCorpus(OdbcInjectionEngine(OdbcTestDialect::SQLite, SQLiteOdbcString(file)));
}

} // namespace
