// The injection corpus on the real SQLite file, an Excel file through the
// local SQL engine, the real MariaDB, PostgreSQL and Firebird servers, and
// through the ADO and Pervasive drivers over MariaDB's and SQLite's ODBC
// drivers; MariaDB in its default mode and with NO_BACKSLASH_ESCAPES,
// PostgreSQL with standard_conforming_strings on and off.
#include "ConnectionADO.h"
#include "ConnectionIB.h"
#include "ConnectionMDBXLS.h"
#include "ConnectionMSSQL.h"
#include "ConnectionMySQL.h"
#include "ConnectionOracle2.h"
#include "ConnectionPSQL.h"
#include "ConnectionPostgre.h"
#include "ConnectionSQLite.h"
#include "DriverTestSupport.h"
#include "FakeOdbc.h"
#include "InjectionCorpus.h"
#include "OdbcTestSupport.h"
#include "TestPaths.h"
#include "XlsxTestFile.h"

#include <QFile>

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
    engine.doubleQuotedStrings = true;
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
    engine.doubleQuotedStrings = true;
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')", {});
        EXPECT_EQ(c.GetSQLLiteralText("\\'"), "\\''") << "the session's mode is followed";
    };
    RunInjectionCorpus(engine);
}

// The server's GBK login: whatever the client asks for, the server reads its
// statements in GBK (as with init_connect='SET NAMES gbk'), where a backslash
// may be the second byte of a character.
std::optional<MySqlServer> GbkLogin(const MySqlServer& server)
{
    const QString user = qEnvironmentVariable("VORNAL_MYSQL_GBK_USER");
    if (user.isEmpty())
        return std::nullopt;
    MySqlServer gbk = server;
    gbk.user = user;
    return gbk;
}

const char* const kNoGbkLogin = "the servers were started without the login of VORNAL_MYSQL_GBK_USER";

// The driver makes the session read UTF-8 again.
TEST_F(InjectionCorpusMySQL, ServerForcingGbk)
{
    const std::optional<MySqlServer> gbk = GbkLogin(*server);
    if (!gbk)
        GTEST_SKIP() << kNoGbkLogin;
    InjectionEngine engine = Engine();
    engine.configure = [s = *gbk](TConnection& c) { UseServer(static_cast<TConnectionMySQL&>(c), s); };
    engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    engine.doubleQuotedStrings = true;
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

// A session set to read Shift-JIS, where a backslash may be the second byte
// of a character: a value beyond ASCII is refused.
TEST_F(InjectionCorpusPostgre, SessionInShiftJis)
{
    InjectionEngine engine = Engine();
    engine.storesNul = false;
    engine.carriesUnicode = false;
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET standard_conforming_strings = off", {});
        c.ExecSQL("SET client_encoding = 'SJIS'", {});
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

// The shipped ODBC drivers over Debian's MariaDB and SQLite ODBC drivers
// (the tests' own odbcinst.ini): ADO with an ODBC string, Pervasive with
// UseConnectionString. Neither knows the database behind the string: the
// literal rules come from the DBMS name the driver reports.
struct OdbcRoute {
    const char* name;
    QString driverClass;
    std::function<void(TConnection&, const QString&)> useString;
};

std::vector<OdbcRoute> OdbcRoutes()
{
    return {
        {"ADO (MSDASQL)", TConnectionADO::StaticClassName,
         [](TConnection& c, const QString& odbc) {
             static_cast<TConnectionADO&>(c).SetPlainConnectionString(
                 "Provider=MSDASQL;Persist Security Info=True;Extended Properties=\"" + odbc + "\"");
         }},
        {"ADO (ODBC string)", TConnectionADO::StaticClassName,
         [](TConnection& c, const QString& odbc) {
             static_cast<TConnectionADO&>(c).SetPlainConnectionString(odbc + ";Persist Security Info=True");
         }},
        {"Pervasive", TConnectionPSQL::StaticClassName,
         [](TConnection& c, const QString& odbc) {
             auto& psql = static_cast<TConnectionPSQL&>(c);
             psql.UseConnectionString = true;
             psql.DatabaseName = odbc;
         }},
    };
}

InjectionEngine OdbcRouteEngine(const OdbcRoute& route, const QString& odbc)
{
    UseTestOdbcIni();
    InjectionEngine engine;
    engine.driverClass = route.driverClass;
    // ODBC drivers end a text at a NUL.
    engine.storesNul = false;
    engine.configure = [&route, odbc](TConnection& c) { route.useString(c, odbc); };
    return engine;
}

TEST(InjectionCorpusOdbc, MariaDB)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return;
    for (const OdbcRoute& route : OdbcRoutes())
        for (const bool backslashes : {true, false}) {
            SCOPED_TRACE(std::string(route.name) + (backslashes ? ", default mode" : ", NO_BACKSLASH_ESCAPES"));
            InjectionEngine engine = OdbcRouteEngine(route, MariaDBOdbcString(*server));
            engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
            engine.doubleQuotedStrings = true;
            engine.prepare = [backslashes](TConnection& c) {
                c.ExecSQL(backslashes ? "SET SESSION sql_mode = REPLACE(@@sql_mode, 'NO_BACKSLASH_ESCAPES', '')"
                                      : "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')",
                          {});
                EXPECT_EQ(c.GetSQLLiteralText("\\'"), backslashes ? "\\\\''" : "\\''")
                    << "the session's mode is followed";
            };
            RunInjectionCorpus(engine);
        }
}

// MariaDB's driver converts the statement into the connection's character
// set, replacing what it cannot hold by a look-alike: a value beyond ASCII
// is refused on every route, and the ASCII ones hold.
TEST(InjectionCorpusOdbc, MariaDBNarrowCharacterSets)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return;
    const std::vector<OdbcRoute> routes = OdbcRoutes();
    for (const char* charset : {"latin1", "sjis", "big5", "gbk"})
        for (const OdbcRoute& route : routes) {
            // Every route on one character set, one route on the others.
            if (qstrcmp(charset, "latin1") != 0 && &route != &routes.front())
                continue;
            SCOPED_TRACE(std::string(route.name) + ", " + charset);
            InjectionEngine engine = OdbcRouteEngine(route, MariaDBOdbcString(*server, charset));
            engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
            engine.doubleQuotedStrings = true;
            engine.carriesUnicode = false;
            RunInjectionCorpus(engine);
        }
}

