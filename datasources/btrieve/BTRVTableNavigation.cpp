// Moving through a Btrieve table: the fetches on an index or in physical
// order, within a range, with the engine-side filter, and the block reads
// served by extended operations and a cache; re-reading by position, the
// record count and the record number.
#include "BTRVTable.h"

#include "BTRVFilter.h"
#include "BTRVKeyBuffer.h"
#include "dsDBFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vornal {

namespace {

// Written at offset 4 of the descriptor for unfiltered extended reads.
constexpr std::uint16_t kBlockRejectLimit = 4096;
// Written into the first two bytes of that descriptor.
constexpr int kBlockDescriptorLength = 16;

// The helpers below load and store little-endian values. NavStore16 keeps only the low 16 bits, so
// 0x12345 is stored as 45 23.
std::uint16_t NavLoad16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t NavLoad32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void NavStore16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void NavStore32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// Statuses after which a record's position is gone rather than the engine failing.
bool PositionLost(std::int16_t status)
{
    return status == B_INVALID_POSITIONING || status == B_END_OF_FILE || status == B_INVALID_RECORD_ADDRESS ||
           status == B_LOST_POSITION;
}

} // namespace

// --- the engine-side filter ---

bool TBTRVTable::EngineFiltered()
{
    // The engine filter is never used under an active range; range reads rely on RangeCheck
    // instead.
    if (!Filtered() || range_.active)
        return false;
    engineFilter_->SetOptions(FilterOptions());
    // An explicit extendedFilter_ is used as it stands, without derivation.
    if (!extendedFilter_.isEmpty())
        return true;
    // Derivation is cached per filter text and options. derivedFor_ is updated before compiling,
    // so a filter that fails is not compiled again on the next call.
    if (!derivedFor_ || derivedFor_->first != Filter() || derivedFor_->second != FilterOptions()) {
        derivedFor_ = std::pair(Filter(), FilterOptions());
        TdsDBFilter recordFilter(*this);
        recordFilter.Reset(Filter(), FilterOptions());
        try {
            recordFilter.Compile();
            engineFilter_->DeriveFromRecordFilter(recordFilter.Items());
        } catch (const Exception&) {
            // With empty text the method returns false, and records go through the record filter.
            engineFilter_->SetText(QString()); // the record filter reports its own errors
        }
    }
    return !engineFilter_->Text().isEmpty();
}

// --- fetches ---

std::int16_t TBTRVTable::Plain(std::uint16_t operation, const void* key)
{
    // work_ is reset from template_ on every call, so a shorter answer leaves template bytes
    // behind instead of the previous record's bytes.
    std::copy(template_.begin(), template_.begin() + recordLength_, work_.begin());
    // A key other than key_ is copied over the whole of key_, so it must point to at least
    // key_.size() bytes.
    if (key && key != key_.data())
        std::memcpy(key_.data(), key, key_.size());
    std::uint16_t length = std::uint16_t(recordLength_);
    const std::int16_t status = Check(Call(operation + Bias(), work_.data(), length, keyNumber_));
    // fetched_ becomes 0 when the engine reports no position.
    if (status == B_NO_ERROR)
        fetched_ = EnginePosition().value_or(0);
    return status;
}

std::int16_t TBTRVTable::FetchEdge(bool first)
{
    // Reaching an edge repositions the engine, so the read-ahead cache and the filter's state are
    // dropped.
    blockCache_.clear();
    cacheEnd_ = cacheIncomplete_ = false;
    engineFilter_->Drop();
    const bool filtered = EngineFiltered();
    std::int16_t status;
    // Exclusive ranges use Greater and Less, so the bound itself is skipped. First reads from the
    // start image, last from the end image.
    if (range_.active) {
        const std::uint16_t operation =
            first ? (keyExclusive_ ? B_GET_GREATER : B_GET_GE) : (keyExclusive_ ? B_GET_LESS : B_GET_LE);
        FillRangeKeyBuffer(operation, first ? range_.start.data() : range_.end.data(),
                           (first ? range_.startCount : range_.endCount) - 1);
        status = Plain(operation, key_.data());
    } else {
        std::vector<Variant> start;
        std::vector<bool> prefixes;
        // The filter may yield start values for the leading segments; Get GE on them skips the
        // records before.
        if (first && filtered && CurrentIndex())
            start = engineFilter_->StartKeyValues(*CurrentIndex(), &prefixes);
        if (!start.empty()) {
            FillKeyBuffer(B_GET_GE, start);
            // Runs after FillKeyBuffer because it edits key_ in place.
            WidenKeyPrefixes(start, prefixes);
            status = Plain(B_GET_GE, key_.data());
        } else {
            const bool physical = keyNumber_ < 0;
            // Physical order (keyNumber_ < 0) uses Step operations; an index uses Get operations.
            status = Plain(first ? (physical ? B_STEP_FIRST : B_GET_FIRST) : (physical ? B_STEP_LAST : B_GET_LAST));
            // The plain read only positions the engine at the edge. An extended read in the same
            // direction, with the filter and "UC" as its pair, then gives the fetched record.
            if (status == B_NO_ERROR && filtered)
                status = ExtendedRead(first, "UC", true);
        }
    }
    // Every path is checked against the range.
    return RangeCheck(status);
}

