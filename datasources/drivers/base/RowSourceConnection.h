#pragma once
// A driver whose queries, statements and tables run on row sources over one
// engine session that it owns and shares with them. A row source is built
// from the session followed by the result of each of RowSourceArgs (an ODBC
// driver's dialect). The driver still declares itself with
// VORNAL_CLASS(TConnectionX, TConnection): this level has no class info.
#include "SqlTableDataSet.h"

namespace vornal {

template <class RowSource, class Session, auto... RowSourceArgs>
class TRowSourceConnection : public TConnection {
public:
    int ExecSQL(const QString& sql, const TVornalParams& params) override { return int(RunSQL(sql, params)); }
    int ExecQuery(TQueryDataSet& query, const TVornalParams& params) override { return int(RunQuery(query, params)); }
    std::unique_ptr<TDataSet> CreateTableDataSet(const QString& tableName) override
    {
        return std::make_unique<TSqlTableDataSet>(NewRowSource(), tableName);
    }

    bool SupportsQueries() const override { return true; }
    bool SupportsTables() const override { return true; }
    bool ExtraCapability() const override { return true; }
    bool SupportsTransactions() const override { return true; }

protected:
    TRowSourceConnection() : session_(std::make_shared<Session>()) {}

    std::unique_ptr<TQueryDataSet> NewQuery() override { return std::make_unique<TQueryDataSet>(NewRowSource()); }

    std::shared_ptr<RowSource> NewRowSource() const
    {
        return std::make_shared<RowSource>(session_, RowSourceArgs()...);
    }
    // The rows the statement changed, as the engine counts them.
    qint64 RunSQL(const QString& sql, const TVornalParams& params)
    {
        return NewRowSource()->Execute(sql, ToParams(params));
    }
    // Runs the query's text with the parameters assigned; raises for a query
    // that another driver made.
    qint64 RunQuery(TQueryDataSet& query, const TVornalParams& params)
    {
        RowSource& source = DriverRowSource<RowSource>(query);
        AssignParams(query, params);
        return source.Execute(query.SQL(), query.Params());
    }

    std::shared_ptr<Session> session_;
};

// The same, and ImportTable writes into the engine's table opened whole.
template <class RowSource, class Session, auto... RowSourceArgs>
class TRowSourceImportConnection : public TRowSourceConnection<RowSource, Session, RowSourceArgs...> {
public:
    int ImportTable(TDataSet& source, const QString& tableName, const QString& fieldNames, const QString& keyFields,
                    const QString& mode) override
    {
        TSqlTableDataSet target(this->NewRowSource(), tableName);
        target.Open();
        return this->ImportIntoTable(source, target, fieldNames, keyFields, mode);
    }
};

} // namespace vornal