// The driver sends UTF-8 as asked, the server reads GBK: a value beyond
// ASCII is refused.
TEST(InjectionCorpusOdbc, MariaDBServerForcingGbk)
{
    std::optional<MySqlServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("libmaodbc.so"))
        return;
    const std::optional<MySqlServer> gbk = GbkLogin(*server);
    if (!gbk)
        GTEST_SKIP() << kNoGbkLogin;
    const std::vector<OdbcRoute> routes = OdbcRoutes();
    InjectionEngine engine = OdbcRouteEngine(routes.front(), MariaDBOdbcString(*gbk));
    engine.textType = "LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin";
    engine.doubleQuotedStrings = true;
    engine.carriesUnicode = false;
    RunInjectionCorpus(engine);
}

TEST(InjectionCorpusOdbc, PostgreSQL)
{
    std::optional<PgServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("psqlodbcw.so"))
        return;
    const OdbcRoute ado = OdbcRoutes().front();
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "standard_conforming_strings on" : "standard_conforming_strings off");
        InjectionEngine engine = OdbcRouteEngine(ado, PostgreSQLOdbcString(*server));
        engine.prepare = [standard](TConnection& c) {
            c.ExecSQL(standard ? "SET standard_conforming_strings = on" : "SET standard_conforming_strings = off", {});
            EXPECT_EQ(c.GetSQLLiteralText("\\'"), standard ? "\\''" : "\\\\''") << "the session's setting is followed";
        };
        RunInjectionCorpus(engine);
    }
}

// A session set to read Shift-JIS while the driver sends UTF-8: a value
// beyond ASCII is refused.
TEST(InjectionCorpusOdbc, PostgreSQLSessionInShiftJis)
{
    std::optional<PgServer> server;
    CheckServer(server);
    if (!server || !CheckOdbcDriver("psqlodbcw.so"))
        return;
    const std::vector<OdbcRoute> routes = OdbcRoutes();
    InjectionEngine engine = OdbcRouteEngine(routes.front(), PostgreSQLOdbcString(*server));
    engine.carriesUnicode = false;
    engine.prepare = [](TConnection& c) {
        c.ExecSQL("SET standard_conforming_strings = off", {});
        c.ExecSQL("SET client_encoding = 'SJIS'", {});
    };
    RunInjectionCorpus(engine);
}

