#pragma once
// A row source over a fixed table, standing in for an SQL engine: it records
// what it was asked and can be told to fail part-way through a fetch.
#include "QueryDataSet.h"
#include "Exception.h"

namespace vornal::testing {

struct TableRowSource : TRowSource {
    struct Column {
        QString name;
        TFieldType type;
        int size;
    };
    std::vector<Column> columns;
    std::vector<std::vector<Variant>> rows;
    bool canDescribe = true;
    int failAfterRows = -1; // raise after that many rows
    int fetches = 0;
    QString lastSql;
    std::vector<std::pair<QString, Variant>> lastParams;

    bool Describe(const QString&, const TParams&, TFieldDefs& defs) override
    {
        if (!canDescribe)
            return false;
        for (const Column& c : columns)
            defs.Add(c.name, c.type, c.size);
        return true;
    }

    void Fetch(const QString& sql, const TParams& params, TFieldDefs& defs, TRowBuffer& buffer) override
    {
        ++fetches;
        lastSql = sql;
        lastParams.clear();
        for (const auto& p : params)
            lastParams.emplace_back(p->Name(), p->Value());
        for (const Column& c : columns)
            defs.Add(c.name, c.type, c.size);
        int count = 0;
        for (const auto& row : rows) {
            if (count++ == failAfterRows)
                throw Exception("engine failed while fetching");
            buffer.AppendRow();
            for (size_t i = 0; i < row.size(); ++i)
                buffer.SetValue(int(i), row[i]);
        }
    }
};

} // namespace vornal::testing
