#pragma once
// Base of the ADO drivers. There are no OLE DB providers here, so an ADO
// connection string is translated (AdoConnectionString.h): SQL Server
// providers connect through the SQL Server ODBC driver, ODBC strings through
// unixODBC, and Excel and Access files are read into the local SQL engine,
// whose dialect is SQLite's (.xls and .mdb files by a reader process of
// their own, FileReaderProcess.h). Files are read-only: ExecSQL, ExecQuery and
// ImportTable raise, there are no transactions, and table data sets are
// read-only.
#include "FileReaderProcess.h"
#include "AdoConnectionString.h"
#include "OdbcRowSource.h"

namespace vornal {

class TCustomConnectionADO : public TConnection {
    VORNAL_CLASS(TCustomConnectionADO, TConnection)

    TCustomConnectionADO();
    ~TCustomConnectionADO() override;

    // The plain connection string (ConnectionString of TConnectionADO, the
    // string built from the file name for TConnectionMDBXLS).
    QString PlainConnectionString() const { return connectionString_; }
    void SetPlainConnectionString(const QString& text) { connectionString_ = text; }

    // From another ADO driver: its plain connection string.
    void Assign(const TPersistent* source) override;

    // "Connection string:" and the string after macro expansion, passwords masked.
    void GetDescription(QStringList& lines) override;
    // The string's Provider, Data Source and Initial Catalog that have values.
    QString GetLocationText() override;

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() const override;
    bool ConnectionLost() override;
    bool HasServerSession() const override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    int ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames, const QString& keyFields,
                    const QString& mode) override;
    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;
    bool CarriesSQLText(const QString& text) const override;
    // Files: the table name between brackets, since sheet names hold blanks.
    QString GetPreviewSQL(const QString& tableName) override;

    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return true; }

protected:
    std::unique_ptr<TQueryDataSet> NewQuery() override;
    // Opens an Excel or Access file into the engine (a header row read as names).
    void OpenFile(const QString& fileName, TAdoTarget::Kind kind, bool header);

private:
    enum class TBackEnd { None, Odbc, Files };
    void ConnectTarget(const TAdoTarget& target);
    TOdbcDialect Dialect() const;
    std::shared_ptr<TOdbcRowSource> OdbcRowSource() const;
    // Raises the read-only message for files.
    void RequireServer() const;

    QString connectionString_;
    TBackEnd backEnd_ = TBackEnd::None;
    bool sqlServer_ = false;
    std::shared_ptr<TOdbcSession> odbc_;
    std::shared_ptr<TSqlEngine> engine_;
    std::shared_ptr<TAccessFile> access_;
    std::shared_ptr<const TExcelSheets> sheets_; // of an Excel file, shared by the sessions that read it
};

// The message of every change to a file.
inline const QString kAdoFilesReadOnly = QStringLiteral("Excel and Access files are read-only on this platform.");

} // namespace vornal
