#pragma once
// The text-file driver: a folder (Database, through the project's macro
// expansion) of delimited or fixed-width text files, each described once as a
// TTxtTable and queried as a table of the local SQL engine under its file name
// without extension.
//
// Listing tables and fields reads no file; a table's file is read when a
// statement first uses it, so a missing file fails only the statements that
// use it. Queries never change a file; ExecSQL and ExecQuery post each changed
// row to the table's text data set and save the file once at the end of the
// statement, or leave it as it was when the statement fails.
#include "FolderConnection.h"
#include "dsTextFormats.h"
#include "dsTxtFields.h"

namespace vornal {

class TdsTxtDataset;

// The layout of one text file of the database.
class TTxtTable : public TCollectionItem, public TTextValueFormats {
    VORNAL_CLASS(TTxtTable, TCollectionItem)

    explicit TTxtTable(TCollection* collection = nullptr);

    TTxtFields* Fields() const { return fields_.get(); }
    void SetFields(const TTxtFields* fields) { fields_->Assign(fields); }
    // The file's name without folder.
    QString FileName;
    TTxtFileType FileType = tftDelimiter;
    QChar Delimiter = QChar(0);
    bool CsvFormat = false;
    bool TrimStrings = false;
    TTxtFileOptions Options;
    QString FloatFormat;
    // Encoding of the file when it has no byte-order mark (a mark decides):
    // an 8-bit code page, "UTF-8", "UTF-16LE" or "UTF-16BE"; empty for the
    // process code page. Stored only when set.
    QString Encoding;

    // The table name: FileName without folder and extension.
    QString TableName() const;

    void Assign(const TPersistent* source) override;

private:
    std::unique_ptr<TTxtFields> fields_;
};

class TTxtTables : public TCollection {
    VORNAL_CLASS(TTxtTables, TCollection)

    explicit TTxtTables(TPersistent* owner = nullptr);

    TTxtTable* Add() { return static_cast<TTxtTable*>(TCollection::Add()); }
    TTxtTable* Items(int index) const { return static_cast<TTxtTable*>(TCollection::Items(index)); }
};

class TConnectionTXT : public TFolderConnection {
    VORNAL_CLASS(TConnectionTXT, TFolderConnection)

    TConnectionTXT();
    ~TConnectionTXT() override;
    static QString GetDriverName() { return QStringLiteral("Txt Files"); }

    // --- published (after Database) ---
    TTxtTables* Tables() const { return tables_.get(); }
    void SetTables(const TTxtTables* tables) { tables_->Assign(tables); }

    // From another text-file driver: Database and a copy of Tables.
    void Assign(const TPersistent* source) override;

    // The first table whose table name equals name ignoring case; raises
    // "Table %s doesn't exists." when there is none.
    TTxtTable& FindTable(const QString& name) const;

    void GetDescription(QStringList& lines) override;

    // The expanded folder must exist.
    void Connect() override;
    // Forgets the tables read so far (their files are saved already).
    void Disconnect() override;
    bool IsConnected() const override { return connected_; }

    void GetTableNames(QStringList& list) override;
    void GetFieldNames(const QString& tableName, QStringList& list) override;

    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    // A text data set of the table's file, set up from its definition, closed.
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;
    std::unique_ptr<TdsTxtDataset> CreateTxtDataSet(const QString& tableName);

protected:
    // Registers every defined table with the engine once; tables defined
    // later are seen after Disconnect.
    void RegisterTables() override;

private:
    class TableProvider;

    std::unique_ptr<TTxtTables> tables_;
    bool connected_ = false;
};

} // namespace vornal
