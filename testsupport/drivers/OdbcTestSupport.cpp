/*
 * Sets up the tests' unixODBC configuration, the ODBC connection strings they use, and a test
 * driver over the ODBC back end. UseTestOdbcIni writes an odbcinst.ini into a temporary folder
 * kept for the life of the process, then points ODBCSYSINI and ODBCINI at that folder.
 * TOdbcTestConnection::Connect calls it before every connect, so a test needs no setup of its own.
 * The connection shares one TOdbcSession with every row source it creates, so queries, table data
 * sets and transactions all run on the same ODBC connection. TOdbcRedirect installs itself as the
 * ODBC while it lives and sends every connect to the previously installed one, using a fixed
 * string.
 */
#include "OdbcTestSupport.h"

#include "MySQLDialect.h"
#include "MySQLRowSource.h"
#include "OdbcConnect.h"
#include "SQLiteRowSource.h"
#include "SqlTableDataSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>

namespace vornal::test {

QString OdbcDriverLibrary(const QString& fileName)
{
    // Multiarch folders are searched first, for example
    // /usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so, then /usr/lib/odbc. The first existing file
    // wins; when none exists the result is empty.
    for (const QString& folder : QDir(QStringLiteral("/usr/lib")).entryList({QStringLiteral("*-linux-gnu")}, QDir::Dirs)) {
        const QString path = QStringLiteral("/usr/lib/") + folder + QStringLiteral("/odbc/") + fileName;
        if (QFile::exists(path))
            return path;
    }
    const QString plain = QStringLiteral("/usr/lib/odbc/") + fileName;
    return QFile::exists(plain) ? plain : QString();
}

bool CheckOdbcDriver(const QString& fileName)
{
    if (!OdbcDriverLibrary(fileName).isEmpty())
        return true;
    const QString reason = QStringLiteral("The ODBC driver library %1 is not installed.").arg(fileName);
    // GTEST_SKIP_ returns from the function it expands in, so it sits in a void lambda. The
    // function then reaches its own `return false`, and the test is marked skipped.
    if (qEnvironmentVariable("VORNAL_REQUIRE_SERVERS") == QLatin1String("1"))
        ADD_FAILURE() << reason.toStdString();
    else
        [&reason] { GTEST_SKIP_(reason.toStdString().c_str()); }();
    return false;
}

void UseTestOdbcIni()
{
    // The static folder lives until the process exits, so the files stay readable. `written` turns
    // later calls into no-ops.
    static QTemporaryDir folder;
    static bool written = false;
    if (written)
        return;
    QFile drivers(folder.path() + QStringLiteral("/odbcinst.ini"));
    if (!drivers.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the tests' odbcinst.ini."));
    const auto section = [&drivers](const QString& name, const QString& library) {
        drivers.write(QStringLiteral("[%1]\nDriver=%2\n\n").arg(name, library).toUtf8());
    };
    // A missing library still gets its section, with an empty Driver= line.
    section(kMariaDBOdbc, OdbcDriverLibrary(QStringLiteral("libmaodbc.so")));
    section(kSQLiteOdbc, OdbcDriverLibrary(QStringLiteral("libsqlite3odbc.so")));
    section(kFreeTdsOdbc, OdbcDriverLibrary(QStringLiteral("libtdsodbc.so")));
    section(kPostgreSQLOdbc, OdbcDriverLibrary(QStringLiteral("psqlodbcw.so")));
    section(kPostgreSQLAnsiOdbc, OdbcDriverLibrary(QStringLiteral("psqlodbca.so")));
    section(kMDBToolsOdbc, OdbcDriverLibrary(QStringLiteral("libmdbodbc.so")));
    // The path points under the folder into a subfolder this code never creates, so the driver is
    // registered but its library cannot load.
    section(kUnloadableOdbc, folder.path() + QStringLiteral("/missing/libnone.so"));
    drivers.close();
    // The file is created empty, so the data source file named by ODBCINI defines no data source.
    QFile sources(folder.path() + QStringLiteral("/odbc.ini"));
    if (!sources.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write the tests' odbc.ini."));
    sources.close();
    // unixODBC hands the texts of a driver without wide functions (SQLite's)
    // over in the locale's character set, which the applications take from
    // the environment through Qt: here a UTF-8 one.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The variables are set only after both files are complete. `written` is set last, so a throw
    // above lets a later call try again.
    qputenv("ODBCSYSINI", QFile::encodeName(folder.path()));
    qputenv("ODBCINI", QFile::encodeName(folder.path() + QStringLiteral("/odbc.ini")));
    written = true;
}

QString MariaDBOdbcString(const MySqlServer& server)
{
    // Without a named character set, utf8mb4 is used.
    return MariaDBOdbcString(server, QStringLiteral("utf8mb4"));
}

QString MariaDBOdbcString(const MySqlServer& server, const QString& charset)
{
    // OPTION=2: an update counts the rows it matched, as the MySQL driver does.
    return OdbcDriverConnectionString(kMariaDBOdbc, {{QStringLiteral("Server"), server.host},
                                                     {QStringLiteral("Port"), QString::number(server.port)},
                                                     {QStringLiteral("Database"), server.database},
                                                     {QStringLiteral("UID"), server.user},
                                                     {QStringLiteral("PWD"), server.password},
                                                     {QStringLiteral("CHARSET"), charset},
                                                     {QStringLiteral("OPTION"), QStringLiteral("2")}});
}

QString PostgreSQLOdbcString(const PgServer& server)
{
    // By default the Unicode driver is used; the other overload takes any driver name, such as
    // kPostgreSQLAnsiOdbc.
    return PostgreSQLOdbcString(server, kPostgreSQLOdbc);
}

QString PostgreSQLOdbcString(const PgServer& server, const QString& driver)
{
    return OdbcDriverConnectionString(driver, {{QStringLiteral("Server"), server.host},
                                                        {QStringLiteral("Port"), QString::number(server.port)},
                                                        {QStringLiteral("Database"), server.database},
                                                        {QStringLiteral("UID"), server.user},
                                                        {QStringLiteral("PWD"), server.password}});
}

QString SQLiteOdbcString(const QString& file)
{
    return OdbcDriverConnectionString(kSQLiteOdbc, {{QStringLiteral("Database"), file}});
}

TOdbcRedirect::TOdbcRedirect(QString connectionString, QStringList drivers)
    : real_(Odbc()), connectionString_(std::move(connectionString)), drivers_(std::move(drivers))
{
    SetOdbc(this);
}

TOdbcRedirect::~TOdbcRedirect()
{
    SetOdbc(nullptr);
}

std::unique_ptr<IOdbcConnection> TOdbcRedirect::Connect(const QString&)
{
    // The string the driver built is ignored; every connection uses connectionString_.
    return real_.Connect(connectionString_);
}

const TClassInfo& TOdbcTestConnection::StaticClassInfo()
{
    // Only ConnectionString is described as a property; Dialect is not among them.
    static const TClassInfo info = DescribeClass<TOdbcTestConnection>([](TPropertyBuilder<TOdbcTestConnection>& p) {
        p.String("ConnectionString", &TOdbcTestConnection::ConnectionString);
    });
    return info;
}

TOdbcTestConnection::TOdbcTestConnection() : session_(std::make_shared<TOdbcSession>()) {}

TOdbcTestConnection::~TOdbcTestConnection()
{
    Disconnect();
}

void TOdbcTestConnection::GetDescription(QStringList& lines)
{
    lines << QStringLiteral("Connection string: ") + ConnectionString;
}

void TOdbcTestConnection::Connect()
{
    // The old connection is closed first. The test odbcinst.ini is put in place before connecting,
    // so the driver names in the string resolve.
    Disconnect();
    UseTestOdbcIni();
    session_->connection = ConnectOdbcString(ConnectionString);
}

TOdbcDialect TOdbcTestConnection::OdbcDialect() const
{
    TOdbcDialect dialect;
    // Any dialect other than MariaDB gets SQLite's rules and quoting.
    if (Dialect == OdbcTestDialect::MariaDB) {
        dialect.rules = MySQLLexicalRules(true);
        dialect.quoteName = QuoteMySQLName;
    } else {
        dialect.rules = SQLiteLexicalRules();
        dialect.quoteName = QuoteSQLiteName;
    }
    return dialect;
}

QString TOdbcTestConnection::GetSQLLiteralText(const QString& text) const
{
    return Dialect == OdbcTestDialect::MariaDB ? MySQLLiteralText(text, true) : SQLiteLiteralText(text);
}

std::shared_ptr<TOdbcRowSource> TOdbcTestConnection::NewRowSource() const
{
    // Each row source holds session_, so it uses the connection and transaction current at the
    // time it runs.
    return std::make_shared<TOdbcRowSource>(session_, OdbcDialect());
}

void TOdbcTestConnection::GetTableNames(QStringList& list)
{
    // Only table names are kept; their schemas are dropped.
    for (const TOdbcTable& table : session_->Require().Tables())
        list << table.name;
}

void TOdbcTestConnection::GetFieldNames(const QString& tableName, QStringList& list)
{
    // Columns are asked for with an empty schema.
    list << session_->Require().Columns(QString(), tableName);
}

int TOdbcTestConnection::ExecSQL(const QString& sql, const TVornalParams& params)
{
    return int(NewRowSource()->Execute(sql, ToParams(params)));
}

int TOdbcTestConnection::ExecQuery(TQueryDataSet& query, const TVornalParams& params)
{
    // The parameters are first assigned into the query, and the query's own parameters then go to
    // the statement. The row count is narrowed to int.
    TOdbcRowSource& source = DriverRowSource<TOdbcRowSource>(query);
    AssignParams(query, params);
    return int(source.Execute(query.SQL(), query.Params()));
}

std::unique_ptr<TDataSet> TOdbcTestConnection::CreateTableDataSet(const QString& tableName)
{
    return std::make_unique<TSqlTableDataSet>(NewRowSource(), tableName);
}

} // namespace vornal::test
