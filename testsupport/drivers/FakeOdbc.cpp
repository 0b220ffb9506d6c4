/*
 * A fake ODBC connection that TFakeOdbc hands out from Connect. Each statement is answered from
 * the results a test registered, and what it is asked is written into the fake's public lists.
 * Connect records each connection string and raises the armed error on one call only. Describe and
 * Run both look up their answer through Find, so one registered key serves both the column
 * description and the execution of a statement.
 */
#include "FakeOdbc.h"

namespace vornal::test {

namespace {

class TFakeOdbcConnection : public IOdbcConnection {
public:
    explicit TFakeOdbcConnection(TFakeOdbc& odbc) : odbc_(odbc) {}

    // Returns false when no answer matches or the answer has no columns. Unlike Run, it records
    // nothing and ignores its integer argument.
    bool Describe(const QString& sql, int, TFieldDefs& defs) override
    {
        const FakeOdbcResult* result = odbc_.Find(sql);
        if (!result || result->columns.empty())
            return false;
        for (const FakeOdbcColumn& column : result->columns)
            defs.Add(column.name, column.type, column.size);
        return true;
    }

    qint64 Run(const QString& sql, const std::vector<TOdbcValue>& values, TFieldDefs* defs, TRowBuffer* rows) override
    {
        // The statement is recorded before the lookup, so statements without an answer still show
        // up in `statements` with their values.
        odbc_.statements.push_back({sql, values});
        const FakeOdbcResult* result = odbc_.Find(sql);
        if (!result)
            return 0;
        // Columns are added only when the caller passes defs, and rows only when it passes rows as
        // well. Null or empty values leave their cell unset.
        if (defs && !result->columns.empty()) {
            for (const FakeOdbcColumn& column : result->columns)
                defs->Add(column.name, column.type, column.size);
            if (rows)
                for (const QList<Variant>& row : result->rows) {
                    rows->AppendRow();
                    for (int c = 0; c < row.size(); ++c)
                        if (!row[c].isNullOrEmpty())
                            rows->SetValue(c, row[c]);
                }
        }
        // The answer's affected count is returned whether or not rows were copied; it is -1 unless
        // the test set it.
        return result->affected;
    }

    QList<TOdbcTable> Tables() override { return odbc_.tables; }

    QStringList Columns(const QString& schema, const QString& table) override
    {
        // Only records the request and always returns no columns.
        odbc_.calls << QStringLiteral("columns ") + schema + u'.' + table;
        return {};
    }

    QStringList PrimaryKey(const QString& schema, const QString& table) override
    {
        return odbc_.primaryKeys.value(schema + u'.' + table);
    }

    void SetAutoCommit(bool on) override { odbc_.calls << (on ? "autocommit on" : "autocommit off"); }
    void EndTransaction(bool commit) override { odbc_.calls << (commit ? "commit" : "rollback"); }
    QString DbmsName() override { return odbc_.dbmsName; }
    bool Dead() override { return false; }

private:
    TFakeOdbc& odbc_;
};

} // namespace

std::unique_ptr<IOdbcConnection> TFakeOdbc::Connect(const QString& connectionString)
{
    connectionStrings << connectionString;
    if (connectError) {
        const EOdbcError error = *connectError;
        // The error is copied and cleared before it is thrown, so the next Connect after this one
        // succeeds.
        connectError.reset();
        throw error;
    }
    return std::make_unique<TFakeOdbcConnection>(*this);
}

const FakeOdbcResult* TFakeOdbc::Find(const QString& sql) const
{
    // Keys are tried in the order they were registered, and a key matches anywhere in the text.
    // With "SELECT" registered before "SELECT a", the statement "SELECT a FROM t" gets the answer
    // of "SELECT".
    for (const auto& [key, result] : answers_)
        if (sql.contains(key))
            return &result;
    return nullptr;
}

} // namespace vornal::test
