/*
 * Runs SQL for the SQLite driver over a session shared by its row sources; each call checks that
 * the session still has a database and builds a fresh statement. Only FetchBatches keeps a
 * statement open, inside a cursor registered with the session, so ReleaseOpenResults can drop it
 * before the database closes and later batches raise "Not connected.".
 */
#include "SQLiteRowSource.h"

#include <sqlite3.h>

#include <algorithm>

namespace vornal {

namespace {

// The open statement of a result read in batches.
class TSQLiteBatchCursor final : public TRowCursor, public TSQLiteSession::TOpenResult {
public:
    TSQLiteBatchCursor(std::shared_ptr<TSQLiteSession> session, std::unique_ptr<TSQLiteStatement> statement)
        : session_(std::move(session)), statement_(std::move(statement))
    {
        // The cursor holds the session, so it never outlives it, and it registers so that the
        // session can release its statement first.
        session_->AddOpenResult(this);
    }
    ~TSQLiteBatchCursor() override { session_->RemoveOpenResult(this); }

    bool FetchBatch(TRowBuffer& rows, int count) override
    {
        if (!statement_)
            throw Exception(QStringLiteral("Not connected."));
        return statement_->ReadRows(rows, count);
    }
    void Release() override { statement_.reset(); }

private:
    std::shared_ptr<TSQLiteSession> session_;
    std::unique_ptr<TSQLiteStatement> statement_;
};

} // namespace

void TSQLiteSession::AddOpenResult(TOpenResult* result)
{
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    openResults_.push_back(result);
}

void TSQLiteSession::RemoveOpenResult(TOpenResult* result)
{
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    std::erase(openResults_, result);
}

void TSQLiteSession::ReleaseOpenResults()
{
    const std::lock_guard<std::mutex> guard(openResultsLock_);
    for (TOpenResult* result : openResults_)
        result->Release();
    openResults_.clear();
}

sqlite3& TSQLiteSession::Require() const
{
    if (!handle)
        throw Exception(QStringLiteral("Not connected."));
    return *handle;
}

QString SQLiteLiteralText(const QString& text)
{
    QString body = TConnection::StandardSQLLiteralText(text);
    // Example: a'b, NUL, c becomes a''b'||char(0)||'c, three pieces joined inside the caller's
    // quotes.
    return body.replace(QChar(0), QStringLiteral("'||char(0)||'"));
}

bool TSQLiteRowSource::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    TSQLiteStatement(session_->Require(), sql, *session_).Describe(params, defs);
    return true;
}

void TSQLiteRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    TSQLiteStatement(session_->Require(), sql, *session_).Fetch(params, defs, rows);
}

std::unique_ptr<TRowCursor> TSQLiteRowSource::FetchBatches(const QString& sql, const TParams& params,
                                                           TFieldDefs& defs, TRowBuffer& rows, int batch)
{
    auto statement = std::make_unique<TSQLiteStatement>(session_->Require(), sql, *session_);
    statement->Bind(params);
    statement->BeginFetch(defs);
    // A batch of zero or less still reads one row; while an undeclared column's type is unsettled,
    // -1 reads all remaining rows.
    bool more = statement->ReadRows(rows, std::max(batch, 1));
    if (more && !statement->UntypedSettled())
        more = statement->ReadRows(rows, -1);
    statement->EndFetch(defs);
    // All rows are read: no cursor is returned and the statement is destroyed here.
    if (!more)
        return nullptr;
    return std::make_unique<TSQLiteBatchCursor>(session_, std::move(statement));
}

qint64 TSQLiteRowSource::Execute(const QString& sql, const TParams& params)
{
    return TSQLiteStatement(session_->Require(), sql, *session_).Execute(params);
}

QStringList TSQLiteRowSource::FirstColumn(const QString& sql, const TParams& params)
{
    return TSQLiteStatement(session_->Require(), sql, *session_).FirstColumn(params);
}

QStringList TSQLiteRowSource::PrimaryKey(const QString& tableName)
{
    TParams params;
    params.Add(QStringLiteral("table")).SetValue(Variant(tableName));
    // pk numbers key columns from 1 and is 0 outside the key, so this lists the key in key order.
    return FirstColumn(QStringLiteral("SELECT name FROM pragma_table_info(:table) WHERE pk > 0 ORDER BY pk"), params);
}

} // namespace vornal
