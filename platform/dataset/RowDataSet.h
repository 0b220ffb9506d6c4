#pragma once
// Base of data sets whose records can be reached by number (in-memory rows,
// fetched query results, lines of a text file). The derived class supplies the
// rows; this class keeps the cursor, filtered positions and bookmarks.
//
// RecordCount, RecNo and the view rows count the records that navigation
// visits, so with a filter they count the accepted ones; a derived class may
// redefine RecordCount and RecNo, the view rows keep this meaning. Bookmarks follow their
// record when rows before it are inserted or deleted; one whose record was
// deleted, or that was taken before RowsReset or a reopen, is not found.
#include "ColumnStore.h"
#include "DataSet.h"

namespace vornal {

class TRowDataSet : public TDataSet {
public:
    // Calculated values computed once per row and kept while the rows stay
    // as they are; for calculations that read nothing but the row.
    bool KeepCalculatedRows() const { return keepCalculated_; }
    void SetKeepCalculatedRows(bool keep);

protected:
    // --- row protocol ---
    // Open the source and fill FieldDefs; the rows are counted afterwards.
    virtual void OpenRows() = 0;
    virtual void CloseRows() = 0;
    // The rows held so far; a source read in batches may hold more.
    virtual int RowCount() const = 0;
    // Reads the source's next batch; false when no row was added (the
    // default: every row is held from the open).
    virtual bool FetchMoreRows() { return false; }
    virtual bool MoreRowsPending() const { return false; }
    virtual Variant RowValue(int row, int column) const = 0;
    // Writing, for data sets that allow editing (GetCanModify); the defaults refuse.
    virtual void WriteRow(int row, const std::vector<Variant>& columns);
    // Insert before row (RowCount() appends); returns where the row went.
    virtual int InsertRow(int row, const std::vector<Variant>& columns);
    virtual void RemoveRow(int row);
    // Tells the cursor that the rows were replaced behind its back: positions,
    // filtered rows and bookmarks start anew; an open data set goes to its first row.
    void RowsReset();
    int CurrentRow() const { return row_; }

    // TDataSet
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override { row_ = -1; }
    void InternalLast() override;
    TGetResult InternalGetRecord(TGetMode mode) override;
    Variant GetColumnValue(int column) const override { return RowValue(row_, column); }
    TBookmark InternalGetBookmark() const override;
    void InternalGotoBookmark(const TBookmark& bookmark) override;
    bool InternalBookmarkValid(const TBookmark& bookmark) const override;
    int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    TCursorMark MarkPosition() const override;
    void ReturnToMark(const TCursorMark& mark) override;
    int GetRecordCount() override;
    int GetRecNo() override;
    bool LoadRecNo(int recNo) override;
    int GetViewCount() override { return VisibleCount(); }
    int GetViewIndex() override { return VisibleIndex(); }
    bool LoadViewRecord(int index) override;
    int GetFetchedViewCount() override { return IsFiltering() ? VisibleCount() : RowCount(); }
    bool GetCanFetchMore() override { return !IsFiltering() && MoreRowsPending(); }
    void InternalFetchMore() override { FetchMoreRows(); }
    void InternalPost(TPostMode mode, const std::vector<Variant>& columns) override;
    void InternalDelete() override;
    void FilterChanged() override;
    bool RecallCalculatedValues(std::vector<Variant>& values) const override;
    void KeepCalculatedValues(const std::vector<Variant>& values) override;

private:
    // Fetches until the row is held or the source is done; whether it is held.
    bool HoldRow(int row);
    void FetchAllRows();
    quint64 RowId(int row) const;
    int RowOfBookmark(const TBookmark& bookmark) const;
    void MaterializeIds(int count);
    const std::vector<int>& VisibleRows();
    int VisibleCount();
    int VisibleIndex(); // of the current row
    void DropKeptValues();

    int row_ = -1;
    // Record identities for bookmarks; empty while row r has the identity r + 1.
    std::vector<quint64> ids_;
    quint64 nextId_ = 1;
    quint32 generation_ = 0;
    // Rows accepted by the filter, ascending; built when first needed.
    std::vector<int> visible_;
    bool visibleValid_ = false;
    // Kept calculated values: a column per calculated field, and whether a row has them.
    bool keepCalculated_ = false;
    TColumnStore keptValues_;
    std::vector<bool> keptRows_;
};

} // namespace vornal
