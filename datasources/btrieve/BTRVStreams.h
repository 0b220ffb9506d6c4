// Streams over the variable parts of a Btrieve record: blob and memo fields
// (an 8-byte descriptor in the fixed part, the data after it) and the one
// variable-length field that ends a record. They read with Get Direct/Chunk
// and write with Update Chunk; the table caches them while a record is edited.
#pragma once

#include "BlobStream.h"
#include "BTRVFields.h"

#include <cstdint>
#include <vector>

namespace vornal {

class TBTRVTable;

class TBTRVStream : public TBlobStream {
public:
    TBTRVStream(TBTRVTable& table, TField* field, const TBTRVField& btrvField, TBlobStreamMode mode);

    const TBTRVField& BtrvField() const { return btrvField_; }
    TBTRVTable& Table() const { return table_; }
    // Fills the stream from the record image at the engine position given,
    // without counting as a write; the engine's own position is kept.
    virtual void LoadFromRecord(const std::uint8_t* image, std::uint32_t position) = 0;
    // Writes the content into the stored record with Update Chunk, updating
    // the length or descriptor in image; the bytes written.
    virtual int SaveToRecord(std::vector<std::uint8_t>& image) = 0;
    // The content, as the cache takes it from a write stream or a field value.
    void Replace(const QByteArray& bytes);
    // The same without counting as a write.
    void Reset(const QByteArray& bytes) { Load(bytes); }

protected:
    // A write stream puts its content into the field's cached stream.
    void Store() override;
    // Reads the chunks [offset, offset + size) of the record at position.
    QByteArray ReadChunks(std::uint32_t position, std::uint32_t offset, std::uint32_t size, bool retry);
    // One Update Chunk of a head chunk (the descriptor or length word) and a
    // piece of data.
    void WriteChunk(std::uint32_t headOffset, const QByteArray& head, std::uint32_t dataOffset, const char* data,
                    int length);

private:
    TBTRVTable& table_;
    const TBTRVField& btrvField_;
};

// btBLOB and btMemo.
class TBTRVBlobStream final : public TBTRVStream {
public:
    using TBTRVStream::TBTRVStream;
    ~TBTRVBlobStream() override { CommitOnDestroy(); }
    void LoadFromRecord(const std::uint8_t* image, std::uint32_t position) override;
    int SaveToRecord(std::vector<std::uint8_t>& image) override;
};

// btLVAR and btNOTE: at most Size - 4 bytes of data.
class TBTRVLVARStream final : public TBTRVStream {
public:
    using TBTRVStream::TBTRVStream;
    ~TBTRVLVARStream() override { CommitOnDestroy(); }
    int Capacity() const { return BtrvField().Size() - 4; }
    void LoadFromRecord(const std::uint8_t* image, std::uint32_t position) override;
    int SaveToRecord(std::vector<std::uint8_t>& image) override;
};

// A stream of the field's class.
std::unique_ptr<TBTRVStream> MakeBtrvStream(TBTRVTable& table, TField* field, const TBTRVField& btrvField,
                                            TBlobStreamMode mode);

} // namespace vornal
