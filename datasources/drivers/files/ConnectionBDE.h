#pragma once
// The desktop-table driver: DatabaseName (used as written, no macro
// expansion) is a folder, or an alias of the [Aliases] section of the shared
// settings file (alias = folder, names ignoring case). Its Paradox (.db) and
// dBase (.dbf) files are tables of the local SQL engine (DesktopTables.h),
// where queries run in SQLite's dialect. Nothing changes the files: ExecSQL
// and ExecQuery raise, table data sets are read-only, there are no
// transactions.
#include "SqlEngine.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

inline const QString kDesktopTablesReadOnly = QStringLiteral("Desktop tables are read-only on this platform.");

// The readers are built in, so the driver is always there.
inline bool IsBDEInstalled()
{
    return true;
}

class TConnectionBDE : public TConnection {
    VORNAL_CLASS(TConnectionBDE, TConnection)

    TConnectionBDE();
    ~TConnectionBDE() override;
    static QString GetDriverName() { return QStringLiteral("BDE"); }

    // --- published ---
    QString DatabaseName;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override { return DatabaseName; }

    // The folder DatabaseName names, itself or through its alias; raises
    // "%s is neither a folder nor a defined alias." for anything else.
    QString Folder() const;

    // Reads the folder's table headers (a damaged one fails with a message
    // naming its file); rows are read when a statement uses a table.
    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override { return connected_; }

    // The folder's tables by name without extension, sorted.
    void GetTableNames(QStringList& list) override;
    // The probe "SELECT * FROM t WHERE 1 = -1", its errors swallowed.
    void GetFieldNames(const QString& tableName, QStringList& list) override;

    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    // A read-only data set of t.db, else t.dbf, else the table as the engine
    // names it; a t.txt table raises (the text-file driver reads those).
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;

    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return false; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;

private:
    std::shared_ptr<TSqlEngine> engine_;
    bool connected_ = false;
};

} // namespace vornal