void TBTRVTable::WidenKeyPrefixes(const std::vector<Variant>& values, const std::vector<bool>& prefixes)
{
    // A text that only begins the values starts before all of them: the
    // fill byte follows it instead of the padding of a whole value.
    const TBTRVIndex& index = *CurrentIndex();
    const std::vector<const TBTRVField*> fields = IndexKeyFields(index, btrvFields_);
    auto* key = reinterpret_cast<std::uint8_t*>(key_.data());
    int at = 0;
    for (std::size_t s = 0; s < fields.size() && s < values.size(); ++s) {
        const TBTRVField& field = *fields[s];
        const int length = KeyPartLength(field);
        const bool lstring = field.DataType() == btLString;
        if (s < prefixes.size() && prefixes[s] && (field.DataType() == btString || lstring)) {
            const std::uint8_t fill = KeyFillsHigh(B_GET_GE, index.Segment(int(s)).Flags() & Descending) ? 0xFF : 0x00;
            // Skips the null indicator byte and the LString length byte to reach the text.
            const int text = at + (field.TrueNull() ? 1 : 0) + (lstring ? 1 : 0);
            // Example: a 10-byte string part holding "AB" has bytes 2 through 9 set to the fill.
            const int used = int(text_.ToRecord(values[s].toString()).size());
            for (int i = text + used; i < at + length; ++i)
                key[i] = fill;
            // The LString length byte gets the fill as well.
            if (lstring)
                key[text - 1] = fill;
        }
        at += length;
    }
}

std::int16_t TBTRVTable::FetchFirst()
{
    return FetchEdge(true);
}

std::int16_t TBTRVTable::FetchLast()
{
    return FetchEdge(false);
}

std::int16_t TBTRVTable::FetchStep(bool forward)
{
    // A change of direction empties the cache, whose records run the other way.
    if (cacheForward_ != forward)
        EmptyCache();
    std::int16_t status;
    // In block-read state the cache is served first. Outside it, filtered reads use extended reads
    // and others a plain step.
    const bool blockRead = State() == dsBlockRead;
    if (blockRead && !blockCache_.empty())
        status = TakeCached();
    else if (EngineFiltered())
        status = ExtendedRead(forward, "EG", true);
    else if (!blockRead) {
        const bool physical = keyNumber_ < 0;
        status = Plain(forward ? (physical ? B_STEP_NEXT : B_GET_NEXT) : (physical ? B_STEP_PREVIOUS : B_GET_PREVIOUS));
    } else if (cacheEnd_)
        status = B_END_OF_FILE;
    else
        status = ExtendedRead(forward, "EG", false);
    return RangeCheck(status);
}

std::int16_t TBTRVTable::FetchNext()
{
    return FetchStep(true);
}

std::int16_t TBTRVTable::FetchPrior()
{
    return FetchStep(false);
}

// --- extended reads and the cache ---

