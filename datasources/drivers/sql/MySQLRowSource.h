#pragma once
// Queries of the MySQL driver on MariaDB Connector/C: every text runs as one
// prepared statement (so a second statement is refused by the server), its
// :name parameters bound by position, and the result columns read in the
// binary protocol into typed fields.
#include "SqlRowSource.h"
#include "StopFlag.h"

#include <functional>
#include <memory>

struct st_mysql;

namespace vornal {

// The open connection of a MySQL driver, shared with the queries it made, so
// that a query that outlives its driver finds it closed rather than freed.
struct TMySQLSession {
    st_mysql* handle = nullptr;
    // The flag of the work that connected, and what asks the server to end
    // this connection's running statement when it is raised.
    StopFlag stop;
    std::function<void()> cancel;
    // The connection; "Not connected." when there is none.
    st_mysql& Require() const;
    // False while the session runs with NO_BACKSLASH_ESCAPES, as the server
    // reports with every answer; true while not connected.
    bool BackslashEscapes() const;
    // Whether the server reads the statements of the session as UTF-8, as
    // they are sent (asked of the server); true while not connected.
    bool ReadsUtf8() const;
};

// A name between backticks, inner backticks doubled.
QString QuoteMySQLName(const QString& name);

// Runs a statement that returns text rows (SHOW, DESCRIBE) directly on the
// connection; every row with its columns as text (a null as empty text).
QList<QStringList> MySQLTextRows(const TMySQLSession& session, const QString& sql);

class TMySQLRowSource : public TSqlRowSource {
public:
    explicit TMySQLRowSource(std::shared_ptr<TMySQLSession> session) : session_(std::move(session)) {}

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    qint64 Execute(const QString& sql, const TParams& params) override;
    QString QuoteName(const QString& name) const override { return QuoteMySQLName(name); }
    QStringList PrimaryKey(const QString& tableName) override;
    SqlLexicalRules LexicalRules() const override;

private:
    void FetchRows(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows);

    std::shared_ptr<TMySQLSession> session_;
};

} // namespace vornal
