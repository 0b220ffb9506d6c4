#include "ColumnStore.h"
#include <algorithm>
#include <bit>
#include <cstring>

namespace vornal {

namespace {
constexpr qsizetype kArenaBlock = 65536; // bytes
constexpr quint32 kWideText = 0x80000000u;
} // namespace

void TColumnStore::Reset(int columns)
{
    columns_.clear();
    columns_.resize(size_t(columns));
    rows_ = 0;
    arena_.clear();
    arenaUsed_ = arenaBlockSize_ = 0;
}

void TColumnStore::AppendRow()
{
    for (Column& column : columns_) {
        if (column.kind == Kind::Mixed)
            column.mixed.push_back(Variant::null());
        else
            column.words.push_back(0);
        column.nulls.push_back(true);
    }
    ++rows_;
}

Variant TColumnStore::Value(int row, int column) const
{
    const Column& c = columns_[size_t(column)];
    if (c.kind == Kind::Mixed)
        return c.mixed[row];
    if (c.nulls[size_t(row)])
        return Variant::null();
    const quint64 word = c.words[row];
    switch (c.kind) {
    case Kind::Integer: return Variant(qint64(word));
    case Kind::Double: return Variant(std::bit_cast<double>(word));
    case Kind::Date: return Variant::fromDateTime(std::bit_cast<double>(word));
    case Kind::Boolean: return Variant(word != 0);
    case Kind::String: return Variant(Text(word));
    case Kind::WideString: return Variant::wide(Text(word));
    default: return Variant::null();
    }
}

bool TColumnStore::StoreWord(Column& column, int row, Kind kind, quint64 word)
{
    if (column.kind == Kind::Unset)
        column.kind = kind;
    if (column.kind != kind)
        return false;
    column.words[row] = word;
    column.nulls[size_t(row)] = false;
    return true;
}

void TColumnStore::Set(int row, int column, const Variant& value)
{
    Column& c = columns_[size_t(column)];
    bool stored = false;
    switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
        c.nulls[size_t(row)] = true;
        if (c.kind == Kind::Mixed)
            c.mixed[row] = Variant::null();
        return;
    case VarType::String:
    case VarType::WideString: {
        const Kind kind = value.type() == VarType::String ? Kind::String : Kind::WideString;
        stored = (c.kind == Kind::Unset || c.kind == kind) && StoreWord(c, row, kind, StoreText(value.toString()));
        break;
    }
    case VarType::Boolean: stored = StoreWord(c, row, Kind::Boolean, value.toBool() ? 1 : 0); break;
    case VarType::Integer: stored = StoreWord(c, row, Kind::Integer, quint64(value.toInt64())); break;
    case VarType::Double: stored = StoreWord(c, row, Kind::Double, std::bit_cast<quint64>(value.toDouble())); break;
    case VarType::Date: stored = StoreWord(c, row, Kind::Date, std::bit_cast<quint64>(value.toDateTime())); break;
    }
    if (stored)
        return;
    MakeMixed(c);
    c.mixed[row] = value;
    c.nulls[size_t(row)] = false;
}

void TColumnStore::SetText(int row, int column, QStringView text, bool wide)
{
    Column& c = columns_[size_t(column)];
    const Kind kind = wide ? Kind::WideString : Kind::String;
    if ((c.kind == Kind::Unset || c.kind == kind) && StoreWord(c, row, kind, StoreText(text)))
        return;
    Set(row, column, wide ? Variant::wide(text.toString()) : Variant(text.toString()));
}

void TColumnStore::SetUtf8(int row, int column, const char* data, qsizetype size, bool wide)
{
    Column& c = columns_[size_t(column)];
    const Kind kind = wide ? Kind::WideString : Kind::String;
    const bool ascii = std::all_of(data, data + size, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!ascii || (c.kind != Kind::Unset && c.kind != kind)) {
        SetText(row, column, QString::fromUtf8(data, size), wide);
        return;
    }
    quint64 handle;
    char* p = ArenaSpace(size, handle);
    const quint32 header = quint32(size);
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, data, size_t(size));
    StoreWord(c, row, kind, handle);
}

void TColumnStore::SetInteger(int row, int column, qint64 value)
{
    if (!StoreWord(columns_[size_t(column)], row, Kind::Integer, quint64(value)))
        Set(row, column, Variant(value));
}

void TColumnStore::SetFloat(int row, int column, double value)
{
    if (!StoreWord(columns_[size_t(column)], row, Kind::Double, std::bit_cast<quint64>(value)))
        Set(row, column, Variant(value));
}

// A column that meets a second kind of value keeps Variants from then on.
void TColumnStore::MakeMixed(Column& column)
{
    const int index = int(&column - columns_.data());
    TBlockArray<Variant> mixed;
    for (int row = 0; row < rows_; ++row)
        mixed.push_back(Value(row, index));
    column.mixed = std::move(mixed);
    column.words.clear();
    column.kind = Kind::Mixed;
}

char* TColumnStore::ArenaSpace(qsizetype bytes, quint64& handle)
{
    const qsizetype need = bytes + qsizetype(sizeof(quint32));
    if (arena_.empty() || arenaUsed_ + need > arenaBlockSize_) {
        arenaBlockSize_ = std::max(kArenaBlock, need);
        arena_.emplace_back(new char[size_t(arenaBlockSize_)]);
        arenaUsed_ = 0;
    }
    handle = (quint64(arena_.size() - 1) << 32) | quint64(arenaUsed_);
    char* p = arena_.back().get() + arenaUsed_;
    arenaUsed_ += need;
    return p;
}

quint64 TColumnStore::StoreText(QStringView text)
{
    const qsizetype length = text.size();
    const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 0x100; });
    quint64 handle;
    char* p = ArenaSpace(latin1 ? length : 2 * length, handle);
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

QString TColumnStore::Text(quint64 handle) const
{
    const char* p = arena_[size_t(handle >> 32)].get() + (handle & 0xFFFFFFFF);
    quint32 header;
    std::memcpy(&header, p, sizeof header);
    p += sizeof header;
    const qsizetype length = qsizetype(header & ~kWideText);
    if (!(header & kWideText))
        return QString::fromLatin1(p, length);
    QString text(length, Qt::Uninitialized);
    std::memcpy(static_cast<void*>(text.data()), p, size_t(length) * sizeof(QChar));
    return text;
}

void TColumnStore::InsertRow(int row, const std::vector<Variant>& values)
{
    for (Column& column : columns_) {
        if (column.kind == Kind::Mixed)
            column.mixed.insert(row, Variant::null());
        else
            column.words.insert(row, 0);
        column.nulls.insert(column.nulls.begin() + row, true);
    }
    ++rows_;
    for (int c = 0; c < ColumnCount() && c < int(values.size()); ++c)
        Set(row, c, values[size_t(c)]);
}

void TColumnStore::RemoveRow(int row)
{
    for (Column& column : columns_) {
        if (column.kind == Kind::Mixed)
            column.mixed.erase(row);
        else
            column.words.erase(row);
        column.nulls.erase(column.nulls.begin() + row);
    }
    --rows_;
}

} // namespace vornal
