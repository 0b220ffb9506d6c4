// Index definitions of a Btrieve table: indexes with their segments, the
// alternate collating sequence files, and how both are rebuilt from the key
// descriptors of the engine's Stat (which also give a table without a field
// list its fields).
#pragma once

#include "BTRVFields.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vornal {

// The engine's 16-bit key flags, one member per bit.
enum TBTIIndexFlag : unsigned {
    Duplicates = 0x0001, Modifiable = 0x0002, BBinary = 0x0004, BNull = 0x0008, Segmented = 0x0010,
    BAlternate = 0x0020, Descending = 0x0040, RepeatDuplicates = 0x0080, BExtended = 0x0100,
    BNullAnySegment = 0x0200, CaseInsensitive = 0x0400, ForNamedACS = 0x0800, AutoIncrement = 0x1000,
    None2 = 0x2000, KeyOnly = 0x4000, PendingKey = 0x8000
};
using TBTIIndexFlags = unsigned;
// The flags that hold for a whole index.
constexpr TBTIIndexFlags kIndexWideFlags = Duplicates | Modifiable | BNull | RepeatDuplicates | BNullAnySegment;

class TBTRVIndex;

class TBTRVSegment {
public:
    explicit TBTRVSegment(TBTRVIndex* index = nullptr) : index_(index) {}

    const QString& Field() const { return field_; }
    void SetField(const QString& name) { field_ = name; }
    QString DisplayName() const { return field_; }
    TBTIIndexFlags Flags() const { return flags_; }
    // Stored together with the owning index's IndexFlags.
    void SetFlags(TBTIIndexFlags flags);
    std::uint8_t NullValue() const { return nullValue_; }
    void SetNullValue(std::uint8_t value) { nullValue_ = value; }
    // The extended key type of the segment's key descriptor (not copied).
    std::uint8_t KeyType() const { return keyType_; }
    void SetKeyType(std::uint8_t type) { keyType_ = type; }

    void Assign(const TBTRVSegment& source);

private:
    TBTRVIndex* index_;
    QString field_;
    TBTIIndexFlags flags_ = 0;
    std::uint8_t nullValue_ = 0;
    std::uint8_t keyType_ = 0;
};

class TBTRVIndexes;

class TBTRVIndex {
public:
    explicit TBTRVIndex(TBTRVIndexes* collection = nullptr) : collection_(collection) {}

    // Segment field names joined by ";".
    QString Fields() const { return FieldList().join(u';'); }
    QStringList FieldList() const;
    TBTIIndexFlags IndexFlags() const { return indexFlags_; }
    // Keeps only the index-wide flags.
    void SetIndexFlags(TBTIIndexFlags flags) { indexFlags_ = flags & kIndexWideFlags; }
    const QString& Name() const { return name_; }
    // Another index of the list with exactly this name raises.
    void SetName(const QString& name);
    QString DisplayName() const { return name_; }
    std::uint8_t ACS() const { return acs_; }
    void SetACS(std::uint8_t acs) { acs_ = acs; }
    int Number() const { return number_; }
    void SetNumber(int number) { number_ = number; }

    int SegmentCount() const { return int(segments_.size()); }
    TBTRVSegment& Segment(int i) const { return *segments_.at(std::size_t(i)); }
    TBTRVSegment& AddSegment();
    // Whether every key descriptor of the index found its field; a key
    // built on an index that lacks segments would be too short.
    bool Complete() const { return complete_; }
    void SetComplete(bool complete) { complete_ = complete; }

    void Assign(const TBTRVIndex& source);

private:
    TBTRVIndexes* collection_;
    TBTIIndexFlags indexFlags_ = 0;
    QString name_;
    std::uint8_t acs_ = 0;
    int number_ = 0;
    bool complete_ = true;
    std::vector<std::unique_ptr<TBTRVSegment>> segments_;
};

class TBTRVIndexes {
public:
    // tableName: the owning table's TableName for messages.
    explicit TBTRVIndexes(std::function<QString()> tableName = {}) : tableName_(std::move(tableName)) {}
    TBTRVIndexes(const TBTRVIndexes&) = delete;
    TBTRVIndexes& operator=(const TBTRVIndexes&) = delete;

    int Count() const { return int(items_.size()); }
    TBTRVIndex& operator[](int i) const { return *items_.at(std::size_t(i)); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    TBTRVIndex& Add();
    // Clears the indexes; the name map stays.
    void Clear() { items_.clear(); }
    void Assign(const TBTRVIndexes& source);

    // Letter case ignored; raises "Can't find index with name ...".
    TBTRVIndex& FindIndex(const QString& name) const;
    TBTRVIndex* Find(const QString& name) const;
    TBTRVIndex* FindNumber(int number) const;
    QString NameOfNumber(int number) const;
    void SetNameOfNumber(int number, const QString& name);
    TBTRVIndex& AddIndexSegment(const QString& name, int number, std::uint8_t acs, std::uint8_t nullValue,
                                const QString& field, TBTIIndexFlags flags);

private:
    std::function<QString()> tableName_;
    std::vector<std::unique_ptr<TBTRVIndex>> items_;
    QMap<int, QString> names_;
};

class TACSItem {
public:
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }

private:
    QString fileName_;
};

// Alternate collating sequence files: kept and copied with the table.
class TACS {
public:
    int Count() const { return int(items_.size()); }
    TACSItem& operator[](int i) { return items_.at(std::size_t(i)); }
    TACSItem& Add() { return items_.emplace_back(); }
    void Clear() { items_.clear(); }
    void Assign(const TACS& source) { items_ = source.items_; }

private:
    std::vector<TACSItem> items_;
};

// One 16-byte key descriptor of a Stat answer.
struct TBTRVKeySpec {
    int position = 0; // from 1
    int length = 0;
    TBTIIndexFlags flags = 0;
    std::uint8_t type = 0;
    std::uint8_t nullValue = 0;
    int number = 0;
    std::uint8_t acs = 0;
};

// The key descriptors of a kept Stat answer (16-byte file header,
// then one entry per segment).
std::vector<TBTRVKeySpec> BtrvKeySpecs(const QByteArray& stat);

// The field type of an extended key type and length.
TBTRVDataType BtrvTypeOfKey(std::uint8_t keyType, int length);

// The field list of a file without one: a field per key segment at its
// position, fillers between. Nothing when the file has no key.
void DeriveBtrvFields(const QByteArray& stat, TBTRVFields& fields);

// Rebuilds the indexes from the key descriptors, deriving the field list
// first when it is empty.
void BuildIndexDefs(const QByteArray& stat, TBTRVFields& fields, TBTRVIndexes& indexes);

} // namespace vornal
