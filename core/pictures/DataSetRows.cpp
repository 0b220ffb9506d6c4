/*
 * Checks that a data set is open, and walks its rows with views disabled. An RAII keeper restores
 * the cursor and re-enables views even when the row callback raises.
 */
#include "DataSetRows.h"

#include "DataSet.h"

namespace vornal {

namespace {

class CursorKeeper {
public:
    // The bookmark is taken before views are disabled; the destructor returns to it.
    explicit CursorKeeper(TDataSet& data) : data_(data), mark_(data.GetBookmark()) { data_.DisableControls(); }
    ~CursorKeeper()
    {
        try {
            // An empty or no longer valid bookmark sends the cursor to the first record instead.
            if (!mark_.isEmpty() && data_.BookmarkValid(mark_))
                data_.GotoBookmark(mark_);
            else
                data_.First();
        } catch (...) {
            // The rows were read; where the cursor stands is not worth a failure.
        }
        // Outside the try, so every DisableControls of the constructor is always paired with this
        // call.
        data_.EnableControls();
    }
    CursorKeeper(const CursorKeeper&) = delete;
    CursorKeeper& operator=(const CursorKeeper&) = delete;

private:
    TDataSet& data_;
    TBookmark mark_;
};

} // namespace

TDataSet* OpenRows(TDataSet* Data) { return Data && Data->Active() ? Data : nullptr; }

void ForEachRow(TDataSet& Data, const std::function<void()>& OnRow)
{
    CursorKeeper keeper(Data);
    // The walk always starts at the first record, wherever the cursor stood.
    for (Data.First(); !Data.Eof(); Data.Next())
        OnRow();
}

} // namespace vornal
