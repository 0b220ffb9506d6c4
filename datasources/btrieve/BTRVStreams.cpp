/*
 * Reads and writes the variable parts of a record through the owning table's engine calls.
 * ReadChunks fetches a byte range piece by piece with Get Direct/Chunk and then puts the engine
 * back on the record it was on. WriteChunk sends one Update Chunk that carries a head (the blob
 * descriptor or the length word) and a piece of data. The blob stream takes its size and data
 * offset from the 8-byte descriptor; the variable-length stream uses the 2-byte length word, with
 * the data following it. A write stream hands its content to the table's cached field data.
 */
#include "BTRVStreams.h"

#include "BTRVTable.h"
#include "Field.h"

#include <algorithm>
#include <cstring>

namespace vornal {

namespace {

// Placed in every chunk request, for reads and for Update Chunk alike.
constexpr std::uint32_t kChunkDirect = 0x80000000u;
// Each write piece leaves room for a 32-byte request header plus the head: 32 + 8 = 40 for a blob
// descriptor, 32 + 2 = 34 for a length word.
constexpr int kBlobChunkOverhead = 40;
constexpr int kVariableChunkOverhead = 34;

// Little-endian, least significant byte first.
void Store32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (8 * i));
}

std::uint32_t Load32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Load16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

} // namespace

TBTRVStream::TBTRVStream(TBTRVTable& table, TField* field, const TBTRVField& btrvField, TBlobStreamMode mode)
    : TBlobStream(table, field, mode), table_(table), btrvField_(btrvField)
{
}

void TBTRVStream::Replace(const QByteArray& bytes)
{
    Load(bytes);
    SetModified(true);
}

void TBTRVStream::Store()
{
    // Raises when the stream has no TField or the table caches no stream for the field. Otherwise
    // the content is converted by StreamValue and becomes the field's data.
    if (!Field() || !table_.CachedStream(btrvField_))
        throw Exception(QStringLiteral("TBTRVStream.Destroy: ups"));
    table_.SetFieldData(*Field(), table_.StreamValue(btrvField_, Bytes()));
}

QByteArray TBTRVStream::ReadChunks(std::uint32_t position, std::uint32_t offset, std::uint32_t size, bool retry)
{
    QByteArray content;
    std::vector<char> buffer(kBtrvBufferSize);
    std::uint32_t done = 0;
    // The position before reading, kept so it can be restored once the chunks are read.
    const std::optional<std::uint32_t> before = table_.EnginePosition();
    while (done < size) {
        const std::uint32_t piece = std::min<std::uint32_t>(size - done, kBtrvBufferSize);
        std::uint16_t length = 0;
        // Each try rebuilds the request: record position, flag word, one chunk, its offset and its
        // length. The length is reset to the whole buffer because the engine overwrites it with
        // the length of its answer.
        auto request = [&] {
            std::fill(buffer.begin(), buffer.begin() + 24, 0);
            Store32(buffer.data(), position);
            Store32(buffer.data() + 4, kChunkDirect);
            Store32(buffer.data() + 8, 1);
            Store32(buffer.data() + 12, offset + done);
            Store32(buffer.data() + 16, piece);
            length = kBtrvBufferSize;
            return table_.Call(B_GET_DIRECT, buffer.data(), length, B_CHUNK_KEY);
        };
        std::int16_t status = request();
        // When retry is asked for (blob reads), status 22 or 43 is tried once more with the same
        // request.
        if (retry && (status == B_DATA_BUFFER_LENGTH || status == B_INVALID_RECORD_ADDRESS))
            status = request();
        // Check raises on any status outside its passing set. A passing non-zero status or an
        // empty answer ends the loop, and the shortfall check after the loop deals with it.
        if (table_.Check(status) != B_NO_ERROR || length == 0)
            break;
        // An answer longer than the requested piece is clipped to that piece.
        const std::uint32_t got = std::min<std::uint32_t>(length, piece);
        content.append(buffer.data(), qsizetype(got));
        done += got;
    }
    // Get Direct with a 4-byte buffer moves the engine back to the earlier record. Status 22 is
    // expected here because the buffer is smaller than the record, so it is not checked.
    if (before && *before != position) {
        char data[4];
        Store32(data, *before);
        std::uint16_t length = 4;
        const std::int16_t status = table_.Call(B_GET_DIRECT, data, length, table_.keyNumber_);
        if (status != B_DATA_BUFFER_LENGTH)
            table_.Check(status);
    }
    // A short read raises, for example "3000 of 5000 bytes could be read", and leaves no partial
    // content behind.
    if (done < size)
        table_.Fail(QStringLiteral("Field ") + btrvField_.FieldName() + QStringLiteral(": ") + QString::number(done) +
                    QStringLiteral(" of ") + QString::number(size) + QStringLiteral(" bytes could be read"));
    return content;
}

