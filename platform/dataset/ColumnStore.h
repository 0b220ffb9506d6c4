#pragma once
// Rows of values kept by column in compact form. A column whose values are all
// of one kind (integer, float, date-time, Boolean, text) keeps 8 bytes per row
// and a null bit, texts in a byte arena beside it (one byte per character when
// they fit Latin-1); a column that mixes kinds keeps whole Variants. Everything
// grows in blocks, so a large result is never moved while it is fetched.
#include "Variant.h"
#include <QStringView>
#include <memory>
#include <vector>

namespace vornal {

// A sequence in fixed-size blocks: appending never moves what is there.
template <typename T> class TBlockArray {
public:
    static constexpr qsizetype kBlock = 4096;

    qsizetype size() const { return size_; }
    T& operator[](qsizetype i) { return blocks_[size_t(i / kBlock)][i % kBlock]; }
    const T& operator[](qsizetype i) const { return blocks_[size_t(i / kBlock)][i % kBlock]; }
    void push_back(T value)
    {
        if (size_ % kBlock == 0)
            blocks_.emplace_back(new T[kBlock]);
        (*this)[size_++] = std::move(value);
    }
    void insert(qsizetype at, T value)
    {
        push_back(std::move(value));
        for (qsizetype i = size_ - 1; i > at; --i)
            std::swap((*this)[i], (*this)[i - 1]);
    }
    void erase(qsizetype at)
    {
        for (qsizetype i = at; i + 1 < size_; ++i)
            (*this)[i] = std::move((*this)[i + 1]);
        (*this)[--size_] = T();
        if (size_ % kBlock == 0)
            blocks_.pop_back();
    }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    qsizetype size_ = 0;
};

class TColumnStore {
public:
    // Drops every row and sets the number of columns.
    void Reset(int columns);
    int ColumnCount() const { return int(columns_.size()); }
    int RowCount() const { return rows_; }

    Variant Value(int row, int column) const;
    // A new last row, all null; then set its cells.
    void AppendRow();
    void Set(int row, int column, const Variant& value);
    void SetText(int row, int column, QStringView text, bool wide = false);
    void SetUtf8(int row, int column, const char* data, qsizetype size, bool wide = false);
    void SetInteger(int row, int column, qint64 value);
    void SetFloat(int row, int column, double value);

    void InsertRow(int row, const std::vector<Variant>& values);
    void RemoveRow(int row);

private:
    enum class Kind : quint8 { Unset, Integer, Double, Date, Boolean, String, WideString, Mixed };
    struct Column {
        Kind kind = Kind::Unset;
        TBlockArray<quint64> words; // value bits or text handle; unused when Mixed
        TBlockArray<Variant> mixed; // only when Mixed
        std::vector<bool> nulls;
    };

    // Stores the word when the column holds that kind (or nothing yet).
    bool StoreWord(Column& column, int row, Kind kind, quint64 word);
    void MakeMixed(Column& column);
    char* ArenaSpace(qsizetype bytes, quint64& handle);
    quint64 StoreText(QStringView text);
    QString Text(quint64 handle) const;

    std::vector<Column> columns_;
    int rows_ = 0;
    // Texts: a 4-byte header (length, top bit set for UTF-16) then the
    // characters, never across blocks.
    std::vector<std::unique_ptr<char[]>> arena_;
    qsizetype arenaUsed_ = 0;
    qsizetype arenaBlockSize_ = 0;
};

} // namespace vornal
