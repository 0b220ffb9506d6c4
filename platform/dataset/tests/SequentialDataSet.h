/*
 * Rows sit in one vector, with a matching vector holding one id per row, and a single index, pos_,
 * marks the current row; -1 is before the first row and the row count is past the last. A bookmark
 * carries a row's id, so it finds the row wherever inserts and deletes have moved it, and stops
 * being valid once the row is deleted. Posts and deletes change both vectors together, which keeps
 * id and row lined up. FindKey searches the rows itself and hands the found row to the base
 * through MarkPosition and TakeLoadedRecord.
 */
#pragma once
// A data set written against the bare cursor protocol, as a sequential engine
// (the Btrieve table) is: it moves one record at a time, its bookmarks are
// record identities, and it knows no record numbers. The base's generic
// paths (record numbers, view rows, searching) run over it.
#include "DataSet.h"
#include <algorithm>
#include <cstring>
#include <functional>

namespace vornal::testing {

class TSequentialDataSet : public TDataSet {
public:
    using Row = std::vector<Variant>;
    TSequentialDataSet(std::function<void(TFieldDefs&)> defineColumns, std::vector<Row> rows, bool editable)
        : defineColumns_(std::move(defineColumns)), rows_(std::move(rows)), editable_(editable)
    {
        // Ids are multiples of 16: three rows get 16, 32 and 48, and the next new row gets 64.
        for (size_t i = 0; i < rows_.size(); ++i)
            ids_.push_back(quint32(i + 1) * 16);
        nextId_ = quint32(rows_.size() + 1) * 16;
    }
    ~TSequentialDataSet() override { CloseOnDestroy(); }

    // A keyed read: positions on the first record whose first column is key.
    bool FindKey(const Variant& key)
    {
        CheckBrowseMode();
        const TCursorMark previous = MarkPosition();
        const auto it = std::find_if(rows_.begin(), rows_.end(), [&](const Row& r) { return r[0] == key; });
        if (it == rows_.end())
            return false;
        pos_ = int(it - rows_.begin());
        return TakeLoadedRecord(previous);
    }

protected:
    void InternalOpen() override
    {
        FieldDefs().Clear();
        defineColumns_(FieldDefs());
        pos_ = -1;
    }
    void InternalClose() override { pos_ = -1; }
    void InternalFirst() override { pos_ = -1; }
    void InternalLast() override { pos_ = int(rows_.size()); }
    // gmNext steps forward, or parks past the end and reports EOF. Any other mode steps back: pos_
    // is first clamped to the row count, so with 3 rows, Prior from past the end gives row 2. From
    // row 0 it parks at -1 and reports BOF.
    TGetResult InternalGetRecord(TGetMode mode) override
    {
        if (mode == gmNext) {
            if (pos_ + 1 < int(rows_.size()))
                return ++pos_, grOK;
            pos_ = int(rows_.size());
            return grEOF;
        }
        pos_ = std::min(pos_, int(rows_.size()));
        if (pos_ > 0)
            return --pos_, grOK;
        pos_ = -1;
        return grBOF;
    }
    // pos_ must be on a row here; it is not range-checked.
    Variant GetColumnValue(int column) const override { return rows_[size_t(pos_)][size_t(column)]; }
    // The bookmark is the id's 4 raw bytes in host byte order.
    TBookmark InternalGetBookmark() const override
    {
        const quint32 id = ids_[size_t(pos_)];
        return TBookmark(reinterpret_cast<const char*>(&id), sizeof id);
    }
    // An unknown id raises RecordNotFound before pos_ is changed.
    void InternalGotoBookmark(const TBookmark& bookmark) override
    {
        const int at = IndexOf(bookmark);
        if (at < 0)
            Error(dsmsg::RecordNotFound);
        pos_ = at;
    }
    bool InternalBookmarkValid(const TBookmark& bookmark) const override { return IndexOf(bookmark) >= 0; }
    // Order follows where the rows stand now, not the size of their ids, since new rows get higher
    // ids wherever they are inserted.
    int InternalCompareBookmarks(const TBookmark& a, const TBookmark& b) const override
    {
        const int ia = IndexOf(a), ib = IndexOf(b);
        return ia == ib ? 0 : ia < ib ? -1 : 1;
    }
    int GetRecordCount() override { return int(rows_.size()); }
    bool GetCanModify() const override { return editable_; }
    // An edit replaces the row in place and keeps its id. An insert goes at pos_, clamped into 0
    // to the row count, so from -1 it goes in front; an append goes at the end. Either gets a
    // fresh id, and pos_ moves to the new row.
    void InternalPost(TPostMode mode, const std::vector<Variant>& columns) override
    {
        if (mode == pmEdit) {
            rows_[size_t(pos_)] = columns;
            return;
        }
        const int at = mode == pmAppend ? int(rows_.size()) : std::clamp(pos_, 0, int(rows_.size()));
        rows_.insert(rows_.begin() + at, columns);
        ids_.insert(ids_.begin() + at, nextId_);
        nextId_ += 16;
        pos_ = at;
    }
    void InternalDelete() override
    {
        rows_.erase(rows_.begin() + pos_);
        ids_.erase(ids_.begin() + pos_);
        // The index steps back one; deleting row 0 leaves it at -1, before the first row.
        --pos_;
    }

private:
    // A bookmark of the wrong size is rejected. memcpy reads the id without relying on the bytes
    // being aligned.
    int IndexOf(const TBookmark& bookmark) const
    {
        quint32 id;
        if (bookmark.size() != sizeof id)
            return -1;
        std::memcpy(&id, bookmark.constData(), sizeof id);
        const auto it = std::find(ids_.begin(), ids_.end(), id);
        return it == ids_.end() ? -1 : int(it - ids_.begin());
    }

    std::function<void(TFieldDefs&)> defineColumns_;
    std::vector<Row> rows_;
    std::vector<quint32> ids_;
    quint32 nextId_;
    bool editable_;
    int pos_ = -1;
};

} // namespace vornal::testing
