#pragma once
// The XML driver: a folder (Database, through the project's macro
// expansion) of XML files, each described once as a TXmlTable: the records
// are the children of the Root element named as the last part of
// RecordNode, and their values come from text elements (and attributes)
// named as the table's fields. Each table is queried through the local SQL
// engine under its file name without extension.
//
// A file is read in one pass when a statement first uses its table; the
// queries of every session share its rows while the file and the table's
// description stay as they were, and a query after a change reads it again.
// A fault in a file fails the statements that use its table, each with the same message.
// Statements that change data are not run.
#include "FolderConnection.h"
#include "FormatSettings.h"
#include "dsTextFormats.h"
#include "dsTxtFields.h"

namespace vornal {

class TMemDataSet;

// The description of one XML file of the database.
class TXmlTable : public TCollectionItem, public TTextValueFormats {
    VORNAL_CLASS(TXmlTable, TCollectionItem)

    explicit TXmlTable(TCollection* collection = nullptr);

    // The file's name without folder.
    QString FileName;
    // "/"-path of the element whose children are the records; empty: the
    // document's top level.
    QString Root;
    TTxtFields* Fields() const { return fields_.get(); }
    void SetFields(const TTxtFields* fields) { fields_->Assign(fields); }
    // "/"-path of the record element; only its last name is used.
    QString RecordNode;
    bool AttributesAsFields = false;
    // Text elements deeper in a record give values too.
    bool ExpandNodeAsFields = false;

    // The table name: FileName without folder and extension.
    QString TableName() const;

    void Assign(const TPersistent* source) override;

private:
    std::unique_ptr<TTxtFields> fields_;
};

class TXmlTables : public TCollection {
    VORNAL_CLASS(TXmlTables, TCollection)

    explicit TXmlTables(TPersistent* owner = nullptr);

    TXmlTable* Add() { return static_cast<TXmlTable*>(TCollection::Add()); }
    TXmlTable* Items(int index) const { return static_cast<TXmlTable*>(TCollection::Items(index)); }
};

class TConnectionXML : public TFolderConnection {
    VORNAL_CLASS(TConnectionXML, TFolderConnection)

    TConnectionXML();
    ~TConnectionXML() override;
    static QString GetDriverName() { return QStringLiteral("XML"); }

    // --- published (after Database) ---
    TXmlTables* Tables() const { return tables_.get(); }
    void SetTables(const TXmlTables* tables) { tables_->Assign(tables); }

    // From another XML driver: Database and a copy of Tables.
    void Assign(const TPersistent* source) override;

    // The first table whose table name equals name ignoring case; raises
    // "Table %s doesn't exists." when there is none.
    TXmlTable& FindTable(const QString& name) const;

    // "Database: " and the folder as stored.
    void GetDescription(QStringList& lines) override;
    void Disconnect() override {}
    bool IsConnected() const override;

    void GetTableNames(QStringList& list) override;
    // Reads the table and gives its fields' names.
    void GetFieldNames(const QString& tableName, QStringList& list) override;

    // Nothing is run: -1.
    int ExecSQL(const QString& sql, const TVornalParams& params) override;
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override;
    // The table's records read from its file, open on the first.
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override;

protected:
    void RegisterTables() override;

private:
    class TableProvider;

    // The table's file, in its folder; raises when its name holds a folder.
    QString TableFile(const TXmlTable& table);
    std::unique_ptr<TMemDataSet> ReadTable(const QString& tableName);

    std::unique_ptr<TXmlTables> tables_;
};

} // namespace vornal
