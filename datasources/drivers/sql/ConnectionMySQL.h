#pragma once
// The MySQL driver, on MariaDB Connector/C. Settings: Host, Port (3306),
// UserName, Password (enciphered, stored only while SavePassword), DatabaseName;
// the text settings pass through the project's macro expansion on connecting.
// A password that is not saved is asked for through the login prompt.
#include "ConnectionPassword.h"
#include "MySQLRowSource.h"
#include "RowSourceConnection.h"

namespace vornal {

class TConnectionMySQL : public TRowSourceImportConnection<TMySQLRowSource, TMySQLSession> {
    VORNAL_CLASS(TConnectionMySQL, TConnection)

    static constexpr int DefaultPort = 3306;

    TConnectionMySQL();
    ~TConnectionMySQL() override;
    static QString GetDriverName() { return QStringLiteral("MySQL"); }

    // --- published ---
    QString Host;
    int Port = DefaultPort;
    QString UserName;
    TSavedPassword Password; // plain in memory
    QString DatabaseName;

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

    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // "DESCRIBE" of the table as a CREATE TABLE text; only the outline when
    // DESCRIBE fails; "Not connected." while not connected.
    QString GetTableScript(const QString& tableName) override;

    // Follow the session's mode: backslash escapes unless it runs with
    // NO_BACKSLASH_ESCAPES; while not connected a literal doubles backslashes
    // too, which is safe either way.
    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;
    bool CarriesSQLText(const QString& text) const override;

    bool SupportsTableScript() const override { return true; }

    QString GetPreviewSQL(const QString& tableName) override;

private:
    void Run(const char* statement);
};

} // namespace vornal