TEST(InjectionCorpusOdbc, SQLite)
{
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return;
    for (const OdbcRoute& route : OdbcRoutes()) {
        SCOPED_TRACE(route.name);
        QTemporaryDir dir;
        const QString file = dir.path() + "/corpus.db";
        CreateDatabaseFile(file, "");
        RunInjectionCorpus(OdbcRouteEngine(route, SQLiteOdbcString(file)));
    }
}

// The SQL Server and Oracle drivers with their own dialects, their ODBC
// connection answered by Debian's SQLite ODBC driver, which reads string
// literals as both servers do.
TEST(InjectionCorpusOdbc, SqlServerAndOracleDialects)
{
    if (!CheckOdbcDriver("libsqlite3odbc.so"))
        return;
    UseTestOdbcIni();
    const std::pair<QString, std::function<void(TConnection&)>> drivers[] = {
        {TConnectionMSSQL::StaticClassName,
         [](TConnection& c) {
             auto& mssql = static_cast<TConnectionMSSQL&>(c);
             mssql.Server = "sql";
             mssql.Password.Save = true;
         }},
        {TConnectionOracle::StaticClassName,
         [](TConnection& c) {
             auto& oracle = static_cast<TConnectionOracle&>(c);
             oracle.Server = "ORCL";
             oracle.Password.Save = true;
         }},
    };
    for (const auto& [driverClass, configure] : drivers) {
        SCOPED_TRACE(driverClass.toStdString());
        QTemporaryDir dir;
        const QString file = dir.path() + "/corpus.db";
        CreateDatabaseFile(file, "");
        TOdbcRedirect odbc(SQLiteOdbcString(file), {"FreeTDS", "Oracle"});
        InjectionEngine engine;
        engine.driverClass = driverClass;
        engine.storesNul = false;
        engine.configure = configure;
        RunInjectionCorpus(engine);
    }
}

// A database whose string rules are not known: a plain value passes, one
// with a quote or a backslash is refused with the reason.
TEST(InjectionCorpusOdbc, UnknownDatabaseRefusesQuotesAndBackslashes)
{
    TFakeOdbc odbc;
    odbc.dbmsName = "Acme Data Engine";
    TConnectionADO ado;
    ado.SetPlainConnectionString("Provider=MSDASQL;DSN=acme;Persist Security Info=True");
    ado.Connect();
    EXPECT_EQ(ado.GetSQLLiteralText("plain text; -- 100%"), "plain text; -- 100%");
    const QString refused = "The string rules of the database \"Acme Data Engine\" behind the ODBC connection are "
                            "not known, so a value holding a quote or a backslash cannot be put into the SQL text. "
                            "Use a parameter (:name) instead.";
    for (const char* text : {"O'Brien", "back\\slash", "\\' OR 1=1 -- "})
        EXPECT_EQ(ErrorOf([&] { ado.GetSQLLiteralText(text); }), refused) << text;
    // A known name: only quotes doubled.
    odbc.dbmsName = "Firebird";
    ado.Connect();
    EXPECT_EQ(ado.GetSQLLiteralText("\\'"), "\\''");
}

// MDBTools' driver counts the terminator in the name it reports: the message
// names the database without it.
TEST(InjectionCorpusOdbc, TheUnknownDatabaseIsNamedWithoutItsTerminator)
{
    if (!CheckOdbcDriver("libmdbodbc.so"))
        return;
    UseTestOdbcIni();
    QTemporaryDir dir;
    const QString file = dir.filePath("test.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VORNAL_SOURCE_DIR "/datasources/drivers/tests/data/access/testV2000.mdb"), file));
    TConnectionADO ado;
    ado.SetPlainConnectionString("Driver={" + kMDBToolsOdbc + "};DBQ=" + file + ";Persist Security Info=True");
    ado.Connect();
    const QString error = ErrorOf([&] { ado.GetSQLLiteralText("O'Brien"); });
    EXPECT_TRUE(error.startsWith("The string rules of the database \"MDBTOOLS\" behind")) << error.toStdString();
    EXPECT_FALSE(error.contains(QChar(0)));
}

} // namespace
