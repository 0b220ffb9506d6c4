/*
 * Keeps result rows by column in blocks of kBlockRows cells. Each cell has a presence bit and
 * either a 64-bit word or, in Mixed columns, a Variant. Texts go into per-column arenas: the cell
 * word is a handle holding the arena block index in its high 32 bits and the offset in its low 32
 * bits. Arena blocks come from TChunkPool, which hands out 16-byte-aligned pieces from chunks that
 * grow in size. When the pool is cleared, its chunks go to a process-wide cache holding up to
 * kKeptBytes. A value that cannot be stored as a word of the column's kind turns the whole column
 * into Variants.
 */
#include "ColumnStore.h"
#include "LargeBuffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace vornal {

namespace {
// The smallest arena block; a longer text gets a block of exactly its own size.
constexpr qsizetype kArenaBlock = 65536; // bytes
// This header bit marks UTF-16 text; the low 31 bits hold the length in characters.
constexpr quint32 kWideText = 0x80000000u;
// The first chunk of a result is 256 KiB, and later chunks double up to kLargestChunk, 32 MiB.
constexpr size_t kFirstChunk = 262144;
constexpr size_t kLargestChunk = size_t(32) << 20;

bool IsAscii(const char* data, qsizetype size)
{
    // This ORs all the bytes together, so the result is below 0x80 only if no byte has the high
    // bit set. An empty range also counts as ASCII.
    unsigned char any = 0;
    for (qsizetype i = 0; i < size; ++i)
        any |= static_cast<unsigned char>(data[i]);
    return any < 0x80;
}

constexpr size_t kKeptBytes = size_t(32) << 20;

// Chunks of closed results, kept for the next result that needs one of the
// same size: the pages of fresh memory cost more to map than the rows cost to
// read. At most kKeptBytes; shared by every thread.
class TKeptChunks {
public:
    // Only a chunk of exactly this size and allocation kind is reused, because it must later be
    // freed the same way it was allocated.
    char* Take(size_t bytes, bool large)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto kept = std::find_if(chunks_.begin(), chunks_.end(),
                                       [&](const Kept& k) { return k.bytes == bytes && k.large == large; });
        if (kept == chunks_.end())
            return nullptr;
        char* chunk = kept->chunk;
        held_ -= bytes;
        chunks_.erase(kept);
        return chunk;
    }
    bool Keep(char* chunk, size_t bytes, bool large)
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // When the cache is full the chunk is refused and the caller frees it.
        if (held_ + bytes > kKeptBytes)
            return false;
        chunks_.push_back({chunk, bytes, large});
        held_ += bytes;
        return true;
    }

private:
    struct Kept {
        char* chunk;
        size_t bytes;
        bool large;
    };
    std::mutex lock_;
    std::vector<Kept> chunks_;
    size_t held_ = 0;
};

// Never destroyed: stores in static objects free their chunks after exit.
TKeptChunks& KeptChunks()
{
    static TKeptChunks& kept = *new TKeptChunks;
    return kept;
}

} // namespace

void TChunkPool::FreeChunk::operator()(char* chunk) const
{
    // The chunk is offered to the cache first; if refused, it is freed by the allocator that made
    // it.
    if (KeptChunks().Keep(chunk, bytes, large))
        return;
    if (large)
        FreeLargePages(chunk, bytes);
    else
        std::free(chunk);
}

