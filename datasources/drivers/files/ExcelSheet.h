#pragma once
// The cells of an Excel workbook's sheets as the readers give them, and how a
// sheet becomes a table of the local SQL engine: table "<sheet>$", column
// names from the first row (HDR=Yes, empty or repeated names as F<n>) or
// F1, F2, ... (HDR=No), and a column float, date-time or Boolean when all its
// cells are, else text holding numbers as text. The table spans the used
// range; trailing empty rows are dropped.
#include "SqlEngine.h"

#include <vector>

namespace vornal {

// Bounds of a sheet, as Excel's own.
inline constexpr int kExcelMaxRows = 1048576;
inline constexpr int kExcelMaxColumns = 16384;
// Cells of one table (rows times columns of its used range) at most.
inline constexpr qint64 kExcelMaxTableCells = 20'000'000;

// A cell: its row and column from 0 and a number (double), a text, a Boolean
// or a date-time value; empty and error cells are left out.
struct TExcelCell {
    int row;
    int column;
    Variant value;
};

struct TExcelSheet {
    QString name;
    // In the order read: rows in any order, a row's cells in any column
    // order; of two cells in one place the later counts.
    std::vector<TExcelCell> cells;

    // Raises for a row beyond the bounds.
    void Add(qint64 row, int column, Variant value);
};

// "Sheet1$" for "Sheet1".
QString ExcelTableName(const QString& sheetName);

// A sheet as an engine table (read-only). A sheet whose used range exceeds
// kExcelMaxTableCells raises when its table is made.
class TExcelSheetProvider : public ISqlTableProvider {
public:
    // Sorts a copy of the sheet's cells by row when they are out of order.
    // Engines share the rows of queries under shareKey (none when empty).
    TExcelSheetProvider(std::shared_ptr<const TExcelSheet> sheet, bool header, QString shareKey = {});

    std::vector<TFieldDef> Fields() override { return fields_; }
    std::shared_ptr<TDataSet> DataSet() override;
    QString ShareKey() override { return shareKey_; }

private:
    std::shared_ptr<const TExcelSheet> sheet_;
    QString shareKey_;
    std::vector<TFieldDef> fields_;
    qsizetype firstRow_ = 0; // the first data row
    qsizetype lastRow_ = -1;
    size_t firstCell_ = 0; // of the first data row
    int firstColumn_ = 0;
};

// A number as text in a text column: shortest form that reads back the same.
QString ExcelNumberText(double value);

} // namespace vornal