std::int16_t TBTRVTable::ExtendedRead(bool forward, const char* pair, bool filtered)
{
    if (cacheForward_ != forward)
        EmptyCache();
    cacheForward_ = forward;
    // Asks for at least one record.
    const int count = std::max(BlockReadSize(), 1);
    const bool physical = keyNumber_ < 0;
    const std::uint16_t operation =
        (forward ? (physical ? B_STEP_NEXT_EXT : B_GET_NEXT_EXTENDED)
                 : (physical ? B_STEP_PREVIOUS_EXT : B_GET_PREV_EXTENDED)) + Bias();
    std::vector<std::uint8_t> buffer(kBtrvBufferSize);
    std::int16_t status;
    bool gotRecord = false;
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (filtered) {
            engineFilter_->SetRecordCount(count);
            const QByteArray& descriptor = engineFilter_->Descriptor();
            std::memcpy(buffer.data(), descriptor.constData(), std::size_t(descriptor.size()));
        } else {
            // count and recordLength_ go at offsets 8 and 12; the other fields hold the fixed
            // values shown.
            std::uint8_t* d = buffer.data();
            NavStore16(d, kBlockDescriptorLength);
            NavStore16(d + 4, kBlockRejectLimit);
            NavStore16(d + 6, 0);
            NavStore16(d + 8, std::uint32_t(count));
            NavStore16(d + 10, 1);
            NavStore16(d + 12, std::uint32_t(recordLength_));
            NavStore16(d + 14, 0);
        }
        // When the last answer cut a record off, the next call starts with "UC" instead of the
        // caller's pair.
        const char* start = cacheIncomplete_ ? "UC" : pair;
        buffer[2] = std::uint8_t(start[0]);
        buffer[3] = std::uint8_t(start[1]);
        std::uint16_t length = kBtrvBufferSize;
        const std::int16_t answer = Call(operation, buffer.data(), length, keyNumber_);
        // The buffer is shrunk to the returned length so that ReadAnswer parses only real bytes,
        // then it is grown back for the next round.
        buffer.resize(std::min<std::size_t>(length, kBtrvBufferSize));
        status = ReadAnswer(answer, buffer, gotRecord);
        buffer.resize(kBtrvBufferSize);
        // Rounds repeat while the engine hits the reject count without returning a record.
        if (gotRecord || status != B_REJECT_COUNT_REACHED)
            break;
    }
    if (gotRecord)
        return TakeCached();
    // No record fit the answer at all.
    if (status == B_DATA_BUFFER_LENGTH) {
        // Not even one record fits an answer: the engine stands on it, so a
        // plain read by its position takes it.
        cacheIncomplete_ = false;
        const std::optional<std::uint32_t> position = EnginePosition();
        if (!position)
            return Check(status_);
        std::copy(template_.begin(), template_.begin() + recordLength_, work_.begin());
        // Get Direct takes the position in the first four bytes of the data buffer.
        NavStore32(work_.data(), *position);
        std::uint16_t length = std::uint16_t(recordLength_);
        status = Check(Call(B_GET_DIRECT + Bias(), work_.data(), length, keyNumber_));
        if (status == B_DATA_BUFFER_LENGTH)
            status = B_NO_ERROR; // the record's variable part is not wanted here
        fetched_ = *position;
        return status;
    }
    return Check(status);
}

// An answer is a 2-byte count, then per record a 2-byte length, a 4-byte position and the bytes.
// Example: two records of 10 and 12 bytes fill 2+16+18 = 36 bytes.
std::int16_t TBTRVTable::ReadAnswer(std::int16_t status, const std::vector<std::uint8_t>& answer, bool& gotRecord)
{
    gotRecord = false;
    switch (status) {
    case B_NO_ERROR:
    case B_DATA_BUFFER_LENGTH:
    case B_REJECT_COUNT_REACHED: break;
    case B_END_OF_FILE:
    // cacheEnd_ makes FetchStep stop calling the engine once the cache drains.
    case B_FILTER_LIMIT_REACHED: cacheEnd_ = true; break;
    default: return status;
    }
    // A cut-off last record is dropped, and cacheIncomplete_ makes the next ExtendedRead start
    // with "UC".
    cacheIncomplete_ = status == B_DATA_BUFFER_LENGTH;
    if (answer.size() >= 2) {
        int count = NavLoad16(answer.data());
        if (cacheIncomplete_)
            --count; // the last record was cut off
        std::size_t at = 2;
        // Parsing stops at a header or data block that runs past the returned bytes.
        for (int i = 0; i < count && at + 6 <= answer.size(); ++i) {
            const std::size_t length = NavLoad16(answer.data() + at);
            if (at + 6 + length > answer.size())
                break;
            blockCache_.push_back({NavLoad32(answer.data() + at + 2),
                                   QByteArray(reinterpret_cast<const char*>(answer.data() + at + 6), qsizetype(length))});
            gotRecord = true;
            at += 6 + length;
        }
    }
    if (gotRecord)
        return B_NO_ERROR;
    // Without a record, these two statuses let ExtendedRead retry or fall back; anything else
    // counts as the end.
    if (status == B_REJECT_COUNT_REACHED || status == B_DATA_BUFFER_LENGTH)
        return status;
    return B_END_OF_FILE;
}

