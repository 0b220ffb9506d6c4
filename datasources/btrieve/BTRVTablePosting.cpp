// Posting, deleting and the blob cache of TBTRVTable. Records whose variable
// parts fit one engine buffer are written whole; larger ones are written in
// chunks inside an engine transaction, so a failure leaves the stored record
// as it was.
#include "BTRVTable.h"

#include "BTRVDatabase.h"
#include "BTRVFieldData.h"
#include "BTRVStreams.h"
#include "Field.h"

#include <cstring>

namespace vornal {

namespace {

constexpr std::uint32_t kChunkDirectPost = 0x80000000u;
constexpr std::uint32_t kChunkTruncate = 0x80000004u;
// Added to the begin-transaction operation for concurrent transactions.
constexpr std::uint16_t kConcurrentTransaction = 1000;

void PostStore32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t PostLoad32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void PostStore16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

// Set-key state counts too, so read-only checks and cached streams apply while keys are edited.
bool IsEditing(TDataSetState state)
{
    return state == dsEdit || state == dsInsert || state == dsSetKey;
}

} // namespace

// --- the blob cache ---

TBTRVStream* TBTRVTable::CachedStream(const TBTRVField& field) const
{
    for (const auto& stream : cache_)
        if (&stream->BtrvField() == &field)
            return stream.get();
    return nullptr;
}

// Keeps at most one cached stream per field. Only in edit state with a record does it start from
// the stored value; an insert starts empty.
TBTRVStream& TBTRVTable::EnsureCached(int column, bool load)
{
    const TBTRVField& btrvField = ColumnField(column);
    if (TBTRVStream* cached = CachedStream(btrvField))
        return *cached;
    std::unique_ptr<TBTRVStream> stream =
        MakeBtrvStream(*this, FindField(btrvField.FieldName()), btrvField, bmReadWrite);
    if (load && State() == dsEdit && HasRecord())
        stream->LoadFromRecord(record_.data(), PostLoad32(bookmark_.data()));
    cache_.push_back(std::move(stream));
    return *cache_.back();
}

std::unique_ptr<TBlobStream> TBTRVTable::CreateBlobStream(TField& field, TBlobStreamMode mode)
{
    CheckActive();
    // Columns without a stream go to the base class.
    if (field.Calculated() || field.FieldNo() <= 0 || !ColumnField(field.FieldNo() - 1).HoldsStream())
        return TDataSet::CreateBlobStream(field, mode);
    const TBTRVField& btrvField = ColumnField(field.FieldNo() - 1);
    std::unique_ptr<TBTRVStream> stream = MakeBtrvStream(*this, &field, btrvField, mode);
    // Outside editing, a fresh uncached stream is read from the stored record.
    if (!IsEditing(State())) {
        if (HasRecord())
            stream->LoadFromRecord(record_.data(), PostLoad32(bookmark_.data()));
        return stream;
    }
    TBTRVStream* cached = CachedStream(btrvField);
    if (mode != bmRead) {
        // The cached stream starts from the stored value, so that a writer
        // that never commits changes nothing.
        if (!cached)
            cached = &EnsureCached(field.FieldNo() - 1, true);
        // Read-write streams start from the cached bytes; write-only streams start empty.
        if (mode == bmReadWrite)
            stream->Reset(cached->Bytes());
        return stream;
    }
    // A reader sees pending cached bytes, or else the stored value.
    if (cached)
        stream->Reset(cached->Bytes());
    else if (State() == dsEdit && HasRecord())
        stream->LoadFromRecord(record_.data(), PostLoad32(bookmark_.data()));
    return stream;
}

void TBTRVTable::SetFieldData(TField& field, const Variant& value)
{
    const bool dataField = !field.Calculated() && field.FieldNo() > 0;
    // In set-key state a value goes only into the set-key buffer, never into the record.
    if (dataField && State() == dsSetKey && setKeyBuffer_) {
        WriteBtrvField(ColumnField(field.FieldNo() - 1), setKeyBuffer_, value, text_);
        return;
    }
    // Read-only columns are rejected while editing.
    if (dataField && (ColumnField(field.FieldNo() - 1).Flags() & ffReadOnly) && IsEditing(State()))
        Error(dsmsg::FieldReadOnly.arg(field.DisplayName()));
    TDataSet::SetFieldData(field, value);
    if (!dataField)
        return;
    const std::size_t column = std::size_t(field.FieldNo() - 1);
    // InternalPost writes only assigned columns into the image; the rest keep stored or template
    // bytes.
    if (column < assigned_.size())
        assigned_[column] = true;
    const TBTRVField& btrvField = ColumnField(int(column));
    // Stream column values also go into the cache, so InternalPost writes them as variable data.
    if (btrvField.HoldsStream())
        EnsureCached(int(column), false).Replace(StreamBytes(btrvField, value));
}

void TBTRVTable::InternalEdit()
{
    // Edit and insert start with no assigned columns and an empty stream cache.
    assigned_.assign(std::size_t(FieldDefs().Count()), false);
    cache_.clear();
}

void TBTRVTable::InternalInitRecord(std::vector<Variant>& columns)
{
    (void)columns;
    assigned_.assign(std::size_t(FieldDefs().Count()), false);
    cache_.clear();
}

void TBTRVTable::InternalCancel()
{
    // Cancel drops the pending stream values.
    cache_.clear();
}

// --- posting ---

void TBTRVTable::Reestablish()
{
    // Update and delete act on the engine's current record. When that is not the bookmark's
    // position, Get Direct with a 4-byte buffer moves the engine there; the expected
    // B_DATA_BUFFER_LENGTH is not an error.
    const std::uint32_t position = PostLoad32(bookmark_.data());
    const std::optional<std::uint32_t> current = EnginePosition();
    if (current && *current == position)
        return;
    std::uint8_t data[4];
    PostStore32(data, position);
    std::uint16_t length = 4;
    const std::int16_t status = Call(B_GET_DIRECT, data, length, keyNumber_);
    if (status != B_DATA_BUFFER_LENGTH)
        Check(status);
}

void TBTRVTable::InternalPost(TPostMode mode, const std::vector<Variant>& columns)
{
    const bool insert = mode != pmEdit;
    if (!insert)
        Reestablish();
    // Inserts start from template_, edits from the current record.
    std::vector<std::uint8_t> image(insert ? template_ : record_);
    image.resize(std::size_t(recordLength_));
    bool streams = false;
    for (int column = 0; column < int(columns.size()) && column < btrvFields_.Count(); ++column) {
        const TBTRVField& field = ColumnField(column);
        streams = streams || field.HoldsStream();
        if (!field.HoldsStream() && std::size_t(column) < assigned_.size() && assigned_[std::size_t(column)])
            WriteBtrvField(field, image.data(), columns[std::size_t(column)], text_);
    }
    if (cache_.empty()) {
        // An insert without cached streams zeros the blob sizes, points their offsets at
        // recordLength_ and sets variable lengths to 0.
        if (streams && insert) {
            for (const auto& field : btrvFields_) {
                if (field->IsBlob()) {
                    PostStore32(image.data() + field->Offset(), 0);
                    PostStore32(image.data() + field->Offset() + 4, std::uint32_t(recordLength_));
                } else if (field->IsVariable())
                    PostStore16(image.data() + field->Offset(), 0);
            }
        }
        // An edit with stream fields writes only the fixed part, which keeps the stored variable
        // data.
        if (streams && !insert)
            WriteFixedPart(false, image);
        else {
            std::uint16_t length = std::uint16_t(recordLength_);
            Check(Call(insert ? B_INSERT : B_UPDATE, image.data(), length, keyNumber_));
            if (status_ != B_NO_ERROR)
                Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
        }
    } else {
        // Every stream column is loaded, so that the whole variable part can be written again.
        for (int column = 0; column < btrvFields_.Count(); ++column)
            if (ColumnField(column).HoldsStream())
                EnsureCached(column, true);
        int total = 0;
        for (const auto& stream : cache_) {
            total += int(stream->Size());
            if (stream->BtrvField().IsVariable()) {
                total += 4;
                const auto* variable = static_cast<const TBTRVLVARStream*>(stream.get());
                // An oversized variable value fails before anything is written.
                if (stream->Size() > variable->Capacity())
                    Fail(QStringLiteral("Field ") + stream->BtrvField().FieldName() + QStringLiteral(" holds ") +
                         QString::number(stream->Size()) + QStringLiteral(" bytes, more than its ") +
                         QString::number(variable->Capacity()));
            }
        }
        // Records that fit one engine buffer are posted whole; others go in chunks.
        if (recordLength_ + total < kBtrvBufferSize)
            PostWhole(insert, image);
        else
            PostChunks(insert, image);
    }
    cache_.clear();
    std::copy(image.begin(), image.end(), record_.begin());
    // The bookmark follows the engine's position after the post, or 0 if none is reported.
    const std::optional<std::uint32_t> position = EnginePosition();
    PostStore32(bookmark_.data(), position.value_or(0));
    bookmark_[4] = 0;
    nav_ = Nav::Positioned;
    // The next GetRecordCount asks the engine again.
    statStale_ = true;
}

void TBTRVTable::SetStreamIndicators(std::vector<std::uint8_t>& image) const
{
    for (const auto& stream : cache_)
        if (stream->BtrvField().TrueNull())
            image[std::size_t(stream->BtrvField().Offset() - 1)] = stream->Size() == 0 ? 1 : 0;
}

void TBTRVTable::PostWhole(bool insert, std::vector<std::uint8_t>& image)
{
    SetStreamIndicators(image);
    std::vector<std::uint8_t> buffer(kBtrvBufferSize);
    int length = recordLength_;
    for (const auto& stream : cache_) {
        const TBTRVField& field = stream->BtrvField();
        const QByteArray& bytes = stream->Bytes();
        // Variable data goes into the buffer at the field's offset plus 2, followed by two zero
        // bytes, and the image holds its 16-bit length.
        if (field.IsVariable()) {
            PostStore16(image.data() + field.Offset(), std::uint32_t(bytes.size()));
            const int at = field.Offset() + 2;
            std::memcpy(buffer.data() + at, bytes.constData(), std::size_t(bytes.size()));
            buffer[std::size_t(at + bytes.size())] = 0;
            buffer[std::size_t(at + bytes.size() + 1)] = 0;
            length = at + int(bytes.size()) + 2;
        } else {
            // Blob fields store their size and their offset in the image. Example: recordLength_
            // 100 and a 30-byte blob give offset 100 and a length of 130.
            PostStore32(image.data() + field.Offset(), std::uint32_t(bytes.size()));
            PostStore32(image.data() + field.Offset() + 4, std::uint32_t(length));
            std::memcpy(buffer.data() + length, bytes.constData(), std::size_t(bytes.size()));
            length += int(bytes.size());
        }
    }
    // The image is copied last so the buffer's front holds the updated sizes and offsets.
    std::memcpy(buffer.data(), image.data(), image.size());
    std::uint16_t dataLength = std::uint16_t(length);
    Check(Call(insert ? B_INSERT : B_UPDATE, buffer.data(), dataLength, keyNumber_));
    if (status_ != B_NO_ERROR)
        Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
    // The engine's returned fixed part is copied back into the image.
    std::memcpy(image.data(), buffer.data(), image.size());
}

void TBTRVTable::WriteFixedPart(bool insert, std::vector<std::uint8_t>& image)
{
    if (insert) {
        std::uint16_t length = std::uint16_t(recordLength_);
        Check(Call(B_INSERT, image.data(), length, keyNumber_));
    } else {
        // Updates only the fixed part through a chunk update: a 20-byte header with recordLength_
        // at offset 12, then the image.
        std::vector<std::uint8_t> buffer(std::size_t(20 + recordLength_));
        PostStore32(buffer.data(), kChunkDirectPost);
        PostStore32(buffer.data() + 4, 1);
        PostStore32(buffer.data() + 8, 0);
        PostStore32(buffer.data() + 12, std::uint32_t(recordLength_));
        PostStore32(buffer.data() + 16, 0);
        std::memcpy(buffer.data() + 20, image.data(), std::size_t(recordLength_));
        std::uint16_t length = std::uint16_t(buffer.size());
        Check(Call(B_CHUNK_UPDATE, buffer.data(), length, keyNumber_));
    }
    if (status_ != B_NO_ERROR)
        Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
}

void TBTRVTable::PostChunks(bool insert, std::vector<std::uint8_t>& image)
{
    TBTRVDatabase* database = Database();
    // A transaction is opened here only when the database has none running.
    const bool ownTransaction = !database || !database->InTransaction();
    char none = 0;
    if (ownTransaction) {
        std::uint16_t length = 0;
        const std::uint16_t begin = B_BEGIN_TRAN + (database && database->TransactionType() == TTransactionType::ttConcurent
                                                        ? kConcurrentTransaction
                                                        : 0);
        if (Check(Call(begin, &none, length, 0)) != B_NO_ERROR)
            Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
    }
    try {
        SetStreamIndicators(image);
        // Blob offsets follow the fixed part in btrvFields_ order. Example: recordLength_ 100 and
        // blobs of 30 and 50 give offsets 100 and 130.
        std::uint32_t running = std::uint32_t(recordLength_);
        for (const auto& field : btrvFields_) {
            const TBTRVStream* stream = CachedStream(*field);
            if (!stream)
                continue;
            if (field->IsBlob()) {
                PostStore32(image.data() + field->Offset(), std::uint32_t(stream->Size()));
                PostStore32(image.data() + field->Offset() + 4, running);
                running += std::uint32_t(stream->Size());
            } else if (field->IsVariable())
                PostStore16(image.data() + field->Offset(), std::uint32_t(stream->Size()));
        }
        // The fixed part goes first, so SaveToRecord writes the streams after it.
        WriteFixedPart(insert, image);
        running = std::uint32_t(recordLength_);
        for (const auto& stream : cache_) {
            const int written = stream->SaveToRecord(image);
            if (stream->BtrvField().IsVariable()) {
                // After variable data, a chunk update writes two zero bytes at its end.
                std::uint8_t closing[22] = {};
                PostStore32(closing, kChunkDirectPost);
                PostStore32(closing + 4, 1);
                PostStore32(closing + 8, running + std::uint32_t(written));
                PostStore32(closing + 12, 2);
                PostStore32(closing + 16, running + std::uint32_t(written));
                std::uint16_t length = sizeof closing;
                Check(Call(B_CHUNK_UPDATE, closing, length, B_CHUNK_KEY));
                running += std::uint32_t(written) + 2;
            } else
                running += std::uint32_t(written);
        }
        // Truncating at running cuts off any stored tail beyond the new data.
        std::uint8_t truncate[8];
        PostStore32(truncate, kChunkTruncate);
        PostStore32(truncate + 4, running);
        std::uint16_t length = sizeof truncate;
        if (Check(Call(B_CHUNK_UPDATE, truncate, length, keyNumber_)) != B_NO_ERROR)
            Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
    } catch (...) {
        if (ownTransaction) {
            // status_ is kept across the abort, so callers see the failure that caused it.
            const std::int16_t failed = status_;
            std::uint16_t length = 0;
            Call(B_ABORT_TRAN, &none, length, 0);
            status_ = failed;
        }
        throw;
    }
    if (ownTransaction) {
        std::uint16_t length = 0;
        if (Check(Call(B_END_TRAN, &none, length, 0)) != B_NO_ERROR)
            Fail(QStringLiteral("InternalPost: Status ") + QString::number(status_));
    }
}

// --- deleting ---

void TBTRVTable::InternalDelete()
{
    // Reestablish makes the delete act on the bookmarked record; statStale_ refreshes the count.
    Reestablish();
    std::uint16_t length = std::uint16_t(recordLength_);
    if (Check(Call(B_DELETE, work_.data(), length, keyNumber_)) != B_NO_ERROR)
        Fail(QStringLiteral("InternalDelete: Status ") + QString::number(status_));
    statStale_ = true;
}

} // namespace vornal
