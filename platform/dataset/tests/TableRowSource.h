/*
 * Serves the rows of an in-memory table through the TRowSource interface, recording each fetch's
 * SQL and parameters and counting fetches and delivered rows. Fetch delivers every row at once.
 * FetchBatches delivers the first batch and returns a Cursor that pulls the rest on demand, but
 * only when batches is set; otherwise it defers to the base class. Both paths add the column
 * definitions in Start and hand rows over through Deliver, which can throw part-way through to act
 * like a failing engine.
 */
#pragma once
// A row source over a fixed table, standing in for an SQL engine: it records
// what it was asked and can be told to fail part-way through a fetch.
#include "QueryDataSet.h"
#include "Exception.h"

#include <algorithm>
#include <memory>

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
    // This is compared with the absolute row index, so -1 never matches. With 2, rows 0 and 1
    // reach the buffer and the throw comes before row 2, in whichever fetch or batch reaches it.
    int failAfterRows = -1; // raise after that many rows
    bool batches = false;   // deliver rows in batches when asked to
    int fetches = 0;
    // Counts across every fetch and is never reset, so tests read it cumulatively.
    int delivered = 0; // rows handed to data sets
    QString lastSql;
    std::vector<std::pair<QString, Variant>> lastParams;

    // Returns false without touching defs when canDescribe is off; otherwise it adds the same
    // columns that Start adds on a fetch.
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
        Start(sql, params, defs);
        Deliver(buffer, 0, rows.size());
    }

    std::unique_ptr<TRowCursor> FetchBatches(const QString& sql, const TParams& params, TFieldDefs& defs,
                                             TRowBuffer& buffer, int batch) override
    {
        if (!batches)
            return TRowSource::FetchBatches(sql, params, defs, buffer, batch);
        Start(sql, params, defs);
        const size_t first = std::min(rows.size(), size_t(batch));
        Deliver(buffer, 0, first);
        // No cursor is returned when the first batch already holds every row, for example 3 rows
        // with a batch of 5.
        if (first == rows.size())
            return nullptr;
        return std::make_unique<Cursor>(*this, first);
    }

private:
    // Holds a reference to the source, so it must not outlive it; next is the index of the first
    // row not yet delivered.
    struct Cursor : TRowCursor {
        Cursor(TableRowSource& source, size_t next) : source(source), next(next) {}
        bool FetchBatch(TRowBuffer& buffer, int count) override
        {
            const size_t end = std::min(source.rows.size(), next + size_t(count));
            source.Deliver(buffer, next, end);
            next = end;
            // True while rows remain: with 5 rows and a first batch of 2, calls of 2 return true
            // (rows 2 and 3) and then false (row 4).
            return next < source.rows.size();
        }
        TableRowSource& source;
        size_t next;
    };

    void Start(const QString& sql, const TParams& params, TFieldDefs& defs)
    {
        ++fetches;
        lastSql = sql;
        // Cleared first so that only the latest fetch's parameters are kept.
        lastParams.clear();
        for (const auto& p : params)
            lastParams.emplace_back(p->Name(), p->Value());
        for (const Column& c : columns)
            defs.Add(c.name, c.type, c.size);
    }

    void Deliver(TRowBuffer& buffer, size_t from, size_t to)
    {
        for (size_t r = from; r < to; ++r) {
            if (int(r) == failAfterRows)
                throw Exception("engine failed while fetching");
            buffer.AppendRow();
            ++delivered;
            for (size_t i = 0; i < rows[r].size(); ++i)
                buffer.SetValue(int(i), rows[r][i]);
        }
    }
};

} // namespace vornal::testing
