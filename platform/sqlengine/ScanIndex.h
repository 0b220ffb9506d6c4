#pragma once
// The rows of one column of a scanned table by value, read in one pass, for
// lookups of equal values. It may give more rows than are equal (SQLite
// checks each row again), never fewer: numbers of a numeric column are found
// by their value, texts of a text column by their bytes; for anything else
// (a probe or a column value of another kind) it cannot tell.
#include "TableScan.h"

#include <sqlite3.h>

#include <span>
#include <string>

namespace vornal {

class TScanIndex {
public:
    // textColumn: the column compares as text (its affinity is TEXT), else as a number.
    TScanIndex(ISqlTableScan& scan, int column, bool textColumn);

    // The rows whose value may equal probe's, in row order within a value;
    // false when the index cannot tell.
    bool Find(sqlite3_value* probe, std::span<const qint64>& rows) const;

private:
    bool usable_ = true;
    bool textColumn_;
    std::vector<double> numbers_;                   // the keys of a numeric column, sorted
    std::vector<std::pair<size_t, size_t>> texts_; // those of a text column: offset and size in arena_
    std::string arena_;
    std::vector<qint64> rows_; // in the order of the keys
};

} // namespace vornal
