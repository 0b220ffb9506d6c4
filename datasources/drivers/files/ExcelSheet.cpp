/*
 * Turns a sheet's scattered cells into a table. The provider sorts the cells by row and finds the
 * used range, optionally taking its first row as column names. It infers each column's type from
 * the data cells alone. DataSet then emits one record per row of the range, with null wherever no
 * cell was given. ExcelCellText renders values for text columns, so column widths are measured on
 * exactly the text that is stored.
 */
#include "ExcelSheet.h"

#include "MemDataSet.h"
#include "SQLiteValues.h"

#include <QSet>

#include <algorithm>
#include <charconv>

namespace vornal {

namespace {

// What the cells of a column hold so far.
struct TExcelColumnKinds {
    bool number = false, date = false, boolean = false, text = false;
    int width = 0; // characters of the longest value as text

    // Exactly one kind gives its type: a column with both numbers and texts, or with no data
    // cells, is text.
    TFieldType Type() const
    {
        const int kinds = int(number) + int(date) + int(boolean) + int(text);
        if (kinds != 1)
            return ftWideString; // mixed, or nothing but empty cells
        return number ? ftFloat : date ? ftDateTime : boolean ? ftBoolean : ftWideString;
    }
};

QString ExcelCellText(const Variant& value)
{
    switch (value.type()) {
    case VarType::Double:
    case VarType::Integer: return ExcelNumberText(value.toDouble());
    case VarType::Boolean: return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case VarType::Date: return SQLiteDateTimeText(value.toDateTime());
    default: return value.toString();
    }
}

} // namespace

void TExcelSheet::Add(qint64 row, int column, Variant value)
{
    // Only the row is range-checked here; the column is stored as given.
    if (row < 0 || row >= kExcelMaxRows)
        throw Exception(QStringLiteral("Row %1 is outside the sheet.").arg(row + 1));
    cells.push_back({int(row), column, std::move(value)});
}

QString ExcelTableName(const QString& sheetName)
{
    return sheetName + u'$';
}

QString ExcelNumberText(double value)
{
    // The fewest digits that read back the same value: those of the shortest
    // scientific form that does.
    char shortest[32];
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    int digits = 0;
    // Counts the mantissa's digits, skipping sign and point: 1234.5 gives "1.2345e+03", so 5
    // digits, and 'g' with 5 prints "1234.5".
    for (const char* c = shortest; c != end && *c != 'e'; ++c)
        digits += *c >= '0' && *c <= '9';
    return QString::number(value, 'g', std::clamp(digits, 1, 17));
}

namespace {

bool ByRow(const TExcelCell& a, const TExcelCell& b)
{
    return a.row < b.row;
}

// The sheet with its cells in row order, a row's cells in the order read.
std::shared_ptr<const TExcelSheet> InRowOrder(std::shared_ptr<const TExcelSheet> sheet)
{
    // An already sorted sheet is shared as is; otherwise a copy is sorted. The stable sort keeps
    // each row's cells in the order they were read.
    if (std::is_sorted(sheet->cells.begin(), sheet->cells.end(), ByRow))
        return sheet;
    auto sorted = std::make_shared<TExcelSheet>(*sheet);
    std::stable_sort(sorted->cells.begin(), sorted->cells.end(), ByRow);
    return sorted;
}

} // namespace

TExcelSheetProvider::TExcelSheetProvider(std::shared_ptr<const TExcelSheet> sheet, bool header, QString shareKey)
    : sheet_(InRowOrder(std::move(sheet))), shareKey_(std::move(shareKey))
{
    const auto& cells = sheet_->cells;
    if (cells.empty()) {
        // An empty sheet: one empty text column.
        fields_.push_back({QStringLiteral("F1"), ftWideString, 1});
        return;
    }
    // The used range: from the first row and column holding a cell.
    const qsizetype first = cells.front().row;
    lastRow_ = cells.back().row;
    int firstColumn = kExcelMaxColumns, lastColumn = -1;
    for (const TExcelCell& cell : cells) {
        firstColumn = std::min(firstColumn, cell.column);
        lastColumn = std::max(lastColumn, cell.column);
    }
    firstColumn_ = firstColumn;
    const int columns = lastColumn - firstColumn + 1;
    // Counted in 64 bits so a wide span cannot overflow: rows 0 to 999 over 10 columns is 10000
    // cells.
    if (qint64(lastRow_ - first + 1) * columns > kExcelMaxTableCells)
        throw Exception(QStringLiteral("Sheet %1 is too large: its cells span %2 rows and %3 columns.")
                            .arg(sheet_->name)
                            .arg(lastRow_ - first + 1)
                            .arg(columns));
    // With a header, data starts one row later; a sheet whose only row is the header gives
    // firstRow_ past lastRow_, and so no records.
    firstRow_ = header ? first + 1 : first;
    // The data rows' cells start here.
    firstCell_ = size_t(std::find_if(cells.begin(), cells.end(), [&](const TExcelCell& c) { return c.row >= firstRow_; })
                        - cells.begin());

    const auto data = cells.begin() + qsizetype(firstCell_);
    std::vector<TExcelColumnKinds> kinds(static_cast<size_t>(columns));
    for (auto cell = data; cell != cells.end(); ++cell) {
        TExcelColumnKinds& k = kinds[size_t(cell->column - firstColumn)];
        switch (cell->value.type()) {
        case VarType::Double:
        case VarType::Integer: k.number = true; break;
        case VarType::Date: k.date = true; break;
        case VarType::Boolean: k.boolean = true; break;
        default: k.text = true; break;
        }
    }
    // Widths only where the column is text: a number or date column needs none.
    for (auto cell = data; cell != cells.end(); ++cell) {
        TExcelColumnKinds& k = kinds[size_t(cell->column - firstColumn)];
        if (k.Type() == ftWideString)
            k.width = std::max(k.width, int(ExcelCellText(cell->value).size()));
    }

    std::vector<QString> names(static_cast<size_t>(columns));
    if (header)
        for (auto cell = cells.begin(); cell != data; ++cell)
            names[size_t(cell->column - firstColumn)] = ExcelCellText(cell->value).trimmed();
    QSet<QString> taken;
    for (int c = 0; c < columns; ++c) {
        QString name = names[size_t(c)];
        // Empty or case-insensitively repeated names take F and their position: headers "A" and
        // "a" give "A" and "F2".
        if (name.isEmpty() || taken.contains(name.toLower()))
            name = QStringLiteral("F%1").arg(c + 1);
        // A generated name may meet a header of the same text further right.
        for (int n = columns + 1; taken.contains(name.toLower()); ++n)
            name = QStringLiteral("F%1").arg(n);
        taken.insert(name.toLower());
        const TFieldType type = kinds[size_t(c)].Type();
        fields_.push_back({name, type, type == ftWideString ? std::max(1, kinds[size_t(c)].width) : 0});
    }
}

std::shared_ptr<TDataSet> TExcelSheetProvider::DataSet()
{
    auto data = std::make_shared<TMemDataSet>();
    for (const TFieldDef& field : fields_)
        data->FieldDefs().Add(field.Name, field.DataType, field.Size);
    data->Open();
    std::vector<Variant> values(fields_.size());
    const std::vector<TExcelCell>& cells = sheet_->cells;
    size_t i = firstCell_;
    // Every row of the range is a record, even one with no cells. i only moves forward, since
    // cells ascend by row.
    for (qsizetype r = firstRow_; r <= lastRow_; ++r) {
        std::fill(values.begin(), values.end(), Variant::null());
        for (; i < cells.size() && cells[i].row == r; ++i) {
            const size_t c = size_t(cells[i].column - firstColumn_);
            // A typed column holds cells of one kind only, so they are kept as they are; text
            // columns take their text form.
            values[c] = fields_[c].DataType == ftWideString ? Variant(ExcelCellText(cells[i].value)) : cells[i].value;
        }
        data->AppendRecord(values);
    }
    data->First();
    return data;
}

} // namespace vornal