// The cache must not be empty; callers check this first. Longer bytes are cut to recordLength_,
// and shorter ones keep the template's tail.
std::int16_t TBTRVTable::TakeCached()
{
    const CachedRecord record = std::move(blockCache_.front());
    blockCache_.pop_front();
    std::copy(template_.begin(), template_.begin() + recordLength_, work_.begin());
    std::memcpy(work_.data(), record.bytes.constData(),
                std::size_t(std::min<qsizetype>(record.bytes.size(), recordLength_)));
    fetched_ = record.position;
    return B_NO_ERROR;
}

// After a read-ahead the engine stands past the current record; Get Direct on the bookmark puts it
// back. B_DATA_BUFFER_LENGTH is accepted because only the position matters.
void TBTRVTable::EmptyCache()
{
    const bool left = !blockCache_.empty();
    blockCache_.clear();
    cacheEnd_ = cacheIncomplete_ = false;
    if (!left || !HasRecord() || work_.empty())
        return;
    // The engine read ahead of the current record; the next read starts there again.
    std::vector<std::uint8_t> scratch(template_.begin(), template_.begin() + recordLength_);
    std::memcpy(scratch.data(), bookmark_.data(), 4);
    std::uint16_t length = std::uint16_t(recordLength_);
    const std::int16_t status = Call(B_GET_DIRECT + Bias(), scratch.data(), length, keyNumber_);
    if (status != B_DATA_BUFFER_LENGTH)
        Check(status);
}

void TBTRVTable::StateChanged(TDataSetState previous)
{
    // Leaving block-read state drops the cache unless the table is closing.
    if (previous == dsBlockRead && State() != dsInactive)
        EmptyCache();
}

// --- the record fetch of the framework ---

void TBTRVTable::TakeFetched()
{
    // The bookmark is the 4-byte position followed by a zero fifth byte.
    std::copy(work_.begin(), work_.begin() + recordLength_, record_.begin());
    NavStore32(bookmark_.data(), fetched_);
    bookmark_[4] = 0;
}

TDataSet::TGetResult TBTRVTable::InternalGetRecord(TGetMode mode)
{
    std::int16_t status;
    if (mode == gmNext) {
        // Pending states make the next fetch start at an edge. Next on LastPending reads the last
        // record and then steps past it.
        if (nav_ == Nav::FirstPending)
            status = FetchFirst();
        else if (nav_ == Nav::LastPending) {
            status = FetchLast();
            if (status == B_NO_ERROR)
                status = FetchNext();
        } else
            status = FetchNext();
        forward_ = true;
    } else {
        // Prior with FirstPending gives BOF without an engine call.
        if (nav_ == Nav::FirstPending)
            return grBOF;
        status = nav_ == Nav::LastPending ? FetchLast() : FetchPrior();
        forward_ = false;
    }
    nav_ = Nav::Positioned;
    // These statuses map to EOF or BOF by direction; any other failure is kept in failedStatus_
    // before Fail.
    if (status == B_INVALID_POSITIONING || status == B_END_OF_FILE)
        return mode == gmNext ? grEOF : grBOF;
    if (status != B_NO_ERROR) {
        failedStatus_ = status;
        Fail(QStringLiteral("GetRecord: Status ") + QString::number(status));
    }
    TakeFetched();
    return grOK;
}

bool TBTRVTable::EndAfterRejected(TGetMode mode)
{
    TBTRVIndex* index = CurrentIndex();
    if (!index || !EngineFiltered())
        return false;
    return mode == gmNext ? engineFilter_->PassedEndForward(*index) : engineFilter_->PassedEndBackward(*index);
}

// --- by position ---

