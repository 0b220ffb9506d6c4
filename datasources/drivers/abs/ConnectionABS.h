#pragma once
// The Absolute Database driver. Its engine reads a proprietary single-file
// format that no library here can open, so the driver keeps its settings
// (DatabaseName, Password enciphered and stored only while SavePassword) for
// projects to load and save unchanged, and Connect says what to do instead.
#include "ConnectionPassword.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

inline const QString kABSCannotOpen = QStringLiteral(
    "Absolute Database files cannot be opened on this platform; convert the database to SQLite and use the SQLite "
    "driver.");

class TConnectionABS : public TConnection {
    VORNAL_CLASS(TConnectionABS, TConnection)

    static QString GetDriverName() { return QStringLiteral("AbsoluteDatabase"); }

    // --- published ---
    QString DatabaseName; // never rewritten by Connect
    TSavedPassword Password;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override { return DatabaseName; }

    // Raises kABSCannotOpen at once, without asking for a password.
    void Connect() override;
    void Disconnect() override {}
    bool IsConnected() const override { return false; }

    // The engine's operations raise "Not connected."; the field-name probe
    // swallows that and lists nothing.
    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    int ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames, const QString& keyFields,
                    const QString& mode) override;

    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return true; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;
};

} // namespace vornal
