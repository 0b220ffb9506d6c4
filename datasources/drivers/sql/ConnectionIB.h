#pragma once
// The InterBase/Firebird driver, on the Firebird client library. Settings:
// DatabaseName (a file, or host[/port]:path), UserName, Password (enciphered,
// stored only while SavePassword). No setting passes through the project's
// macro expansion. A password that is not saved is asked for through the
// login prompt, whose answer becomes the driver's user name and password.
#include "ConnectionPassword.h"
#include "IBRowSource.h"
#include "RowSourceConnection.h"

namespace vornal {

class TConnectionIB : public TRowSourceConnection<TIBRowSource, TIBSession> {
    VORNAL_CLASS(TConnectionIB, TConnection)

    TConnectionIB();
    ~TConnectionIB() override;
    static QString GetDriverName() { return QStringLiteral("Interbase/Firebird"); }

    // --- published ---
    QString DatabaseName;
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

    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // The columns from the catalogue as a CREATE TABLE text, ordered by name;
    // "Unable to retrieve struct" when the catalogue holds none.
    QString GetTableScript(const QString& tableName) override;

    void GetSQLParams(const QString& sql, TVornalParams& params) override;
    SqlLexicalRules GetSQLLexicalRules() const override;

    bool SupportsTableScript() const override { return true; }

    QString GetPreviewSQL(const QString& tableName) override;
};

} // namespace vornal
