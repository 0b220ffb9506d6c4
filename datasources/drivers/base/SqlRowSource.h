#pragma once
// What the drivers' engines do beyond fetching a query's rows: run a statement
// that changes data, quote a name for their dialect and name a table's
// primary key. The drivers' queries and table data sets run on it.
#include "ParamBytes.h"
#include "QueryDataSet.h"
#include "VornalDatabaseConnection.h"

#include <QStringList>

namespace vornal {

class TSqlRowSource : public TRowSource {
public:
    // Runs one statement with its :name parameters bound; the rows it changed.
    virtual qint64 Execute(const QString& sql, const TParams& params) = 0;
    // A table or column name quoted for the dialect.
    virtual QString QuoteName(const QString& name) const = 0;
    // A table name quoted for the dialect; QuoteName unless its names carry schemas.
    virtual QString QuoteTableName(const QString& name) const { return QuoteName(name); }
    // The primary-key columns of a table in key order; none when it has none.
    virtual QStringList PrimaryKey(const QString& tableName) = 0;
};

// The text with each :name reference replaced by "?", for engines that bind
// parameters by position.
QString PositionalPlaceholders(const QString& sql, const std::vector<TSqlParamRef>& refs);

// Parameters by name from a driver's parameter list; a repeated name keeps
// its first value.
TParams ToParams(const TVornalParams& params);

// The row source of a query that a driver made; raises when the query came
// from another driver.
template <class Source>
Source& DriverRowSource(TQueryDataSet& query)
{
    auto* source = dynamic_cast<Source*>(&query.RowSource());
    if (!source)
        throw Exception(QStringLiteral("The query does not belong to this connection."));
    return *source;
}

} // namespace vornal
