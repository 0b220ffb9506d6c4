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
    int RowCount() const override { return Rows().RowCount(); }
    Variant RowValue(int row, int column) const override { return Rows().Value(row, column); }
    const TColumnStore* LoadedRowStore(int& row) const override
    {
        row = CurrentRow();
        return &Rows();
    }
    void WriteRow(int row, const std::vector<Variant>& columns) override;
    int InsertRow(int row, const std::vector<Variant>& columns) override;
    void RemoveRow(int row) override;

    // For derived classes that fill the rows themselves (a query's fetch).
    TColumnStore& Store() { return store_; }
    // Rows that other data sets hold too, read in place until ClearRows; the
    // data set must not be modifiable meanwhile.
    void ShareRows(std::shared_ptr<const TColumnStore> rows) { shared_ = std::move(rows); }
    void ClearRows()
    {
        shared_.reset();
        store_.Reset(FieldDefs().Count());
    }

private:
    void DefsFromFields();
    const TColumnStore& Rows() const { return shared_ ? *shared_ : store_; }

    TColumnStore store_;
    std::shared_ptr<const TColumnStore> shared_;
    bool readOnly_ = false;
};

} // namespace vornal
