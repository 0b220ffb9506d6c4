#include "RowDataSet.h"
#include <algorithm>
#include <cstring>
#include <numeric>

namespace vornal {

namespace {

// Bookmark bytes: generation, record identity, row where it was last seen.
struct RowBookmark {
    quint32 generation;
    quint32 rowHint;
    quint64 id;
};

TBookmark Encode(const RowBookmark& b)
{
    return TBookmark(reinterpret_cast<const char*>(&b), sizeof b);
}

bool Decode(const TBookmark& bytes, RowBookmark& b)
{
    if (bytes.size() != qsizetype(sizeof b))
        return false;
    std::memcpy(&b, bytes.constData(), sizeof b);
    return true;
}

} // namespace

void TRowDataSet::InternalOpen()
{
    DropKeptValues();
    OpenRows();
    ++generation_;
    ids_.clear();
    visibleValid_ = false;
    row_ = -1;
}

void TRowDataSet::InternalClose()
{
    CloseRows();
    DropKeptValues();
    ++generation_;
    ids_.clear();
    visible_.clear();
    visibleValid_ = false;
    row_ = -1;
}

void TRowDataSet::RowsReset()
{
    if (Active())
        Cancel();
    DropKeptValues();
    ++generation_;
    ids_.clear();
    visibleValid_ = false;
    row_ = -1;
    if (Active())
        ResetCursor();
}

bool TRowDataSet::HoldRow(int row)
{
    while (row >= RowCount())
        if (!FetchMoreRows())
            return false;
    return true;
}

void TRowDataSet::FetchAllRows()
{
    while (FetchMoreRows()) {
    }
}

void TRowDataSet::InternalLast()
{
    FetchAllRows();
    row_ = RowCount();
}

TDataSet::TGetResult TRowDataSet::InternalGetRecord(TGetMode mode)
{
    if (mode == gmNext) {
        if (HoldRow(row_ + 1)) {
            ++row_;
            return grOK;
        }
        row_ = RowCount();
        return grEOF;
    }
    const int count = RowCount();
    row_ = std::min(row_, count);
    if (row_ > 0) {
        --row_;
        return grOK;
    }
    row_ = -1;
    return grBOF;
}

// --- bookmarks ---

quint64 TRowDataSet::RowId(int row) const
{
    return ids_.empty() ? quint64(row) + 1 : ids_[size_t(row)];
}

void TRowDataSet::MaterializeIds(int count)
{
    if (!ids_.empty())
        return;
    ids_.resize(size_t(count));
    std::iota(ids_.begin(), ids_.end(), quint64(1));
    nextId_ = quint64(count) + 1;
}

int TRowDataSet::RowOfBookmark(const TBookmark& bookmark) const
{
    RowBookmark b;
    if (!Decode(bookmark, b) || b.generation != generation_)
        return -1;
    const int count = RowCount();
    const int hint = int(b.rowHint);
    if (hint < count && RowId(hint) == b.id)
        return hint;
    if (ids_.empty())
        return b.id >= 1 && b.id <= quint64(count) ? int(b.id - 1) : -1;
    const auto it = std::find(ids_.begin(), ids_.end(), b.id);
    return it == ids_.end() ? -1 : int(it - ids_.begin());
}

TBookmark TRowDataSet::InternalGetBookmark() const
{
    return Encode({generation_, quint32(row_), RowId(row_)});
}

void TRowDataSet::InternalGotoBookmark(const TBookmark& bookmark)
{
    const int row = RowOfBookmark(bookmark);
    if (row < 0)
        Error(dsmsg::RecordNotFound);
    row_ = row;
}

bool TRowDataSet::InternalBookmarkValid(const TBookmark& bookmark) const
{
    return RowOfBookmark(bookmark) >= 0;
}

int TRowDataSet::InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    const int rowA = RowOfBookmark(a);
    const int rowB = RowOfBookmark(b);
    if (rowA >= 0 && rowB >= 0)
        return rowA == rowB ? 0 : rowA < rowB ? -1 : 1;
    return TDataSet::InternalCompareBookmarks(a, b);
}

TDataSet::TCursorMark TRowDataSet::MarkPosition() const
{
    TCursorMark mark;
    mark.hasRecord = HasRecord();
    mark.row = row_;
    return mark;
}