void* TChunkPool::Take(size_t bytes)
{
    // Requests are rounded up to a multiple of 16: 20 becomes 32, and 32 stays 32.
    bytes = (bytes + 15) & ~size_t(15);
    if (bytes > left_) {
        // A small result stays in one plain chunk; a larger one goes on in
        // large pages at once, as each small page of fresh memory costs a
        // fault about as dear as a whole large page.
        chunkSize_ = !chunkSize_ ? kFirstChunk : std::clamp(2 * chunkSize_, kLargePageBytes, kLargestChunk);
        const bool large = chunkSize_ >= kLargePageBytes;
        // A request bigger than the chunk size gets a chunk of its own size, rounded up to whole
        // large pages when large.
        size_t size = std::max(chunkSize_, bytes);
        if (large)
            size = (size + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
        char* chunk = KeptChunks().Take(size, large);
        if (!chunk) {
            chunk = static_cast<char*>(large ? AllocateLargePages(size) : std::malloc(size));
            if (!chunk)
                throw std::bad_alloc();
        }
        // The chunk is owned before push_back, so it is still freed if push_back raises.
        std::unique_ptr<char, FreeChunk> owned(chunk, FreeChunk{size, large});
        chunks_.push_back(std::move(owned));
        // Whatever was left in the previous chunk is not used again.
        next_ = chunk;
        left_ = size;
    }
    void* piece = next_;
    next_ += bytes;
    left_ -= bytes;
    return piece;
}

void TChunkPool::Clear()
{
    // Destroying the owners passes each chunk to FreeChunk. Resetting chunkSize_ makes the next
    // result start again from kFirstChunk.
    chunks_.clear();
    next_ = nullptr;
    left_ = chunkSize_ = 0;
}

void TColumnStore::Reset(int columns)
{
    // The columns are cleared before the pool, so nothing points into the chunks once they are
    // released.
    columns_.clear();
    memory_.Clear();
    columns_.resize(size_t(columns));
    rows_ = 0;
}

void TColumnStore::AddBlock()
{
    // Every column gets a new block, and Mixed columns also get its Variant array.
    for (Column& column : columns_) {
        Block& block = column.blocks.emplace_back();
        if (column.kind == Kind::Mixed)
            block.mixed.reset(new Variant[kBlockRows]);
    }
}

void TColumnStore::SetPresent(Block& block, int slot, bool present)
{
    // Presence bits sit in 64-bit words: slot 70 is bit 6 of word 1.
    const quint64 bit = quint64(1) << (slot % 64);
    if (present)
        block.present[slot / 64] |= bit;
    else
        block.present[slot / 64] &= ~bit;
}

Variant TColumnStore::Value(int row, int column) const
{
    const Column& c = columns_[size_t(column)];
    const Block& block = c.blocks[size_t(row / kBlockRows)];
    const int slot = row % kBlockRows;
    // An absent cell reads as null, whatever its word or Variant holds.
    if (!Present(block, slot))
        return Variant::null();
    if (c.kind == Kind::Mixed)
        return block.mixed[slot];
    // The word is reinterpreted by the column's kind; for texts it is an arena handle.
    const quint64 word = block.words[slot];
    switch (c.kind) {
    case Kind::Integer: return Variant(qint64(word));
    case Kind::Double: return Variant(std::bit_cast<double>(word));
    case Kind::Date: return Variant::fromDateTime(std::bit_cast<double>(word));
    case Kind::Boolean: return Variant(word != 0);
    case Kind::String: return Variant(Text(c.arena, word));
    case Kind::WideString: return Variant::wide(Text(c.arena, word));
    default: return Variant::null();
    }
}

void TColumnStore::Set(int row, int column, const Variant& value)
{
    Column& c = columns_[size_t(column)];
    bool stored = false;
    switch (value.type()) {
    // Null only clears the presence bit; Mixed columns also reset the Variant.
    case VarType::Empty:
    case VarType::Null: {
        Block& block = c.blocks[size_t(row / kBlockRows)];
        SetPresent(block, row % kBlockRows, false);
        if (c.kind == Kind::Mixed)
            block.mixed[row % kBlockRows] = Variant::null();
        return;
    }
    case VarType::String:
    case VarType::WideString: {
        const Kind kind = value.type() == VarType::String ? Kind::String : Kind::WideString;
        // The kind is checked first, so text goes into the arena only when the column can take it.
        stored = (c.kind == Kind::Unset || c.kind == kind) &&
                 StoreWord(c, row, kind, StoreText(c.arena, value.toString()));
        break;
    }
    case VarType::Boolean: stored = StoreWord(c, row, Kind::Boolean, value.toBool() ? 1 : 0); break;
    case VarType::Integer: stored = StoreWord(c, row, Kind::Integer, quint64(value.toInt64())); break;
    case VarType::Double: stored = StoreWord(c, row, Kind::Double, std::bit_cast<quint64>(value.toDouble())); break;
    case VarType::Date: stored = StoreWord(c, row, Kind::Date, std::bit_cast<quint64>(value.toDateTime())); break;
    }
    // A value that was not stored, including any type not listed above, falls through to the
    // Variant path.
    if (stored)
        return;
    // The conversion happens once; after that every value is stored as a Variant.
    if (c.kind != Kind::Mixed)
        MakeMixed(c);
    Block& block = c.blocks[size_t(row / kBlockRows)];
    block.mixed[row % kBlockRows] = value;
    SetPresent(block, row % kBlockRows, true);
}

void TColumnStore::SetText(int row, int column, QStringView text, bool wide)
{
    Column& c = columns_[size_t(column)];
    const Kind kind = wide ? Kind::WideString : Kind::String;
    // This path stores straight from the view without building a Variant; otherwise Set makes the
    // column Mixed.
    if ((c.kind == Kind::Unset || c.kind == kind) && StoreWord(c, row, kind, StoreText(c.arena, text)))
        return;
    Set(row, column, wide ? Variant::wide(text.toString()) : Variant(text.toString()));
}

void TColumnStore::SetUtf8(int row, int column, const char* data, qsizetype size, bool wide)
{
    Column& c = columns_[size_t(column)];
    const Kind kind = wide ? Kind::WideString : Kind::String;
    // Only ASCII text in an unset or matching column takes the fast path. ASCII bytes are valid
    // Latin-1, so they are copied as they are with a header of size and the wide bit clear.
    if ((c.kind != Kind::Unset && c.kind != kind) || !IsAscii(data, size)) {
        SetText(row, column, QString::fromUtf8(data, size), wide);
        return;
    }
    quint64 handle;
    char* p = ArenaSpace(c.arena, size, handle);
    const quint32 header = quint32(size);
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, data, size_t(size));
    StoreWord(c, row, kind, handle);
}

