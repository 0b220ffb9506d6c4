#pragma once
// Queries of the PostgreSQL driver on libpq: every text runs through the
// extended protocol as one unnamed statement (so a second statement is
// refused by the server), its :name parameters sent as $n with their values
// in text form, and the result columns read into typed fields.
#include "SqlRowSource.h"
#include "StopFlag.h"

#include <functional>

#include <memory>

struct pg_conn;

namespace vornal {

// The open connection of a PostgreSQL driver, shared with the queries it made,
// so that a query that outlives its driver finds it closed rather than freed.
struct TPostgreSession {
    pg_conn* handle = nullptr;
    // The flag of the work that connected, and what asks the server to end
    // this connection's running statement when it is raised.
    StopFlag stop;
    std::function<void()> cancel;
    // The connection; "Not connected." when there is none.
    pg_conn& Require() const;
    // The session's standard_conforming_strings (on while not connected).
    bool StandardConformingStrings() const;
    // How the server reads the session's SQL texts.
    SqlLexicalRules LexicalRules() const;
};

// Runs a statement (a text holding a NUL raises) with $1, $2... bound to the texts (through the extended
// protocol); every row with its columns as text (a null as empty text).
QList<QStringList> PostgreTextRows(const TPostgreSession& session, const QString& sql,
                                   const QStringList& values = {});

class TPostgreRowSource : public TSqlRowSource {
public:
    explicit TPostgreRowSource(std::shared_ptr<TPostgreSession> session) : session_(std::move(session)) {}

    // Prepares and describes the statement without running it.
    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    qint64 Execute(const QString& sql, const TParams& params) override;
    QString QuoteName(const QString& name) const override;
    QStringList PrimaryKey(const QString& tableName) override;

private:
    std::shared_ptr<TPostgreSession> session_;
};

} // namespace vornal
