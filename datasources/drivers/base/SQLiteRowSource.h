#pragma once
// Queries of the SQLite driver on the sqlite3 library: a text is prepared as
// exactly one statement (anything after it is refused), its :name parameters
// are bound by name, and the columns are typed from their declarations (the
// first row's values for expressions).
#include "SQLiteStatement.h"
#include "SqlRowSource.h"
#include "StopFlag.h"

#include <memory>
#include <mutex>
#include <vector>

struct sqlite3;

namespace vornal {

// The open database of an SQLite driver, shared with the queries it made, so
// that a query that outlives its driver finds it closed rather than freed.
struct TSQLiteSession : TSQLiteText {
    sqlite3* handle = nullptr;
    // Raised when the work that opened the database is to stop; the running
    // statement then ends with "The query was stopped.".
    StopFlag stop;

    // The database; "Not connected." when there is none.
    sqlite3& Require() const;

    // A result read in batches keeps its statement open between batches. It
    // registers here and is released (its statement finalised) before the
    // database closes; afterwards it reports "Not connected.".
    class TOpenResult {
    public:
        virtual void Release() = 0;

    protected:
        ~TOpenResult() = default;
    };
    void AddOpenResult(TOpenResult* result);
    void RemoveOpenResult(TOpenResult* result);
    void ReleaseOpenResults();

private:
    std::mutex openResultsLock_;
    std::vector<TOpenResult*> openResults_;
};

// The body of a string literal holding exactly text: single quotes doubled;
// a NUL, which ends an SQLite text, joined in as "'||char(0)||'".
QString SQLiteLiteralText(const QString& text);

class TSQLiteRowSource : public TSqlRowSource {
public:
    explicit TSQLiteRowSource(std::shared_ptr<TSQLiteSession> session) : session_(std::move(session)) {}

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    // Undeclared columns are typed from the first batch; when one of them
    // could still change its type, the rest is fetched at once.
    std::unique_ptr<TRowCursor> FetchBatches(const QString& sql, const TParams& params, TFieldDefs& defs,
                                             TRowBuffer& rows, int batch) override;
    qint64 Execute(const QString& sql, const TParams& params) override;
    QString QuoteName(const QString& name) const override { return QuoteSQLiteName(name); }
    QStringList PrimaryKey(const QString& tableName) override;
    SqlLexicalRules LexicalRules() const override { return SQLiteLexicalRules(); }

    // The first column of every row as text.
    QStringList FirstColumn(const QString& sql, const TParams& params = TParams());

private:
    std::shared_ptr<TSQLiteSession> session_;
};

} // namespace vornal
