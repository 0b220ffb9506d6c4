#pragma once
// The SQL Server driver, on ODBC (FreeTDS's driver unless the settings name
// another). Settings: Server ("host", "host,port" or "host\instance"),
// Authentication, Database, UserName, Password (enciphered, stored only while
// SavePassword); the four texts pass through the project's macro expansion on
// connecting. SQL Server authentication asks for a password that is not
// saved; Windows authentication sends no login and asks for FreeTDS's
// integrated (Kerberos) one.
#include "ConnectionPassword.h"
#include "OdbcRowSource.h"
#include "RowSourceConnection.h"

namespace vornal {

enum TMSAuthentication { auWindows = 0, auServer = 1 };

// "[name]", every "]" doubled.
QString QuoteMSSQLName(const QString& name);
// How SQL Server reads texts and names.
TOdbcDialect MSSQLDialect();
// Connects through the SQL Server ODBC driver: server "host", "host,port" or
// "host\instance"; a Windows login sends no user and asks for FreeTDS's
// integrated (Kerberos) one.
std::unique_ptr<IOdbcConnection> ConnectMSSQLServer(QString server, const QString& database, bool windowsLogin,
                                                    const QString& user, const QString& password);
// The tables and views of SQLTables without the server's own views;
// "schema.name" outside the login's default schema.
QStringList MSSQLTableNames(const QList<TOdbcTable>& tables, const QString& defaultSchema);

class TConnectionMSSQL : public TRowSourceImportConnection<TOdbcRowSource, TOdbcSession, MSSQLDialect> {
    VORNAL_CLASS(TConnectionMSSQL, TConnection)

    TConnectionMSSQL();
    ~TConnectionMSSQL() override;
    static QString GetDriverName() { return QStringLiteral("MSSQL"); }

    // --- published ---
    QString Server;
    TMSAuthentication Authentication = auServer;
    QString Database;
    QString UserName;
    TSavedPassword Password; // plain in memory

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    bool ConnectionLost() override;
    bool HasServerSession() const override { return IsConnected(); }
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    // Tables and views as SQLTables lists them; "schema.name" outside the
    // login's default schema.
    void GetTableNames(QStringList& list) override;
    // The columns of "SELECT * FROM t WHERE 1 = -1", described, not run.
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // CREATE TABLE from INFORMATION_SCHEMA.COLUMNS: each column once in its
    // order, its length in characters ("max" for -1), " NOT NULL" where nulls
    // are refused; "Unable to retrieve struct" for a table without columns.
    QString GetTableScript(const QString& tableName) override;
    // The server's databases, sorted.
    QStringList GetDatabaseNames();

    SqlLexicalRules GetSQLLexicalRules() const override;
    bool CarriesSQLText(const QString& text) const override;

    bool SupportsTableScript() const override { return true; }

    // "SELECT TOP 100 * FROM [schema].[name]".
    QString GetPreviewSQL(const QString& tableName) override;
};

} // namespace vornal
