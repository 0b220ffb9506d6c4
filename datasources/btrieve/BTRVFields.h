// The record description of a Btrieve table: fields with one of the 28 data
// types, their sizes, offsets and flags; how the description becomes field
// definitions and where each field lies in the record image.
#pragma once

#include "FieldType.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace vornal {

class TBTRVTable;

enum TBTRVDataType : int {
    btTinyInt, btSmallInt, btInteger, btWord, btCardinal, btSingle, btReal48, btDouble, btString, btLString,
    btZString, btDate, btTime, btTimeStamp, btAutoInc, btCurrency, btBit, btBLOB, btMemo, btByte, btInt64, btBCD,
    btAutoIncSmall, btLVAR, btNOTE, btSmallBool, btLongBool, btVarChar
};
constexpr int kBtrvDataTypeCount = btVarChar + 1;

enum TBTRVFieldFlag : unsigned { ffReadOnly = 1, ffRequired = 2, ffTrueNull = 4, ffCaseInsensitive = 8 };
using TBTRVFieldFlags = unsigned;

enum TFieldOffsets { foAuto, foManual };

struct TBTRVTypeInfo {
    const char* name;
    int defaultSize;      // -1: setting the type keeps the size
    int minSize, maxSize; // both 0: a fixed size
    TFieldType fieldType;
};
const TBTRVTypeInfo& BtrvTypeInfo(TBTRVDataType type);

class TBTRVFields;

class TBTRVField {
public:
    explicit TBTRVField(TBTRVFields* collection = nullptr) : collection_(collection) {}

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    // The name, or the collection's default text when it has none.
    QString DisplayName() const;

    TBTRVDataType DataType() const { return dataType_; }
    // Takes the type's default size.
    void SetDataType(TBTRVDataType type);
    int Size() const { return size_; }
    // Outside the type's limits the nearer limit is kept, after a warning box;
    // a fixed-size type keeps its size.
    void SetSize(int size);
    int Offset() const { return offset_; }
    void SetOffset(int offset) { offset_ = offset; }
    std::uint8_t OffsetBit() const { return offsetBit_; }
    void SetOffsetBit(std::uint8_t mask) { offsetBit_ = mask; }
    std::uint8_t Decimals() const { return decimals_; }
    void SetDecimals(std::uint8_t decimals) { decimals_ = decimals; }
    TBTRVFieldFlags Flags() const { return flags_; }
    // Auto-increment and bit fields cannot be TrueNull.
    void SetFlags(TBTRVFieldFlags flags);
    bool TrueNull() const { return flags_ & ffTrueNull; }
    void SetTrueNull(bool on) { SetFlags(on ? flags_ | ffTrueNull : flags_ & ~TBTRVFieldFlags(ffTrueNull)); }

    void Assign(const TBTRVField& source);

    // Bytes the field takes in the record: Size, one more for btVarChar.
    int StoredLength() const { return dataType_ == btVarChar ? size_ + 1 : size_; }
    TFieldType FieldType() const { return BtrvTypeInfo(dataType_).fieldType; }
    // Characters of a string field definition; 0 for other types.
    int FieldDefSize() const;
    bool IsBlob() const { return dataType_ == btBLOB || dataType_ == btMemo; }
    bool IsVariable() const { return dataType_ == btLVAR || dataType_ == btNOTE; }
    bool HoldsStream() const { return IsBlob() || IsVariable(); }

private:
    TBTRVFields* collection_;
    QString fieldName_;
    TBTRVDataType dataType_ = btVarChar;
    int size_ = 1;
    int offset_ = 0;
    std::uint8_t offsetBit_ = 0;
    std::uint8_t decimals_ = 0;
    TBTRVFieldFlags flags_ = 0;
};

class TBTRVFields {
public:
    explicit TBTRVFields(TBTRVTable* owner = nullptr) : owner_(owner) {}
    TBTRVFields(const TBTRVFields&) = delete;
    TBTRVFields& operator=(const TBTRVFields&) = delete;

    TBTRVTable* Owner() const { return owner_; }
    int Count() const { return int(items_.size()); }
    TBTRVField& operator[](int index) const { return *items_.at(std::size_t(index)); }
    int IndexOf(const TBTRVField* field) const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // A field placed after the last one (its Offset plus its stored length).
    TBTRVField& Add();
    TBTRVField& AddField(const QString& name, TBTRVDataType type);
    TBTRVField& AddField(const QString& name, TBTRVDataType type, int size);
    void Clear() { items_.clear(); }
    void Assign(const TBTRVFields& source);

    // Letter case ignored; FindField gives null, FieldByName raises.
    TBTRVField* FindField(const QString& name) const;
    TBTRVField& FieldByName(const QString& name) const;

    // Offsets in list order, a TrueNull field after its indicator byte.
    void ComputeOffsets();
    // The rules of the one variable-length field; raises in the owner's frame.
    void CheckVariableLength() const;

private:
    [[noreturn]] void Fail(const QString& message) const;

    TBTRVTable* owner_;
    std::vector<std::unique_ptr<TBTRVField>> items_;
};

// The size limit a variable-length field and the fixed part share.
constexpr int kBtrvMaxVariableEnd = 32761;

} // namespace vornal
