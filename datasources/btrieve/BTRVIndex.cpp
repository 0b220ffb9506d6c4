/*
 * Builds and copies the in-memory index definitions of a Btrieve table, and rebuilds both the
 * field layout and the indexes from a raw Stat buffer. In that buffer the first 16 bytes hold the
 * record length (bytes 0–1) and the key count (byte 4), and each later 16-byte entry describes one
 * key segment. BuildIndexDefs is the entry point: it derives fields only when the table has none,
 * then matches each segment's 1-based position to a field's offset. TBTRVIndexes owns its indexes,
 * each index owns its segments, and index names must be unique within the list.
 */
#include "BTRVIndex.h"

#include "Exception.h"

#include <algorithm>

namespace vornal {

namespace {

constexpr int kStatEntrySize = 16;
constexpr int kMaxFillerPiece = 255;

// Reads a little-endian unsigned 16-bit value.
std::uint16_t IndexLoad16(const char* p)
{
    return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

// The field is named after its 0-based offset, so a field at offset 12 is "Field12"; a size of 0
// or less keeps the type's own size.
void AddDerivedField(TBTRVFields& fields, int position, TBTRVDataType type, int size)
{
    TBTRVField& field = fields.AddField(QStringLiteral("Field") + QString::number(position), type);
    if (size > 0)
        field.SetSize(size);
    field.SetOffset(position);
}

// Fillers keep the file's fixed length: strings of at most 255 bytes, and
// for 2 to 4 bytes a varchar (which stores one byte more than its size).
int AddFiller(TBTRVFields& fields, int position, int bytes)
{
    // A 3-byte gap becomes one varchar of size 2. A 1-byte gap becomes a 1-byte string, and a
    // 600-byte gap becomes strings of 255, 255 and 90 bytes.
    if (bytes >= 2 && bytes <= 4) {
        AddDerivedField(fields, position, btVarChar, bytes - 1);
        return position + bytes;
    }
    while (bytes > 0) {
        const int piece = std::min(bytes, kMaxFillerPiece);
        AddDerivedField(fields, position, btString, piece);
        position += piece;
        bytes -= piece;
    }
    return position;
}

} // namespace

// --- segments and indexes ---

void TBTRVSegment::SetFlags(TBTIIndexFlags flags)
{
    // The owning index's flags are merged in, so a segment always carries the flags of its index
    // as well as its own.
    flags_ = flags | (index_ ? index_->IndexFlags() : 0);
}

void TBTRVSegment::Assign(const TBTRVSegment& source)
{
    // The key type is not copied here; TBTRVIndex::Assign sets it separately.
    field_ = source.field_;
    flags_ = source.flags_;
    nullValue_ = source.nullValue_;
}

QStringList TBTRVIndex::FieldList() const
{
    QStringList names;
    for (const auto& segment : segments_)
        names << segment->Field();
    return names;
}

void TBTRVIndex::SetName(const QString& name)
{
    // The duplicate check is case-sensitive and skips this index itself, so renaming an index to
    // its current name never throws.
    if (collection_)
        for (const auto& other : *collection_)
            if (other.get() != this && other->Name() == name)
                throw Exception(QStringLiteral("Index with name ") + name + QStringLiteral(" already exists."));
    name_ = name;
}

TBTRVSegment& TBTRVIndex::AddSegment()
{
    segments_.push_back(std::make_unique<TBTRVSegment>(this));
    return *segments_.back();
}

void TBTRVIndex::Assign(const TBTRVIndex& source)
{
    indexFlags_ = source.indexFlags_;
    // SetName runs against this index's own collection, so copying into a list that already holds
    // the name throws.
    SetName(source.name_);
    acs_ = source.acs_;
    number_ = source.number_;
    complete_ = source.complete_;
    segments_.clear();
    for (const auto& segment : source.segments_) {
        AddSegment().Assign(*segment);
        segments_.back()->SetKeyType(segment->KeyType());
    }
}

// --- the index list ---

TBTRVIndex& TBTRVIndexes::Add()
{
    items_.push_back(std::make_unique<TBTRVIndex>(this));
    return *items_.back();
}

void TBTRVIndexes::Assign(const TBTRVIndexes& source)
{
    // Without this guard, clearing items_ would also destroy the source being copied.
    if (&source == this)
        return;
    items_.clear();
    for (const auto& index : source.items_)
        Add().Assign(*index);
    names_ = source.names_;
}

TBTRVIndex* TBTRVIndexes::Find(const QString& name) const
{
    // The match ignores case, unlike SetName's duplicate check and AddIndexSegment's lookup.
    for (const auto& index : items_)
        if (index->Name().compare(name, Qt::CaseInsensitive) == 0)
            return index.get();
    return nullptr;
}

TBTRVIndex& TBTRVIndexes::FindIndex(const QString& name) const
{
    if (TBTRVIndex* index = Find(name))
        return *index;
    throw Exception(QStringLiteral("Can't find index with name ") + name + QStringLiteral(" on table ") +
                    (tableName_ ? tableName_() : QString()));
}

TBTRVIndex* TBTRVIndexes::FindNumber(int number) const
{
    for (const auto& index : items_)
        if (index->Number() == number)
            return index.get();
    return nullptr;
}

QString TBTRVIndexes::NameOfNumber(int number) const
{
    if (const TBTRVIndex* index = FindNumber(number))
        return index->Name();
    // If no index has the number, the remembered name is used, else the number itself as text (for
    // example "3").
    return names_.value(number, QString::number(number));
}

void TBTRVIndexes::SetNameOfNumber(int number, const QString& name)
{
    if (TBTRVIndex* index = FindNumber(number))
        index->SetName(name);
    names_[number] = name;
}

TBTRVIndex& TBTRVIndexes::AddIndexSegment(const QString& name, int number, std::uint8_t acs, std::uint8_t nullValue,
                                          const QString& field, TBTIIndexFlags flags)
{
    if (field.isEmpty())
        throw Exception(QStringLiteral("AField is empty string"));
    // A later segment with the same exact name joins the existing index, and the number, flags and
    // ACS are overwritten with that segment's values.
    auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& index) { return index->Name() == name; });
    TBTRVIndex& index = found != items_.end() ? **found : Add();
    index.SetName(name);
    index.SetNumber(number);
    index.SetIndexFlags(flags);
    index.SetACS(acs);
    TBTRVSegment& segment = index.AddSegment();
    segment.SetField(field);
    segment.SetFlags(flags);
    segment.SetNullValue(nullValue);
    return index;
}

