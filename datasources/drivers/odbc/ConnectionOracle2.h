#pragma once
// The Oracle driver, on ODBC (the Oracle client's driver, named by the
// settings). Settings: Server (net service name), UserName, Password,
// SavePassword; nothing is expanded. A password that is not saved is asked
// for, and the prompt's user name and password become the settings. The
// password is stored enciphered with Coded set; a file without Coded holds it
// plain. Statements run in a transaction that Commit or Rollback ends.
#include "ConnectionPassword.h"
#include "OdbcRowSource.h"
#include "RowSourceConnection.h"

namespace vornal {

// How Oracle reads texts and names.
TOdbcDialect OracleDialect();

class TConnectionOracle : public TRowSourceConnection<TOdbcRowSource, TOdbcSession, OracleDialect> {
    VORNAL_CLASS(TConnectionOracle, TConnection)

    TConnectionOracle();
    ~TConnectionOracle() override;
    static QString GetDriverName() { return QStringLiteral("Oracle"); }

    // --- published ---
    QString Server;
    QString UserName;
    TSavedPassword Password; // plain in memory

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    bool ConnectionLost() override;
    bool HasServerSession() const override { return IsConnected(); }
    // Nothing: a transaction is always open.
    void StartTransaction() override {}
    void Commit() override;
    void Rollback() override;
    // Whether a statement ran since the last Commit or Rollback.
    bool InTransaction() const override;

    // "SELECT table_name FROM user_tables".
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // Always "Unable to retrieve struct".
    QString GetTableScript(const QString& tableName) override;

    // Both run the statement and give -1.
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    // Raises: Oracle tables are read through queries only.
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    bool CarriesSQLText(const QString& text) const override;

    bool SupportsTableScript() const override { return true; }

    QString GetPreviewSQL(const QString& tableName) override;

private:
    bool changed_ = false;
};

} // namespace vornal
