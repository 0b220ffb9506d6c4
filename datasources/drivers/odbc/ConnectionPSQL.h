#pragma once
// The Pervasive.SQL driver. SQL runs on the ODBC back end through the
// vendor's ODBC driver that the site installs: DatabaseName (through the
// project's macro expansion) names a data source, or with UseConnectionString
// is a whole connection string. A login the engine refuses (SQLSTATE 28000)
// brings the login prompt and one more try. Table data sets and import go
// through the Btrieve access on the DDF dictionary of DDFPath, connected
// only when that is set.
#include "OdbcRowSource.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

class TBTRVDatabase;

// "\"name\"", every inner double quote doubled.
QString QuotePSQLName(const QString& name);
// The type word and size part of a column of the X$Field catalogue;
// "UNKNOWN" for a type code that has none.
QString PSQLColumnType(int dataType, int size);

class TConnectionPSQL : public TConnection {
    VORNAL_CLASS(TConnectionPSQL, TConnection)

    TConnectionPSQL();
    ~TConnectionPSQL() override;
    static QString GetDriverName() { return QStringLiteral("PervasiveSQL"); }

    // --- published ---
    bool UseConnectionString = false;
    QString DatabaseName;
    QString DDFPath;

    void GetDescription(QStringList& lines) override;
    QString GetLocationText() override { return DatabaseName; }

    // Connects the ODBC side as the settings are now, then the Btrieve side
    // when DDFPath is set (its folder must exist and hold a dictionary).
    void Connect() override;
    // The ODBC side only; the Btrieve side stays as it is.
    void Disconnect() override;
    bool IsConnected() const override;
    bool ConnectionLost() override;
    bool HasServerSession() const override { return IsConnected(); }
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    // The tables and views SQLTables lists, in its order.
    void GetTableNames(QStringList& list) override;
    // The columns of "SELECT * FROM \"t\" WHERE 1 = -1", described, not run.
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    // CREATE TABLE from the X$File and X$Field catalogue; "Unable to retrieve
    // struct" for a table it does not list.
    QString GetTableScript(const QString& tableName) override;

    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    // A Btrieve table of the DDF dictionary by its dictionary name, closed.
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    // Into the Btrieve table while the Btrieve side is connected; else
    // "Importing not supported.".
    int ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames, const QString& keyFields,
                    const QString& mode) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;
    bool CarriesSQLText(const QString& text) const override;

    bool SupportsQueries() const override { return true; }
    // Whether the Btrieve side is connected.
    bool SupportsTables() const override;
    bool ExtraCapability() const override { return false; }
    bool SupportsTransactions() const override { return true; }
    bool SupportsTableScript() const override { return true; }

    // "SELECT TOP 100 * FROM \"t\"".
    QString GetPreviewSQL(const QString& tableName) override;

    TBTRVDatabase& BtrieveDatabase() const { return *btrieve_; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;

private:
    std::shared_ptr<TOdbcRowSource> NewRowSource() const;
    void ConnectOdbc(const QString& name);
    void ConnectBtrieve();

    std::shared_ptr<TOdbcSession> session_;
    std::unique_ptr<TBTRVDatabase> btrieve_;
};

} // namespace vornal
