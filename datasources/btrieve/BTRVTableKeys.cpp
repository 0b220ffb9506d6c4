// Keys, ranges and searching of TBTRVTable: key buffers for the current
// index, the range a master link sets and its check, FindKey and
// FindNearest, and Locate and Lookup with a keyed search where an index fits.
#include "BTRVTable.h"

#include "BTRVFieldData.h"
#include "BTRVKeyBuffer.h"
#include "DataSource.h"
#include "Field.h"

#include <cstring>

namespace vornal {

// The table reads and writes the fields of a buffer of its own (a search key,
// a range bound) while it lives.
class TBTRVSetKeyScope {
public:
    // Saves the table's current set-key buffer and state before replacing them, so that scopes can
    // nest. Controls are disabled first, so field writes into the buffer show no changes on
    // screen. While the table is in dsSetKey with this buffer, GetFieldData and SetFieldData read
    // and write data fields in the buffer instead of the record.
    TBTRVSetKeyScope(TBTRVTable& table, std::uint8_t* buffer)
        : table_(table), saved_(table.setKeyBuffer_), state_(table.State())
    {
        table.DisableControls();
        table.setKeyBuffer_ = buffer;
        table.SetState(dsSetKey);
    }
    // Restores in reverse order: the buffer pointer, then the previous state, then controls.
    // Because it also runs during unwinding, an exception thrown while a bound is written still
    // leaves the table as it was.
    ~TBTRVSetKeyScope()
    {
        table_.setKeyBuffer_ = saved_;
        table_.SetState(state_);
        table_.EnableControls();
    }
    // Copying is deleted so that only one object restores the saved pointer and state.
    TBTRVSetKeyScope(const TBTRVSetKeyScope&) = delete;
    TBTRVSetKeyScope& operator=(const TBTRVSetKeyScope&) = delete;

private:
    // The table to restore, plus the buffer pointer and state that the constructor replaced.
    TBTRVTable& table_;
    std::uint8_t* saved_;
    TDataSetState state_;
};

namespace {

// Types whose stored text ends at a zero byte; FillRangeKeyBuffer uses this to find where the
// value ends inside its fixed-size key part.
bool ZeroTerminated(TBTRVDataType type)
{
    return type == btZString || type == btVarChar;
}

} // namespace

// --- field access in the set-key state ---

Variant TBTRVTable::GetFieldData(const TField& field) const
{
    // Only a real data field is taken from the set-key buffer: not calculated and with a 1-based
    // FieldNo, which is turned into the zero-based column. Every other case falls back to the base
    // class.
    if (State() == dsSetKey && setKeyBuffer_ && !field.Calculated() && field.FieldNo() > 0)
        return ReadBtrvField(ColumnField(field.FieldNo() - 1), setKeyBuffer_, text_);
    return TDataSet::GetFieldData(field);
}

// --- key buffers ---

QByteArray TBTRVTable::FillKeyBuffer(std::uint16_t operation, const std::vector<Variant>& values, int lastIndex)
{
    // Builds the key for the current index from one Variant per segment, in segment order.
    // Physical order has a negative key number and no key, so it fails.
    TBTRVIndex* index = CurrentIndex();
    if (!index || keyNumber_ < 0)
        Fail(QStringLiteral("IndexName not assigned"));
    const std::vector<const TBTRVField*> fields = IndexKeyFields(*index, btrvFields_);
    // A negative lastIndex means all given values are used.
    if (lastIndex < 0)
        lastIndex = int(values.size()) - 1;
    // Clamped so that no segment past the given values or the index's segments is written.
    // Example: 3 segments, 2 values, lastIndex -1 gives 1, so segments 0 and 1 take values and
    // segment 2 keeps only its fill.
    lastIndex = std::min({lastIndex, int(values.size()) - 1, int(fields.size()) - 1});
    // Zeroing key_ leaves the bytes past the built key at zero.
    key_.fill(0);
    auto* key = reinterpret_cast<std::uint8_t*>(key_.data());
    int at = 0;
    for (int s = 0; s < int(fields.size()); ++s) {
        const TBTRVField& field = *fields[std::size_t(s)];
        const bool descending = index->Segment(s).Flags() & Descending;
        const int length = KeyPartLength(field);
        // Each part is first filled with 0xFF or 0x00, as KeyFillsHigh picks for the operation and
        // the segment's direction. Segments past lastIndex keep only this fill.
        std::memset(key + at, KeyFillsHigh(operation, descending) ? 0xFF : 0x00, std::size_t(length));
        if (s <= lastIndex)
            WriteKeyValue(field, operation, descending, values[std::size_t(s)], text_, key + at);
        at += length;
    }
    // Returns only the built bytes, the sum of the part lengths. key_ itself also holds the key,
    // and callers pass that to the engine.
    return QByteArray(key_.data(), at);
}

// Uses the same layout as FillKeyBuffer, but copies the stored key bytes out of a record image (a
// range bound or a search image) instead of converting Variants.
QByteArray TBTRVTable::FillRangeKeyBuffer(std::uint16_t operation, const std::uint8_t* buffer, int lastIndex)
{
    TBTRVIndex* index = CurrentIndex();
    if (!index || keyNumber_ < 0)
        Fail(QStringLiteral("IndexName not assigned"));
    const std::vector<const TBTRVField*> fields = IndexKeyFields(*index, btrvFields_);
    key_.fill(0);
    auto* key = reinterpret_cast<std::uint8_t*>(key_.data());
    int at = 0;
    for (int s = 0; s < int(fields.size()); ++s) {
        const TBTRVField& field = *fields[std::size_t(s)];
        const bool descending = index->Segment(s).Flags() & Descending;
        const bool high = KeyFillsHigh(operation, descending);
        const int length = KeyPartLength(field);
        std::uint8_t* part = key + at;
        at += length;
        // Segments past lastIndex get an open end on the side chosen by the operation and
        // direction.
        if (s > lastIndex) {
            WriteKeyOpenEnd(field, high, part);
            continue;
        }
        CheckKeyable(field, "FillRangeKeyBuffer");
        // The stored bytes are the key's; a zero-terminated text keeps the
        // fill after its end where the operation looks past the value.
        std::memcpy(part, buffer + KeyPartOffset(field), std::size_t(length));
        // Example: a 10-byte zstring holding "AB" is stored as A B 00 00...; here it becomes A B
        // followed by eight 0xFF bytes, starting at the terminator. Get Equal keeps the zeros.
        if (ZeroTerminated(field.DataType()) && high && operation != B_GET_EQUAL) {
            // With TrueNull the first byte of the part is the null indicator, so the text starts
            // one byte later.
            std::uint8_t* text = part + (field.TrueNull() ? 1 : 0);
            // The search is limited to the field's size. When no terminator is found, the part
            // stays as copied.
            const auto* end = static_cast<std::uint8_t*>(std::memchr(text, 0, std::size_t(field.Size())));
            if (end)
                std::memset(const_cast<std::uint8_t*>(end), 0xFF, std::size_t(text + field.Size() - end));
        }
    }
    return QByteArray(key_.data(), at);
}

// --- ranges ---

std::int16_t TBTRVTable::RangeCheck(std::int16_t status)
{
    // Only successful reads under an active range are checked; failures pass through unchanged.
    if (!range_.active || status != B_NO_ERROR)
        return status;
    const TBTRVIndex* index = CurrentIndex();
    if (!index)
        return status;
    const std::vector<const TBTRVField*> fields = IndexKeyFields(*index, btrvFields_);
    // Compares work_, the record just fetched, with a bound image segment by segment over the
    // first count segments. It returns the first nonzero order; counts beyond the index's segments
    // are ignored.
    auto compare = [&](const std::vector<std::uint8_t>& bound, int count) {
        for (int s = 0; s < count && s < int(fields.size()); ++s) {
            const TBTRVField& field = *fields[std::size_t(s)];
            const int order = CompareKeyParts(field, index->Segment(s), work_.data() + KeyPartOffset(field),
                                              bound.data() + KeyPartOffset(field));
            if (order != 0)
                return order;
        }
        return 0;
    };
    // A record below the start bound, or equal to it under keyExclusive_, ends the range.
    const int start = compare(range_.start, range_.startCount);
    if (start < 0 || (start == 0 && keyExclusive_))
        return B_END_OF_FILE;
    // An exact match of the start bound is accepted without comparing the end bound.
    if (start == 0)
        return status;
    // A record above the end bound, or equal to it under keyExclusive_, ends the range.
    const int end = compare(range_.end, range_.endCount);
    if (end > 0 || (end == 0 && keyExclusive_))
        return B_END_OF_FILE;
    return status;
}

// Starts from template_ and writes the values into the fields of the leading segments. A field
// with a dataset field goes through SetValue, which the set-key scope routes into image. Other
// fields are written straight into the image.
void TBTRVTable::FillRangeBounds(std::vector<std::uint8_t>& image, const std::vector<Variant>& values)
{
    const TBTRVIndex& index = *CurrentIndex();
    image = template_;
    TBTRVSetKeyScope scope(*this, image.data());
    // Values beyond the index's segment count are ignored.
    for (std::size_t i = 0; i < values.size() && int(i) < index.SegmentCount(); ++i) {
        const TBTRVField& field = btrvFields_.FieldByName(index.Segment(int(i)).Field());
        if (TField* dataField = FindField(field.FieldName()); dataField && dataField->FieldNo() > 0)
            dataField->SetValue(values[i]);
        else
            WriteBtrvField(field, image.data(), values[i], text_);
    }
}

void TBTRVTable::ApplyRange()
{
    // Does nothing unless the table and the master link are active and the link names fields.
    if (!Active() || !masterLink_->Active() || masterLink_->FieldNames().isEmpty())
        return;
    CheckBrowseMode();
    SetRangeFromMaster();
    // Moves to the first record inside the new range.
    First();
}

// Both bounds get the same master values, so the range holds the records whose leading segments
// equal the master fields.
void TBTRVTable::SetRangeFromMaster()
{
    const TBTRVIndex* index = CurrentIndex();
    if (!index)
        Fail(QStringLiteral("IndexName not assigned"));
    std::vector<Variant> values;
    for (const TField* field : masterLink_->Fields())
        values.push_back(field->Value());
    FillRangeBounds(range_.start, values);
    FillRangeBounds(range_.end, values);
    // Example: 2 master fields on a 3-segment index give counts of 2, so RangeCheck compares
    // segments 0 and 1 only.
    range_.startCount = range_.endCount = std::min(int(values.size()), index->SegmentCount());
    range_.active = true;
}

// The flag is cleared even on a closed table. On an open one, Reposition re-reads the current
// record outside any range.
void TBTRVTable::CancelRange()
{
    if (!range_.active)
        return;
    range_.active = false;
    if (!Active())
        return;
    CheckBrowseMode();
    Reposition();
}

// --- keyed finds ---

bool TBTRVTable::KeyedFind(std::uint16_t operation, const std::vector<Variant>& values, int lastIndex)
{
    if (!CurrentIndex() || keyNumber_ < 0)
        Fail(QStringLiteral("IndexName not assigned"));
    // The search moves the engine, so records read ahead for the old place are dropped.
    blockCache_.clear();
    cacheEnd_ = cacheIncomplete_ = false;
    CheckBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    // FillKeyBuffer writes key_, and Plain gets key_.data(), so no copy is made.
    FillKeyBuffer(operation, values, lastIndex);
    // The position before the search, handed to TakeLoadedRecord.
    const TCursorMark mark = MarkPosition();
    const std::int16_t status = Plain(operation, key_.data());
    if (status != B_NO_ERROR) {
        DataEvent(deDataSetChange);
        return false;
    }
    // TakeFetched copies work_ into record_ and writes the bookmark from fetched_.
    nav_ = Nav::Positioned;
    TakeFetched();
    return TakeLoadedRecord(mark);
}

bool TBTRVTable::FindKey(const std::vector<Variant>& values, int lastIndex)
{
    // Get Equal: the given leading segments must match exactly.
    return KeyedFind(B_GET_EQUAL, values, lastIndex);
}

bool TBTRVTable::FindNearest(const std::vector<Variant>& values, int lastIndex)
{
    // Get GE: the first record whose key is at or after the given values.
    return KeyedFind(B_GET_GE, values, lastIndex);
}

// Switches indexName_ and keyNumber_ to the given index, so that the bounds, the key and the
// engine call use its segments. Both are restored on return and on exception. Returns the engine
// position of the match, or nothing.
std::optional<std::uint32_t> TBTRVTable::KeyedSearch(TBTRVIndex& index, const std::vector<Variant>& values)
{
    std::vector<std::uint8_t> search(template_);
    const QString savedName = indexName_;
    const std::int8_t savedKey = keyNumber_;
    indexName_ = index.Name();
    keyNumber_ = std::int8_t(index.Number());
    std::optional<std::uint32_t> found;
    try {
        FillRangeBounds(search, values);
        // Only the given segments take stored bytes; the rest get open ends. An empty values list
        // gives -1, so every segment is open.
        FillRangeKeyBuffer(B_GET_EQUAL, search.data(), int(values.size()) - 1);
        // The read goes into a scratch copy, so work_ and record_ keep the current record.
        std::vector<std::uint8_t> scratch(template_.begin(), template_.begin() + recordLength_);
        std::uint16_t length = std::uint16_t(recordLength_);
        if (Check(Call(B_GET_EQUAL + Bias(), scratch.data(), length, keyNumber_)) == B_NO_ERROR)
            found = EnginePosition();
    } catch (...) {
        indexName_ = savedName;
        keyNumber_ = savedKey;
        throw;
    }
    indexName_ = savedName;
    keyNumber_ = savedKey;
    return found;
}

bool TBTRVTable::Locate(const QString& keyFields, const std::vector<Variant>& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const std::vector<TField*> fields = KeyFieldList(keyFields, keyValues.size());
    TBTRVIndex* index = IndexOnFields(keyFields);
    // The engine's Get Equal finds the exact key; options on texts and a
    // filter that may reject the first duplicate need the scan.
    bool keyed = index && index->Complete() && HasRecord() && !IsFiltering();
    // A string field with any non-default option forces the scan.
    for (const TField* field : fields)
        keyed = keyed && (options == TLocateOptions() || !IsStringFieldType(field->DataType()));
    if (!keyed)
        return TDataSet::Locate(keyFields, keyValues, options);
    if (BeforeScroll)
        BeforeScroll(*this);
    const TCursorMark mark = MarkPosition();
    // Controls stay disabled through the search and the re-read. The catch re-enables them before
    // rethrowing.
    DisableControls();
    std::optional<std::uint32_t> found;
    try {
        found = KeyedSearch(*index, keyValues);
        // The found record is read again on the current index, so the moves go on from it.
        if (found)
            ReadAt(*found);
        else
            ReturnToMark(mark);
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
    // Succeeds only when a record was found and TakeLoadedRecord accepts it.
    return found && TakeLoadedRecord(mark);
}

// On the keyed path the found record is read only to take the result value, and the cursor then
// goes back to its mark.
Variant TBTRVTable::Lookup(const QString& keyFields, const std::vector<Variant>& keyValues, const QString& resultField)
{
    CheckBrowseMode();
    KeyFieldList(keyFields, keyValues.size());
    const TField& result = FieldByName(resultField);
    TBTRVIndex* index = IndexOnFields(keyFields);
    if (!index || !index->Complete() || !HasRecord() || IsFiltering())
        return TDataSet::Lookup(keyFields, keyValues, resultField);
    const TCursorMark mark = MarkPosition();
    // The value stays null when nothing is found.
    Variant value = Variant::null();
    const std::optional<std::uint32_t> found = KeyedSearch(*index, keyValues);
    if (found) {
        ReadAt(*found);
        // Calculated fields are refreshed after each read, so a calculated result reflects the
        // found record and then the restored one.
        CalculateFields();
        value = result.Value();
    }
    ReturnToMark(mark);
    CalculateFields();
    return value;
}

// Tells whether the current record has already passed the sought first value in the current
// index's order, so that no later record can match.
bool TBTRVTable::ScanPassedKeys(const std::vector<TField*>& fields, const std::vector<Variant>& values,
                                TLocateOptions options)
{
    // Only the index's own order proves that no later record matches.
    const TBTRVIndex* index = CurrentIndex();
    // Requires an index with segments, at least one field and a non-empty first value.
    if (!index || index->SegmentCount() == 0 || fields.empty() || values.front().isNullOrEmpty())
        return false;
    const TBTRVSegment& segment = index->Segment(0);
    // The first sought field must be the first segment's field; names are compared
    // case-insensitively.
    if (fields.front()->FieldName().compare(segment.Field(), Qt::CaseInsensitive) != 0)
        return false;
    const TBTRVField* field = btrvFields_.FindField(segment.Field());
    if (!field || field->TrueNull())
        return false;
    // A partial key on text, or a case-insensitive search on a case-sensitive segment, does not
    // follow the index order.
    if (IsStringFieldType(fields.front()->DataType()) &&
        (options.testFlag(loPartialKey) ||
         (options.testFlag(loCaseInsensitive) && !(segment.Flags() & CaseInsensitive))))
        return false;
    std::vector<std::uint8_t> part(std::size_t(KeyPartLength(*field)));
    try {
        // The sought value is encoded as key bytes with the segment's direction and compared with
        // the current record's stored bytes; a result above 0 means the record lies beyond it. A
        // conversion failure returns false, so the scan goes on.
        WriteKeyValue(*field, B_GET_EQUAL, segment.Flags() & Descending, values.front(), text_, part.data());
        return CompareKeyParts(*field, segment, record_.data() + field->Offset(), part.data()) > 0;
    } catch (const Exception&) {
        return false;
    }
}

} // namespace vornal
