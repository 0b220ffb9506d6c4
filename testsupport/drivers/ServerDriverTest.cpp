/*
 * Helpers for the server drivers' tests, for opening queries and reading them.
 */
#include "ServerDriverTest.h"

namespace vornal::test {

std::unique_ptr<TQueryDataSet> OpenedQuery(TConnection& driver, const QString& sql, const TVornalParams& params)
{
    std::unique_ptr<TQueryDataSet> query = driver.OpenQuery(sql, params);
    query->Open();
    return query;
}

QStringList Column(TDataSet& data, const QString& field)
{
    QStringList values;
    // Starts at the first record and ends at Eof; an empty data set gives an empty list.
    for (data.First(); !data.Eof(); data.Next())
        values << data.FieldByName(field).AsString();
    return values;
}

} // namespace vornal::test