void TRowDataSet::ReturnToMark(const TCursorMark& mark)
{
    row_ = int(mark.row);
}

// --- counting and positions ---

const std::vector<int>& TRowDataSet::VisibleRows()
{
    if (!visibleValid_) {
        visible_.clear();
        ScanRecords([this] { visible_.push_back(row_); });
        visibleValid_ = true;
    }
    return visible_;
}

int TRowDataSet::VisibleCount()
{
    if (IsFiltering())
        return int(VisibleRows().size());
    FetchAllRows();
    return RowCount();
}

int TRowDataSet::VisibleIndex()
{
    if (!HasRecord())
        return -1;
    if (!IsFiltering())
        return row_;
    const std::vector<int>& rows = VisibleRows();
    return int(std::lower_bound(rows.begin(), rows.end(), row_) - rows.begin());
}

int TRowDataSet::GetRecordCount()
{
    return VisibleCount();
}

int TRowDataSet::GetRecNo()
{
    return VisibleIndex() + 1;
}

bool TRowDataSet::LoadRecNo(int recNo)
{
    return LoadViewRecord(recNo - 1);
}

bool TRowDataSet::LoadViewRecord(int index)
{
    if (index < 0)
        return false;
    if (IsFiltering()) {
        const std::vector<int>& rows = VisibleRows();
        if (index >= int(rows.size()))
            return false;
        row_ = rows[size_t(index)];
        return true;
    }
    if (!HoldRow(index))
        return false;
    row_ = index;
    return true;
}

void TRowDataSet::FilterChanged()
{
    visibleValid_ = false;
    TDataSet::FilterChanged();
}

// --- editing ---

void TRowDataSet::InternalPost(TPostMode mode, const std::vector<Variant>& columns)
{
    FetchAllRows(); // record identities and appends need every row
    visibleValid_ = false;
    DropKeptValues();
    if (mode == pmEdit) {
        WriteRow(row_, columns);
        return;
    }
    const int count = RowCount();
    const int before = mode == pmAppend ? count : std::clamp(row_, 0, count);
    const int row = InsertRow(before, columns);
    if (!ids_.empty() || row != count) {
        MaterializeIds(count);
        ids_.insert(ids_.begin() + row, nextId_++);
    }
    row_ = row;
}

void TRowDataSet::InternalDelete()
{
    FetchAllRows();
    visibleValid_ = false;
    DropKeptValues();
    MaterializeIds(RowCount());
    RemoveRow(row_);
    ids_.erase(ids_.begin() + row_);
    --row_; // just before the row that followed
}

// --- kept calculated values ---

void TRowDataSet::SetKeepCalculatedRows(bool keep)
{
    keepCalculated_ = keep;
    DropKeptValues();
}

void TRowDataSet::DropKeptValues()
{
    keptValues_.Reset(0);
    keptRows_.clear();
}

bool TRowDataSet::RecallCalculatedValues(std::vector<Variant>& values) const
{
    if (row_ < 0 || size_t(row_) >= keptRows_.size() || !keptRows_[size_t(row_)] ||
        keptValues_.ColumnCount() != int(values.size()))
        return false;
    for (int c = 0; c < int(values.size()); ++c)
        values[size_t(c)] = keptValues_.Value(row_, c);
    return true;
}

void TRowDataSet::KeepCalculatedValues(const std::vector<Variant>& values)
{
    if (!keepCalculated_ || row_ < 0 || row_ >= RowCount())
        return;
    if (keptValues_.ColumnCount() != int(values.size())) {
        keptValues_.Reset(int(values.size()));
        keptRows_.clear();
    }
    while (keptValues_.RowCount() <= row_)
        keptValues_.AppendRow();
    for (int c = 0; c < int(values.size()); ++c)
        keptValues_.Set(row_, c, values[size_t(c)]);
    if (keptRows_.size() <= size_t(row_))
        keptRows_.resize(size_t(RowCount()), false);
    keptRows_[size_t(row_)] = true;
}

void TRowDataSet::WriteRow(int, const std::vector<Variant>&)
{
    Error(dsmsg::DataSetReadOnly);
}

int TRowDataSet::InsertRow(int, const std::vector<Variant>&)
{
    Error(dsmsg::DataSetReadOnly);
}

void TRowDataSet::RemoveRow(int)
{
    Error(dsmsg::DataSetReadOnly);
}

} // namespace vornal
