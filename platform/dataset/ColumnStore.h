#pragma once
// Rows of values kept by column in compact form. Rows come in blocks of
// kBlockRows; in each block a column keeps a bit per row that says whether the
// row has a value and, once it has one, 8 bytes per row: the number's bits or
// where its text lies. Texts lie in the column's own byte arena (one byte per
// character when they fit Latin-1). A column that mixes kinds keeps whole
// Variants. Appending a row costs nothing until a block fills, and a large
// result is never moved while it is fetched. Blocks and texts are carved from
// chunks that grow with the result; all but the first are mapped in large
// pages, since first touching fresh memory a small page at a time is most of a
// large fetch.
#include "Variant.h"
#include <QStringView>
#include <bit>
#include <memory>
#include <string_view>
#include <vector>

namespace vornal {

// Memory handed out in pieces from chunks that double in size; freed whole.
// From the second chunk on, chunks lie on large-page boundaries. Freed chunks
// are kept, up to a bound, for the next pool that needs one of their size.
class TChunkPool {
public:
    TChunkPool() = default;
    TChunkPool(TChunkPool&&) = default;
    TChunkPool& operator=(TChunkPool&&) = default;
    // bytes, aligned for any number type.
    void* Take(size_t bytes);
    void Clear();

private:
    struct FreeChunk {
        size_t bytes = 0;
        bool large = false;
        void operator()(char* chunk) const;
    };
    std::vector<std::unique_ptr<char, FreeChunk>> chunks_;
    char* next_ = nullptr;
    size_t left_ = 0;
    size_t chunkSize_ = 0;
};

class TColumnStore {
public:
    static constexpr int kBlockRows = 4096;

    // Drops every row and sets the number of columns.
    void Reset(int columns);
    int ColumnCount() const { return int(columns_.size()); }
    int RowCount() const { return rows_; }

    Variant Value(int row, int column) const;
    // A cell read in place: what it holds and, but for Other (read those
    // with Value), its word: the number's bits or the text's handle.
    struct Cell {
        enum Kind : quint8 { Null, Integer, Double, Date, Boolean, Text, Other };
        Kind kind;
        quint64 word;
    };
    Cell CellAt(int row, int column) const
    {
        const Column& c = columns_[size_t(column)];
        const Block& block = c.blocks[size_t(row) / kBlockRows];
        const int slot = int(size_t(row) % kBlockRows);
        if (!Present(block, slot))
            return {Cell::Null, 0};
        static constexpr Cell::Kind kinds[] = {Cell::Null, Cell::Integer, Cell::Double, Cell::Date,
                                               Cell::Boolean, Cell::Text, Cell::Text, Cell::Other};
        const Cell::Kind kind = kinds[quint8(c.kind)];
        return {kind, kind == Cell::Other ? 0 : block.words[slot]};
    }
    QString CellText(int column, quint64 handle) const { return Text(columns_[size_t(column)].arena, handle); }
    // The characters of a text cell in place when they are Latin-1; false
    // for a wide text.
    bool CellLatin1(int column, quint64 handle, std::string_view& text) const;
    // A new last row, all null; then set its cells.
    void AppendRow()
    {
        if (rows_ % kBlockRows == 0)
            AddBlock();
        ++rows_;
    }
    void Set(int row, int column, const Variant& value);
    void SetText(int row, int column, QStringView text, bool wide = false);
    void SetUtf8(int row, int column, const char* data, qsizetype size, bool wide = false);
    // Numbers go straight into a column of their kind; the rest of Set's
    // cases out of line.
    void SetInteger(int row, int column, qint64 value)
    {
        if (!StoreWord(columns_[size_t(column)], row, Kind::Integer, quint64(value)))
            Set(row, column, Variant(value));
    }
    void SetFloat(int row, int column, double value)
    {
        if (!StoreWord(columns_[size_t(column)], row, Kind::Double, std::bit_cast<quint64>(value)))
            Set(row, column, Variant(value));
    }
    void SetDateTime(int row, int column, TDateTime value)
    {
        if (!StoreWord(columns_[size_t(column)], row, Kind::Date, std::bit_cast<quint64>(value)))
            Set(row, column, Variant::fromDateTime(value));
    }

    void InsertRow(int row, const std::vector<Variant>& values);
    void RemoveRow(int row);

private:
    enum class Kind : quint8 { Unset, Integer, Double, Date, Boolean, String, WideString, Mixed };
    struct Block {
        quint64 present[kBlockRows / 64] = {}; // bit set: the row has a value
        quint64* words = nullptr;              // taken with the block's first value
        std::unique_ptr<Variant[]> mixed;      // only when the column is Mixed
    };
    // Texts: a 4-byte header (length, top bit set for UTF-16) then the
    // characters, never across arena blocks.
    struct Arena {
        std::vector<char*> blocks;
        qsizetype used = 0;
        qsizetype blockSize = 0;
    };
    struct Column {
        Kind kind = Kind::Unset;
        std::vector<Block> blocks;
        Arena arena;
    };

    void AddBlock();
    static bool Present(const Block& block, int slot) { return block.present[slot / 64] >> (slot % 64) & 1; }
    static void SetPresent(Block& block, int slot, bool present);
    // Stores the word when the column holds that kind (or nothing yet).
    bool StoreWord(Column& column, int row, Kind kind, quint64 word)
    {
        if (column.kind != kind) {
            if (column.kind != Kind::Unset)
                return false;
            column.kind = kind;
        }
        Block& block = column.blocks[size_t(row) / kBlockRows];
        const size_t slot = size_t(row) % kBlockRows;
        Words(block)[slot] = word;
        block.present[slot / 64] |= quint64(1) << (slot % 64);
        return true;
    }
    void MakeMixed(Column& column);
    quint64* Words(Block& block)
    {
        if (!block.words)
            block.words = static_cast<quint64*>(memory_.Take(kBlockRows * sizeof(quint64)));
        return block.words;
    }
    char* ArenaSpace(Arena& arena, qsizetype bytes, quint64& handle);
    quint64 StoreText(Arena& arena, QStringView text);
    static QString Text(const Arena& arena, quint64 handle);
    // Row to's cell becomes a copy of row from's.
    void CopyCell(Column& column, int from, int to);

    std::vector<Column> columns_;
    int rows_ = 0;
    TChunkPool memory_;
};

} // namespace vornal
