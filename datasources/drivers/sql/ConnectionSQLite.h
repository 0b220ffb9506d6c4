#pragma once
// The SQLite driver, on the sqlite3 library. Settings: DatabaseName (the file,
// through the project's macro expansion on connecting) and Encoding (texts in
// UTF-8 when empty or "UTF8", else in the process code page). The file must
// exist: connecting never creates a database. No login, no table script, and
// ExecSQL does not report affected rows.
#include "RowSourceConnection.h"
#include "SQLiteRowSource.h"

namespace vornal {

class TConnectionSQLite : public TRowSourceImportConnection<TSQLiteRowSource, TSQLiteSession> {
    VORNAL_CLASS(TConnectionSQLite, TConnection)

    TConnectionSQLite();
    ~TConnectionSQLite() override;
    static QString GetDriverName() { return QStringLiteral("SQLite"); }

    // --- published ---
    QString DatabaseName;
    QString Encoding;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    // Tables and temporary tables, sorted by name; connects first when needed.
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;

    // Both run the statement and give -1.
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;

    QString GetPreviewSQL(const QString& tableName) override;
};

} // namespace vornal