// A column that meets a second kind of value keeps Variants from then on.
void TColumnStore::MakeMixed(Column& column)
{
    // The index is worked out from the address because Value takes a column number. Values are
    // read before the words are dropped and the kind changes, since Value decodes by the old kind.
    const int index = int(&column - columns_.data());
    for (size_t b = 0; b < column.blocks.size(); ++b) {
        Block& block = column.blocks[b];
        block.mixed.reset(new Variant[kBlockRows]);
        const int first = int(b) * kBlockRows;
        // The last block may be partly filled, so only slots below rows_ are converted.
        for (int slot = 0; slot < kBlockRows && first + slot < rows_; ++slot)
            if (Present(block, slot))
                block.mixed[slot] = Value(first + slot, index);
    }
    for (Block& block : column.blocks)
        block.words = nullptr; // their memory goes with the store's
    // Dropping the arena abandons its blocks; their memory stays in the pool until Reset.
    column.arena = Arena();
    column.kind = Kind::Mixed;
}

char* TColumnStore::ArenaSpace(Arena& arena, qsizetype bytes, quint64& handle)
{
    // Space is the 4-byte header plus the bytes.
    const qsizetype need = bytes + qsizetype(sizeof(quint32));
    // If the text does not fit, a new block starts and the rest of the old one is left unused. For
    // example, used 65530 with need 10 opens a new block.
    if (arena.blocks.empty() || arena.used + need > arena.blockSize) {
        arena.blockSize = std::max(kArenaBlock, need);
        arena.blocks.push_back(static_cast<char*>(memory_.Take(size_t(arena.blockSize))));
        arena.used = 0;
    }
    // Offset 100 in the third block gives the handle (2 << 32) | 100.
    handle = (quint64(arena.blocks.size() - 1) << 32) | quint64(arena.used);
    char* p = arena.blocks.back() + arena.used;
    arena.used += need;
    return p;
}

