/*
 * Sorts one column's values of a scanned table together with their row numbers, read in one pass,
 * and answers equality probes by binary search. The constructor copies texts into one arena
 * string, referenced by offset and size, and numbers into a vector. It then stable-sorts an index
 * permutation, so keys and rows stay paired. A value of the wrong kind makes the index unusable,
 * and Find then answers false for every probe but null.
 */
#include "ScanIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

namespace vornal {

TScanIndex::TScanIndex(ISqlTableScan& scan, int column, bool textColumn) : textColumn_(textColumn)
{
    // Texts are held as offsets rather than pointers, since arena_ may reallocate as it grows.
    std::vector<double> numbers;
    std::vector<std::pair<size_t, size_t>> texts;
    std::vector<qint64> rows;
    TScanValue value;
    scan.Rewind();
    while (scan.Next()) {
        scan.Column(column, value);
        const TScanValue::Kind kind = value.kind();
        if (kind == TScanValue::Null || (kind == TScanValue::Real && std::isnan(value.real())))
            continue; // SQLite holds NaN as null: equal to nothing
        // A text in a numeric column, or a number in a text column, leaves usable_ false.
        if ((kind == TScanValue::Text) != textColumn) {
            usable_ = false;
            return;
        }
        if (kind == TScanValue::Text) {
            texts.emplace_back(arena_.size(), size_t(value.text().size()));
            arena_.append(value.text().data(), size_t(value.text().size()));
        } else {
            // Integers become doubles, so 3 and 3.0 are one key.
            numbers.push_back(kind == TScanValue::Integer ? double(value.integer()) : value.real());
        }
        rows.push_back(scan.Row());
    }
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const auto text = [this, &texts](size_t i) {
        return std::string_view(arena_.data() + texts[i].first, texts[i].second);
    };
    // The sort is stable, so the rows of one key keep scan order; texts compare bytewise.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return textColumn_ ? text(a) < text(b) : numbers[a] < numbers[b];
    });
    rows_.reserve(order.size());
    for (const size_t i : order) {
        rows_.push_back(rows[i]);
        if (textColumn_)
            texts_.push_back(texts[i]);
        else
            numbers_.push_back(numbers[i]);
    }
}

bool TScanIndex::Find(sqlite3_value* probe, std::span<const qint64>& rows) const
{
    const int type = sqlite3_value_type(probe);
    if (type == SQLITE_NULL) {
        rows = {};
        return true;
    }
    if (!usable_)
        return false;
    std::pair<size_t, size_t> range;
    if (textColumn_ && type == SQLITE_TEXT) {
        const std::string_view key(reinterpret_cast<const char*>(sqlite3_value_text(probe)),
                                   size_t(sqlite3_value_bytes(probe)));
        // The two bounds take their arguments in opposite order. For keys "a", "b", "b", "c" and
        // probe "b", lower_bound gives 1 and upper_bound 3, so the rows are rows_[1] and rows_[2].
        const auto less = [this](const std::pair<size_t, size_t>& entry, std::string_view k) {
            return std::string_view(arena_.data() + entry.first, entry.second) < k;
        };
        const auto greater = [this](std::string_view k, const std::pair<size_t, size_t>& entry) {
            return k < std::string_view(arena_.data() + entry.first, entry.second);
        };
        range.first = size_t(std::lower_bound(texts_.begin(), texts_.end(), key, less) - texts_.begin());
        range.second = size_t(std::upper_bound(texts_.begin(), texts_.end(), key, greater) - texts_.begin());
    } else if (!textColumn_ && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
        const double key = type == SQLITE_INTEGER ? double(sqlite3_value_int64(probe)) : sqlite3_value_double(probe);
        const auto [first, last] = std::equal_range(numbers_.begin(), numbers_.end(), key);
        range = {size_t(first - numbers_.begin()), size_t(last - numbers_.begin())};
    } else {
        return false;
    }
    rows = std::span<const qint64>(rows_).subspan(range.first, range.second - range.first);
    return true;
}

} // namespace vornal
