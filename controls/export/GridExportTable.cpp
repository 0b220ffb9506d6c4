/*
 * Builds an export table from a grid's visible columns and serves the exporters cell by cell. Each
 * column's field index is found once at construction. ReadRow fills row_ from the data set, and
 * every cell accessor looks its value up by that index, so it sees only the row read last.
 * CellKind decides whether a cell can be written as a number or a date, keeping as Text any number
 * a double cannot hold exactly. CellNumber returns the number, or the value converted by
 * toDateTime.
 */
#include "GridExportTable.h"

#include "DBGridEh.h"
#include "DecimalText.h"
#include "Exception.h"

#include <cmath>

namespace vornal {

namespace {

// Up to 2^53 a double holds every whole number; beyond, neighbours share one,
// so that a column of such numbers would not keep its digits alike.
constexpr double kLargestWholeDouble = 9007199254740992.0;

} // namespace

TExportTable::TExportTable(TDataSet& DataSet, std::vector<TExportColumn> Columns)
    : dataSet_(DataSet), columns_(std::move(Columns))
{
    // -1 marks a column with no field, and value() then returns null.
    for (const TExportColumn& column : columns_)
        fieldIndex_.push_back(column.Field ? column.Field->Index() : -1);
}

void TExportTable::ReadRow(int Index)
{
    dataSet_.ReadViewRow(Index, row_);
}

// Returns a shared static null for a fieldless column or for an index beyond the row read, for
// example before the first ReadRow, when row_ is empty.
const Variant& TExportTable::value(int column) const
{
    static const Variant none = Variant::null();
    const int index = fieldIndex_.at(std::size_t(column));
    return index >= 0 && std::size_t(index) < row_.size() ? row_[std::size_t(index)] : none;
}

QString TExportTable::CellText(int Column) const
{
    const TField* field = columns_.at(std::size_t(Column)).Field;
    return field ? GridCellText(*field, value(Column)) : QString();
}

bool TExportTable::CellIsNull(int Column) const
{
    return value(Column).isNullOrEmpty();
}

TExportCellKind TExportTable::CellKind(int Column) const
{
    const TField* field = columns_.at(std::size_t(Column)).Field;
    // Null and fieldless cells are Text before the type is looked at. A numeric value that fails
    // numberOf falls through the date tests and ends as Text.
    if (!field || CellIsNull(Column))
        return TExportCellKind::Text;
    const TFieldType type = field->DataType();
    double number;
    if ((IsIntegerFieldType(type) || IsFloatFieldType(type)) && numberOf(Column, number))
        return TExportCellKind::Number;
    if (type == ftDate)
        return TExportCellKind::Date;
    if (type == ftTime)
        return TExportCellKind::Time;
    if (IsDateTimeFieldType(type))
        return TExportCellKind::DateTime;
    return TExportCellKind::Text;
}

bool TExportTable::numberOf(int column, double& number) const
{
    const Variant& v = value(column);
    // A decimal string counts only if it converts to a double within 2^53 whose canonical text
    // equals the string's own, so any digit the double would change keeps the cell Text.
    if (v.isString()) { // exact decimals are kept as text with a point
        QString canonical;
        return TryCanonicalDecimal(v.toString(), u'.', canonical) && TryDecimalToDouble(canonical, number) &&
               std::abs(number) <= kLargestWholeDouble && CanonicalDecimal(number) == canonical;
    }
    // The bound is compared in integer arithmetic: 9007199254740993 lies beyond it and stays Text.
    if (v.type() == VarType::Integer) {
        const qint64 integer = v.toInt64();
        number = double(integer);
        return integer >= -qint64(kLargestWholeDouble) && integer <= qint64(kLargestWholeDouble);
    }
    // Other numeric variants are taken as doubles without a range check.
    if (!v.isNumeric())
        return false;
    number = v.toDouble();
    return true;
}

// Any kind other than Number goes through toDateTime with the field's format settings.
double TExportTable::CellNumber(int Column) const
{
    double number = 0;
    if (CellKind(Column) == TExportCellKind::Number) {
        numberOf(Column, number);
        return number;
    }
    return value(Column).toDateTime(columns_.at(std::size_t(Column)).Field->formatSettings());
}

TExportTable GridExportTable(TDBGridEh& Grid)
{
    TDataSet* dataSet = Grid.DataSet();
    if (!dataSet)
        throw Exception(QStringLiteral("The grid has no data set."));
    std::vector<TExportColumn> columns;
    // The loop keeps the grid's own column index so that ColumnScreenWidth(i) measures the right
    // column; hidden columns are skipped only after that.
    for (int i = 0; i < int(Grid.Columns().size()); ++i) {
        const TColumnEh& column = Grid.Columns()[std::size_t(i)];
        if (column.Visible)
            columns.push_back({column.TitleCaption, column.Field(), Grid.ColumnScreenWidth(i), column.Alignment});
    }
    return TExportTable(*dataSet, std::move(columns));
}

} // namespace vornal