quint64 TColumnStore::StoreText(Arena& arena, QStringView text)
{
    const qsizetype length = text.size();
    // If every character is below 0x100, each is stored as one byte, so "é" takes one byte.
    // Otherwise the raw UTF-16 is copied, so "€" takes two.
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x100; });
    quint64 handle;
    char* p = ArenaSpace(arena, latin1 ? length : 2 * length, handle);
    const quint32 header = quint32(length) | (latin1 ? 0 : kWideText);
    std::memcpy(p, &header, sizeof header);
    p += sizeof header;
    if (latin1) {
        for (qsizetype i = 0; i < length; ++i)
            p[i] = char(text[i].unicode());
    } else {
        std::memcpy(p, text.data(), size_t(length) * sizeof(QChar));
    }
    return handle;
}

// Returns a view into the arena without copying, valid while the arena lives. Wide texts return
// false and the caller must decode them another way.
bool TColumnStore::CellLatin1(int column, quint64 handle, std::string_view& text) const
{
    const Arena& arena = columns_[size_t(column)].arena;
    const char* p = arena.blocks[size_t(handle >> 32)] + (handle & 0xFFFFFFFF);
    quint32 header;
    std::memcpy(&header, p, sizeof header);
    if (header & kWideText)
        return false;
    text = std::string_view(p + sizeof header, header);
    return true;
}

QString TColumnStore::Text(const Arena& arena, quint64 handle)
{
    const char* p = arena.blocks[size_t(handle >> 32)] + (handle & 0xFFFFFFFF);
    quint32 header;
    std::memcpy(&header, p, sizeof header);
    p += sizeof header;
    // The wide bit is masked off to leave the length.
    const qsizetype length = qsizetype(header & ~kWideText);
    if (!(header & kWideText))
        return QString::fromLatin1(p, length);
    QString text(length, Qt::Uninitialized);
    std::memcpy(static_cast<void*>(text.data()), p, size_t(length) * sizeof(QChar));
    return text;
}

void TColumnStore::CopyCell(Column& column, int from, int to)
{
    const Block& source = column.blocks[size_t(from / kBlockRows)];
    Block& target = column.blocks[size_t(to / kBlockRows)];
    const int fromSlot = from % kBlockRows, toSlot = to % kBlockRows;
    const bool present = Present(source, fromSlot);
    SetPresent(target, toSlot, present);
    if (!present)
        return;
    if (column.kind == Kind::Mixed) {
        target.mixed[toSlot] = source.mixed[fromSlot];
        return;
    }
    // Only the raw word is copied, so for texts both cells share one arena entry.
    Words(target)[toSlot] = source.words[fromSlot];
}

void TColumnStore::InsertRow(int row, const std::vector<Variant>& values)
{
    AppendRow();
    for (Column& column : columns_) {
        // Cells are copied from the end backwards so none is overwritten before it is read. With 5
        // rows and an insert at row 2 this copies 4→5, 3→4 and 2→3.
        for (int r = rows_ - 1; r > row; --r)
            CopyCell(column, r - 1, r);
        Block& block = column.blocks[size_t(row / kBlockRows)];
        SetPresent(block, row % kBlockRows, false);
        if (column.kind == Kind::Mixed)
            block.mixed[row % kBlockRows] = Variant::null();
    }
    // Values past the column count are ignored, and columns without a value stay null.
    for (int c = 0; c < ColumnCount() && c < int(values.size()); ++c)
        Set(row, c, values[size_t(c)]);
}

void TColumnStore::RemoveRow(int row)
{
    // Copying forward shifts the rows up: removing row 1 of 4 copies 2→1 and 3→2.
    for (Column& column : columns_)
        for (int r = row; r + 1 < rows_; ++r)
            CopyCell(column, r + 1, r);
    --rows_;
    for (Column& column : columns_) {
        Block& last = column.blocks.back();
        SetPresent(last, rows_ % kBlockRows, false);
        if (column.kind == Kind::Mixed)
            last.mixed[rows_ % kBlockRows] = Variant::null();
        // When the new row count is a multiple of kBlockRows, the last block is now empty and is
        // removed.
        if (rows_ % kBlockRows == 0)
            column.blocks.pop_back();
    }
}

} // namespace vornal