// --- from Stat ---

std::vector<TBTRVKeySpec> BtrvKeySpecs(const QByteArray& stat)
{
    std::vector<TBTRVKeySpec> specs;
    // Entries start after the 16-byte header, and a trailing partial entry is ignored.
    for (int at = kStatEntrySize; at + kStatEntrySize <= stat.size(); at += kStatEntrySize) {
        const char* e = stat.constData() + at;
        TBTRVKeySpec spec;
        spec.position = IndexLoad16(e);
        spec.length = IndexLoad16(e + 2);
        spec.flags = IndexLoad16(e + 4);
        spec.type = std::uint8_t(e[10]);
        spec.nullValue = std::uint8_t(e[11]);
        spec.number = std::uint8_t(e[14]);
        spec.acs = std::uint8_t(e[15]);
        specs.push_back(spec);
    }
    return specs;
}

TBTRVDataType BtrvTypeOfKey(std::uint8_t keyType, int length)
{
    switch (keyType) {
    // Length chooses the width; a length that no type matches, such as 3 here, falls back to
    // btString.
    case 1: return length == 1 ? btTinyInt : length == 2 ? btSmallInt : length == 4 ? btInteger : btString;
    case 2: return length == 4 ? btSingle : length == 8 ? btDouble : btString;
    case 3: return btDate;
    case 4: return btTime;
    case 5: return btBCD;
    case 7: return length == 1 ? btSmallBool : length == 2 ? btLongBool : btString;
    case 10: return btLString;
    case 11: return btZString;
    case 12: return btMemo;
    case 13: return btLVAR;
    case 14:
        return length == 1 ? btByte : length == 2 ? btWord : length == 4 ? btCardinal : length == 8 ? btInt64 : btString;
    case 15: return length == 2 ? btAutoIncSmall : length == 4 ? btAutoInc : btString;
    case 16: return btBit;
    case 19: return btCurrency;
    case 20: return btTimeStamp;
    case 21: return btBLOB;
    case 255: return btReal48;
    default: return btString;
    }
}

