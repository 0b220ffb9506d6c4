#pragma once
// The ODBC back end of the drivers on ODBC: the open connection shared with
// the queries, and the row source that runs one statement at a time with its
// :name parameters (found with the driver's lexical rules) sent as "?" and
// bound by position. ODBC drivers run batches, so a text with anything after
// its first statement is refused here on every path.
#include "OdbcDbms.h"
#include "OdbcInterface.h"
#include "SqlRowSource.h"

#include <functional>

namespace vornal {

// How a driver's database reads SQL texts and names.
struct TOdbcDialect {
    SqlLexicalRules rules;
    std::function<QString(const QString&)> quoteName;
    // Table names may carry their schema: "schema.name".
    bool schemaNames = false;
};

// The open connection of a driver, shared with the queries it made, so that a
// query that outlives its driver finds it closed rather than freed.
struct TOdbcSession {
    std::unique_ptr<IOdbcConnection> connection;
    bool inTransaction = false;
    // The database behind it, where a driver reads it (ReadOdbcDbms).
    TOdbcDbms dbms;

    // The connection; "Not connected." when there is none.
    IOdbcConnection& Require() const;
    void Close();
    // Open, and the driver finds its server gone.
    bool Lost() const { return connection && connection->Dead(); }
    // Autocommit off until Commit or Rollback ends the transaction.
    void StartTransaction();
    void Commit();
    void Rollback();
};

// The schema and the name of a table name, split at its first "." when the
// dialect's names carry schemas.
std::pair<QString, QString> OdbcTableParts(const QString& tableName, const TOdbcDialect& dialect);

// The table name quoted, schema and name apart where the dialect's names carry schemas.
QString QuoteOdbcTableName(const QString& tableName, const TOdbcDialect& dialect);

class TOdbcRowSource : public TSqlRowSource {
public:
    TOdbcRowSource(std::shared_ptr<TOdbcSession> session, TOdbcDialect dialect)
        : session_(std::move(session)), dialect_(std::move(dialect))
    {
    }

    bool Describe(const QString& sql, const TParams& params, TFieldDefs& defs) override;
    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows) override;
    qint64 Execute(const QString& sql, const TParams& params) override;
    QString QuoteName(const QString& name) const override { return dialect_.quoteName(name); }
    // Each part of "schema.name" quoted where the dialect's names carry schemas.
    QString QuoteTableName(const QString& name) const override { return QuoteOdbcTableName(name, dialect_); }
    QStringList PrimaryKey(const QString& tableName) override;
    SqlLexicalRules LexicalRules() const override { return dialect_.rules; }

    // The first column of every row, as text.
    QStringList FirstColumn(const QString& sql, const TParams& params = {});

private:
    // The text with "?" for each reference and the values in their order;
    // raises for a text with a second statement.
    QString Positional(const QString& sql, const TParams& params, std::vector<TOdbcValue>& values) const;

    std::shared_ptr<TOdbcSession> session_;
    TOdbcDialect dialect_;
};

} // namespace vornal
