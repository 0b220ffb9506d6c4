#pragma once
// What the benchmarks share that walk a sales query (id, name, amount, day)
// through a driver and through a bare client loop.
#include "BenchTiming.h"
#include "DataSet.h"
#include "Field.h"

#include <cstdio>

namespace vornal::bench {

// What a walk adds up; the bare loop and the driver must agree on it.
struct SalesTotals {
    long long ids = 0, textLength = 0, nulls = 0, days = 0;
    double amount = 0;
    bool operator==(const SalesTotals&) const = default;
};

// Every row of an open query from the first, its four fields read;
// onAmount(t) adds what more a row with an amount gives.
template <class Totals, class OnAmount> Totals WalkSales(TDataSet& query, OnAmount onAmount)
{
    TField& id = query.FieldByName("id");
    TField& name = query.FieldByName("name");
    TField& amount = query.FieldByName("amount");
    TField& day = query.FieldByName("day");
    Totals t;
    for (query.First(); !query.Eof(); query.Next()) {
        t.ids += id.AsLargeInt();
        t.textLength += name.AsString().size(); // ASCII names: characters = bytes
        if (amount.IsNull()) {
            ++t.nulls;
        } else {
            t.amount += amount.AsFloat();
            onAmount(t);
        }
        if (day.AsDateTime() > 0)
            ++t.days;
    }
    return t;
}

inline SalesTotals WalkSales(TDataSet& query)
{
    return WalkSales<SalesTotals>(query, [](SalesTotals&) {});
}

// The row count, what each side is, and their times and ratios (bare / ours)
// on the first open in a fresh process and in the best warm round.
inline void PrintAgainstBareLoop(int rows, const char* bareLoop, const char* ours, const AnchorAndOurs& first,
                                 const AnchorAndOurs& best)
{
    std::printf("rows: %d\n", rows);
    std::printf("anchor: %s\n", bareLoop);
    std::printf("ours: %s\n", ours);
    PrintFirstAndBest(first, best);
}

} // namespace vornal::bench
