#pragma once
// The ODBC drivers of the live tests: the tests' own odbcinst.ini in a
// temporary folder (ODBCSYSINI, ODBCINI) naming Debian's driver libraries by
// path, and a driver over the ODBC back end with a whole connection string
// and the dialect of the database behind it.
#include "DriverTestSupport.h"
#include "OdbcRowSource.h"

namespace vornal::test {

// Driver names of the tests' odbcinst.ini.
inline const QString kMariaDBOdbc = QStringLiteral("MariaDB Test");
inline const QString kSQLiteOdbc = QStringLiteral("SQLite3 Test");
inline const QString kFreeTdsOdbc = QStringLiteral("FreeTDS Test");
inline const QString kPostgreSQLOdbc = QStringLiteral("PostgreSQL Test");
inline const QString kPostgreSQLAnsiOdbc = QStringLiteral("PostgreSQL ANSI Test");
inline const QString kMDBToolsOdbc = QStringLiteral("MDBTools Test");
// Registered, its library missing.
inline const QString kUnloadableOdbc = QStringLiteral("Unloadable Test");

// Writes the tests' odbcinst.ini once per process and points unixODBC at it.
void UseTestOdbcIni();
// The installed library of the package's driver ("libmaodbc.so"); empty when absent.
QString OdbcDriverLibrary(const QString& fileName);
// True when the library is installed; else skips the current test, or fails it
// when VORNAL_REQUIRE_SERVERS=1.
bool CheckOdbcDriver(const QString& fileName);

// "MariaDB" or "SQLite".
enum class OdbcTestDialect { MariaDB, SQLite };

// A connection over the ODBC back end, for the back end's own tests.
class TOdbcTestConnection : public TConnection {
    VORNAL_CLASS(TOdbcTestConnection, TConnection)

    TOdbcTestConnection();
    ~TOdbcTestConnection() override;
    static QString GetDriverName() { return QStringLiteral("ODBC test"); }

    QString ConnectionString;
    OdbcTestDialect Dialect = OdbcTestDialect::MariaDB;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override { return ConnectionString; }
    void Connect() override;
    void Disconnect() override { session_->Close(); }
    bool IsConnected() const override { return session_->connection != nullptr; }
    void StartTransaction() override { session_->StartTransaction(); }
    void Commit() override { session_->Commit(); }
    void Rollback() override { session_->Rollback(); }
    bool InTransaction() const override { return session_->inTransaction; }
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    SqlLexicalRules GetSQLLexicalRules() const override { return OdbcDialect().rules; }
    QString GetSQLLiteralText(const QString& text) const override;
    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return true; }

    TOdbcDialect OdbcDialect() const;
    std::shared_ptr<TOdbcRowSource> NewRowSource() const;
    TOdbcSession& Session() const { return *session_; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override { return std::make_unique<TQueryDataSet>(NewRowSource()); }

private:
    std::shared_ptr<TOdbcSession> session_;
};

// The connection string of the MariaDB server through the tests' MariaDB
// driver, which converts the statements into the character set named
// (utf8mb4 unless named).
QString MariaDBOdbcString(const MySqlServer& server);
QString MariaDBOdbcString(const MySqlServer& server, const QString& charset);
// The connection string of the PostgreSQL server through the tests' PostgreSQL
// driver (Unicode), or through the one named.
QString PostgreSQLOdbcString(const PgServer& server);
QString PostgreSQLOdbcString(const PgServer& server, const QString& driver);
// The connection string of a SQLite file through the tests' SQLite driver.
QString SQLiteOdbcString(const QString& file);

// Installed for its life: every connection, whatever its string, goes to the
// real ODBC driver of the given string; the listed drivers are those named.
// Lets a driver that builds its own string (SQL Server, Oracle) run on a
// database that is at hand.
class TOdbcRedirect : public IOdbc {
public:
    TOdbcRedirect(QString connectionString, QStringList drivers);
    ~TOdbcRedirect() override;
    std::unique_ptr<IOdbcConnection> Connect(const QString& connectionString) override;
    QStringList Drivers() override { return drivers_; }
    QList<TOdbcDataSource> DataSources() override { return {}; }

private:
    IOdbc& real_;
    QString connectionString_;
    QStringList drivers_;
};

} // namespace vornal::test
