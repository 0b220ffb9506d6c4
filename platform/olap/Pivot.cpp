/*
 * Computes the pivot table for a cube and a layout. FitLayout trims a layout to what the cube has.
 * ComputePivot encodes each axis's member indexes as a mixed-radix key and skips facts whose
 * members are hidden. It accumulates each full-depth cell, in a dense array when the cells are few
 * and in a hash map otherwise, then rolls every cell up into every pair of row and column levels.
 * Finally it walks the keys that occur to build the axis nodes, honouring collapsed paths and
 * totals, and looks up one value per row, column and measure.
 */
#include "Pivot.h"

#include "Exception.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace vornal::olap {

namespace {

struct PivotAccumulator {
    double sum = 0;
    // min and max start at the infinities, so the first add sets both, and merging an empty
    // accumulator changes nothing.
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    qint64 count = 0;  // non-null values

    void add(double v)
    {
        sum += v;
        min = std::min(min, v);
        max = std::max(max, v);
        ++count;
    }
    void merge(const PivotAccumulator& o)
    {
        sum += o.sum;
        min = std::min(min, o.min);
        max = std::max(max, o.max);
        count += o.count;
    }
};

std::optional<double> aggregateValue(const PivotAccumulator& acc, Aggregation aggregation)
{
    // Count gives the number of non-null values even when it is zero; the other aggregations give
    // no value when there are none. For the values 2, null, 4: Sum is 6, Count is 2 and Average is
    // 3.
    if (aggregation == Aggregation::Count)
        return static_cast<double>(acc.count);
    if (acc.count == 0)
        return std::nullopt;
    switch (aggregation) {
    case Aggregation::Sum:
        return acc.sum;
    case Aggregation::Min:
        return acc.min;
    case Aggregation::Max:
        return acc.max;
    case Aggregation::Average:
        return acc.sum / static_cast<double>(acc.count);
    case Aggregation::Count:
        break;
    }
    return std::nullopt;
}

// Cells of facts: a fact count and one accumulator per measure each.
struct PivotCells {
    // facts and acc are parallel: cell i owns acc[i * measureCount] up to acc[i * measureCount +
    // measureCount - 1]; add appends one zeroed cell and returns its index.
    explicit PivotCells(size_t measures) : measureCount(measures) {}
    size_t add()
    {
        facts.push_back(0);
        acc.resize(acc.size() + measureCount);
        return facts.size() - 1;
    }
    size_t measureCount;
    std::vector<qint64> facts;
    std::vector<PivotAccumulator> acc;
};

// The dimensions of one axis as a mixed-radix number, outermost first.
struct PivotAxisKeys {
    std::vector<int> dimensions;
    std::vector<quint64> radix;
    std::vector<quint64> suffix;  // suffix[l]: product of the radixes from level l on
    quint64 product = 1;

