/*
 * Carries out the shared ODBC session's transaction steps and the row source's statement paths
 * over the session's connection. Describe, Fetch and Execute each first turn the :name text into a
 * positional one through Positional, which refuses a second statement and collects the parameter
 * values in the order their references appear. They then hand that text and those values to the
 * connection. Every call on the connection goes through Require, so a session its driver has
 * closed raises "Not connected." instead of reaching a connection that is gone. Table names are
 * split into a schema and a name only when the dialect's names carry schemas.
 */
#include "OdbcRowSource.h"

namespace vornal {

IOdbcConnection& TOdbcSession::Require() const
{
    if (!connection)
        throw Exception(QStringLiteral("Not connected."));
    return *connection;
}

void TOdbcSession::Close()
{
    // After the reset, every query sharing this session finds it closed through Require.
    connection.reset();
    inTransaction = false;
    dbms = {};
}

void TOdbcSession::StartTransaction()
{
    // The flag is set only once autocommit is off, so a failing call leaves the session outside
    // any transaction.
    Require().SetAutoCommit(false);
    inTransaction = true;
}

void TOdbcSession::Commit()
{
    IOdbcConnection& odbc = Require();
    // The transaction ends before autocommit comes back on. If EndTransaction raises, autocommit
    // stays off and inTransaction stays true.
    odbc.EndTransaction(true);
    odbc.SetAutoCommit(true);
    inTransaction = false;
}

void TOdbcSession::Rollback()
{
    IOdbcConnection& odbc = Require();
    odbc.EndTransaction(false);
    odbc.SetAutoCommit(true);
    inTransaction = false;
}

std::pair<QString, QString> OdbcTableParts(const QString& tableName, const TOdbcDialect& dialect)
{
    // With schemaNames off, a dot belongs to the name. Otherwise the split is at the first dot:
    // "sales.orders" gives {"sales", "orders"} and "a.b.c" gives {"a", "b.c"}.
    const qsizetype dot = dialect.schemaNames ? tableName.indexOf(u'.') : -1;
    if (dot < 0)
        return {QString(), tableName};
    return {tableName.left(dot), tableName.mid(dot + 1)};
}

QString QuoteOdbcTableName(const QString& tableName, const TOdbcDialect& dialect)
{
    const auto [schema, name] = OdbcTableParts(tableName, dialect);
    // A name with no schema part, such as ".x", which splits to an empty schema, is quoted as the
    // name alone.
    if (schema.isEmpty())
        return dialect.quoteName(name);
    return dialect.quoteName(schema) + u'.' + dialect.quoteName(name);
}

QString TOdbcRowSource::Positional(const QString& sql, const TParams& params, std::vector<TOdbcValue>& values) const
{
    // Refused before any reference is looked for, on every path that reaches the connection.
    if (HasStatementTail(sql, dialect_.rules))
        throw Exception(QStringLiteral("Only one statement can be run at a time."));
    const std::vector<TSqlParamRef> refs = FindSqlParams(sql, dialect_.rules);
    for (const TSqlParamRef& ref : refs) {
        const TParam* param = params.FindParam(ref.name);
        // A reference with no matching parameter is sent as a null of unknown type. A name used
        // twice adds one value per reference, since each "?" is bound on its own.
        values.push_back({ref.name, param ? param->Value() : Variant::null(), param ? param->DataType() : ftUnknown});
    }
    return PositionalPlaceholders(sql, refs);
}

bool TOdbcRowSource::Describe(const QString& sql, const TParams& params, TFieldDefs& defs)
{
    std::vector<TOdbcValue> values;
    const QString text = Positional(sql, params, values);
    // The value count lets the prepared statement check that its "?" count matches the references
    // found here.
    return session_->Require().Describe(text, int(values.size()), defs);
}

void TOdbcRowSource::Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& rows)
{
    std::vector<TOdbcValue> values;
    const QString text = Positional(sql, params, values);
    // Without defs or rows, the connection only runs the statement and gives back its count.
    session_->Require().Run(text, values, &defs, &rows);
}

qint64 TOdbcRowSource::Execute(const QString& sql, const TParams& params)
{
    std::vector<TOdbcValue> values;
    const QString text = Positional(sql, params, values);
    return session_->Require().Run(text, values, nullptr, nullptr);
}

QStringList TOdbcRowSource::PrimaryKey(const QString& tableName)
{
    const auto [schema, name] = OdbcTableParts(tableName, dialect_);
    return session_->Require().PrimaryKey(schema, name);
}

QStringList TOdbcRowSource::FirstColumn(const QString& sql, const TParams& params)
{
    // A fresh row source on the same session, so the query runs over this same connection.
    // Parameters are copied only where the query has one of that name.
    TQueryDataSet query(std::make_shared<TOdbcRowSource>(session_, dialect_));
    query.SetSQL(sql);
    for (const auto& param : params)
        if (TParam* target = query.FindParam(param->Name())) {
            target->SetDataType(param->DataType());
            target->SetValue(param->Value());
        }
    query.Open();
    QStringList values;
    // Every row is read through the query, so the first column of each comes in the statement's
    // row order.
    for (query.First(); !query.Eof(); query.Next())
        values << query.Fields()[0]->AsString();
    return values;
}

} // namespace vornal
