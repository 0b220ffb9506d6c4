#pragma once
// The base of the drivers over a folder of files (Database, through the
// project's macro expansion), each described file a table of the local SQL
// engine: the folder, the engine, queries over it, and what such drivers can
// do.
#include "SqlEngine.h"
#include "VornalDatabaseConnection.h"

namespace vornal {

class TFolderConnection : public TConnection {
    VORNAL_CLASS(TFolderConnection, TConnection)

    TFolderConnection();
    ~TFolderConnection() override;

    // --- published ---
    QString Database;

    // The folder with the macros expanded and a trailing "/".
    QString ExpandedFolder();
    // Whether the expanded folder exists.
    bool FolderExists();
    // The expanded folder must exist, else "%s doesn't exists.".
    void Connect() override;
    QString GetLocationText() override { return Database; }

    SqlLexicalRules GetSQLLexicalRules() const override;
    QString GetSQLLiteralText(const QString& text) const override;
    QString GetPreviewSQL(const QString& tableName) override;

    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return false; }
    bool UsesLocalQueryEngine() const override { return true; }
    bool SupportsExecSQL() const override { return false; }

protected:
    // RegisterTables, then a query of the engine.
    std::unique_ptr<TQueryDataSet> NewQuery() override;
    // Registers the described tables with the engine when it has none yet.
    virtual void RegisterTables() = 0;

    std::shared_ptr<TSqlEngine> engine_;
};

// The first item of tables (a collection of table descriptions with
// TableName()) whose table name equals name ignoring case; raises "Table %s
// doesn't exists." when there is none.
template <class Table, class Tables>
Table& FindFolderTable(const Tables& tables, const QString& name)
{
    for (int i = 0; i < tables.Count(); ++i)
        if (tables.Items(i)->TableName().compare(name, Qt::CaseInsensitive) == 0)
            return *tables.Items(i);
    throw Exception(QStringLiteral("Table %1 doesn't exists.").arg(name));
}

} // namespace vornal
