#pragma once
// The pivot over a cube: dimensions nested on rows and on columns, members
// filtered out, measures with their aggregations, drill state and totals.
#include "Cube.h"

#include <QMap>
#include <QSet>

#include <optional>
#include <set>
#include <vector>

namespace vornal::olap {

enum class PivotAxis { Rows, Columns };

// The whole state of a view. A member path names a node of an axis by the
// member texts from the outermost dimension inwards; nodes are expanded to
// the next dimension unless their path is collapsed.
struct PivotLayout {
    QStringList rows;
    QStringList columns;
    QStringList measures;
    QMap<QString, QSet<QString>> hiddenMembers;  // dimension -> members filtered out
    std::set<QStringList> collapsedRows;
    std::set<QStringList> collapsedColumns;
    bool totals = true;  // grand totals and the subtotals of expanded nodes

    std::set<QStringList>& collapsed(PivotAxis axis) { return axis == PivotAxis::Rows ? collapsedRows : collapsedColumns; }
    bool operator==(const PivotLayout&) const = default;
};

// The layout that `layout` becomes over `cube`: entries naming a dimension,
// measure or member the cube does not have are dropped; a dimension on both
// axes stays on the rows; without a measure the cube's first is shown.
PivotLayout FitLayout(const PivotLayout& layout, const OlapCube& cube);

// One row or column of the result. The grand total has an empty path.
struct PivotNode {
    QStringList path;
    bool grandTotal = false;
    bool expandable = false;  // a member with a next dimension on its axis
    bool expanded = false;
    bool hasValues = true;    // false for an expanded node while totals are off
};

struct PivotResult {
    QStringList rowDimensions;
    QStringList columnDimensions;
    QStringList measures;
    std::vector<PivotNode> rows;
    std::vector<PivotNode> columns;
    // Empty where no fact falls into the cell (or the node shows no values).
    std::vector<std::optional<double>> values;  // [row][column][measure]

    const std::optional<double>& value(size_t row, size_t column, size_t measure) const
    {
        return values[(row * columns.size() + column) * measures.size() + measure];
    }
};

// Aggregates the cube's facts for the layout (which must fit the cube).
PivotResult ComputePivot(const OlapCube& cube, const PivotLayout& layout);

} // namespace vornal::olap
