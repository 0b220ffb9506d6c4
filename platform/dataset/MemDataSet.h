#pragma once
// An in-memory data set: define FieldDefs (or add fields), open, append and
// edit rows. Rows are kept while the data set is closed, so it reopens with
// them. Values are held by column in compact form (TColumnStore).
#include "ColumnStore.h"
#include "RowDataSet.h"

namespace vornal {

class TMemDataSet : public TRowDataSet {
public:
    TMemDataSet() = default;
    ~TMemDataSet() override;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Removes every row, open or closed.
    void EmptyDataSet();

protected:
    // Without FieldDefs, the data fields added before opening define the columns.
    void OpenRows() override;
    void CloseRows() override {}
    void InternalInitFieldDefs() override;
    bool GetCanModify() const override { return !readOnly_; }
    int RowCount() const override { return store_.RowCount(); }
    Variant RowValue(int row, int column) const override { return store_.Value(row, column); }
    const TColumnStore* LoadedRowStore(int& row) const override
    {
        row = CurrentRow();
        return &store_;
    }
    void WriteRow(int row, const std::vector<Variant>& columns) override;
    int InsertRow(int row, const std::vector<Variant>& columns) override;
    void RemoveRow(int row) override;

    // For derived classes that fill the rows themselves (a query's fetch).
    TColumnStore& Store() { return store_; }
    void ClearRows() { store_.Reset(FieldDefs().Count()); }

private:
    void DefsFromFields();

    TColumnStore store_;
    bool readOnly_ = false;
};

} // namespace vornal