void DeriveBtrvFields(const QByteArray& stat, TBTRVFields& fields)
{
    const std::vector<TBTRVKeySpec> specs = BtrvKeySpecs(stat);
    if (specs.empty() || stat.size() < kStatEntrySize)
        return;
    // Spec positions are 1-based while field offsets are 0-based, hence the +1 and -1 below.
    const int recordLength = IndexLoad16(stat.constData());
    int position = 0;
    while (position < recordLength) {
        const TBTRVKeySpec* next = nullptr;
        // Picks the nearest key starting at or after the current offset. Keys that begin inside an
        // already placed field, or repeat its position, are skipped.
        for (const TBTRVKeySpec& spec : specs)
            if (spec.position >= position + 1 && (!next || spec.position < next->position))
                next = &spec;
        if (!next) {
            AddFiller(fields, position, recordLength - position);
            return;
        }
        // Example: record length 20, keys at 1 (length 4) and 9 (length 2). Field0 takes 4 bytes,
        // a 4-byte gap gives a varchar at 4, Field8 takes 2 bytes, and a 10-byte string fills
        // offsets 10 to 19.
        if (position + 1 < next->position)
            position = AddFiller(fields, position, next->position - position - 1);
        AddDerivedField(fields, position, BtrvTypeOfKey(next->type, next->length), next->length);
        position += fields[fields.Count() - 1].Size();
    }
}

void BuildIndexDefs(const QByteArray& stat, TBTRVFields& fields, TBTRVIndexes& indexes)
{
    indexes.Clear();
    if (fields.Count() == 0)
        DeriveBtrvFields(stat, fields);
    // Only the key count from the header bounds the loop, not the number of entries.
    const int keys = stat.size() >= kStatEntrySize ? std::uint8_t(stat[4]) : 0;
    int counted = 0;
    for (const TBTRVKeySpec& spec : BtrvKeySpecs(stat)) {
        if (counted >= keys)
            break;
        // A segmented entry continues into the next one, so each key is counted once, at its last
        // segment. The loop stops once the last segment of the last key has been processed.
        if (!(spec.flags & Segmented))
            ++counted;
        const QString name = indexes.NameOfNumber(spec.number);
        const TBTRVField* field = nullptr;
        for (const auto& candidate : fields) {
            // A TrueNull field's key position equals its offset; any other field's key position is
            // its offset plus one.
            const int keyPosition = candidate->TrueNull() ? candidate->Offset() : candidate->Offset() + 1;
            if (keyPosition == spec.position) {
                field = candidate.get();
                break;
            }
        }
        if (field) {
            TBTRVIndex& index =
                indexes.AddIndexSegment(name, spec.number, spec.acs, spec.nullValue, field->FieldName(), spec.flags);
            index.Segment(index.SegmentCount() - 1).SetKeyType(spec.type);
            continue;
        }
        // A segment inside a field: the index stays, but keys cannot be built on it.
        TBTRVIndex* index = indexes.Find(name);
        // Find ignores case, so an index whose name differs only in case gets a separate entry
        // here.
        if (!index || index->Name() != name) {
            index = &indexes.Add();
            index->SetName(name);
            index->SetNumber(spec.number);
            index->SetIndexFlags(spec.flags);
            index->SetACS(spec.acs);
        }
        // An incomplete index still exists, but keys cannot be built on it.
        index->SetComplete(false);
    }
}

} // namespace vornal