void TBTRVTable::ReadAt(std::uint32_t position)
{
    // Reads by position with Get Direct. The range check makes a record outside an active range
    // count as not found, and failedStatus_ is set before Error so callers can test PositionLost.
    blockCache_.clear();
    cacheEnd_ = cacheIncomplete_ = false;
    std::copy(template_.begin(), template_.begin() + recordLength_, work_.begin());
    NavStore32(work_.data(), position);
    std::uint16_t length = std::uint16_t(recordLength_);
    std::int16_t status = Check(Call(B_GET_DIRECT + Bias(), work_.data(), length, keyNumber_));
    if (status == B_NO_ERROR) {
        fetched_ = position;
        status = RangeCheck(status);
    }
    if (status != B_NO_ERROR) {
        failedStatus_ = status;
        Error(dsmsg::RecordNotFound);
    }
    nav_ = Nav::Positioned;
    TakeFetched();
}

void TBTRVTable::InternalGotoBookmark(const TBookmark& bookmark)
{
    // A bookmark needs at least the 4-byte position.
    if (bookmark.size() < 4)
        Error(dsmsg::RecordNotFound);
    ReadAt(NavLoad32(reinterpret_cast<const std::uint8_t*>(bookmark.constData())));
}

// Re-reads the current record by its bookmark. A lost position resets the cursor, and other errors
// propagate.
void TBTRVTable::Reposition()
{
    failedStatus_ = B_NO_ERROR;
    if (HasRecord()) {
        try {
            ReadAt(NavLoad32(bookmark_.data()));
            if (HasRecord())
                CalculateFields();
            DataEvent(deDataSetChange);
            return;
        } catch (const Exception&) {
            if (!PositionLost(failedStatus_))
                throw;
        }
    }
    ResetCursor();
}

// The stat answer is cached until posting or deleting sets statStale_. The count is the 32-bit
// value at offset 6.
int TBTRVTable::GetRecordCount()
{
    if (statStale_) {
        std::uint16_t length = std::uint16_t(stat_.size());
        const std::int16_t status = Call(B_STAT, stat_.data(), length, B_NO_INDEX);
        if (status != B_DATA_BUFFER_LENGTH)
            Check(status);
        statStale_ = false;
    }
    return int(NavLoad32(reinterpret_cast<const std::uint8_t*>(stat_.constData()) + 6));
}

// Estimates the number from the engine's fraction, in hundredths of a percent from 0 to 10000.
// Example: 2500 of 1000 records gives 250. Physical order passes the bookmark position, an index
// zeros, and an unsupported operation gives 0.5.
int TBTRVTable::GetRecNo()
{
    if (!HasRecord())
        return 0;
    std::uint8_t data[4] = {};
    if (keyNumber_ < 0)
        std::memcpy(data, bookmark_.data(), 4);
    std::uint16_t length = 4;
    const std::int16_t answer = Call(B_FIND_PERCENT, data, length, keyNumber_);
    double fraction = 0.5;
    if (answer != B_OPERATION_NOT_ALLOWED)
        fraction = Check(answer) == B_NO_ERROR ? double(NavLoad16(data)) / 10000.0 : 0.0;
    return int(std::lround(GetRecordCount() * fraction));
}

bool TBTRVTable::LoadRecNo(int recNo)
{
    const int count = GetRecordCount();
    if (count <= 0)
        return false; // an empty file has no record to go to
    // The inverse of GetRecNo: 250 of 1000 gives 2500, clamped to 0 through 10000.
    const long percent = std::lround(double(recNo) / count * 10000.0);
    std::copy(template_.begin(), template_.begin() + recordLength_, work_.begin());
    NavStore16(work_.data(), std::uint32_t(std::clamp<long>(percent, 0, 10000)));
    std::uint16_t length = std::uint16_t(recordLength_);
    if (Check(Call(B_SEEK_PERCENT + Bias(), work_.data(), length, keyNumber_)) != B_NO_ERROR)
        return false;
    const std::optional<std::uint32_t> position = EnginePosition();
    if (!position)
        return false;
    ReadAt(*position);
    return true;
}

// Engine failures are rethrown unless the position was lost; other dataset exceptions only return
// false.
bool TBTRVTable::FindRecord(bool restart, bool forward)
{
    failedStatus_ = B_NO_ERROR;
    try {
        if (restart)
            forward ? First() : Last();
        else
            forward ? Next() : Prior();
    } catch (const EBTRVException&) {
        if (PositionLost(failedStatus_))
            return false;
        throw; // an engine failure is no "not found"
    } catch (const Exception&) {
        return false;
    }
    return true;
}

} // namespace vornal