    PivotAxisKeys(const OlapCube& cube, const QStringList& names)
    {
        for (const QString& name : names) {
            const int d = cube.dimensionIndex(name);
            if (d < 0)
                throw Exception(QStringLiteral("The cube has no dimension %1.").arg(name));
            dimensions.push_back(d);
            // A radix is at least 1, so a dimension without members does not make the product
            // zero.
            radix.push_back(std::max<quint64>(1, static_cast<quint64>(cube.dimensions[d].members.size())));
        }
        suffix.assign(radix.size() + 1, 1);
        for (size_t l = radix.size(); l-- > 0;) {
            // The division leaves headroom of a factor 2 below the quint64 limit. For the radixes
            // [3, 4], suffix becomes [12, 4, 1, ...] and product becomes 12.
            if (suffix[l + 1] > std::numeric_limits<quint64>::max() / 2 / radix[l])
                throw Exception(QStringLiteral("The layout nests too many members."));
            suffix[l] = suffix[l + 1] * radix[l];
        }
        product = suffix[0];
    }
    size_t levels() const { return dimensions.size(); }
    quint64 key(const OlapCube& cube, quint64 fact) const
    {
        // For the radixes [3, 4] and member indexes 2 and 1, the key is 2 * 4 + 1 = 9. The prefix
        // for level l is key / suffix[l]: 9 / 4 = 2 keeps the first dimension, and 9 / 12 = 0 is
        // the root.
        quint64 k = 0;
        for (size_t l = 0; l < dimensions.size(); ++l)
            k = k * radix[l] + cube.dimensions[dimensions[l]].memberOfFact[fact];
        return k;
    }
};

struct PivotRollupKey {
    // A rollup cell is the row prefix fixed to rowLevel dimensions crossed with the column prefix
    // fixed to columnLevel dimensions.
    quint64 row;
    quint64 column;
    quint32 rowLevel;
    quint32 columnLevel;
    bool operator==(const PivotRollupKey&) const = default;
};

struct PivotRollupHash {
    size_t operator()(const PivotRollupKey& k) const
    {
        // Mixes all four fields, so keys with the same prefixes but different levels hash apart.
        quint64 h = k.row * 0x9E3779B97F4A7C15ull;
        h ^= k.column + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= (static_cast<quint64>(k.rowLevel) << 32 | k.columnLevel) + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

struct PivotAxisNode {
    PivotNode node;
    // The number of the axis's dimensions fixed by this node; with prefix it selects the node's
    // rollup cell.
    quint32 level;
    quint64 prefix;
};

void walkAxis(const OlapCube& cube, const PivotAxisKeys& keys, const std::vector<std::vector<quint64>>& present,
              const std::set<QStringList>& collapsed, bool totals, size_t level, quint64 parent,
              const QStringList& parentPath, std::vector<PivotAxisNode>& out)
{
    const std::vector<quint64>& children = present[level + 1];
    // The children of prefix p have the prefixes p * radix up to p * radix + radix - 1, and
    // lower_bound finds the first one that occurs. Only prefixes that occur in kept facts become
    // nodes.
    const quint64 first = parent * keys.radix[level];
    auto it = std::lower_bound(children.begin(), children.end(), first);
    for (; it != children.end() && *it < first + keys.radix[level]; ++it) {
        PivotAxisNode entry;
        entry.level = static_cast<quint32>(level + 1);
        entry.prefix = *it;
        entry.node.path = parentPath;
        // The member index is the prefix's lowest digit, prefix % radix.
        entry.node.path << cube.dimensions[keys.dimensions[level]].members[static_cast<qsizetype>(*it % keys.radix[level])];
        // A node on the last level is never expandable. A collapsed node matches by its whole
        // path, and an expanded node shows values only as a subtotal, when totals are on.
        entry.node.expandable = level + 1 < keys.levels();
        entry.node.expanded = entry.node.expandable && !collapsed.count(entry.node.path);
        entry.node.hasValues = !entry.node.expanded || totals;
        out.push_back(entry);
        if (entry.node.expanded)
            walkAxis(cube, keys, present, collapsed, totals, level + 1, *it, entry.node.path, out);
    }
}

// fullKeys is taken by value so it can be sorted and deduplicated in place.
std::vector<PivotAxisNode> axisNodes(const OlapCube& cube, const PivotAxisKeys& keys, std::vector<quint64> fullKeys,
                                     const std::set<QStringList>& collapsed, bool totals)
{
    std::vector<PivotAxisNode> out;
    if (keys.levels() > 0) {
        std::vector<std::vector<quint64>> present(keys.levels() + 1);
        std::sort(fullKeys.begin(), fullKeys.end());
        fullKeys.erase(std::unique(fullKeys.begin(), fullKeys.end()), fullKeys.end());
        // present[l] holds the distinct prefixes of length l. Because the keys are sorted, their
        // prefixes are sorted too, so comparing with back() removes repeats; present[0] is {0}.
        for (size_t l = 0; l <= keys.levels(); ++l) {
            std::vector<quint64>& level = present[l];
            for (quint64 k : fullKeys)
                if (level.empty() || level.back() != k / keys.suffix[l])
                    level.push_back(k / keys.suffix[l]);
        }
        walkAxis(cube, keys, present, collapsed, totals, 0, 0, {}, out);
    }
    if (keys.levels() == 0 || totals) {
        // The grand total comes last. With level 0 and prefix 0 it matches the rollup cell over
        // every kept fact, and on an axis without dimensions it is the only node.
        PivotAxisNode grand{};
        grand.node.grandTotal = true;
        out.push_back(grand);
    }
    return out;
}

QStringList uniqueKnown(const QStringList& names, const QStringList& known, const QStringList& taken = {})
{
    // Keeps the order of names, dropping unknown names, repeats and names already taken.
    QStringList out;
    for (const QString& name : names)
        if (known.contains(name) && !out.contains(name) && !taken.contains(name))
            out << name;
    return out;
}

void fitCollapsed(const std::set<QStringList>& in, const QStringList& axis, const OlapCube& cube,
                  std::set<QStringList>& out)
{
    for (const QStringList& path : in) {
        // A path fits when it is non-empty, shorter than the axis (the last level cannot collapse)
        // and each element is a member of that level's dimension. On [Year, Region], ["2020"] fits
        // when 2020 is a Year, while ["2020", "North"] never fits.
        bool fits = !path.isEmpty() && path.size() < axis.size();
        for (qsizetype l = 0; fits && l < path.size(); ++l)
            fits = cube.dimensions[cube.dimensionIndex(axis[l])].members.contains(path[l]);
        if (fits)
            out.insert(path);
    }
}

} // namespace

PivotLayout FitLayout(const PivotLayout& layout, const OlapCube& cube)
{
    QStringList dimensionNames;
    for (const CubeDimension& d : cube.dimensions)
        dimensionNames << d.name;
    PivotLayout fit;
    fit.totals = layout.totals;
    fit.rows = uniqueKnown(layout.rows, dimensionNames);
    // Columns skip dimensions already on the rows, so an axis never repeats a dimension.
    fit.columns = uniqueKnown(layout.columns, dimensionNames, fit.rows);
    fit.measures = uniqueKnown(layout.measures, cube.measureNames());
    if (fit.measures.isEmpty() && !cube.measures.empty())
        fit.measures << cube.measures.front().name;
    // Hidden members are cut down to members the cube still has, and dimensions left with none are
    // dropped.
    for (auto it = layout.hiddenMembers.begin(); it != layout.hiddenMembers.end(); ++it) {
        const int d = cube.dimensionIndex(it.key());
        if (d < 0)
            continue;
        QSet<QString> members;
        for (const QString& member : it.value())
            if (cube.dimensions[d].members.contains(member))
                members.insert(member);
        if (!members.isEmpty())
            fit.hiddenMembers.insert(it.key(), members);
    }
    fitCollapsed(layout.collapsedRows, fit.rows, cube, fit.collapsedRows);
    fitCollapsed(layout.collapsedColumns, fit.columns, cube, fit.collapsedColumns);
    return fit;
}

PivotResult ComputePivot(const OlapCube& cube, const PivotLayout& layout)
{
    const PivotAxisKeys rowKeys(cube, layout.rows);
    const PivotAxisKeys columnKeys(cube, layout.columns);
    std::vector<const CubeMeasure*> measures;
    for (const QString& name : layout.measures) {
        const int m = cube.measureIndex(name);
        if (m < 0)
            throw Exception(QStringLiteral("The cube has no measure %1.").arg(name));
        measures.push_back(&cube.measures[m]);
    }
    const size_t measureCount = measures.size();
    // Filters: per filtered dimension, whether each member is kept.
    std::vector<std::pair<const CubeDimension*, std::vector<char>>> filters;
    for (auto it = layout.hiddenMembers.begin(); it != layout.hiddenMembers.end(); ++it) {
        const int d = cube.dimensionIndex(it.key());
        if (d < 0)
            continue;
        const CubeDimension& dimension = cube.dimensions[d];
        std::vector<char> kept(static_cast<size_t>(dimension.members.size()), 1);
        for (qsizetype i = 0; i < dimension.members.size(); ++i)
            kept[i] = !it.value().contains(dimension.members[i]);
        filters.emplace_back(&dimension, std::move(kept));
    }

    // Facts into the cells of full depth: dense while the combinations are few.
    if (rowKeys.product > std::numeric_limits<quint64>::max() / columnKeys.product)
        throw Exception(QStringLiteral("The layout nests too many members."));
    const quint64 combinations = rowKeys.product * columnKeys.product;
    // The grid is dense when combinations times measures is at most 2^20; with 3 measures that
    // allows up to 349525 combinations. A sparse slot is numbered in order of first use, and
    // slotKeys records its key.
    const bool dense = combinations <= (quint64{1} << 20) / std::max<size_t>(1, measureCount);
    PivotCells cells(measureCount);
    std::unordered_map<quint64, size_t> sparseSlots;
    std::vector<quint64> slotKeys;
    if (dense) {
        cells.facts.assign(combinations, 0);
        cells.acc.assign(combinations * measureCount, {});
    }
    for (quint64 f = 0; f < cube.factCount; ++f) {
        bool kept = true;
        // A fact is skipped when any filtered dimension has its member hidden.
        for (const auto& [dimension, keep] : filters)
            kept = kept && keep[dimension->memberOfFact[f]];
        if (!kept)
            continue;
        // The full key puts the row key in the high digits: row key * column product + column key.
        const quint64 key = rowKeys.key(cube, f) * columnKeys.product + columnKeys.key(cube, f);
        size_t slot = key;
        if (!dense) {
            auto [it, added] = sparseSlots.try_emplace(key, cells.facts.size());
            if (added) {
                cells.add();
                slotKeys.push_back(key);
            }
            slot = it->second;
        }
        ++cells.facts[slot];
        PivotAccumulator* acc = &cells.acc[slot * measureCount];
        // Null values count in the fact total but are left out of the accumulator.
        for (size_t m = 0; m < measureCount; ++m)
            if (!measures[m]->nulls[f])
                acc[m].add(measures[m]->values[f]);
    }
    // In the dense case, slot equals key, and only the non-empty cells are listed, in key order.
    if (dense)
        for (quint64 k = 0; k < combinations; ++k)
            if (cells.facts[k])
                slotKeys.push_back(k);

    // Every cell of full depth added into the cells of each pair of levels.
    PivotCells rollup(measureCount);
    std::unordered_map<PivotRollupKey, size_t, PivotRollupHash> rollupSlots;
    std::vector<quint64> rowFull, columnFull;
    for (size_t i = 0; i < slotKeys.size(); ++i) {
        const quint64 key = slotKeys[i];
        const size_t slot = dense ? key : i;
        const quint64 row = key / columnKeys.product;
        const quint64 column = key % columnKeys.product;
        // Row and column keys are gathered with repeats; axisNodes removes the duplicates.
        rowFull.push_back(row);
        columnFull.push_back(column);
        // Each full-depth cell feeds (row levels + 1) * (column levels + 1) rollup cells, level 0
        // being the total; 2 row dimensions and 1 column dimension give 6.
        for (size_t rl = 0; rl <= rowKeys.levels(); ++rl)
            for (size_t cl = 0; cl <= columnKeys.levels(); ++cl) {
                const PivotRollupKey k{row / rowKeys.suffix[rl], column / columnKeys.suffix[cl],
                                       static_cast<quint32>(rl), static_cast<quint32>(cl)};
                auto [it, added] = rollupSlots.try_emplace(k, rollup.facts.size());
                if (added)
                    rollup.add();
                rollup.facts[it->second] += cells.facts[slot];
                for (size_t m = 0; m < measureCount; ++m)
                    rollup.acc[it->second * measureCount + m].merge(cells.acc[slot * measureCount + m]);
            }
    }

    const std::vector<PivotAxisNode> rows = axisNodes(cube, rowKeys, rowFull, layout.collapsedRows, layout.totals);
    const std::vector<PivotAxisNode> columns =
        axisNodes(cube, columnKeys, columnFull, layout.collapsedColumns, layout.totals);
    PivotResult result;
    result.rowDimensions = layout.rows;
    result.columnDimensions = layout.columns;
    result.measures = layout.measures;
    for (const PivotAxisNode& r : rows)
        result.rows.push_back(r.node);
    for (const PivotAxisNode& c : columns)
        result.columns.push_back(c.node);
    // Values are row-major: index (r * columns + c) * measureCount + m. Cells without facts, and
    // nodes without values, stay empty.
    result.values.resize(rows.size() * columns.size() * measureCount);
    size_t at = 0;
    for (const PivotAxisNode& r : rows)
        for (const PivotAxisNode& c : columns) {
            // Missing means no kept fact falls into that row and column pair.
            const auto it = rollupSlots.find({r.prefix, c.prefix, r.level, c.level});
            for (size_t m = 0; m < measureCount; ++m, ++at)
                if (r.node.hasValues && c.node.hasValues && it != rollupSlots.end())
                    result.values[at] = aggregateValue(rollup.acc[it->second * measureCount + m], measures[m]->aggregation);
        }
    return result;
}

} // namespace vornal::olap