void TBTRVStream::WriteChunk(std::uint32_t headOffset, const QByteArray& head, std::uint32_t dataOffset,
                             const char* data, int length)
{
    // The buffer holds a 32-byte header, then the head bytes, then the data. Words 16 and 28 stay
    // zero because the vector starts zeroed. An 8-byte head with a 100-byte piece makes a 140-byte
    // call.
    std::vector<char> buffer(std::size_t(32 + head.size() + length));
    Store32(buffer.data(), kChunkDirect);
    Store32(buffer.data() + 4, 2);
    Store32(buffer.data() + 8, headOffset);
    Store32(buffer.data() + 12, std::uint32_t(head.size()));
    Store32(buffer.data() + 20, dataOffset);
    Store32(buffer.data() + 24, std::uint32_t(length));
    std::memcpy(buffer.data() + 32, head.constData(), std::size_t(head.size()));
    std::memcpy(buffer.data() + 32 + head.size(), data, std::size_t(length));
    std::uint16_t size = std::uint16_t(buffer.size());
    table_.Check(table_.Call(B_CHUNK_UPDATE, buffer.data(), size, B_CHUNK_KEY));
}

// --- blob and memo ---

void TBTRVBlobStream::LoadFromRecord(const std::uint8_t* image, std::uint32_t position)
{
    // The descriptor holds the stored size at 0 and the data offset at 4, both little-endian.
    const std::uint8_t* descriptor = image + BtrvField().Offset();
    Load(ReadChunks(position, Load32(descriptor + 4), Load32(descriptor), true));
}

int TBTRVBlobStream::SaveToRecord(std::vector<std::uint8_t>& image)
{
    std::uint8_t* descriptor = image.data() + BtrvField().Offset();
    const std::uint32_t dataOffset = Load32(descriptor + 4);
    const QByteArray& content = Bytes();
    int written = 0;
    while (written < content.size()) {
        // Every piece also rewrites the descriptor. Its size becomes the larger of the old size
        // and written + piece, so content shorter than the stored blob keeps the old size. Empty
        // content writes nothing and returns 0.
        const int piece = std::min<int>(kBtrvBufferSize - kBlobChunkOverhead, int(content.size()) - written);
        const std::uint32_t size = std::max<std::uint32_t>(Load32(descriptor), std::uint32_t(written + piece));
        Store32(reinterpret_cast<char*>(descriptor), size);
        WriteChunk(std::uint32_t(BtrvField().Offset()), QByteArray(reinterpret_cast<const char*>(descriptor), 8),
                   dataOffset + std::uint32_t(written), content.constData() + written, piece);
        written += piece;
    }
    return written;
}

// --- variable-length field ---

void TBTRVLVARStream::LoadFromRecord(const std::uint8_t* image, std::uint32_t position)
{
    // The length word sits at the field's offset and the data starts 2 bytes after it. These reads
    // are not retried.
    const int offset = BtrvField().Offset();
    Load(ReadChunks(position, std::uint32_t(offset + 2), Load16(image + offset), false));
}

int TBTRVLVARStream::SaveToRecord(std::vector<std::uint8_t>& image)
{
    const int offset = BtrvField().Offset();
    std::uint8_t* lengthWord = image.data() + offset;
    const QByteArray& content = Bytes();
    int written = 0;
    for (;;) {
        // Each piece is bounded by the buffer, the remaining content and Capacity. With Size 104
        // the capacity is 100, so 150 bytes of content write 100 and return 100.
        const int piece = std::min({kBtrvBufferSize - kVariableChunkOverhead, int(content.size()) - written,
                                    Capacity() - written});
        if (piece <= 0)
            break;
        // The length word is the larger of its old value and written + piece, stored low byte
        // first.
        const int length = std::max<int>(Load16(lengthWord), written + piece);
        lengthWord[0] = std::uint8_t(length);
        lengthWord[1] = std::uint8_t(length >> 8);
        WriteChunk(std::uint32_t(offset), QByteArray(reinterpret_cast<const char*>(lengthWord), 2),
                   std::uint32_t(offset + 2 + written), content.constData() + written, piece);
        written += piece;
    }
    return written;
}

std::unique_ptr<TBTRVStream> MakeBtrvStream(TBTRVTable& table, TField* field, const TBTRVField& btrvField,
                                            TBlobStreamMode mode)
{
    // Variable-length fields get the LVAR stream; every other stream field gets the blob stream.
    if (btrvField.IsVariable())
        return std::make_unique<TBTRVLVARStream>(table, field, btrvField, mode);
    return std::make_unique<TBTRVBlobStream>(table, field, btrvField, mode);
}

} // namespace vornal
