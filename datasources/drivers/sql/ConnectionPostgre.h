#pragma once
// The PostgreSQL driver, on libpq. Settings: Server, Port (5432), UserName,
// Password (enciphered, stored only while SavePassword), Database, Schema;
// every text setting passes through the project's macro expansion on
// connecting. A password that is not saved is asked for through the login
// prompt. Text travels as UTF-8 and text columns arrive as wide strings; a
// Schema becomes the connection's search path.
#include "ConnectionPassword.h"
#include "PostgreRowSource.h"
#include "RowSourceConnection.h"

namespace vornal {

class TConnectionPostgre : public TRowSourceImportConnection<TPostgreRowSource, TPostgreSession> {
    VORNAL_CLASS(TConnectionPostgre, TConnection)

    static constexpr int DefaultPort = 5432;

    TConnectionPostgre();
    ~TConnectionPostgre() override;
    static QString GetDriverName() { return QStringLiteral("PostgreSQL"); }

    // --- published ---
    QString Server;
    int Port = DefaultPort;
    QString UserName;
    TSavedPassword Password; // plain in memory
    QString Database;
    QString Schema;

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

    // Tables and views of the schema in use, sorted; none of the system schemas.
    void GetTableNames(QStringList& list) override;
    // The columns of "SELECT * FROM t WHERE 1 = -1", described, not run.
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // Always "Unable to retrieve struct".
    QString GetTableScript(const QString& tableName) override;
    // The server's databases that accept connections, templates left out, sorted.
    QStringList GetDatabaseNames();

    void GetSQLParams(const QString& sql, TVornalParams& params) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    // Follows the session's standard_conforming_strings; a NUL raises.
    QString GetSQLLiteralText(const QString& text) const override;
    bool CarriesSQLText(const QString& text) const override;

    bool SupportsTableScript() const override { return true; }

    QString GetPreviewSQL(const QString& tableName) override;

private:
    void Run(const char* statement);
};

} // namespace vornal
