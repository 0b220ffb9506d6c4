#pragma once
// The local SQL engine of the drivers whose data are not in a database (Excel
// and Access files, text files, XML): SQL in SQLite's dialect over data sets
// registered as tables. One engine per connection, an in-memory SQLite
// database that never touches a file.
//
// A registered table is created empty with its columns; its rows are read
// from the provider's data set when a statement first uses it, and kept until
// Reset. A query over a table whose provider gives a scanner reads the rows
// where they lie at each run (TableScan.h); over one whose provider gives a
// share key, through rows shared with the other engines (SharedRows.h); a
// change reads either into the engine's own table. The engine is locked
// down: memory only, defensive mode, no extensions, no attached databases,
// untrusted schema; statements may read registered tables and call plain
// functions, and change a table only when its provider is editable and the
// engine allows writes, and only through Execute: a query (Fetch) never
// changes a table, whatever its first word. Anything else is refused with
// "Statement not allowed: " and the statement's first word.
#include "QueryDataSet.h"
#include "SQLiteStatement.h"
#include "StopFlag.h"
#include "TableScan.h"

#include <QHash>
#include <memory>
#include <vector>

namespace vornal {

// The rows of a table in parts, for a provider that reads them in one pass:
// the engine inserts each part while the provider may read on.
class ISqlRowParts {
public:
    virtual ~ISqlRowParts() = default;
    // The next part, open; null after the last. A part is used until Next is
    // called again. Its errors fail the statement.
    virtual TDataSet* Next() = 0;
    // Inserts the next part's rows through insert (an INSERT of the table,
    // fields bound by position) rather than handing a data set: their number,
    // or -1 after the last part. By default the rows of the part Next gives.
    virtual qint64 InsertNext(TSQLiteStatement& insert, const std::vector<TFieldDef>& fields);
};

// Where a table of the engine comes from.
class ISqlTableProvider {
public:
    virtual ~ISqlTableProvider() = default;
    // The columns; asked once, when the table is registered.
    virtual std::vector<TFieldDef> Fields() = 0;
    // The rows, asked when a statement first uses the table (open or closed;
    // the engine opens it). Its errors fail that statement.
    virtual std::shared_ptr<TDataSet> DataSet() = 0;
    // The same rows in parts, asked instead of DataSet() for a table that is
    // not editable; null (the default) when the provider has none.
    virtual std::unique_ptr<ISqlRowParts> RowParts() { return nullptr; }
    // What went wrong reading the rows once they are loaded; empty when
    // nothing did (the default).
    virtual QString ReadProblems() { return QString(); }
    // Whether statements may change the table: each change is posted to the
    // data set. A read-only provider's data set is released once loaded.
    virtual bool Editable() const { return false; }
    // Run once at the end of a statement that changed the table, after its
    // changes were posted to data; an error fails the statement.
    virtual void SaveChanges(TDataSet& /*data*/) {}
    // After a failed statement: data may hold part of its changes and is no
    // longer used; the next DataSet() must give the rows as they were before.
    virtual void DiscardChanges() {}
    // What identifies the rows DataSet() would give now (for a file: its
    // path, size, time and how it is read); engines whose providers give the
    // same key share one read of them for their queries. Empty (the
    // default): the engine reads its own.
    virtual QString ShareKey() { return QString(); }
    // Where the rows can be read where they lie, for queries (a provider that
    // gives one must give the same rows through DataSet for changes); null
    // (the default): they are loaded.
    virtual ISqlTableScanner* Scanner() { return nullptr; }
};

class TSqlEngine {
public:
    TSqlEngine();
    ~TSqlEngine();
    TSqlEngine(const TSqlEngine&) = delete;
    TSqlEngine& operator=(const TSqlEngine&) = delete;

    // Registers a table by name (ignoring case); a name given twice raises.
    void RegisterTable(const QString& name, std::shared_ptr<ISqlTableProvider> provider);
    bool HasTable(const QString& name) const;
    // Registered names as given, in registration order.
    QStringList TableNames() const;
    // Field names of a registered table; none for another name.
    QStringList FieldNames(const QString& name) const;
    // Forgets every table and its rows.
    void Reset();

    // Whether editable tables may be changed (off by default).
    bool WritesAllowed() const { return writesAllowed_; }
    void SetWritesAllowed(bool allowed) { writesAllowed_ = allowed; }

    // One statement with its :name parameters bound by name.
    void Describe(const QString& sql, const TParams& params, TFieldDefs& defs);
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows);
    // A query that reads nothing but shared rows and calls no function whose
    // value may change between runs (random(), the time) gives one result to
    // every engine that runs it with the same values on the same rows, held
    // while a data set holds it; null for any other statement, which Fetch runs.
    std::shared_ptr<const TSharedResult> FetchShared(const QString& sql, const TParams& params, TFieldDefs& defs);
    // The rows the statement changed.
    qint64 Execute(const QString& sql, const TParams& params);
    // The read problems of the tables the last statement used, one line each.
    const QString& ReadProblems() const { return readProblems_; }

private:
    struct Table;
    class Authorizer;
    struct Change;

    sqlite3& Database();
    // Prepares a user statement and loads the tables it uses; a query must
    // leave every table as it is.
    std::unique_ptr<TSQLiteStatement> Prepare(const QString& sql, bool query);
    void CreateTable(const Table& table);
    // A query loads shared rows where the provider offers them.
    void Load(Table& table, bool query);
    void Unload(Table& table);
    void Internal(const QString& sql);
    // Runs a prepared statement, posts its changes to the data sets and saves
    // them; on a failure nothing stays changed.
    qint64 Run(TSQLiteStatement& statement, const TParams& params);
    // Bookmarks of the loaded rows, before the first change to the data set.
    void MapRecords(Table& table);
    void PostChanges();
    Table* FindTable(const QString& name);

    sqlite3* db_ = nullptr;
    std::vector<std::unique_ptr<Table>> tables_;
    QHash<QString, Table*> byName_; // lower-case name
    bool writesAllowed_ = false;
    QString readProblems_;
    std::unique_ptr<Authorizer> authorizer_;
    std::vector<Change> changes_;
    StopFlag stop_;
};

// Queries on an engine, for TQueryDataSet; the engine is shared, so a query
// outliving its driver finds the engine reset rather than freed.
class TSqlEngineRowSource : public TRowSource {
public:
    explicit TSqlEngineRowSource(std::shared_ptr<TSqlEngine> engine) : engine_(std::move(engine)) {}

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    std::shared_ptr<const TSharedResult> FetchShared(const QString& sql, const TParams& params,
                                                     TFieldDefs& defs) override;
    qint64 Execute(const QString& sql, const TParams& params) { return engine_->Execute(sql, params); }
    SqlLexicalRules LexicalRules() const override { return SQLiteLexicalRules(); }
    QString ReadProblems() const override { return readProblems_; }
    TSqlEngine& Engine() const { return *engine_; }

private:
    std::shared_ptr<TSqlEngine> engine_;
    QString readProblems_;
};

} // namespace vornal
