#pragma once
// What the grid exporters read: the grid's visible columns in order and the
// rows of its data set, read directly without moving the cursor.
#include "DataSet.h"

#include <QString>
#include <vector>

namespace vornal {

class TDBGridEh;

struct TExportColumn {
    QString Title;
    TField* Field = nullptr; // a column without a field exports empty cells
    int Width = 64;          // in screen pixels
    TAlignment Alignment = taLeftJustify;
};

// The kind of value a cell holds, for formats that keep numbers and dates.
enum class TExportCellKind { Text, Number, Date, Time, DateTime };

class TExportTable {
public:
    TExportTable(TDataSet& DataSet, std::vector<TExportColumn> Columns);

    TDataSet& DataSet() const { return dataSet_; }
    const std::vector<TExportColumn>& Columns() const { return columns_; }
    int ColumnCount() const { return int(columns_.size()); }
    int RowCount() const { return dataSet_.ViewCount(); }

    // Makes the row at that position (from 0) the one the cell accessors read.
    void ReadRow(int Index);
    // The display text; a memo's text is its content.
    QString CellText(int Column) const;
    // Null for a null value or a column without a field.
    bool CellIsNull(int Column) const;
    // A number that a double cannot hold exactly, or larger than 2^53 (an
    // 18-digit integer, a long exact decimal), is Text, so that its digits
    // stay as they are.
    TExportCellKind CellKind(int Column) const;
    // Number or date serial of a Number or date cell.
    double CellNumber(int Column) const;

private:
    const Variant& value(int column) const;
    // False for a value that is no number or that a double cannot hold exactly.
    bool numberOf(int column, double& number) const;

    TDataSet& dataSet_;
    std::vector<TExportColumn> columns_;
    std::vector<int> fieldIndex_; // per column, -1 without field
    std::vector<Variant> row_;
};

// The grid's visible columns in order over its data set; raises an
// Exception when the grid has no data set.
TExportTable GridExportTable(TDBGridEh& Grid);

} // namespace vornal
