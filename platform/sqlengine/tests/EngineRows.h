#pragma once
// Rows given to and read from the local SQL engine, for the engine's tests.
#include "MemDataSet.h"
#include "QueryDataSet.h"
#include "SqlEngine.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace vornal {

// An open memory data set of those fields holding those rows.
inline std::unique_ptr<TMemDataSet> MemRows(const std::vector<TFieldDef>& fields,
                                            const std::vector<std::vector<Variant>>& rows)
{
    auto data = std::make_unique<TMemDataSet>();
    for (const TFieldDef& f : fields)
        data->FieldDefs().Add(f.Name, f.DataType, f.Size);
    data->Open();
    for (const auto& row : rows)
        data->AppendRecord(row);
    return data;
}

// The rows of an open data set as text, one line per row, values joined by "|".
inline QStringList RowLines(TDataSet& data)
{
    QStringList rows;
    for (data.First(); !data.Eof(); data.Next()) {
        QStringList values;
        for (int i = 0; i < data.FieldCount(); ++i)
            values << data.Fields()[i]->AsString();
        rows << values.join(u'|');
    }
    return rows;
}

// Opens the query on an engine and gives its rows as RowLines does; types
// gets the column types.
inline QStringList RowsOf(const std::shared_ptr<TSqlEngine>& engine, const QString& sql,
                          const std::function<void(TQueryDataSet&)>& bind = {}, QList<TFieldType>* types = nullptr)
{
    TQueryDataSet query(std::make_shared<TSqlEngineRowSource>(engine));
    query.SetSQL(sql);
    if (bind)
        bind(query);
    query.Open();
    const QStringList rows = RowLines(query);
    if (types)
        for (const TFieldDef& def : query.FieldDefs())
            *types << def.DataType;
    return rows;
}

} // namespace vornal
