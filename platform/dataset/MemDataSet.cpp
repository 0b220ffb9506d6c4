#include "MemDataSet.h"

namespace vornal {

TMemDataSet::~TMemDataSet()
{
    CloseOnDestroy();
}

void TMemDataSet::EmptyDataSet()
{
    ClearRows();
    RowsReset();
}

void TMemDataSet::DefsFromFields()
{
    if (FieldDefs().Count() > 0)
        return;
    for (const auto& field : Fields())
        if (!field->Calculated())
            FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
}

void TMemDataSet::InternalInitFieldDefs()
{
    DefsFromFields();
}

void TMemDataSet::OpenRows()
{
    DefsFromFields();
    if (store_.RowCount() == 0)
        store_.Reset(FieldDefs().Count());
    else if (FieldDefs().Count() != store_.ColumnCount())
        Error(QStringLiteral("The field definitions no longer match the rows held"));
}

void TMemDataSet::WriteRow(int row, const std::vector<Variant>& columns)
{
    for (int c = 0; c < store_.ColumnCount(); ++c)
        if (store_.Value(row, c) != columns[size_t(c)]) // unchanged texts are not stored again
            store_.Set(row, c, columns[size_t(c)]);
}

int TMemDataSet::InsertRow(int row, const std::vector<Variant>& columns)
{
    store_.InsertRow(row, columns);
    return row;
}

void TMemDataSet::RemoveRow(int row)
{
    store_.RemoveRow(row);
}

} // namespace vornal
